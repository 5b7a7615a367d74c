#pragma once
// The buffers into which sample data that stays in the ROM is streamed.
#include "game/entry.h"

namespace game::audio {

// Ages the DMA buffers after each frame.
GAME_CALLEE(80005F80, audio_sample_dma_age, void())
// a0: the number of notes (the routine reads the count itself).
GAME_CALLEE(800063A8, audio_sample_dma_slots_init, void(s32))

}  // namespace game::audio
