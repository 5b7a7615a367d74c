#pragma once
// Fonts: relocating loaded font data, and preloading the samples it marks
// into the sample caches, at once or through a stack of asynchronous loads.
#include "game/entry.h"
#include "game/record.h"

namespace game::audio {

// Where a font's two sample banks are, as the font loads find them.
#define GAME_AUDIO_BANK_RELOC_FIELDS(FIELD, ARRAY)      \
    ARRAY(bank_id, u32, 0x00, 2)    /* 255: no bank */  \
    ARRAY(base, GuestAddr, 0x08, 2) /* 0 for no bank */ \
    ARRAY(medium, u32, 0x10, 2)
KESTRO_RECORD(BankReloc, 24, GAME_AUDIO_BANK_RELOC_FIELDS);

// The parts of an instrument and a drum record that relocation and preloading touch.
#define GAME_AUDIO_INSTRUMENT_FIELDS(FIELD, ARRAY)        \
    FIELD(relocated, u8, 0x00)                            \
    FIELD(low_range, u8, 0x01)  /* 0: no low sample */    \
    FIELD(high_range, u8, 0x02) /* 127: no high sample */ \
    FIELD(envelope, GuestAddr, 0x04)                      \
    FIELD(low_sample, GuestAddr, 0x08)                    \
    FIELD(normal_sample, GuestAddr, 0x10)                 \
    FIELD(high_sample, GuestAddr, 0x18)
KESTRO_RECORD(Instrument, 0x20, GAME_AUDIO_INSTRUMENT_FIELDS);
inline constexpr u8 kNoHighSample = 127;

#define GAME_AUDIO_DRUM_FIELDS(FIELD, ARRAY) \
    FIELD(relocated, u8, 0x02)               \
    FIELD(sample, GuestAddr, 0x04)           \
    FIELD(envelope, GuestAddr, 0x0C)
KESTRO_RECORD(Drum, 0x10, GAME_AUDIO_DRUM_FIELDS);

// A font relocates at most this many instrument slots.
inline constexpr u32 kMaxFontInstruments = 127;

// The samples a relocation or a marking pass found to preload.
inline constexpr u32 kUsedSampleCapacity = 128;
namespace var {
inline constexpr Global<u32> used_sample_count{0x800B5A90u};
}  // namespace var

// One sample preload: its sample, the RAM it is loaded into, and a key that
// tells whether the sample still is what it was when the request was made.
#define GAME_AUDIO_PRELOAD_REQUEST_FIELDS(FIELD, ARRAY)              \
    FIELD(key, u32, 0x00) /* the sample's address + size + medium */ \
    FIELD(sample, GuestAddr, 0x04)                                   \
    FIELD(ram, GuestAddr, 0x08)                                      \
    FIELD(encoded, u32, 0x0C) /* (stack index << 24) | 0xFFFFFF */   \
    FIELD(done, u32, 0x10)
KESTRO_RECORD(PreloadRequest, 20, GAME_AUDIO_PRELOAD_REQUEST_FIELDS);
inline constexpr GuestAddr kPreloadStack = 0x800B5090u;
inline constexpr u32 kPreloadStackCapacity = 120;

// Preload modes: the samples load now (synchronously) or through the stack.
inline constexpr u32 kPreloadNow = 0;
inline constexpr u32 kPreloadAsync = 1;

// - audio_font_relocate (real font id, font data, bank_reloc), and with
//   audio_font_relocate_and_preload also its marked samples loaded (a3 = mode);
//   audio_sample_relocate (the word naming a sample, font data, bank_reloc).
// - audio_preload_complete (reset state): one step of the per-frame loads.
// - audio_sample_set_add (header, count, list): v0 = the new count;
//   audio_font_samples_distinct (font, list): v0 = the count.
// - audio_sample_mark (the word naming a sample); audio_font_preload_marked
//   (real font id, mode, bank_reloc).
#define GAME_AUDIO_FONTS_FUNCTIONS(X)                                                         \
    X(80007490, 0x1E4, audio_font_relocate, void(u32, GuestAddr, GuestAddr))                  \
    X(80008AFC, 0x140, audio_sample_relocate, void(GuestAddr, GuestAddr, GuestAddr))          \
    X(80008C3C, 0x3BC, audio_font_relocate_and_preload, void(u32, GuestAddr, GuestAddr, u32)) \
    X(80008FF8, 0x1C0, audio_preload_complete, void(u32))                                     \
    X(800091B8, 0x48, audio_sample_set_add, u32(GuestAddr, u32, GuestAddr))                   \
    X(80009200, 0x134, audio_font_samples_distinct, u32(u32, GuestAddr))                      \
    X(80009334, 0x58, audio_sample_mark, void(GuestAddr))                                     \
    X(8000938C, 0x464, audio_font_preload_marked, void(u32, u32, GuestAddr))                  \
    X(800097F0, 0x140, audio_preload_permanent_fonts, void())
GAME_AUDIO_FONTS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::audio
