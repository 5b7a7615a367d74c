#pragma once
// The page routines of the controller-pak file system as the game carries
// them: allocating a chain of free pages in an inode page, releasing a file's
// chain while summing its pages, a page's byte sum and the ID block's
// checksum. The accessory is reached only through the port's three calls
// (bank selection, block read, block write), which report that no pak is
// there; the game's own pak entry points are the runtime's stubs, so nothing
// in the game calls these.
#include "game/entry.h"
#include "game/record.h"

namespace game::gfx {

// The fields of the pak file-system record these routines use.
#define GAME_GFX_PAK_FS_FIELDS(FIELD, ARRAY)                     \
    FIELD(queue, GuestAddr, 0x04) /* the serial interface's */   \
    FIELD(channel, s32, 0x08)                                    \
    FIELD(inode_start, s32, 0x60) /* first page for file data */ \
    FIELD(bank, u8, 0x65)         /* selected */
KESTRO_RECORD(PakFs, 0x68, GAME_GFX_PAK_FS_FIELDS);

// An inode page: one u16 entry per page of a 128-page bank naming the next
// page of its file (bank in the high byte, page in the low), or one of these.
inline constexpr u32 kPakPages = 128;
inline constexpr u16 kPakLastPage = 0x0001;
inline constexpr u16 kPakFreePage = 0x0003;
inline constexpr u32 kPakBlocksPerPage = 8;
inline constexpr u32 kPakBlockBytes = 32;
// Results besides the accessory's own error codes.
inline constexpr s32 kPakInconsistent = 3;

#define GAME_GFX_PAK_FUNCTIONS(X)                                                                            \
    X(80087FD4, 0x3EC, pak_alloc_pages, s32(GuestAddr, GuestAddr, s32, GuestAddr, u8, GuestAddr, GuestAddr)) \
    X(8008842C, 0xD04, pak_id_checksum, s32(GuestAddr, GuestAddr, GuestAddr))                                \
    X(8008C840, 0x248, pak_release_pages, s32(GuestAddr, GuestAddr, u8, GuestAddr, u8, GuestAddr, s32))      \
    X(8008CA88, 0xF8, pak_page_sum, s32(GuestAddr, u8, GuestAddr, u8))
GAME_GFX_PAK_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::gfx
