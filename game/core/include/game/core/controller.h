#pragma once
// The controller manager: one thread that reads the pads once per retrace,
// keeps a 24-byte state per port and drives the rumble paks. Every use of the
// serial bus (pads, rumble paks, the EEPROM) takes the serial token first, a
// one-slot queue holding the serial interface's completion queue; the state
// records are guarded by a second token.
#include "game/core/events.h"
#include "game/entry.h"
#include "game/gfx/system.h"
#include "game/os_bridges.h"
#include "game/record.h"

namespace game::core {

// A port's pad state. Buttons in the console's bits: 0x8000 A, 0x4000 B,
// 0x2000 Z, 0x1000 Start, 0x0800 up, 0x0400 down, 0x0200 left, 0x0100 right,
// 0x0020 L, 0x0010 R, 0x0008 C-up, 0x0004 C-down, 0x0002 C-left, 0x0001 C-right.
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
KESTRO_RECORD(PadState, 24, GAME_CORE_PAD_STATE_FIELDS);
// The pad bytes +0 to +5 and their previous copy at +6.
inline constexpr u32 kPadBytes = 6;

namespace pad_button {
inline constexpr u16 kA = 0x8000, kB = 0x4000, kZ = 0x2000, kStart = 0x1000;
inline constexpr u16 kUp = 0x0800, kDown = 0x0400, kLeft = 0x0200, kRight = 0x0100;
inline constexpr u16 kL = 0x0020, kR = 0x0010;
inline constexpr u16 kCUp = 0x0008, kCDown = 0x0004, kCLeft = 0x0002, kCRight = 0x0001;
}  // namespace pad_button

inline constexpr u8 kPadErrorNone = 0;
inline constexpr u8 kPadErrorOverrun = 4;
inline constexpr u8 kPadErrorNoResponse = 8;

#define GAME_CORE_CONTROLLER_MANAGER_FIELDS(FIELD, ARRAY)                         \
    ARRAY(status, os::ContStatus, 0x000, 4)                                       \
    FIELD(serial_token_slot, u32, 0x010)                                          \
    FIELD(data_token_slot, u32, 0x014)                                            \
    ARRAY(client_messages, u32, 0x018, 4)                                         \
    FIELD(serial_token_queue, os::GuestMessageQueue, 0x028)                       \
    FIELD(data_token_queue, os::GuestMessageQueue, 0x040)                         \
    FIELD(client_queue, os::GuestMessageQueue, 0x058)                             \
    FIELD(client_node, EventClient, 0x070)                                        \
    FIELD(event_manager, GuestAddr, 0x078)                                        \
    FIELD(thread, os::GuestThread, 0x080)                                         \
    ARRAY(pad, PadState, 0x230, 4)                                                \
    ARRAY(raw, os::ContPad, 0x290, 4)                                             \
    FIELD(connected, u8, 0x2A8) /* bit n: port n + 1 has a standard controller */ \
    FIELD(channels, u8, 0x2A9)                                                    \
    ARRAY(seen, u8, 0x2AA, 4)                                                     \
    ARRAY(rumble_state, u8, 0x2AE, 4)                                             \
    ARRAY(rumble_request, u8, 0x2B2, 4)                                           \
    ARRAY(motor_stops, u8, 0x2B6, 4) /* stops still to send */                    \
    ARRAY(rumble_pak, os::RumblePak, 0x2BC, 4)                                    \
    FIELD(stop_all, u8, 0x45C)     /* updates that must stop every motor */       \
    FIELD(rumble_hold, u8, 0x45D)  /* updates left that honour requests */        \
    FIELD(input_frozen, u8, 0x45E) /* set by the reset button */
KESTRO_RECORD(ControllerManager, 1120, GAME_CORE_CONTROLLER_MANAGER_FIELDS);
inline constexpr u32 kPorts = 4;

// Rumble states of a port.
inline constexpr u8 kRumbleUnknown = 0;
inline constexpr u8 kRumbleReady = 1;
inline constexpr u8 kRumbleNotAPak = 2;
inline constexpr u8 kMotorStopsAfterStart = 3;
inline constexpr u8 kMotorStopsAfterDisconnect = 255;
inline constexpr u8 kRumbleHoldRetraces = 240;
inline constexpr u8 kStopAllUpdates = 3;

// The game's one controller manager.
inline constexpr GuestAddr kControllerManager = 0x8010DF40u;
inline constexpr s32 kControllerThreadId = 7;
inline constexpr s32 kControllerThreadPriority = 15;

namespace var {
// Counts the rumble updates; every 16th probes one port's pak.
inline constexpr Global<u32> rumble_updates{0x8010D950u};
// Rumble pak inits that found no controller.
inline constexpr Global<u32> rumble_init_failures{0x800A84D4u};
}  // namespace var

// An unknown read error stops the game with this file-name string and line.
inline constexpr GuestAddr kControllerFile = 0x800B2300u;
inline constexpr s32 kControllerBadErrorLine = 320;

#define GAME_CORE_CONTROLLER_FUNCTIONS(X)                                      \
    X(800744B0, 0x6C, controller_si_lock, GuestAddr(GuestAddr))                \
    X(8007451C, 0x6C, controller_si_unlock, void(GuestAddr, GuestAddr))        \
    X(80074588, 0x2C, controller_data_lock, void(GuestAddr))                   \
    X(800745B4, 0x2C, controller_data_unlock, void(GuestAddr))                 \
    X(800745E0, 0x22C, rumble_apply, void(GuestAddr))                          \
    X(8007480C, 0xA4, rumble_stop_all, void(GuestAddr))                        \
    X(800748B0, 0x10, rumble_stop_request, void(GuestAddr))                    \
    X(800748C0, 0x18, rumble_set_port, void(GuestAddr, u32, u8))               \
    X(800748D8, 0x30, rumble_set_all, void(GuestAddr, GuestAddr))              \
    X(80074908, 0x1E0, controller_update_states, void(GuestAddr))              \
    X(80074AE8, 0x1A0, controller_read_pads, void(GuestAddr))                  \
    X(80074C88, 0x17C, controller_get_states, void(GuestAddr, GuestAddr, u32)) \
    X(80074E04, 0x21C, controller_thread, void(GuestAddr))                     \
    X(80075020, 0x100, start_controller_manager, void(GuestAddr, GuestAddr, GuestAddr, s32, s32, GuestAddr))
GAME_CORE_CONTROLLER_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::core
