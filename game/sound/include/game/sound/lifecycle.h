#pragma once
// The sound system's life cycle: start-up, the per-frame update, the output
// mode and the switch from one scene to the next.
#include "game/entry.h"

namespace game::sound {

namespace var {
// Set while sound is paused.
inline constexpr Global<u8> sound_paused{0x80099260u};
// This frame's request for tracked kind 118 (the screen x it follows), or
// kNoKind118Request.
inline constexpr Global<s16> sound_kind118_request{0x8009926Cu};
// The sound layer's current scene (the scene switch sets it).
inline constexpr Global<s16> sound_scene{0x80099270u};
}  // namespace var

inline constexpr s16 kNoKind118Request = -256;

// The scene whose sounds never get the raised effect level.
inline constexpr s16 kSceneWithoutEffectLevel = 54;

// Initialises the audio engine and the sound handles.
GAME_CALLEE(80010520, sound_system_init, void())
// Pause and resume every sound, with their cue sounds.
GAME_CALLEE(80010640, sound_pause_impl, void())
GAME_CALLEE(80010688, sound_resume_impl, void())
// Sets the sound scene a0 (0 stops the tracked sounds, 69 resets the handles and the music).
GAME_CALLEE(800679B0, sound_set_scene, void(u32))
// Sets the sound system's output mode (a0 = the mode word).
GAME_CALLEE(800679D0, sound_set_output_mode, void(u32))
// The per-frame sound update.
GAME_CALLEE(80067AAC, sound_frame_update, void())
// Lets the audio manager thread run (sends its run flag).
GAME_CALLEE(80067B1C, sound_start_audio_thread, void())

}  // namespace game::sound
