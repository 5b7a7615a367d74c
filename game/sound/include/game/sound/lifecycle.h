#pragma once
// The sound system's life cycle: start-up, the per-frame update, pause and
// resume, the output mode and the switch from one scene to the next.
#include "game/entry.h"

namespace game::sound {

namespace var {
// Set while sound is paused.
inline constexpr Global<u8> sound_paused{0x80099260u};
// Frames until every tracked sound stops; -1: idle.
inline constexpr Global<s16> sound_tracked_stop_countdown{0x80099268u};
// This frame's request for tracked kind 118 (the screen x it follows), or
// kNoKind118Request.
inline constexpr Global<s16> sound_kind118_request{0x8009926Cu};
// The sound layer's current scene (the scene switch sets it).
inline constexpr Global<s16> sound_scene{0x80099270u};
// The audio preset the last scene switch chose (0, 2 or 4).
inline constexpr Global<s16> sound_scene_preset{0x80099274u};
}  // namespace var

inline constexpr s16 kNoKind118Request = -256;

// The scene whose sounds never get the raised effect level.
inline constexpr s16 kSceneWithoutEffectLevel = 54;
// Scene 0 silences the tracked sounds only; scene 69 resets the whole layer.
inline constexpr s16 kSceneTrackedOff = 0;
inline constexpr s16 kSceneSoundReset = 69;

#define GAME_SOUND_LIFECYCLE_FUNCTIONS(X)                    \
    X(80010520, 0x38, sound_system_init, void())             \
    X(80010558, 0xE8, sound_frame_update_impl, void())       \
    X(80010640, 0x48, sound_pause_impl, void())              \
    X(80010688, 0x44, sound_resume_impl, void())             \
    X(800106CC, 0x64, sound_set_output_mode_impl, void(s32)) \
    X(80010730, 0x2AC, sound_set_scene_impl, void(s16))      \
    X(80018F90, 0x68, sound_layer_init, void())              \
    X(80018FF8, 0x48, sound_engine_frame, void())            \
    X(800679B0, 0x20, sound_set_scene, void(u32))            \
    X(800679D0, 0x20, sound_set_output_mode, void(u32))      \
    X(80067AAC, 0x20, sound_frame_update, void())            \
    X(80067B1C, 0x20, sound_start_audio_thread, void())
GAME_SOUND_LIFECYCLE_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::sound
