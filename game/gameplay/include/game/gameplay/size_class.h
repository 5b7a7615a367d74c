#pragma once
// The hero's size class (a byte of the game state) and its shape variant (a
// byte of the work area), turned into the object's scale, its extent, the
// speed scale of its moves, the box of its collision record and the offsets
// of its collision probes.
#include "game/entry.h"

namespace game::gameplay {

// ROM tables by size class: the scale factor, the speed scale and the
// vertical shift that keeps the hero on the ground when it changes class.
inline constexpr GuestAddr kSizeClassScales = 0x80099728u;
inline constexpr GuestAddr kSizeClassSpeedScales = 0x800998E0u;
inline constexpr GuestAddr kSizeClassShifts = 0x800998E8u;
// Pointers to the 12-byte box of each shape variant.
inline constexpr GuestAddr kShapeBoxes = 0x80099754u;
// Pointers to packed probe offsets: three per size class, one per variant.
inline constexpr GuestAddr kShapeProbes = 0x80099880u;
// The packed probe offsets of the alternative shape.
inline constexpr GuestAddr kAltShapeProbes = 0x80099898u;

#define GAME_GAMEPLAY_SIZE_CLASS_FUNCTIONS(X)                                           \
    X(8001D8A0, 0x20, player_refresh_extent, void(GuestAddr))                           \
    X(8001D8C0, 0x48, player_copy_shape_box, void(GuestAddr))                           \
    X(8001D908, 0x2E4, collision_probes_set_from_shorts, void(GuestAddr, GuestAddr))    \
    X(8001DBEC, 0x4C, player_load_shape_probes, void(GuestAddr))                        \
    X(8001DC38, 0x24, player_load_alt_shape_probes, void(GuestAddr))                    \
    X(8001DC5C, 0x104, player_set_size_class, void(GuestAddr, GuestAddr, u32, u32))     \
    X(8001DD60, 0x40, player_set_shape_variant, void(GuestAddr, GuestAddr, u32))
GAME_GAMEPLAY_SIZE_CLASS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::gameplay
