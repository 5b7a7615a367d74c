#pragma once
// Fonts: relocating loaded font data and preloading the samples it marks.
#include "game/entry.h"
#include "game/record.h"

namespace game::audio {

// Where a font's two sample banks are, as the font loads find them.
#define GAME_AUDIO_BANK_RELOC_FIELDS(FIELD, ARRAY)      \
    ARRAY(bank_id, u32, 0x00, 2)    /* 255: no bank */  \
    ARRAY(base, GuestAddr, 0x08, 2) /* 0 for no bank */ \
    ARRAY(medium, u32, 0x10, 2)
KESTRO_RECORD(BankReloc, 24, GAME_AUDIO_BANK_RELOC_FIELDS);

// (real font id, font data, bank_reloc, mode: 0 loads the marked samples now,
// 1 through asynchronous preloads).
GAME_CALLEE(80008C3C, audio_font_relocate_and_preload, void(u32, GuestAddr, GuestAddr, u32))

}  // namespace game::audio
