// Console events, the SP task bridge, the SP Task Thread and the Gfx Thread.
#include "tidewright/events.h"

#include <atomic>
#include <bit>
#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <thread>

#include "kestro/errors.h"
#include "kestro/guest_memory.h"
#include "kestro/runtime_state.h"
#include "platform/blocking_queue.h"
#include "platform/semaphore.h"
#include "tidewright/external_messages.h"
#include "tidewright/rsp.h"
#include "tidewright/threads.h"

namespace tidewright {

namespace {

using renderer::GraphicsApi;
using renderer::GraphicsConfig;
using renderer::RendererContext;
using renderer::SetupResult;

constexpr std::size_t kInitialCapacity = 192;
constexpr std::chrono::microseconds kActionPoll{1000};
constexpr std::uint32_t kGfxThreadPriority = 1;
constexpr std::uint32_t kTaskThreadPriority = 1;
// Not a result any renderer reports: the renderer could not be made at all, or
// reported a failure without a reason. The start fails without a message.
constexpr auto kNoRenderer = static_cast<SetupResult>(0xFFFFFFFFu);

// Never destroyed: native threads may still post and wait while the process ends.
struct EventsState {
    std::mutex mutex;
    EventMessage sp{}, si{}, ai{}, dp{};  // under mutex

    std::atomic<void (*)()> vi_callback{nullptr};
    std::atomic<void (*)()> gfx_init_callback{nullptr};
    std::atomic<void (*)()> rsp_init{nullptr};
    std::atomic<bool (*)(std::uint8_t*, std::uint32_t)> rsp_run_task{nullptr};
    std::atomic<void (*)()> start_vi{start_vi_thread};
    std::atomic<void (*)()> stop_vi{stop_vi_thread};

    // Guest addresses of the task records; 0 stops the SP Task Thread.
    platform::BlockingQueue<std::uint32_t> sp_tasks{kInitialCapacity};

    // Written and read by the Gfx Thread alone (the renderer reads them inside
    // update_screen).
    ViRegisters presented{};

    // Written by the Gfx Thread before it reports ready; the ready semaphore
    // orders them before start_event_threads reads them.
    std::atomic<std::uint32_t> setup_result{0};
    std::atomic<std::uint32_t> chosen_api{0};
    // Written by the Gfx Thread after every screen update, for any thread to read.
    std::atomic<std::uint32_t> display_framerate{0};
    std::atomic<std::uint32_t> resolution_scale_bits{std::bit_cast<std::uint32_t>(1.0f)};

    // Owned by the thread that starts and stops the event threads.
    std::thread gfx_thread, task_thread;
    bool vi_started = false;
    platform::LightweightSemaphore gfx_ready{0, platform::kSemaphoreSpins};
    platform::LightweightSemaphore task_ready{0, platform::kSemaphoreSpins};
};

EventsState& events() {
    static EventsState* state = new EventsState();
    return *state;
}

// The row of an event number, or nullptr for an event the runtime does not post.
EventMessage* binding(EventsState& s, std::uint32_t event) {
    switch (event) {
    case kEventSp: return &s.sp;
    case kEventSi: return &s.si;
    case kEventAi: return &s.ai;
    case kEventDp: return &s.dp;
    default: return nullptr;
    }
}

MessageKind message_kind(std::uint32_t event) {
    switch (event) {
    case kEventSi: return MessageKind::SI;
    case kEventAi: return MessageKind::AI;
    case kEventDp: return MessageKind::DP;
    default: return MessageKind::SP;
    }
}

// --- Gfx Thread ---

class GfxThread {
public:
    GfxThread(std::unique_ptr<RendererContext> context, GraphicsConfig old_config)
        : context_(std::move(context)), old_config_(std::move(old_config)) {}

