#pragma once
// The overlay manager: loaded code overlays and ROM data blocks shared between
// their users. Each is kept in one record keyed by its ROM start, counted per
// holder and freed when the last holder lets it go. It also keeps the list of
// loaded object-type overlays that the crash screen prints.
#include "game/entry.h"
#include "game/objects/slot_list.h"
#include "game/record.h"

namespace game::engine {

#define GAME_ENGINE_LOADED_OVERLAY_FIELDS(FIELD, ARRAY)               \
    FIELD(key, u32, 0x0) /* ROM start of the overlay or data block */ \
    FIELD(address, GuestAddr, 0x4)                                    \
    FIELD(ref_count, u8, 0x8)
KESTRO_RECORD(LoadedOverlay, 12, GAME_ENGINE_LOADED_OVERLAY_FIELDS);

// An overlay's ROM and vram ranges, as its users hold them.
#define GAME_ENGINE_OVERLAY_DESCRIPTOR_FIELDS(FIELD, ARRAY) \
    FIELD(rom_start, u32, 0x0)                              \
    FIELD(rom_end, u32, 0x4)                                \
    FIELD(vram_start, u32, 0x8)                             \
    FIELD(vram_end, u32, 0xC)
KESTRO_RECORD(OverlayDescriptor, 16, GAME_ENGINE_OVERLAY_DESCRIPTOR_FIELDS);

// One loaded object-type overlay, for the crash screen.
#define GAME_ENGINE_TYPE_OVERLAY_LINE_FIELDS(FIELD, ARRAY) \
    FIELD(address, GuestAddr, 0x0)                         \
    FIELD(type_id, u16, 0x4)                               \
    FIELD(vram_start, u32, 0x8)                            \
    FIELD(vram_end, u32, 0xC)
KESTRO_RECORD(TypeOverlayLine, 16, GAME_ENGINE_TYPE_OVERLAY_LINE_FIELDS);

// Record n lives at kOverlayRecords + 12 n, n being its index in the slot list.
inline constexpr GuestAddr kOverlayRecords = 0x800D9EB0u;
inline constexpr u32 kOverlayRecordCount = 150;
inline constexpr GuestAddr kOverlayListEntries = 0x800DA5D0u;
inline constexpr GuestAddr kTypeOverlayLines = 0x800DA840u;
inline constexpr u32 kTypeOverlayLineCount = 165;

namespace var {
// The slot list of the records in use.
inline constexpr Global<objects::SlotList> overlay_list{0x800DA5B8u};
inline constexpr Global<u32> type_overlay_count{0x800DA83Cu};
}  // namespace var

// File-name string of the engine's assertions (ROM data). Its ROM address is
// not known yet; the line numbers identify each assertion.
inline constexpr GuestAddr kEngineAssertFile = 0u;

inline constexpr s32 kMatchRomStartLine = 82;
inline constexpr s32 kMatchAddressLine = 100;
inline constexpr s32 kOverlayRegisterLine = 181;
inline constexpr s32 kOverlayUnrefLine = 247;
inline constexpr s32 kOverlayLoadLine = 424;

#define GAME_ENGINE_OVERLAYS_FUNCTIONS(X)                                     \
    X(800505F0, 0x44, overlay_manager_init, void())                           \
    X(80050634, 0x40, overlay_match_rom_start, u32(GuestAddr, u32))           \
    X(80050674, 0x40, overlay_match_address, u32(GuestAddr, GuestAddr))       \
    X(800506B4, 0x6C, overlay_table_find, GuestAddr(u32, u32))                \
    X(80050720, 0x2C, overlay_record_add_ref, u32(GuestAddr, GuestAddr))      \
    X(8005074C, 0x44, overlay_record_drop_ref, u32(GuestAddr))                \
    X(80050790, 0x90, overlay_register, u32(u32, GuestAddr))                  \
    X(80050820, 0x28, overlay_record_acquire, GuestAddr(GuestAddr))           \
    X(80050848, 0x4C, overlay_acquire_or_register, GuestAddr(u32, GuestAddr)) \
    X(80050894, 0x94, overlay_unref_by_address, u32(GuestAddr))               \
    X(80050928, 0x48, overlay_release, void(GuestAddr))                       \
    X(80050970, 0x24, overlay_address_of, GuestAddr(u32))                     \
    X(80050994, 0x58, overlay_load_once, u32(GuestAddr, u32, u32))            \
    X(800509EC, 0x40, overlay_rebind_address, u32(GuestAddr, GuestAddr))      \
    X(80050A2C, 0x24, overlay_release_by_address, void(GuestAddr))            \
    X(80050A50, 0xAC, get_overlay, GuestAddr(GuestAddr))                      \
    X(8005160C, 0x34, type_overlay_list_clear, void())                        \
    X(80051640, 0x44, type_overlay_list_add, void(GuestAddr, u16))            \
    X(80051684, 0x24, type_overlay_list_note_range, void(u32, u32))           \
    X(800516A8, 0x28, type_overlay_list_walk, u32())
GAME_ENGINE_OVERLAYS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::engine
