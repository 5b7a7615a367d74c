#pragma once
// Small leaf routines of the hero and of many object types: the pitch class of
// the hero's sounds, turning an object to face left or right, the angle an
// object shows after a turn, the stick's x scaled to a signed byte, and the
// player type's entry in the game's type table.
#include "game/entry.h"

namespace game::gameplay {

// The ROM's pitch class per hero colour and facing factor per facing (0, 1).
inline constexpr GuestAddr kVoiceClassByColour = 0x80099700u;
inline constexpr GuestAddr kFacingFactors = 0x80099720u;
// The player set-up handler that the type entry names.
inline constexpr GuestAddr kPlayerSetup = 0x800436E0u;

namespace var {
// The filtered stick x of the input block (full deflection 54); a stand-in
// name until the input sampling names the whole block.
inline constexpr Global<s16> stick_x{0x800F897Eu};
}  // namespace var

// object_facing_adjusted_angle answers the angle in f0 and, as the game's
// routine leaves it, the object's facing word in v0.
#define GAME_GAMEPLAY_FACING_FUNCTIONS(X)                                          \
    X(8001D760, 0x10, player_type_entry, GuestAddr(GuestAddr))                     \
    X(8001D770, 0x1C, player_voice_class, s32())                                   \
    X(8001D78C, 0x40, object_set_facing_all, void(GuestAddr, u32))                 \
    X(8001D7CC, 0x3C, object_set_facing, void(GuestAddr, u32))                     \
    X(8001D808, 0x38, object_facing_adjusted_angle, f32(GuestAddr, u32))           \
    X(8001D840, 0x60, stick_x_scaled_127, s32())
GAME_GAMEPLAY_FACING_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::gameplay
