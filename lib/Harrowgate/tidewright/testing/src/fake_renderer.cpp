#include "tidewright/testing/fake_renderer.h"

#include <algorithm>

#include "platform/threads.h"
#include "tidewright/events.h"

namespace fakegfx {

namespace {

constexpr auto kWaitTimeout = std::chrono::seconds(120);

class FakeRenderer final : public tidewright::renderer::RendererContext {
public:
    FakeRenderer() : script_(script()) {}
    ~FakeRenderer() override { record().add("destroy"); }

    bool valid() override { return script_.valid; }
    SetupResult get_setup_result() const override { return script_.setup_result; }
    GraphicsApi get_chosen_graphics_api() const override { return script_.chosen_api; }

    bool update_config(const GraphicsConfig& old_config, const GraphicsConfig& new_config) override {
        const bool changed = !(old_config == new_config) && !refuse_config_updates().load();
        record().add_config({old_config, new_config, changed});
        record().add("update_config");
        return changed;
    }

    void set_present_early() override { record().add("set_present_early"); }

    void send_dl(const tidewright::OSTask* task) override {
        if (script_.on_send_dl) script_.on_send_dl(*task);
        record().add_task(*task);
        record().add("send_dl");
    }

    void send_dummy_workload(std::uint32_t framebuffer) override {
        record().add_dummy(framebuffer);
        record().add("send_dummy_workload");
    }

    // Reads the presented registers where a renderer finds them.
    void update_screen() override {
        record().add_screen(*tidewright::events_get_state());
        record().add("update_screen");
    }

    void shutdown() override { record().add("shutdown"); }
    std::uint32_t get_display_framerate() const override { return script_.display_framerate; }
    float get_resolution_scale() const override { return script_.resolution_scale; }

private:
    Script script_;  // a copy: the test may change the script while this renderer lives
};

}  // namespace

void Record::add(std::string call) {
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
        threads_.push_back(platform::current_thread_name());
    }
    changed_.notify_all();
}

std::vector<std::string> Record::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<std::string> Record::threads() const {
    std::lock_guard lock(mutex_);
    return threads_;
}

std::size_t Record::count_locked(const std::string& call) const {
    return static_cast<std::size_t>(std::count(calls_.begin(), calls_.end(), call));
}

std::size_t Record::count(const std::string& call) const {
    std::lock_guard lock(mutex_);
    return count_locked(call);
}

bool Record::wait_for(const std::string& call, std::size_t count) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kWaitTimeout, [&] { return count_locked(call) >= count; });
}

std::vector<tidewright::OSTask> Record::tasks() const {
    std::lock_guard lock(mutex_);
    return tasks_;
}

std::vector<tidewright::ViRegisters> Record::screens() const {
    std::lock_guard lock(mutex_);
    return screens_;
}

std::vector<std::uint32_t> Record::dummy_framebuffers() const {
    std::lock_guard lock(mutex_);
    return dummies_;
}

std::vector<ConfigCall> Record::config_calls() const {
    std::lock_guard lock(mutex_);
    return configs_;
}

void Record::add_task(const tidewright::OSTask& task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(task);
}

void Record::add_screen(const tidewright::ViRegisters& registers) {
    std::lock_guard lock(mutex_);
    screens_.push_back(registers);
}

void Record::add_dummy(std::uint32_t framebuffer) {
    std::lock_guard lock(mutex_);
    dummies_.push_back(framebuffer);
}

void Record::add_config(const ConfigCall& call) {
    std::lock_guard lock(mutex_);
    configs_.push_back(call);
}

void Record::set_created(tidewright::renderer::WindowHandle window, bool developer_mode) {
    std::lock_guard lock(mutex_);
    window_ = window;
    developer_mode_ = developer_mode;
}

tidewright::renderer::WindowHandle Record::window() const {
    std::lock_guard lock(mutex_);
    return window_;
}

bool Record::developer_mode() const {
    std::lock_guard lock(mutex_);
    return developer_mode_;
}

Script& script() {
    static Script* s = new Script();
    return *s;
}

std::atomic<bool>& refuse_config_updates() {
    static std::atomic<bool> refuse{false};
    return refuse;
}

Record& record() {
    static Record* r = new Record();
    return *r;
}

void install() { tidewright::renderer::set_renderer_callbacks({create, nullptr}); }

std::unique_ptr<tidewright::renderer::RendererContext> create(std::uint8_t*, tidewright::renderer::WindowHandle window,
                                                              bool developer_mode) {
    record().set_created(window, developer_mode);
    record().add("create");
    return std::make_unique<FakeRenderer>();
}

}  // namespace fakegfx
