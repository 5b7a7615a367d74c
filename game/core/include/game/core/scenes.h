#pragma once
// Scene switching and the screen image: the state functions that change from
// one scene to the next and run a scene frame by frame, the hooks a play-mode
// change gives to a scene change, the per-frame reset and button checks, the
// countdown, and the image some scenes keep of the last picture.
#include "game/entry.h"

namespace game::core {

namespace var {
// The switch step the next frame of a change runs: switch_begin or switch_continue.
inline constexpr Global<GuestAddr> switch_next_step{0x800A6ECCu};
// Which entry of the step table runs next (0 or 1).
inline constexpr Global<u32> switch_step_index{0x800A6EC0u};
// The sound scene of the last scene start.
inline constexpr Global<u32> sound_scene{0x800A6EBCu};
// The heap block of the screen image as allocated (0 = none); the game state
// holds its start rounded up to 64 bytes.
inline constexpr Global<GuestAddr> screen_image_block{0x800A6EB0u};
// A function other game code installs for sound scene 36; it plays the music
// itself (0 = none).
inline constexpr Global<GuestAddr> sound_scene_36_hook{0x800F8DF8u};
}  // namespace var

// The step table (ROM data): two functions, each called with the game state
// and answering non-zero when its step is done.
inline constexpr GuestAddr kSwitchSteps = 0x800A6EC4u;
inline constexpr u32 kSwitchStepCount = 2;

// A 320 x 240 image of 16-bit pixels, and room to align it to 64 bytes.
inline constexpr u32 kScreenImageBytes = 153664;
inline constexpr u32 kScreenImageAlign = 64;
inline constexpr GuestAddr kScreenImageFile = 0x800B0E0Cu;
inline constexpr s32 kScreenImageLine = 376;

// Sound scenes and music commands of the scene code.
inline constexpr u32 kSoundSceneNone = 0;
inline constexpr u32 kSoundSceneWithHook = 36;
inline constexpr u32 kSoundSceneReset = 69;
inline constexpr u32 kSoundSceneKeepMusic = 70;
inline constexpr u32 kMusicCountdownStart = 20;
inline constexpr u32 kMusicCountdownEnd = 21;

// Play-mode values, start choices and stage numbers the scene code tests.
inline constexpr u8 kInputLockFull = 2;  // also holds the countdown
inline constexpr u32 kStageNumberAfterReset = 27;
inline constexpr u32 kResetToModeChoice = 9;
inline constexpr u32 kResetToModeDefault = 41;
inline constexpr u32 kResetStateImminent = 2;

// The view suppression byte and the reset by Z and Start belong to these play modes.
constexpr bool is_destination_mode(u8 mode) { return mode == 5 || mode == 7 || mode == 8; }

#define GAME_CORE_SCENES_FUNCTIONS(X)                                                    \
    X(80067FF4, 0x78, reset_state, void(GuestAddr))                                      \
    X(8006806C, 0x124, scene_check_reset, u32(GuestAddr))                                \
    X(80068190, 0x7C, scene_check_give_up, u32(GuestAddr))                               \
    X(8006820C, 0x30, scene_check_buttons, void(GuestAddr))                              \
    X(8006823C, 0x98, scene_countdown_sound, void())                                     \
    X(800682D4, 0x4C, scene_countdown_stop, void())                                      \
    X(80068320, 0x20, sub_80068320, void())                                              \
    X(80068340, 0x64, scene_input_and_frame, void(GuestAddr))                            \
    X(800683A4, 0x74, alloc_screen_image, void())                                        \
    X(80068418, 0x20, forget_screen_image, void())                                       \
    X(80068438, 0x38, free_screen_image, void())                                         \
    X(800685F0, 0x4C, switch_wait_objects, u32(GuestAddr))                               \
    X(8006863C, 0xF0, select_player_slot, void(u32))                                     \
    X(8006872C, 0x8C, mode_scene_release, void(GuestAddr))                               \
    X(800687B8, 0xD8, mode_scene_prepare, void(GuestAddr))                               \
    X(80068890, 0x3C, mode_scene_start, void(GuestAddr))                                 \
    X(800688CC, 0xD0, scene_sound_start, void())                                         \
    X(8006899C, 0x54, scene_frame_objects, void(GuestAddr))                              \
    X(800689F0, 0xC0, scene_release, void(GuestAddr))                                    \
    X(80068AB0, 0x5C, switch_prepare, u32(GuestAddr))                                    \
    X(80068B0C, 0x20, scene_objects_state, void(GuestAddr))                              \
    X(80068B2C, 0x94, switch_steps, u32(GuestAddr))                                      \
    X(80068BC0, 0x40, switch_begin, u32(GuestAddr))                                      \
    X(80068C00, 0x74, switch_continue, u32(GuestAddr))                                   \
    X(80068C74, 0x60, scene_switch_state, void(GuestAddr))                               \
    X(80068CD4, 0x24, request_scene_change, void(GuestAddr, GuestAddr, GuestAddr))       \
    X(80068CF8, 0x2C, scene_change_reset_objects, void(GuestAddr, GuestAddr, GuestAddr)) \
    X(80068D24, 0x70, reset_stage_progress, void())                                      \
    X(80068D94, 0x90, scene_run_state, void(GuestAddr))                                  \
    X(8006915C, 0x40, rumble_stop_port0, void())
GAME_CORE_SCENES_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::core
