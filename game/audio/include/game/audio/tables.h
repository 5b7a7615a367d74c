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

inline constexpr u8 kMediumCartridge = 2;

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

// Stores the number of fonts of sequence a0 at a1; v0 = its font list, 0 when it lists none.
GAME_CALLEE(80006C40, audio_sequence_fonts, GuestAddr(u32, GuestAddr))

#define GAME_AUDIO_TABLES_FUNCTIONS(X) X(800067EC, 0x60, audio_table_relocate, void(GuestAddr, u32, u32))
GAME_AUDIO_TABLES_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::audio
