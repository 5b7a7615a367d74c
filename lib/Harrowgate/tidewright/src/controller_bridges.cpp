#include "tidewright/controllers.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

#include "kestro/guest_memory.h"
#include "tidewright/events.h"
#include "tidewright/os_records.h"

namespace tidewright {

using namespace kestro;

namespace {

InputCallbacks g_callbacks{};
std::atomic<std::uint32_t> g_channel_count{kMaxControllers};

std::uint32_t device_kind(std::uint64_t info) { return static_cast<std::uint32_t>(info); }
std::uint32_t accessory_kind(std::uint64_t info) { return static_cast<std::uint32_t>(info >> 32); }

// Fills one controller's status record; false when no controller is there.
bool write_controller_status(std::uint8_t* rdram, std::uint32_t status_array, std::uint32_t controller) {
    const ContStatus status(rdram, status_array + ContStatus::kSize * controller);
    const std::uint64_t info = g_callbacks.get_connected_device_info ? g_callbacks.get_connected_device_info(controller) : 0;
    if (device_kind(info) == kDeviceNone) {
        status.set_error(kControllerErrorNoDevice);
        return false;
    }
    status.set_type(device_kind(info) == kDeviceController ? kControllerTypeStandard : 0);
    status.set_accessory(accessory_kind(info) != kAccessoryNone ? 1 : 0);
    status.set_error(kControllerErrorNone);
    return true;
}

void motor_switch(std::uint8_t* rdram, GuestCpuContext* ctx, bool on) {
    const RumblePak pak(rdram, reg_u32(*ctx, kA0));
    if ((pak.status() & kRumblePakInitialised) == 0) {
        set_reg_s32(*ctx, kV0, kMotorNotInitialised);
        return;
    }
    if (g_callbacks.set_rumble) g_callbacks.set_rumble(pak.controller(), on);
    set_reg_s32(*ctx, kV0, kMotorOk);
}

}  // namespace

void set_input_callbacks(const InputCallbacks& callbacks) { g_callbacks = callbacks; }

std::uint32_t controller_channel_count() { return g_channel_count.load(std::memory_order_relaxed); }

StickPosition octagon_stick(float x, float y) {
    // Every step in single precision: the gate's corners land on whole units.
    constexpr float kPi = std::numbers::pi_v<float>;
    constexpr float kGateAngle = 1.3941457f;
    constexpr float kGateRadius = 80.7239f;
    if (std::isnan(x)) x = 0.0f;
    if (std::isnan(y)) y = 0.0f;
    const float angle = std::atan2(y, x);
    const float magnitude = std::min(1.0f, std::sqrt(x * x + y * y));
    const float b = std::fmod(angle + 2.0f * kPi, kPi / 2.0f);
    const float c = b > kPi / 4.0f ? kPi / 2.0f - b : b;
    const float s = std::sin(kPi - c - kGateAngle);
    const float r = kGateRadius / s * magnitude;
    return {static_cast<std::int8_t>(std::trunc(std::cos(angle) * r)),
            static_cast<std::int8_t>(std::trunc(std::sin(angle) * r))};
}

void os_cont_init_bridge(std::uint8_t* rdram, GuestCpuContext* ctx) {
    const std::uint32_t pattern_address = reg_u32(*ctx, kA1);
    const std::uint32_t status_array = reg_u32(*ctx, kA2);
    g_channel_count.store(kMaxControllers, std::memory_order_relaxed);
    std::uint8_t pattern = 0;
    for (std::uint32_t i = 0; i < kMaxControllers; ++i) {
        if (write_controller_status(rdram, status_array, i)) pattern = static_cast<std::uint8_t>(pattern | (1u << i));
    }
    write_u8(rdram, pattern_address, pattern);
    set_reg_s32(*ctx, kV0, 0);
}

void os_cont_start_query_bridge(std::uint8_t*, GuestCpuContext* ctx) {
    post_si_message();
    set_reg_s32(*ctx, kV0, 0);
}

void os_cont_get_query_bridge(std::uint8_t* rdram, GuestCpuContext* ctx) {
    const std::uint32_t status_array = reg_u32(*ctx, kA0);
    const std::uint32_t channels = controller_channel_count();
    for (std::uint32_t i = 0; i < channels; ++i) write_controller_status(rdram, status_array, i);
}

void os_cont_start_read_data_bridge(std::uint8_t*, GuestCpuContext* ctx) {
    if (g_callbacks.poll_input) g_callbacks.poll_input();
    post_si_message();
    set_reg_s32(*ctx, kV0, 0);
}

void os_cont_get_read_data_bridge(std::uint8_t* rdram, GuestCpuContext* ctx) {
    const std::uint32_t pads = reg_u32(*ctx, kA0);
    if (!g_callbacks.get_n64_input) return;
    const std::uint32_t channels = controller_channel_count();
    for (std::uint32_t i = 0; i < channels; ++i) {
        std::uint16_t buttons = 0;
        float x = 0.0f;
        float y = 0.0f;
        if (!g_callbacks.get_n64_input(i, &buttons, &x, &y)) continue;
        const StickPosition stick = octagon_stick(x, y);
        const ContPad pad(rdram, pads + ContPad::kSize * i);
        pad.set_buttons(buttons);
        pad.set_stick_x(stick.x);
        pad.set_stick_y(stick.y);
        pad.set_error(kControllerErrorNone);
    }
}

void os_cont_set_channels_bridge(std::uint8_t*, GuestCpuContext* ctx) {
    g_channel_count.store(std::min<std::uint32_t>(reg_u32(*ctx, kA0) & 0xFFu, kMaxControllers), std::memory_order_relaxed);
    set_reg_s32(*ctx, kV0, 0);
}

void os_motor_init_bridge(std::uint8_t* rdram, GuestCpuContext* ctx) {
    const RumblePak pak(rdram, reg_u32(*ctx, kA1));
    const std::uint32_t controller = reg_u32(*ctx, kA2);
    pak.set_queue(reg_u32(*ctx, kA0));
    pak.set_controller(controller);
    pak.set_marker(0xFF);
    pak.set_status(0);

    std::int32_t result = kMotorNoController;
    if (g_callbacks.get_connected_device_info) {
        const std::uint64_t info = g_callbacks.get_connected_device_info(controller);
        if (device_kind(info) != kDeviceController) {
            result = kMotorNoController;
        } else if (accessory_kind(info) == kAccessoryNone) {
            result = kMotorNoPak;
        } else if (accessory_kind(info) != kAccessoryRumblePak) {
            result = kMotorOtherAccessory;
        } else {
            pak.set_status(kRumblePakInitialised);
            result = kMotorOk;
        }
    }
    set_reg_s32(*ctx, kV0, result);
}

void os_motor_start_bridge(std::uint8_t* rdram, GuestCpuContext* ctx) { motor_switch(rdram, ctx, true); }
void os_motor_stop_bridge(std::uint8_t* rdram, GuestCpuContext* ctx) { motor_switch(rdram, ctx, false); }

}  // namespace tidewright
