#pragma once
// The loader: every read of game data from the cartridge. A caller's request
// goes to the loader thread, which reads the block's first 16 bytes and, when
// they carry the "CMPR" magic, reads the compressed block into a buffer and
// unpacks it into the destination; otherwise it reads the whole block. Reads
// are PI transfers of at most 4096 bytes each.
#include "game/entry.h"
#include "game/os_bridges.h"
#include "game/record.h"

namespace game::core {

// A load request, on its caller's stack until the reply.
#define GAME_CORE_LOAD_REQUEST_FIELDS(FIELD, ARRAY)                    \
    FIELD(rom, u32, 0x00)                                              \
    FIELD(dest, GuestAddr, 0x04)                                       \
    FIELD(size, u32, 0x08)                                             \
    FIELD(buffer, GuestAddr, 0x0C) /* for compressed data; 0 = heap */ \
    FIELD(header_pending, u8, 0x10)                                    \
    FIELD(compressed, u8, 0x11)                                        \
    FIELD(next_rom, u32, 0x14)                                         \
    FIELD(next_dest, GuestAddr, 0x18)                                  \
    FIELD(next_length, u32, 0x1C)                                      \
    FIELD(io_message, os::PiIoMessage, 0x20)                           \
    FIELD(priority, s32, 0x38)                                         \
    FIELD(reply_queue, GuestAddr, 0x3C)                                \
    FIELD(reply_message, u32, 0x40)
KESTRO_RECORD(LoadRequest, 0x44, GAME_CORE_LOAD_REQUEST_FIELDS);

// A compressed block: this header, then the control stream of u16 words and
// back-references, then the literal bytes (all big-endian).
#define GAME_CORE_CMPR_HEADER_FIELDS(FIELD, ARRAY) \
    FIELD(magic, u32, 0x0)                         \
    FIELD(length, u32, 0x4) /* after the header */ \
    FIELD(unpacked_size, u32, 0x8)                 \
    FIELD(literals, u32, 0xC) /* from +0x10 */
KESTRO_RECORD(CmprHeader, 16, GAME_CORE_CMPR_HEADER_FIELDS);
inline constexpr u32 kCmprMagic = 0x434D5052u;  // "CMPR"
inline constexpr u32 kCmprHeaderSize = 16;

// The loader's queues (10 slots each) and thread (id 18).
inline constexpr GuestAddr kTransferDoneQueue = 0x8010ED10u;
inline constexpr GuestAddr kTransferDoneSlots = 0x8010ED28u;
inline constexpr GuestAddr kLoadRequestQueue = 0x8010ED50u;
inline constexpr GuestAddr kLoadRequestSlots = 0x8010ED68u;
inline constexpr s32 kLoaderQueueCapacity = 10;
inline constexpr GuestAddr kLoaderThread = 0x8010E840u;
inline constexpr s32 kLoaderThreadId = 18;
inline constexpr s32 kLoaderThreadPriority = 18;
inline constexpr GuestAddr kLoaderStackStart = 0x8010E9F0u;
inline constexpr GuestAddr kLoaderStackRecord = 0x8010ECF0u;
inline constexpr s32 kLoaderStackWarning = 256;
inline constexpr GuestAddr kLoaderStackName = 0x800B2E98u;
inline constexpr u32 kDmaChunk = 4096;

// ROM data: the ROM address of each of the 16 data segments.
inline constexpr GuestAddr kSegmentBases = 0x800A6DD4u;

#define GAME_CORE_LOADER_FUNCTIONS(X)                                                                  \
    X(8006758C, 0x44, rom_read_segmented, void(GuestAddr, u32, u32))                                   \
    X(800675D0, 0x20, call_indirect3, u32(u32, u32, u32, GuestAddr))                                   \
    X(8006F560, 0xA0, cmpr_decompress, void(GuestAddr, GuestAddr))                                     \
    X(8007DB60, 0xFC, pi_dma_chunked, void(GuestAddr, s32, s32, u32, GuestAddr, u32, GuestAddr, u32))  \
    X(8007DC5C, 0x114, loader_step, s32(GuestAddr))                                                    \
    X(8007DD70, 0xCC, loader_thread, void(u32))                                                        \
    X(8007DE3C, 0xD0, rom_read_async, void(GuestAddr, GuestAddr, u32, u32, GuestAddr, GuestAddr, u32)) \
    X(8007DF0C, 0x68, rom_read, void(GuestAddr, u32, u32))                                             \
    X(8007DF74, 0xBC, start_loader_thread, void())
GAME_CORE_LOADER_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::core
