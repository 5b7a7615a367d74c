#pragma once
// Background layers: eight object types of the main segment whose map record
// draws tile layers. Each starts its layer at the stage's start position with
// two parallax factors and refreshes it every frame at the scrolling view's
// position; they differ in where the factors come from and in how the refresh
// behaves. One of them stamps tiles into its layer while player 1 presses A.
#include "game/entry.h"

namespace game::core {

// The stamp layer's next stamp: column and row (s16) and its 2 x 2 tile codes
// (game data, changed at run time).
namespace var {
inline constexpr Global<s16> stamp_x{0x800A7E40u};
inline constexpr Global<s16> stamp_y{0x800A7E44u};
}  // namespace var
inline constexpr GuestAddr kStampTiles = 0x800A7E38u;

// The render record's flags of the layers that move with a factor of their own.
inline constexpr u8 kScrollModeOwnFactors = 0x11;
// The stamp layer counts its stamps in the object's type word; they stop at 256.
inline constexpr s32 kStampLimit = 256;
// Half the screen's height: the depth at which a layer moves 1:1 lies this far
// from the eye divided by the tangent of half the field of view.
inline constexpr f32 kHalfScreenHeight = 120.0f;

#define GAME_CORE_LAYERS_FUNCTIONS(X)                                           \
    X(8006E138, 0x1C, actor_set_next_step, u32(GuestAddr, GuestAddr))           \
    X(8006E154, 0x5C, layer_object_start, void(GuestAddr, GuestAddr, f32, f32)) \
    X(8006E1B0, 0x98, layer_start_depth, void(GuestAddr, GuestAddr))            \
    X(8006E248, 0x68, layer_start_depth_scaled, void(GuestAddr, GuestAddr))     \
    X(8006E2B0, 0x30, layer_refresh_at_view, void(GuestAddr))                   \
    X(8006E2E0, 0x20, layer_update_view, void(GuestAddr))                       \
    X(8006E300, 0x10, layer_entry_flat, GuestAddr(GuestAddr))                   \
    X(8006E310, 0x34, layer_handler_flat, void(GuestAddr))                      \
    X(8006E344, 0x8C, layer_update_view_if_moved, void(GuestAddr))              \
    X(8006E3D0, 0x10, layer_entry_velocity, GuestAddr(GuestAddr))               \
    X(8006E3E0, 0x64, layer_handler_velocity, void(GuestAddr))                  \
    X(8006E444, 0x58, layer_update_follow_view, void(GuestAddr))                \
    X(8006E49C, 0x10, layer_entry_depth, GuestAddr(GuestAddr))                  \
    X(8006E4AC, 0x68, layer_handler_depth, void(GuestAddr))                     \
    X(8006E514, 0x10, layer_entry_depth_scaled, GuestAddr(GuestAddr))           \
    X(8006E524, 0x24, layer_handler_depth_scaled, void(GuestAddr))              \
    X(8006E548, 0x10, layer_entry_depth_scaled_2, GuestAddr(GuestAddr))         \
    X(8006E558, 0x24, layer_handler_depth_scaled_2, void(GuestAddr))            \
    X(8006E57C, 0x60, layer_update_view_or_origin, void(GuestAddr))             \
    X(8006E5DC, 0x10, layer_entry_flat_fixed, GuestAddr(GuestAddr))             \
    X(8006E5EC, 0x34, layer_handler_flat_fixed, void(GuestAddr))                \
    X(8006E620, 0x10, layer_entry_depth_scaled_fixed, GuestAddr(GuestAddr))     \
    X(8006E630, 0x24, layer_handler_depth_scaled_fixed, void(GuestAddr))        \
    X(8006E654, 0xC4, layer_update_stamp, void(GuestAddr))                      \
    X(8006E718, 0x60, layer_update_stamp_wait, void(GuestAddr))                 \
    X(8006E778, 0x10, layer_entry_stamp, GuestAddr(GuestAddr))                  \
    X(8006E788, 0x40, layer_handler_stamp, void(GuestAddr))
GAME_CORE_LAYERS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::core
