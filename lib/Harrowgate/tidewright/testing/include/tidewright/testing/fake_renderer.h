#pragma once
// A renderer for tests: the port's create_render_context entry makes a
// FakeRenderer that behaves as the test's Script says and records every call
// the Gfx Thread makes, with the thread it came from.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tidewright/graphics_actions.h"
#include "tidewright/renderer.h"
#include "tidewright/video.h"

namespace fakegfx {

using tidewright::renderer::GraphicsApi;
using tidewright::renderer::GraphicsConfig;
using tidewright::renderer::SetupResult;

// How the next renderer behaves. Set it before the Gfx Thread starts.
struct Script {
    bool valid = true;
    SetupResult setup_result = SetupResult::Success;
    GraphicsApi chosen_api = GraphicsApi::Vulkan;
    std::uint32_t display_framerate = 60;
    float resolution_scale = 1.0f;
    // Runs inside send_dl, on the Gfx Thread, before the call is recorded.
    std::function<void(const tidewright::OSTask&)> on_send_dl;
};

struct ConfigCall {
    GraphicsConfig old_config;
    GraphicsConfig new_config;
    bool answer;
};

// Everything the renderers made so far did. Thread-safe.
class Record {
public:
    // Records a call with the name of the calling thread.
    void add(std::string call);
    // The calls in order ("create", "send_dl", "update_screen", ...).
    std::vector<std::string> calls() const;
    // The names of the threads the calls came from, in the same order.
    std::vector<std::string> threads() const;
    // Waits until a call with this name has been made `count` times in all;
    // false after a generous time-out.
    bool wait_for(const std::string& call, std::size_t count = 1) const;
    std::size_t count(const std::string& call) const;

    std::vector<tidewright::OSTask> tasks() const;
    std::vector<tidewright::ViRegisters> screens() const;
    std::vector<std::uint32_t> dummy_framebuffers() const;
    std::vector<ConfigCall> config_calls() const;

    // Filled by the renderer's calls.
    void add_task(const tidewright::OSTask& task);
    void add_screen(const tidewright::ViRegisters& registers);
    void add_dummy(std::uint32_t framebuffer);
    void add_config(const ConfigCall& call);
    void set_created(tidewright::renderer::WindowHandle window, bool developer_mode);
    // What the latest renderer was made with.
    bool developer_mode() const;
    tidewright::renderer::WindowHandle window() const;

private:
    std::size_t count_locked(const std::string& call) const;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> calls_;
    std::vector<std::string> threads_;
    bool developer_mode_ = false;
    tidewright::renderer::WindowHandle window_;
    std::vector<tidewright::OSTask> tasks_;
    std::vector<tidewright::ViRegisters> screens_;
    std::vector<std::uint32_t> dummies_;
    std::vector<ConfigCall> configs_;
};

Script& script();
Record& record();
// While set, update_config answers false (changes nothing) whatever it is given.
std::atomic<bool>& refuse_config_updates();

// Registers the fake as the port's renderer.
void install();

// The port's creator: a FakeRenderer following script().
std::unique_ptr<tidewright::renderer::RendererContext> create(std::uint8_t* rdram, tidewright::renderer::WindowHandle window,
                                                              bool developer_mode);

}  // namespace fakegfx
