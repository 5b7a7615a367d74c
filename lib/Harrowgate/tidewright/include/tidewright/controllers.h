#pragma once
// The controller and rumble bridges. The game reads its pads through the
// console's serial interface: it starts a read, waits for the SI completion
// message, then fetches the data. Here the answers come from the port's input
// layer (input_callbacks.h): the completion is posted at once, and each pad's
// stick is shaped like the console stick's octagonal gate.
#include <cstdint>

#include "kestro/cpu_context.h"
#include "tidewright/input_callbacks.h"

namespace tidewright {

// Stores the port's input callbacks. Call before any game thread runs.
void set_input_callbacks(const InputCallbacks& callbacks);

inline constexpr std::uint32_t kMaxControllers = 4;

// The bridges fill the game's records as os_records.h describes them:
// ContStatus, ContPad and RumblePak.
inline constexpr std::uint16_t kControllerTypeStandard = 0x0005;
inline constexpr std::uint8_t kControllerErrorNone = 0;
inline constexpr std::uint8_t kControllerErrorNoDevice = 8;
inline constexpr std::uint32_t kRumblePakInitialised = 0x08;  // bit of the rumble pak status

// Motor init and motor start/stop results.
inline constexpr std::int32_t kMotorOk = 0;
inline constexpr std::int32_t kMotorNoPak = 1;
inline constexpr std::int32_t kMotorNoController = 4;
inline constexpr std::int32_t kMotorNotInitialised = 5;
inline constexpr std::int32_t kMotorOtherAccessory = 11;

struct StickPosition {
    std::int8_t x;
    std::int8_t y;
};

// Maps a stick position with each axis in -1..1 onto the console stick's
// octagonal gate: 82 units along the axes and 69 on each axis at the
// diagonals at full deflection. Not-a-number axes count as 0.
StickPosition octagon_stick(float x, float y);

// The number of controllers the bridges serve (4 after init, at most 4).
std::uint32_t controller_channel_count();

// --- bridges ---

inline constexpr std::uint32_t kOsContInitVram = 0x80085140;
inline constexpr std::uint32_t kOsContStartQueryVram = 0x80089DF0;
inline constexpr std::uint32_t kOsContGetQueryVram = 0x80089E74;
inline constexpr std::uint32_t kOsContStartReadDataVram = 0x80085C60;
inline constexpr std::uint32_t kOsContGetReadDataVram = 0x80085CEC;
inline constexpr std::uint32_t kOsContSetChannelsVram = 0x8008DC30;
inline constexpr std::uint32_t kOsMotorInitVram = 0x8008786C;
inline constexpr std::uint32_t kOsMotorStartVram = 0x80087550;
inline constexpr std::uint32_t kOsMotorStopVram = 0x800873B0;

// Completions go to the queue bound to the SI event; the queue arguments are ignored.

// a0 queue, a1 address of the byte of present controllers, a2 status array; v0 = 0.
void os_cont_init_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// a0 queue; posts the SI completion; v0 = 0.
void os_cont_start_query_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// a0 status array, filled for every served controller.
void os_cont_get_query_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// a0 queue; takes the input snapshot and posts the SI completion; v0 = 0.
void os_cont_start_read_data_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// a0 pad array; a pad whose controller gives no data is left as it was.
void os_cont_get_read_data_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// a0 count (low byte, at most 4); v0 = 0.
void os_cont_set_channels_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// a0 queue, a1 rumble pak record, a2 controller; v0 = one of the motor results.
void os_motor_init_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// a0 rumble pak record; v0 = 0, or 5 when the record was never initialised.
void os_motor_start_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
void os_motor_stop_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);

}  // namespace tidewright
