#pragma once
// The graphics action queue: work for the Gfx Thread, which owns the renderer
// context. Producers are the SP task bridge (display lists), the VI Thread
// (screen updates and placeholder frames) and configuration changes.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <variant>

namespace tidewright {

// A copy of the game's 64-byte OSTask record, in guest word order, taken when
// the task was submitted.
struct OSTask {
    // Word indices of the fields that the runtime and the renderer read.
    static constexpr std::size_t kType = 0;       // +0x00: kGraphicsTask, kAudioTask, ...
    static constexpr std::size_t kUcode = 4;      // +0x10: microcode text address
    static constexpr std::size_t kUcodeSize = 5;  // +0x14
    static constexpr std::size_t kUcodeData = 6;  // +0x18: microcode data address
    static constexpr std::size_t kDataPtr = 12;   // +0x30: a graphics task's display list

    std::array<std::uint32_t, 16> words;

    std::uint32_t type() const { return words[kType]; }
};
static_assert(sizeof(OSTask) == 64);

inline constexpr std::uint32_t kGraphicsTask = 1;
inline constexpr std::uint32_t kAudioTask = 2;

struct SpTaskAction {
    OSTask task;
};
// The video registers for one retrace, in hardware order.
struct ScreenUpdateAction {
    std::array<std::uint32_t, 14> registers;
};
// A new graphics configuration is available.
struct UpdateConfigAction {};
// Draw a placeholder frame showing this framebuffer address.
struct DummyWorkloadAction {
    std::uint32_t framebuffer;
};

using GraphicsAction = std::variant<SpTaskAction, ScreenUpdateAction, UpdateConfigAction, DummyWorkloadAction>;

// Posts an action for the Gfx Thread; never blocks.
void post_graphics_action(GraphicsAction action);

// Tells the Gfx Thread that a new graphics configuration is available.
void queue_config_update();

// Gfx Thread: waits up to `timeout` for the next action; false when none came.
bool wait_graphics_action(GraphicsAction& out, std::chrono::microseconds timeout);

}  // namespace tidewright
