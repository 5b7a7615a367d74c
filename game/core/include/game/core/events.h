#pragma once
// The retrace and reset event manager: one thread that turns the retrace and
// the reset button into messages for its clients (the display thread, the
// audio manager, the controller manager), keeps the game-wide reset state and
// measures the retrace period once.
#include "game/entry.h"
#include "game/os_bridges.h"
#include "game/record.h"

namespace game::core {

// A message record the clients receive the address of; only the type is read.
inline constexpr u16 kEventRetrace = 1;
inline constexpr u16 kEventReset = 3;
inline constexpr u16 kEventPreNmi = 4;

#define GAME_CORE_EVENT_MANAGER_FIELDS(FIELD, ARRAY) \
    FIELD(retrace_type, u16, 0x000)                  \
    FIELD(prenmi_type, u16, 0x020)                   \
    FIELD(reset_type, u16, 0x040)                    \
    FIELD(queue, os::GuestMessageQueue, 0x060)       \
    ARRAY(messages, u32, 0x078, 8)                   \
    FIELD(thread, os::GuestThread, 0x098)            \
    FIELD(clients, GuestAddr, 0x248)                 \
    FIELD(reset_state, u8, 0x24C)                    \
    FIELD(reset_pressed_at, u64, 0x250)              \
    FIELD(reset_timer, os::GuestTimer, 0x258)
KESTRO_RECORD(EventManager, 0x278, GAME_CORE_EVENT_MANAGER_FIELDS);

// A client's node: pushed at the head of the manager's list.
#define GAME_CORE_EVENT_CLIENT_FIELDS(FIELD, ARRAY) \
    FIELD(next, GuestAddr, 0x00)                    \
    FIELD(queue, GuestAddr, 0x04)
KESTRO_RECORD(EventClient, 8, GAME_CORE_EVENT_CLIENT_FIELDS);

// The game's one event manager record.
inline constexpr GuestAddr kEventManager = 0x801001F8u;
inline constexpr s32 kEventThreadId = 19;

// Messages on the manager's own queue.
inline constexpr u32 kRetraceMessage = 666;
inline constexpr u32 kPreNmiMessage = 669;
inline constexpr u32 kResetTimerMessage = 670;
inline constexpr u32 kEventPreNmiNumber = 14;  // the console event of the reset button

namespace var {
// Game-wide words: the reset state (0 normal, 1 reset pending, 2 reset
// imminent), when the button was pressed, the retrace period in CPU count ticks
// (0 until measured; the performance meter scales by it) and count.
inline constexpr Global<u32> reset_state{0x800A84E0u};
inline constexpr Global<u64> reset_pressed_at{0x800A84E8u};
inline constexpr Global<u64> retrace_period{0x800A84F0u};
inline constexpr Global<u32> retrace_count{0x800A84F8u};
inline constexpr Global<u64> retrace_period_copy{0x800A8500u};
inline constexpr Global<u64> first_retrace_at{0x800A8508u};
}  // namespace var

#define GAME_CORE_EVENTS_FUNCTIONS(X)                                            \
    X(80075120, 0xDC, event_add_client, void(GuestAddr, GuestAddr, GuestAddr))   \
    X(800751FC, 0x50, event_broadcast, void(GuestAddr, GuestAddr))               \
    X(8007524C, 0xDC, event_on_prenmi, void(GuestAddr))                          \
    X(80075328, 0x20, check_all_stacks, void())                                  \
    X(80075348, 0x40, event_on_reset_timer, void(GuestAddr))                     \
    X(80075388, 0xE0, event_on_retrace, void(GuestAddr))                         \
    X(80075468, 0x178, event_thread, void(GuestAddr))                            \
    X(800755E0, 0xC8, start_event_manager, void(GuestAddr, GuestAddr, s32, u32)) \
    X(800756A8, 0x68, wait_event_type, void(GuestAddr, u32))
GAME_CORE_EVENTS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::core
