#pragma once
// The tables of the game's sequences, fonts and sample banks (each describes
// one ROM segment) and the fonts' summary records.
#include "game/entry.h"
#include "game/record.h"

namespace game::audio {

#define GAME_AUDIO_TABLE_HEADER_FIELDS(FIELD, ARRAY) \
    FIELD(count, u16, 0x0)                           \
    FIELD(medium_param, u16, 0x2)                    \
    FIELD(rom_base, u32, 0x4)
KESTRO_RECORD(AudioTableHeader, 16, GAME_AUDIO_TABLE_HEADER_FIELDS);

// Entry `id` follows the header at +0x10 + 16 id.
#define GAME_AUDIO_TABLE_ENTRY_FIELDS(FIELD, ARRAY)                                            \
    FIELD(address, u32, 0x0) /* segment offset, then device address; aliased id in an alias */ \
    FIELD(size, u32, 0x4)    /* 0: an alias */                                                 \
    FIELD(medium, u8, 0x8)                                                                     \
    FIELD(cache_policy, u8, 0x9)                                                               \
    FIELD(banks, u16, 0xA)  /* fonts: sample bank 1 in the high byte, bank 2 in the low */     \
    FIELD(counts, u16, 0xC) /* fonts: instruments in the high byte, drums in the low */
KESTRO_RECORD(AudioTableEntry, 16, GAME_AUDIO_TABLE_ENTRY_FIELDS);

inline AudioTableEntry table_entry(const Guest& g, GuestAddr table, u32 id) {
    return g.view<AudioTableEntry>(table + AudioTableHeader::kSize, id);
}

// Media: where an entry's bytes are. Medium 1's transfers do nothing.
inline constexpr u8 kMediumRam = 0;
inline constexpr u8 kMediumOne = 1;
inline constexpr u8 kMediumCartridge = 2;
inline constexpr u8 kMediumRegion = 3;  // the bus region at 0xA6000000

// Cache policies of a table entry: where a load keeps it.
inline constexpr u8 kPolicyPermanent = 0;
inline constexpr u8 kPolicyPersistent = 1;
inline constexpr u8 kPolicyTemporary = 2;
inline constexpr u8 kPolicyEither = 3;
inline constexpr u8 kPolicyStaysOnMedium = 4;  // sample banks: read from their medium, never loaded

// Stands for "no font" or "no bank" wherever an id is expected.
inline constexpr u32 kNoId = 255;

inline constexpr GuestAddr kSequenceTable = 0x800B4860u;
inline constexpr GuestAddr kFontTable = 0x800B4360u;
inline constexpr GuestAddr kSampleBankTable = 0x800B4C80u;
inline constexpr GuestAddr kSequenceFontMap = 0x800B4750u;

// Where each segment starts in the ROM.
inline constexpr u32 kSequenceRomBase = 0x4F3930u;
inline constexpr u32 kFontRomBase = 0xB58B0u;
inline constexpr u32 kSampleBankRomBase = 0xE1AD0u;

#define GAME_AUDIO_FONT_INFO_FIELDS(FIELD, ARRAY)                               \
    FIELD(instruments, u8, 0x0)                                                 \
    FIELD(drums, u8, 0x1)                                                       \
    FIELD(bank1, u8, 0x2) /* 255: none */                                       \
    FIELD(bank2, u8, 0x3)                                                       \
    FIELD(instrument_list, GuestAddr, 0x4) /* set when the font is relocated */ \
    FIELD(drum_list, GuestAddr, 0x8)
KESTRO_RECORD(FontInfo, 12, GAME_AUDIO_FONT_INFO_FIELDS);

// Ids come from commands, scripts and the tables themselves, and index both
// a table and the 70 load-status bytes of its type: an id at or beyond the
// table's entry count or 70 names nothing. The loads refuse it, it reads as
// not loaded and no status is written for it.
bool audio_id_in_range(const Guest& g, u32 type, u32 id);

// The fonts a sequence plays, in load order (its last is the default font).
struct FontList {
    GuestAddr first;  // the first font id's byte
    u32 count;
};
// The list of the real sequence id `sequence`; empty for an id out of range.
FontList sequence_font_list(const Guest& g, u32 sequence);

// Load-complete tests: v0 = 1 for id 255 or a status of 2 or more.
// Status setters (id, status): id 255 is ignored and a permanent status stays.
// audio_sequence_fonts stores the number of fonts of sequence a0 at a1; v0 =
// its first font id, 0 when it lists none. audio_real_id resolves an alias
// entry one level (type, id).
#define GAME_AUDIO_TABLES_FUNCTIONS(X)                                 \
    X(800066A8, 0x3C, audio_font_loaded, u32(u32))                     \
    X(800066E4, 0x3C, audio_sequence_loaded, u32(u32))                 \
    X(80006720, 0x3C, audio_bank_loaded, u32(u32))                     \
    X(8000675C, 0x30, audio_font_status_set, void(u32, u32))           \
    X(8000678C, 0x30, audio_sequence_status_set, void(u32, u32))       \
    X(800067BC, 0x30, audio_bank_status_set, void(u32, u32))           \
    X(800067EC, 0x60, audio_table_relocate, void(GuestAddr, u32, u32)) \
    X(80006C40, 0x68, audio_sequence_fonts, GuestAddr(u32, GuestAddr)) \
    X(800073BC, 0x3C, audio_real_id, u32(u32, u32))                    \
    X(8000744C, 0x44, audio_table_by_type, GuestAddr(u32))
GAME_AUDIO_TABLES_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::audio
