// The VI Thread: the runtime's 60 Hz clock.
#include <atomic>
#include <mutex>
#include <thread>

#include "kestro/runtime_state.h"
#include "tidewright/console_time.h"
#include "tidewright/events.h"
#include "tidewright/external_messages.h"
#include "tidewright/graphics_actions.h"
#include "tidewright/threads.h"
#include "tidewright/video.h"
#include "video_internal.h"

namespace tidewright {

namespace {

constexpr std::uint64_t kRetracesPerSecond = 60;
// A target this far ahead (or, wrapped, in the past) is not waited for.
constexpr std::uint64_t kMaxPacingNs = 2 * kNsPerSecond;

// What the VI Thread keeps between retraces.
struct ViThreadState {
    std::uint64_t vi_count = 0;   // the number of the next retrace
    std::uint32_t countdown = 1;  // retraces until the next VI message
    bool placeholder_toggle = false;
    ViRegisters pending_registers{};  // computed at one retrace, presented at the next
};

struct ViThread {
    std::mutex control;  // guards starting and joining
    std::thread thread;
    std::atomic<bool> stop{false};
};

ViThread& vi_thread() {
    static ViThread* t = new ViThread();
    return *t;
}

bool should_stop() { return kestro::exit_requested() || vi_thread().stop.load(std::memory_order_acquire); }

// A retrace's presentation: the pending state (the placeholder before a game
// starts) becomes current, and the registers computed at the previous retrace
// go to the Gfx Thread.
void present(ViThreadState& vi) {
    const bool game_started = kestro::is_game_started();
    std::lock_guard lock(events_mutex());
    detail::VideoStates& video = detail::video_states();
    ViState& pending = video.pending();
    if (!game_started) {
        pending.mode = placeholder_mode();
        pending.control = kPlaceholderControl;
        pending.framebuffer = vi.placeholder_toggle ? kPlaceholderFramebufferB : kPlaceholderFramebufferA;
        vi.placeholder_toggle = !vi.placeholder_toggle;
        post_graphics_action(DummyWorkloadAction{pending.framebuffer});
    }
    post_graphics_action(ScreenUpdateAction{vi.pending_registers});
    if (pending.mode) {
        vi.pending_registers = compute_vi_registers(pending);
        video.make_pending_current();
    }
}

// Then the retrace and audio interrupts, once a game runs.
void post_interrupts(ViThreadState& vi) {
    if (!kestro::is_game_started()) return;
    std::lock_guard lock(events_mutex());
    const ViState& current = detail::video_states().current();
    if (--vi.countdown == 0) {
        if (current.event_queue != 0)
            post_external_message(current.event_queue, current.event_message, false, MessageKind::VI);
        vi.countdown = current.retrace_count;
    }
    const EventMessage ai = event_message_locked(kEventAi);
    if (ai.queue != 0) post_external_message(ai.queue, ai.message, false, MessageKind::AI);
}

void vi_thread_func() {
    set_native_thread_name("VI Thread");
    check_thread_priority(4);
    ViThreadState vi;
    while (!should_stop()) {
        sleep_until(retrace_target(vi.vi_count, elapsed_since_start()));
        vi.vi_count = next_vi_count(elapsed_since_start());
        present(vi);
        post_interrupts(vi);
        if (auto callback = events_callbacks().vi_callback) callback();
    }
}

}  // namespace

std::uint64_t retrace_target(std::uint64_t vi_count, std::uint64_t now_ns) {
    const std::uint64_t target = vi_count * 1'000'000 / kRetracesPerSecond * 1000;
    return target - now_ns >= kMaxPacingNs ? now_ns : target;
}

std::uint64_t next_vi_count(std::uint64_t now_ns) { return kRetracesPerSecond * now_ns / kNsPerSecond + 1; }

void start_vi_thread() {
    ViThread& t = vi_thread();
    std::lock_guard lock(t.control);
    if (t.thread.joinable()) return;
    t.stop.store(false);
    t.thread = std::thread(vi_thread_func);
}

void stop_vi_thread() {
    ViThread& t = vi_thread();
    std::lock_guard lock(t.control);
    if (!t.thread.joinable()) return;
    t.stop.store(true, std::memory_order_release);
    t.thread.join();
}

}  // namespace tidewright
