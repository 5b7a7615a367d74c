#pragma once
// The graphics action queue: work for the Gfx Thread, which owns the renderer
// context. Producers are the SP task bridge (display lists), the VI Thread
// (screen updates and placeholder frames) and configuration changes.
#include <array>
#include <chrono>
#include <cstdint>
#include <variant>

namespace tidewright {

// A copy of the game's 64-byte OSTask record, in guest word order, taken when
// the task was submitted.
struct OSTask {
    std::array<std::uint32_t, 16> words;
};
static_assert(sizeof(OSTask) == 64);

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

// Gfx Thread: waits up to `timeout` for the next action; false when none came.
bool wait_graphics_action(GraphicsAction& out, std::chrono::microseconds timeout);

} // namespace tidewright
