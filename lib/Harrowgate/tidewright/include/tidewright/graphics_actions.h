#pragma once
// The graphics action queue: work for the Gfx Thread, which owns the renderer
// context. Producers are the SP task bridge (display lists), the VI Thread
// (screen updates and placeholder frames) and configuration changes.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <variant>

#include "tidewright/os_records.h"

namespace tidewright {

// A host copy of the game's task record (GuestTask), taken when the task was
// submitted: its words in guest word order, each where its field lies in the
// record. copy_task fills it.
struct OSTask {
    // Word indices of the fields that the runtime and the renderer read.
    static constexpr std::size_t kType = GuestTask::type_offset / 4;
    static constexpr std::size_t kUcode = GuestTask::ucode_offset / 4;
    static constexpr std::size_t kUcodeSize = GuestTask::ucode_size_offset / 4;
    static constexpr std::size_t kUcodeData = GuestTask::ucode_data_offset / 4;
    static constexpr std::size_t kDataPtr = GuestTask::data_offset / 4;

    std::array<std::uint32_t, GuestTask::kSize / 4> words;

    std::uint32_t type() const { return words[kType]; }
    std::uint32_t ucode() const { return words[kUcode]; }
    std::uint32_t ucode_size() const { return words[kUcodeSize]; }
    std::uint32_t ucode_data() const { return words[kUcodeData]; }
    std::uint32_t data() const { return words[kDataPtr]; }
};

namespace detail {
// Every field of the record is one whole word, so the copy is word for word.
constexpr bool task_is_words() {
    std::uint32_t covered = 0;
    for (const kestro::FieldInfo& f : GuestTask::kFields) {
        if (f.size != 4 || f.count != 1) return false;
        covered += 4;
    }
    return covered == GuestTask::kSize;
}
}  // namespace detail
static_assert(detail::task_is_words() && sizeof(OSTask) == GuestTask::kSize);

// The host copy of the record `task` views, field by field.
inline OSTask copy_task(GuestTask task) {
    OSTask copy{};
    for (const kestro::FieldInfo& f : GuestTask::kFields)
        copy.words[f.offset / 4] = kestro::load<std::uint32_t>(task.rdram(), task.addr() + f.offset);
    return copy;
}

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