    void serve() {
        GraphicsAction action;
        while (!kestro::exit_requested()) {
            if (wait_graphics_action(action, kActionPoll)) handle(action);
        }
        // The renderer is shut down only once the main thread has left its loop.
        kestro::runtime_state().exit_semaphore->wait();
        context_->shutdown();
        context_.reset();
    }

private:
    void handle(const GraphicsAction& action) {
        if (const auto* task = std::get_if<SpTaskAction>(&action)) {
            // SP-done goes out before the display list is handed over, DP-done
            // once the renderer has taken it.
            post_event_message(kEventSp);
            context_->send_dl(&task->task);
            post_event_message(kEventDp);
        } else if (const auto* screen = std::get_if<ScreenUpdateAction>(&action)) {
            EventsState& s = events();
            s.presented = screen->registers;
            context_->update_screen();
            s.display_framerate.store(context_->get_display_framerate());
            s.resolution_scale_bits.store(std::bit_cast<std::uint32_t>(context_->get_resolution_scale()));
        } else if (std::holds_alternative<UpdateConfigAction>(action)) {
            GraphicsConfig new_config = renderer::get_graphics_config();
            // False: nothing the renderer compares changed, so the old copy stays.
            if (context_->update_config(old_config_, new_config)) old_config_ = new_config;
        } else if (const auto* dummy = std::get_if<DummyWorkloadAction>(&action)) {
            context_->send_dummy_workload(dummy->framebuffer);
        }
    }

    std::unique_ptr<RendererContext> context_;
    GraphicsConfig old_config_;
};

std::unique_ptr<RendererContext> make_context(std::uint8_t* rdram, renderer::WindowHandle window, bool developer_mode) {
    try {
        return renderer::create_render_context(rdram, window, developer_mode);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[Error] The renderer could not be created: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "[Error] The renderer could not be created\n");
    }
    return nullptr;
}

void gfx_thread_func(std::uint8_t* rdram, renderer::WindowHandle window) {
    EventsState& s = events();
    set_native_thread_name("Gfx Thread");
    check_thread_priority(kGfxThreadPriority);

    GraphicsConfig old_config = renderer::get_graphics_config();
    std::unique_ptr<RendererContext> context = make_context(rdram, window, old_config.developer_mode);
    if (context == nullptr) {
        s.setup_result.store(static_cast<std::uint32_t>(kNoRenderer));
        s.gfx_ready.signal();
        return;
    }
    s.chosen_api.store(static_cast<std::uint32_t>(context->get_chosen_graphics_api()));
    if (!context->valid()) {
        SetupResult result = context->get_setup_result();
        // Not valid yet "success" would start the VI Thread for a renderer that
        // cannot draw and leave the runtime waiting on frames that never come.
        if (result == SetupResult::Success) result = kNoRenderer;
        s.setup_result.store(static_cast<std::uint32_t>(result));
        s.gfx_ready.signal();
        return;  // the context is destroyed here
    }
    s.setup_result.store(static_cast<std::uint32_t>(SetupResult::Success));

    if (auto* init = s.gfx_init_callback.load()) init();
    if (auto* init = s.rsp_init.load()) init();
    s.gfx_ready.signal();

    GfxThread(std::move(context), std::move(old_config)).serve();
}

// --- SP Task Thread ---

void task_thread_func(std::uint8_t* rdram) {
    EventsState& s = events();
    set_native_thread_name("SP Task Thread");
    check_thread_priority(kTaskThreadPriority);
    s.task_ready.signal();

    for (;;) {
        std::uint32_t task = 0;
        s.sp_tasks.wait_dequeue(task);
        if (task == 0) return;
        auto* run_task = s.rsp_run_task.load();
        if (run_task == nullptr || !run_task(rdram, task)) {
            const std::optional<GuestTask> record = task_record_at(rdram, task);
            std::fprintf(stderr, "Failed to execute task type: %u\n", record ? record->type() : 0u);
            KESTRO_FATAL_EXIT();
        }
        post_event_message(kEventSp);
    }
}

std::string startup_error_message(SetupResult result, GraphicsApi api) {
    constexpr const char* kUpdateDrivers = "\nPlease make sure your GPU drivers and your OS are up to date.";
    switch (result) {
    case SetupResult::DynamicLibrariesNotFound:
        return "Failed to load dynamic libraries. Make sure the DLLs are next to the kestro executable.";
    case SetupResult::InvalidGraphicsApi:
        return renderer::graphics_api_name(api) +
               " is not supported on this platform. Please select a different graphics API.";
    case SetupResult::GraphicsApiFailure:
        return "Unable to initialize " + renderer::graphics_api_name(api) + "." + kUpdateDrivers;
    case SetupResult::GraphicsDeviceNotFound:
        return std::string("Unable to find compatible graphics device.") + kUpdateDrivers;
    case SetupResult::Success: break;
    }
    return {};
}

}  // namespace

std::mutex& events_mutex() { return events().mutex; }

void set_event_message(std::uint32_t event, std::uint32_t queue, std::uint32_t message) {
    EventsState& s = events();
    std::lock_guard lock(s.mutex);
    if (EventMessage* row = binding(s, event)) *row = {queue, message};
}

