#pragma once
// Tile behaviour: the handler table turns a tile code into a value of the
// tile (the surface angle in degrees for the handlers here), and the tile
// under an object changes its next move through three reaction tables
// indexed by the tile's class.
#include "game/entry.h"

namespace game::engine {

// Four groups of four handlers (word 4 group + kind), each f0 = f(a0 = code) (ROM data).
inline constexpr GuestAddr kTileHandlerTable = 0x800A0D24u;
inline constexpr u32 kTileHandlersPerGroup = 4;
inline constexpr u32 kTileKindShift = 6;  // kind = low byte >> 6
// Surface angles of tile_angle_from_table, by code & 0x3F (ROM data).
inline constexpr GuestAddr kTileAngleTable = 0x800A0C24u;

// The reaction tables (ROM data, f32): the x move factor and the y and z move
// factors by [row][in_class2][class], and the sideways push by [level][class].
// The game indexes them with any class; classes from 17 read the data behind.
inline constexpr GuestAddr kReactScaleX = 0x800A0D64u;
inline constexpr GuestAddr kReactScaleYZ = 0x800A0E74u;
inline constexpr GuestAddr kReactPushX = 0x800A0F84u;
inline constexpr u32 kReactClasses = 17;
inline constexpr u32 kTileClassShift = 11;
// Ground angles within these bounds (both included) take the flat push level 1 (ROM data).
inline constexpr Global<f32> kReactAngleUpper{0x800B08B0u};
inline constexpr Global<f32> kReactAngleLower{0x800B08B4u};

#define GAME_ENGINE_TILE_DISPATCH_FUNCTIONS(X)           \
    X(8004A924, 0xC, tile_angle_zero, f32(u32))          \
    X(8004A930, 0x10, tile_angle_180, f32(u32))          \
    X(8004A940, 0x10, tile_angle_minus_90, f32(u32))     \
    X(8004A950, 0x10, tile_angle_90, f32(u32))           \
    X(8004A960, 0x1C, tile_angle_from_table, f32(u32))   \
    X(8004A97C, 0x48, tile_code_dispatch, f32(u32, s32)) \
    X(8004A9C4, 0x19C, object_react_to_tile, void(GuestAddr, GuestAddr, u32, s32))
GAME_ENGINE_TILE_DISPATCH_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::engine
