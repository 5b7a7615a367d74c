#pragma once
// Scene switching and the screen image: the state functions that change from
// one scene to the next and run a scene frame by frame, and the image some
// scenes keep of the last picture.
#include "game/entry.h"

namespace game::core {

namespace var {
// The heap block of the screen image as allocated (0 = none); the game state
// holds its start rounded up to 64 bytes.
inline constexpr Global<GuestAddr> screen_image_block{0x800A6EB0u};
} // namespace var
// A 320 x 240 image of 16-bit pixels, and room to align it to 64 bytes.
inline constexpr u32 kScreenImageBytes = 153664;
inline constexpr u32 kScreenImageAlign = 64;
inline constexpr GuestAddr kScreenImageFile = 0x800B0E0Cu;
inline constexpr s32 kScreenImageLine = 376;

#define GAME_CORE_SCENES_FUNCTIONS(X)                    \
    X(800683A4, 0x74, alloc_screen_image, void())        \
    X(80068418, 0x20, forget_screen_image, void())       \
    X(80068438, 0x38, free_screen_image, void())         \
    X(8006915C, 0xB0, rumble_stop_port0, void())
GAME_CORE_SCENES_FUNCTIONS(GAME_DECLARE_FUNCTION)

// The state function of a scene change in progress (a0 = game state).
GAME_CALLEE(80068C74, scene_switch_state, void(GuestAddr))

} // namespace game::core
