#pragma once
// The serial interface's start-up and the serial token as the rest of the
// game takes it: the completion queue of console event 5 becomes the token
// that the controller manager holds, and the game's pad copy is refreshed
// from the manager once per frame.
#include "game/entry.h"

namespace game::core {

// The serial interface's completion queue (the token) and its one slot.
inline constexpr GuestAddr kSerialQueue = 0x8010DAA0u;
inline constexpr GuestAddr kSerialQueueSlot = 0x8010DAB8u;
// The controller thread's stack.
inline constexpr GuestAddr kControllerStackStart = 0x8010DAC0u;
inline constexpr GuestAddr kControllerStackRecord = 0x8010DEC0u;
inline constexpr s32 kControllerStackWarning = 256;
inline constexpr GuestAddr kControllerStackName = 0x800B2AA0u;
// The game's copy of the four pad states, consumed once per frame.
inline constexpr GuestAddr kGamePads = 0x8010DEE0u;

#define GAME_CORE_SERIAL_FUNCTIONS(X)                 \
    X(8007C540, 0xAC, start_serial_interface, void()) \
    X(8007C5EC, 0x30, controller_read_all, void())    \
    X(8007C61C, 0x24, controller_lock, GuestAddr())   \
    X(8007C640, 0x30, controller_unlock, void(GuestAddr))
GAME_CORE_SERIAL_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::core
