#pragma once
// The game's input: the controller manager and the pad snapshot, as the rest
// of the game calls them.
#include "game/entry.h"
#include "game/record.h"

namespace game::core {

// The controller manager record.
inline constexpr GuestAddr kControllerManager = 0x8010DF40u;

// Input start-up during game init (a0 = game state).
GAME_CALLEE(80064AD4, input_startup, void(GuestAddr))
// Hands the manager four rumble request bytes, one per port (a0 = manager).
GAME_CALLEE(800748D8, rumble_set_all, void(GuestAddr, GuestAddr))

// The controller manager's per-port pad state. Buttons in the console's bits:
// 0x1000 start, 0x0800 up, 0x0400 down, 0x0200 left, 0x0100 right, 0x0008 C-up,
// 0x0004 C-down, 0x0001 C-right.
#define GAME_CORE_PAD_STATE_FIELDS(FIELD, ARRAY)        \
    FIELD(buttons, u16, 0x00)                           \
    FIELD(stick_x, s8, 0x02)                            \
    FIELD(stick_y, s8, 0x03)                            \
    FIELD(error, u8, 0x04)                              \
    FIELD(previous_buttons, u16, 0x06)                  \
    FIELD(previous_stick_x, s8, 0x08)                   \
    FIELD(previous_stick_y, s8, 0x09)                   \
    FIELD(previous_error, u8, 0x0A)                     \
    FIELD(pressed, u16, 0x0C) /* since last consumed */ \
    FIELD(motion_x, s8, 0x0E)                           \
    FIELD(motion_y, s8, 0x0F)                           \
    FIELD(released, u16, 0x12)                          \
    FIELD(dead_zone_x, s8, 0x14)                        \
    FIELD(dead_zone_y, s8, 0x15)
GAME_RECORD(PadState, 24, GAME_CORE_PAD_STATE_FIELDS);

} // namespace game::core
