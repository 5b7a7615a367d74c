// The game's save data. The save area is gathered from its regions into one
// block, which goes into both copies of the EEPROM image with a checksum and a
// marker; a load takes the first copy whose checksum and marker hold. The
// EEPROM is reached only through the EEPROM manager thread.
#include "game/core/save.h"

#include "game/block_ops.h"
#include "game/core/boot.h"
#include "game/core/eeprom.h"
#include "game/core/input.h"
#include "game/core/memory.h"
#include "game/sound/lifecycle.h"

namespace game::core {

namespace {

SaveRegion region(const Guest& g, u32 i) { return g.view<SaveRegion>(kSaveRegions, i); }

// The guest frames of the routines that gather the block on their stack.
constexpr u32 kBlockLocal = 0x18;
constexpr u32 kBlockFrame = kBlockLocal + kSaveCopySize + 8;
constexpr u32 kImageFrame = kBlockLocal + kSaveImageSize + 8;

// Checksum and marker of the copy at `copy` hold.
bool copy_is_good(Guest& g, GuestAddr copy) {
    return g.call(fn::save_checksum, copy) == g.read_u16(copy + kSaveChecksumOffset) &&
           g.read_u32(copy + kSaveMarkerOffset) == kSaveMarker;
}

}  // namespace

// --- the sound option, names and records ------------------------------------------------

// The option lives in the top two bits of the save area's first byte.
static void set_sound_output_option(Guest& g, u32 option) {
    g.call(sound::fn::sound_set_output_mode, g.read_u32(kSoundOptionModes + 4 * option));
    const GuestAddr byte = var::save_options.addr;
    g.write_u8(byte, static_cast<u8>((g.read_u8(byte) & 0x3F) | (option << 6)));
}
GAME_ENTRY(800694BC, set_sound_output_option)

static void pack_u16_to_u8(Guest& g, GuestAddr dst, GuestAddr src, s32 count) {
    for (s32 k = 0; k < count; ++k)
        g.write_u8(dst + static_cast<u32>(k), static_cast<u8>(g.read_u16(src + 2 * static_cast<u32>(k))));
}
GAME_ENTRY(80069508, pack_u16_to_u8)

static void unpack_u8_to_u16(Guest& g, GuestAddr dst, GuestAddr src, s32 count) {
    for (s32 k = 0; k < count; ++k) g.write_u16(dst + 2 * static_cast<u32>(k), g.read_u8(src + static_cast<u32>(k)));
}
GAME_ENTRY(8006958C, unpack_u8_to_u16)

static void save_name_put(Guest& g, u32 entry, GuestAddr values) {
    g.call(fn::pack_u16_to_u8, kSaveNames + 8 * entry, values, kSaveEntryValues);
}
GAME_ENTRY(80069610, save_name_put)

static void save_name_get(Guest& g, u32 entry, GuestAddr values) {
    g.call(fn::unpack_u8_to_u16, values, kSaveNames + 8 * entry, kSaveEntryValues);
}
GAME_ENTRY(80069644, save_name_get)

static void save_record_put(Guest& g, u32 row, u32 column, GuestAddr values) {
    g.call(fn::pack_u16_to_u8, kSaveRecords + 40 * row + 8 * column, values, kSaveEntryValues);
}
GAME_ENTRY(80069684, save_record_put)

static void save_record_get(Guest& g, u32 row, u32 column, GuestAddr values) {
    g.call(fn::unpack_u8_to_u16, values, kSaveRecords + 40 * row + 8 * column, kSaveEntryValues);
}
GAME_ENTRY(800696D4, save_record_get)

// When flag n is set, clears the flag below it (n - 1, bit 31 below flag 0)
// and, with the mask's width, the word's top byte.
static void save_flag_clear_lower(Guest& g, u32 n) {
    const u32 w = g.get(var::save_flags);
    if (((w >> (n & 31u)) & 1u) == 0) return;
    g.set(var::save_flags, w & ((1u << ((n + 31u) & 31u)) ^ 0x00FFFFFFu));
}
GAME_ENTRY(80069728, save_flag_clear_lower)

static u32 save_word_any_high_bits(Guest& g) { return (g.get(var::save_high_word) & 0x1FFF0000u) != 0 ? 1 : 0; }
GAME_ENTRY(8006976C, save_word_any_high_bits)

// --- the image ---------------------------------------------------------------------------

// Each byte is XORed in and the 16-bit sum rotated left by one.
static u16 save_checksum(Guest& g, GuestAddr data) {
    u32 c = 0;
    for (u32 i = 0; i < kSaveDataSize; ++i) {
        c ^= g.read_u8(data + i);
        c = ((c << 1) | (c >> 15)) & 0xFFFFu;
    }
    return static_cast<u16>(c);
}
GAME_ENTRY(800699BC, save_checksum)

// Both copies get the block, its checksum and the marker; then the image goes
// to the EEPROM. 1 when the write failed (the image in memory is kept).
static u32 save_commit(Guest& g, GuestAddr block) {
    g.call(fn::copy_u16, kSaveImage, block, kSaveDataSize);
    g.write_u16(kSaveImage + kSaveChecksumOffset, g.call(fn::save_checksum, kSaveImage));
    g.write_u32(kSaveImage + kSaveMarkerOffset, kSaveMarker);
    g.call(fn::copy_u16, kSaveImageCopy2, kSaveImage, kSaveCopySize);
    g.call(fn::eeprom_request_write, kEepromManager, kSaveImage);
    return g.call(fn::eeprom_wait, kEepromManager) == 0 ? 0 : 1;
}
GAME_ENTRY(80069A80, save_commit)

// The first good copy's data into dest. A good copy 2 is not written back
// over a bad copy 1: the next commit rewrites both.
static u32 save_load_image(Guest& g, GuestAddr dest) {
    g.call(fn::eeprom_request_read, kEepromManager, kSaveImage);
    if (g.call(fn::eeprom_wait, kEepromManager) != 0) return 1;
    for (GuestAddr copy : {kSaveImage, kSaveImageCopy2}) {
        if (!copy_is_good(g, copy)) continue;
        g.call(fn::copy_u16, dest, copy, kSaveDataSize);
        return 0;
    }
    return 1;
}
GAME_ENTRY(80069B34, save_load_image)

// --- the save area ------------------------------------------------------------------------

// Zeroes the save area, then spreads the loaded block over the regions.
static u32 save_load_current(Guest& g) {
    g.call(fn::fill_u16, kSaveArea, kSaveAreaSize, 0u);
    GuestFrame frame(g, kBlockFrame);
    GuestAddr from = frame.at(kBlockLocal);
    if (g.call(fn::save_load_image, from) != 0) return 1;
    for (u32 i = 0; i < kSaveRegionCount; ++i) {
        const SaveRegion r = region(g, i);
        g.call(fn::copy_bytes, r.address(), from, r.size());
        from += r.size();
    }
    return 0;
}
GAME_ENTRY(800697F0, save_load_current)

static u32 save_write_current(Guest& g) {
    GuestFrame frame(g, kBlockFrame);
    const GuestAddr block = frame.at(kBlockLocal);
    GuestAddr to = block;
    for (u32 i = 0; i < kSaveRegionCount; ++i) {
        const SaveRegion r = region(g, i);
        g.call(fn::copy_bytes, to, r.address(), r.size());
        to += r.size();
    }
    return g.call(fn::save_commit, block);
}
GAME_ENTRY(8006988C, save_write_current)

static u32 save_write_defaults(Guest& g) {
    GuestFrame frame(g, kImageFrame);
    const GuestAddr image = frame.at(kBlockLocal);
    guest_copy_ascending(g.rdram, image, kSaveDefaults, kSaveImageSize);
    return g.call(fn::save_commit, image);
}
GAME_ENTRY(80069900, save_write_defaults)

// Starts the EEPROM manager and loads the save. Without a good save the area
// stays zero in memory and only the EEPROM receives the defaults.
static void save_init(Guest& g) {
    g.call(fn::start_save_eeprom);
    if (g.call(fn::save_load_current) != 0) {
        g.call(fn::fill_u16, kSaveArea, kSaveAreaSize, 0u);
        g.call(fn::save_write_defaults);
    }
    g.call(fn::set_sound_output_option, g.get(var::save_options) >> 30);
}
GAME_ENTRY(80069964, save_init)

static void start_save_eeprom(Guest& g) {
    g.call(fn::stack_register, kEepromStackRecord, kEepromStackStart, kEepromStackEnd, 0u, 256, kEepromStackName);
    g.call(fn::start_eeprom_manager, kEepromManager, kControllerManager, kEepromTypeExpected, kEepromCache, kEepromThreadId,
           kEepromThreadPriority, kEepromStackEnd);
}
GAME_ENTRY(80069C10, start_save_eeprom)

}  // namespace game::core
