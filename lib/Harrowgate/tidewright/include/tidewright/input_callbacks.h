#pragma once
// What the runtime asks of the port's input layer. The port fills this record
// when it starts the runtime; the controller bridges answer the game from it.
// Any entry may be null and is then skipped.
#include <cstdint>

namespace tidewright {

struct InputCallbacks {
    // Takes the input snapshot that the following get_n64_input calls read.
    void (*poll_input)();
    // Writes the controller's console-style button bits and stick axes, each
    // axis in -1..1; false when the controller gives no data.
    bool (*get_n64_input)(std::uint32_t controller, std::uint16_t* buttons, float* x, float* y);
    // Records whether the controller's rumble motor should run; the port applies it later.
    void (*set_rumble)(std::uint32_t controller, bool on);
    // Low 32 bits: the device kind (0 none, 1 a standard controller); high 32
    // bits: the accessory kind (0 none, 1 a rumble pak).
    std::uint64_t (*get_connected_device_info)(std::uint32_t controller);
};

inline constexpr std::uint32_t kDeviceNone = 0;
inline constexpr std::uint32_t kDeviceController = 1;
inline constexpr std::uint32_t kAccessoryNone = 0;
inline constexpr std::uint32_t kAccessoryRumblePak = 1;

// Packs a device kind and an accessory kind as get_connected_device_info answers them.
constexpr std::uint64_t device_info(std::uint32_t device, std::uint32_t accessory) {
    return (static_cast<std::uint64_t>(accessory) << 32) | device;
}

}  // namespace tidewright
