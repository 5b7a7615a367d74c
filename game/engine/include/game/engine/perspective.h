#pragma once
// Perspective of the flat play field: a world point at depth z is shown scaled
// about the screen centre by how far its whole depth lies from the camera's eye
// depth. The camera record is the game core's perspective view.
#include "game/entry.h"

namespace game::engine {

// Turns half the visible height into half the visible width (ROM data): the
// offset's and the visible rectangle's.
inline constexpr Global<f32> kOffsetWidthFactor{0x800B0B90u};
inline constexpr Global<f32> kRectWidthFactor{0x800B0B94u};

#define GAME_ENGINE_PERSPECTIVE_FUNCTIONS(X)                                        \
    X(80058D94, 0x74, perspective_offset_x, f32(f32))                               \
    X(80058E08, 0x68, perspective_offset_y, f32(f32))                               \
    X(80058E70, 0x7C, screen_x_at_depth, f32(f32, f32))                             \
    X(80058EEC, 0x7C, screen_y_at_depth, f32(f32, f32))                             \
    X(80058F68, 0xD8, project_point, void(GuestAddr, GuestAddr, f32, f32, f32))     \
    X(80059040, 0x64, project_to_screen, void(GuestAddr, GuestAddr, f32, f32, f32)) \
    X(800590A4, 0x110, view_visible_rect_at_depth, void(GuestAddr, GuestAddr, GuestAddr, GuestAddr, f32))
GAME_ENGINE_PERSPECTIVE_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::engine
