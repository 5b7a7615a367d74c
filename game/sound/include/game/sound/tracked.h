#pragma once
// Tracked sounds: sounds kept by kind and slot so that their owner can steer
// them every frame and stop them, and the level-driven loops.
#include "game/entry.h"

namespace game::sound {

// 1 while kind a0, slot a1 holds a handle, 0 when idle, -1 for a kind or slot
// out of range.
GAME_CALLEE(80011928, tracked_sound_state_impl, s32(s32, s16))
GAME_CALLEE(80011990, tracked_sound_stop_impl, void(s32, s16))
GAME_CALLEE(80011A1C, tracked_sound_table_clear, void())
GAME_CALLEE(80011C3C, sound_stop_everything_impl, void())
GAME_CALLEE(80011C64, tracked_sounds_stop_all_impl, void())
GAME_CALLEE(80015E74, tracked_sound_start_impl, void(s32, s16, GuestAddr))
GAME_CALLEE(8001759C, tracked_sound_update_impl, void(s32, s16, GuestAddr))
// Side a0 (0 or 1) of the level loops follows level a1.
GAME_CALLEE(80018CB0, sound_level_loops_impl, void(s32, s16))

}  // namespace game::sound
