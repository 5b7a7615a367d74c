#pragma once
// The instruments and drums of loaded fonts.
#include "game/entry.h"

namespace game::audio {

// (font, number): v0 = the instrument or drum record, 0 when the font is not
// loaded or has no such entry.
GAME_CALLEE(8000B808, audio_instrument_get, GuestAddr(u32, u32))
GAME_CALLEE(8000B8DC, audio_drum_get, GuestAddr(u32, u32))

}  // namespace game::audio