EventMessage event_message_locked(std::uint32_t event) {
    const EventMessage* row = binding(events(), event);
    return row != nullptr ? *row : EventMessage{0, 0};
}

void post_event_message_locked(std::uint32_t event) {
    const EventMessage row = event_message_locked(event);
    if (row.queue == 0) return;
    post_external_message(row.queue, row.message, false, message_kind(event));
}

void post_event_message(std::uint32_t event) {
    std::lock_guard lock(events().mutex);
    post_event_message_locked(event);
}

void post_si_message() { post_event_message(kEventSi); }

void submit_sp_task(std::uint8_t* rdram, std::uint32_t task) {
    if (!kestro::guest_range_ok(task, GuestTask::kSize) || (task & 3u) != 0) {
        std::fprintf(stderr, "[WARN] SP task record at 0x%08X is not in guest memory; task ignored\n", task);
        return;
    }
    const GuestTask record(rdram, task);
    if (record.type() == kGraphicsTask) {
        // A copy, so the game may reuse its record at once.
        post_graphics_action(SpTaskAction{copy_task(record)});
    } else {
        events().sp_tasks.enqueue(task);
    }
}

void set_events_callbacks(const EventsCallbacks& callbacks) {
    EventsState& s = events();
    s.vi_callback.store(callbacks.vi_callback);
    s.gfx_init_callback.store(callbacks.gfx_init_callback);
}

EventsCallbacks events_callbacks() {
    const EventsState& s = events();
    return {s.vi_callback.load(), s.gfx_init_callback.load()};
}

void set_rsp_callbacks(const RspCallbacks& callbacks) {
    EventsState& s = events();
    s.rsp_init.store(callbacks.init);
    s.rsp_run_task.store(callbacks.run_task);
}

const ViRegisters* events_get_state() { return &events().presented; }

std::uint32_t display_framerate() { return events().display_framerate.load(); }
float resolution_scale() { return std::bit_cast<float>(events().resolution_scale_bits.load()); }

void set_vi_thread_control(const ViThreadControl& control) {
    EventsState& s = events();
    s.start_vi.store(control.start);
    s.stop_vi.store(control.stop);
}

void start_event_threads(std::uint8_t* rdram, renderer::WindowHandle window) {
    EventsState& s = events();
    if (running_event_threads() != 0) {
        throw std::runtime_error("The event threads are already running. Call tidewright::stop_event_threads() first.");
    }
    s.setup_result.store(static_cast<std::uint32_t>(kNoRenderer));
    s.gfx_thread = std::thread(gfx_thread_func, rdram, window);
    s.task_thread = std::thread(task_thread_func, rdram);
    s.gfx_ready.wait();
    s.task_ready.wait();

    const auto result = static_cast<SetupResult>(s.setup_result.load());
    if (result == SetupResult::Success) {
        if (auto* start_vi = s.start_vi.load()) {
            start_vi();
            s.vi_started = true;
        }
        return;
    }
    const std::string message = startup_error_message(result, static_cast<GraphicsApi>(s.chosen_api.load()));
    if (!message.empty()) report_startup_error(message);
    throw std::runtime_error("Failed to initialize the renderer");
}

void stop_event_threads() {
    EventsState& s = events();
    if (s.gfx_thread.joinable()) s.gfx_thread.join();
    if (s.vi_started) {
        if (auto* stop_vi = s.stop_vi.load()) stop_vi();
        s.vi_started = false;
    }
    if (s.task_thread.joinable()) {
        s.sp_tasks.enqueue(0);
        s.task_thread.join();
    }
}

int running_event_threads() {
    const EventsState& s = events();
    return int{s.gfx_thread.joinable()} + int{s.task_thread.joinable()};
}

void report_startup_error(const std::string& message) {
    kestro::show_error_message(("An error has been encountered on startup: " + message).c_str());
}

// --- bridges ---

void os_set_event_message_bridge(std::uint8_t*, kestro::GuestCpuContext* ctx) {
    set_event_message(kestro::reg_u32(*ctx, kestro::kA0), kestro::reg_u32(*ctx, kestro::kA1),
                      kestro::reg_u32(*ctx, kestro::kA2));
}

void os_sp_task_start_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx) {
    submit_sp_task(rdram, kestro::reg_u32(*ctx, kestro::kA0));
}

}  // namespace tidewright
