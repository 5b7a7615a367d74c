#include "tidewright/controllers.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

#include "kestro/guest_memory.h"
#include "tidewright/events.h"

namespace tidewright {

using namespace kestro;

namespace {

InputCallbacks g_callbacks{};
std::atomic<std::uint32_t> g_channel_count{kMaxControllers};

std::uint32_t device_kind(std::uint64_t info) { return static_cast<std::uint32_t>(info); }
std::uint32_t accessory_kind(std::uint64_t info) { return static_cast<std::uint32_t>(info >> 32); }

// Fills one controller's status record; false when no controller is there.
bool write_controller_status(std::uint8_t* rdram, std::uint32_t status_array, std::uint32_t controller) {
    namespace s = guest_controller_status;
    const std::uint32_t record = status_array + s::kSize * controller;
    const std::uint64_t info = g_callbacks.get_connected_device_info ? g_callbacks.get_connected_device_info(controller) : 0;
    if (device_kind(info) == kDeviceNone) {
        write_u8(rdram, record + s::kError, kControllerErrorNoDevice);
        return false;
    }
    write_u16(rdram, record + s::kType, device_kind(info) == kDeviceController ? kControllerTypeStandard : 0);
    write_u8(rdram, record + s::kStatus, accessory_kind(info) != kAccessoryNone ? 1 : 0);
    write_u8(rdram, record + s::kError, kControllerErrorNone);
    return true;
}

void motor_switch(std::uint8_t* rdram, GuestCpuContext* ctx, bool on) {
    const std::uint32_t record = reg_u32(*ctx, kA0);
    if ((read_u32(rdram, record + guest_rumble_pak::kStatus) & kRumblePakInitialised) == 0) {
        set_reg_s32(*ctx, kV0, kMotorNotInitialised);
        return;
    }
    if (g_callbacks.set_rumble) g_callbacks.set_rumble(read_u32(rdram, record + guest_rumble_pak::kController), on);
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
    namespace p = guest_pad;
    const std::uint32_t pads = reg_u32(*ctx, kA0);
    if (!g_callbacks.get_n64_input) return;
    const std::uint32_t channels = controller_channel_count();
    for (std::uint32_t i = 0; i < channels; ++i) {
        std::uint16_t buttons = 0;
        float x = 0.0f;
        float y = 0.0f;
        if (!g_callbacks.get_n64_input(i, &buttons, &x, &y)) continue;
        const StickPosition stick = octagon_stick(x, y);
        const std::uint32_t pad = pads + p::kSize * i;
        write_u16(rdram, pad + p::kButtons, buttons);
        write_u8(rdram, pad + p::kStickX, static_cast<std::uint8_t>(stick.x));
        write_u8(rdram, pad + p::kStickY, static_cast<std::uint8_t>(stick.y));
        write_u8(rdram, pad + p::kError, kControllerErrorNone);
    }
}

void os_cont_set_channels_bridge(std::uint8_t*, GuestCpuContext* ctx) {
    g_channel_count.store(std::min<std::uint32_t>(reg_u32(*ctx, kA0) & 0xFFu, kMaxControllers), std::memory_order_relaxed);
    set_reg_s32(*ctx, kV0, 0);
}

void os_motor_init_bridge(std::uint8_t* rdram, GuestCpuContext* ctx) {
    namespace r = guest_rumble_pak;
    const std::uint32_t queue = reg_u32(*ctx, kA0);
    const std::uint32_t record = reg_u32(*ctx, kA1);
    const std::uint32_t controller = reg_u32(*ctx, kA2);
    write_u32(rdram, record + r::kQueue, queue);
    write_u32(rdram, record + r::kController, controller);
    write_u8(rdram, record + r::kMarker, 0xFF);
    write_u32(rdram, record + r::kStatus, 0);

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
            write_u32(rdram, record + r::kStatus, kRumblePakInitialised);
            result = kMotorOk;
        }
    }
    set_reg_s32(*ctx, kV0, result);
}

void os_motor_start_bridge(std::uint8_t* rdram, GuestCpuContext* ctx) { motor_switch(rdram, ctx, true); }
void os_motor_stop_bridge(std::uint8_t* rdram, GuestCpuContext* ctx) { motor_switch(rdram, ctx, false); }

}  // namespace tidewright
