#pragma once
// The game's save data: the 1024-byte save area in the game state, gathered
// from five regions into one block; the EEPROM image of two copies of that
// block (1018 bytes each, with a 16-bit checksum and a marker); loading,
// committing and the defaults; the sound option kept in the save data; and the
// packing of the name and record tables.
#include "game/entry.h"
#include "game/record.h"

namespace game::core {

// A region of the save block: where its bytes live and how many there are.
#define GAME_CORE_SAVE_REGION_FIELDS(FIELD, ARRAY) \
    FIELD(address, GuestAddr, 0x00)                \
    FIELD(size, u32, 0x08)
KESTRO_RECORD(SaveRegion, 12, GAME_CORE_SAVE_REGION_FIELDS);

// ROM data: the five regions, the 2048-byte defaults image and the sound
// system's output mode for each of the four sound options.
inline constexpr GuestAddr kSaveRegions = 0x800A6F1Cu;
inline constexpr u32 kSaveRegionCount = 5;
inline constexpr GuestAddr kSaveDefaults = 0x800A6F58u;
inline constexpr GuestAddr kSoundOptionModes = 0x800A6F10u;

// The EEPROM image in memory: copy 1, and copy 2 1024 bytes on.
inline constexpr GuestAddr kSaveImage = 0x800F97F8u;
inline constexpr GuestAddr kSaveImageCopy2 = 0x800F9BF8u;
inline constexpr u32 kSaveImageSize = 2048;
inline constexpr u32 kSaveCopySize = 1024;
inline constexpr u32 kSaveDataSize = 1018;
inline constexpr u32 kSaveChecksumOffset = 0x3FA;
inline constexpr u32 kSaveMarkerOffset = 0x3FC;
inline constexpr u32 kSaveMarker = 0x81317531u;

// The save area (game state +0xFB8) and the fields read here.
inline constexpr GuestAddr kSaveArea = 0x800F8E58u;
inline constexpr u32 kSaveAreaSize = 1024;
namespace var {
// The area's first word. Bits 31..30: the sound option; bits 27..26: the
// reset's start choice.
inline constexpr Global<u32> save_options{kSaveArea};
inline constexpr Global<u32> save_flags{0x800F8E5Cu};
inline constexpr Global<u32> save_high_word{0x800F9254u};
}  // namespace var
// Name entries (8 apart) and record entries (rows 40 apart, entries 8 apart),
// six bytes each.
inline constexpr GuestAddr kSaveNames = 0x800F8E62u;
inline constexpr GuestAddr kSaveRecords = 0x800F8E8Au;
inline constexpr s32 kSaveEntryValues = 6;

#define GAME_CORE_SAVE_FUNCTIONS(X)                                      \
    X(800694BC, 0x4C, set_sound_output_option, void(u32))                \
    X(80069508, 0x84, pack_u16_to_u8, void(GuestAddr, GuestAddr, s32))   \
    X(8006958C, 0x84, unpack_u8_to_u16, void(GuestAddr, GuestAddr, s32)) \
    X(80069610, 0x34, save_name_put, void(u32, GuestAddr))               \
    X(80069644, 0x40, save_name_get, void(u32, GuestAddr))               \
    X(80069684, 0x50, save_record_put, void(u32, u32, GuestAddr))        \
    X(800696D4, 0x54, save_record_get, void(u32, u32, GuestAddr))        \
    X(80069728, 0x44, save_flag_clear_lower, void(u32))                  \
    X(8006976C, 0x84, save_word_any_high_bits, u32())                    \
    X(800697F0, 0x9C, save_load_current, u32())                          \
    X(8006988C, 0x74, save_write_current, u32())                         \
    X(80069900, 0x64, save_write_defaults, u32())                        \
    X(80069964, 0x58, save_init, void())                                 \
    X(800699BC, 0xC4, save_checksum, u16(GuestAddr))                     \
    X(80069A80, 0xB4, save_commit, u32(GuestAddr))                       \
    X(80069B34, 0xDC, save_load_image, u32(GuestAddr))                   \
    X(80069C10, 0x90, start_save_eeprom, void())
GAME_CORE_SAVE_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::core
