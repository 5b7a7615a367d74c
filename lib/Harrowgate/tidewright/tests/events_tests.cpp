// The event table, the SP task bridge and start-ups that fail. The threads'
// normal life is in gfx_thread_tests.cpp: it ends with the exit flag, which a
// process sets only once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "kestro/errors.h"
#include "kestro/guest_memory.h"
#include "platform/clock.h"
#include "tidewright/events.h"
#include "tidewright/external_messages.h"
#include "tidewright/message_queue.h"
#include "tidewright/rsp.h"
#include "tidewright/testing/fake_renderer.h"

using tidewright::GuestMessageQueue;
using tidewright::renderer::GraphicsApi;
using tidewright::renderer::SetupResult;

namespace {

constexpr std::uint32_t kQueue = 0x80380000;
constexpr std::uint32_t kSlots = 0x80380100;
constexpr std::uint32_t kTask = 0x80381000;

std::uint8_t* rdram() { return kestro::reserve_guest_memory(); }

// Delivers every posted message, as a game thread would, and returns what
// the queue then holds, oldest first.
std::vector<std::uint32_t> delivered(std::uint32_t queue) {
    tidewright::drain_external_messages(rdram());
    std::vector<std::uint32_t> out;
    const GuestMessageQueue q(rdram(), queue);
    const std::int32_t valid = q.valid_count();
    const std::int32_t first = q.first();
    const std::int32_t capacity = q.capacity();
    for (std::int32_t i = 0; i < valid; ++i) {
        out.push_back(kestro::read_u32(rdram(), kSlots + 4u * static_cast<std::uint32_t>((first + i) % capacity)));
    }
    return out;
}

void fresh_queue(std::int32_t capacity) { tidewright::create_message_queue(rdram(), kQueue, kSlots, capacity); }

void unbind_all() {
    for (std::uint32_t event : {4u, 5u, 6u, 9u}) tidewright::set_event_message(event, 0, 0);
}

std::vector<tidewright::GraphicsAction> drain_actions() {
    std::vector<tidewright::GraphicsAction> out;
    tidewright::GraphicsAction action;
    while (tidewright::wait_graphics_action(action, std::chrono::microseconds(0))) out.push_back(action);
    return out;
}

// Puts a message in the queue as a game thread's earlier send would have.
void hold(std::uint32_t message) {
    const GuestMessageQueue q(rdram(), kQueue);
    const std::int32_t valid = q.valid_count();
    kestro::write_u32(rdram(), kSlots + 4u * static_cast<std::uint32_t>(valid), message);
    q.set_valid_count(valid + 1);
}

// The port's flags: timer, SP, SI and DP messages are kept for a full queue;
// AI, VI and PI messages are dropped.
void set_port_requeue_flags() { tidewright::set_message_requeue_flags({1, 1, 1, 0, 0, 0, 1}); }

// Catches what the runtime shows the player.
std::mutex g_shown_mutex;
std::vector<std::string> g_shown;
void capture_message_box(const char* text) {
    std::lock_guard lock(g_shown_mutex);
    g_shown.emplace_back(text);
}
std::vector<std::string> take_shown() {
    std::lock_guard lock(g_shown_mutex);
    return std::exchange(g_shown, {});
}

std::atomic<int> g_vi_started{0};
void count_vi_start() { g_vi_started.fetch_add(1); }

// Writes a task record of this type into guest memory.
void write_task(std::uint32_t address, std::uint32_t type) {
    for (std::uint32_t i = 0; i < 16; ++i) kestro::write_u32(rdram(), address + 4 * i, 0x500u + i);
    kestro::write_u32(rdram(), address, type);
}

}  // namespace

TEST(EventTable, ABoundEventPostsItsMessageBehindWhatTheQueueHolds) {
    unbind_all();
    fresh_queue(4);
    hold(0xA);
    tidewright::set_event_message(4, kQueue, 0x44);
    tidewright::post_event_message(tidewright::kEventSp);
    // Not jammed: the runtime's message goes to the back.
    EXPECT_EQ(delivered(kQueue), (std::vector<std::uint32_t>{0xA, 0x44}));
}

TEST(EventTable, EachEventHasItsOwnRowAndOtherNumbersChangeNothing) {
    unbind_all();
    fresh_queue(8);
    tidewright::set_event_message(4, kQueue, 0x4);
    tidewright::set_event_message(5, kQueue, 0x5);
    tidewright::set_event_message(6, kQueue, 0x6);
    tidewright::set_event_message(9, kQueue, 0x9);
    for (std::uint32_t other : {0u, 1u, 3u, 7u, 8u, 10u, 14u, 0xFFFFFFFFu}) {
        tidewright::set_event_message(other, kQueue, 0xEE);
    }
    tidewright::post_event_message(tidewright::kEventDp);
    tidewright::post_si_message();
    tidewright::post_event_message(tidewright::kEventAi);
    {
        std::lock_guard lock(tidewright::events_mutex());
        tidewright::post_event_message_locked(tidewright::kEventSp);
    }
    EXPECT_EQ(delivered(kQueue), (std::vector<std::uint32_t>{0x9, 0x5, 0x6, 0x4}));
}

TEST(EventTable, TheVideoInterfaceReadsABindingUnderTheMutex) {
    unbind_all();
    tidewright::set_event_message(tidewright::kEventAi, kQueue, 0xA1);
    std::lock_guard lock(tidewright::events_mutex());
    const tidewright::EventMessage ai = tidewright::event_message_locked(tidewright::kEventAi);
    EXPECT_EQ(ai.queue, kQueue);
    EXPECT_EQ(ai.message, 0xA1u);
    const tidewright::EventMessage other = tidewright::event_message_locked(7);
    EXPECT_EQ(other.queue, 0u);
    EXPECT_EQ(other.message, 0u);
}

TEST(EventTable, AnUnboundEventPostsNothing) {
    unbind_all();
    fresh_queue(4);
    tidewright::set_event_message(4, kQueue, 0x44);
    tidewright::set_event_message(4, 0, 0x44);  // the game unbinds it again
    for (auto event : {tidewright::kEventSp, tidewright::kEventSi, tidewright::kEventAi, tidewright::kEventDp}) {
        tidewright::post_event_message(event);
    }
    EXPECT_TRUE(delivered(kQueue).empty());
}

TEST(EventTable, EachEventPostsAsItsOwnMessageKind) {
    // Told apart by the requeue flags: a kind whose flag is set is kept for a
    // full queue and arrives once there is room; the others are dropped.
    const struct {
        std::uint32_t event;
        std::size_t kind;
    } cases[] = {{tidewright::kEventSp, 1}, {tidewright::kEventSi, 2}, {tidewright::kEventAi, 3}, {tidewright::kEventDp, 6}};
    for (const auto& c : cases) {
        for (bool kept : {true, false}) {
            SCOPED_TRACE(testing::Message() << "event " << c.event << " kept " << kept);
            std::array<std::uint8_t, tidewright::kMessageKindCount> flags{};
            flags.fill(kept ? 0 : 1);
            flags[c.kind] = kept ? 1 : 0;
            tidewright::set_message_requeue_flags(flags);
            unbind_all();
            tidewright::set_event_message(c.event, kQueue, 0x77);
            fresh_queue(1);
            hold(0xA);
            tidewright::post_event_message(c.event);
            EXPECT_EQ(delivered(kQueue), std::vector<std::uint32_t>{0xA});  // full
            fresh_queue(1);
            EXPECT_EQ(delivered(kQueue), kept ? std::vector<std::uint32_t>{0x77} : std::vector<std::uint32_t>{});
        }
    }
    set_port_requeue_flags();
}

TEST(SpTaskBridge, AGraphicsTaskReachesTheGfxThreadAsACopy) {
    drain_actions();
    write_task(kTask, tidewright::kGraphicsTask);
    kestro::write_u32(rdram(), kTask + 0x30, 0x80123400);
    kestro::GuestCpuContext ctx;
    kestro::init_context(ctx);
    kestro::set_reg_u32(ctx, kestro::kA0, kTask);
    tidewright::os_sp_task_start_bridge(rdram(), &ctx);
    kestro::write_u32(rdram(), kTask + 0x30, 0);  // the game may reuse its record at once

    const auto actions = drain_actions();
    ASSERT_EQ(actions.size(), 1u);
    const auto* action = std::get_if<tidewright::SpTaskAction>(&actions[0]);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->task.type(), tidewright::kGraphicsTask);
    EXPECT_EQ(action->task.words[tidewright::OSTask::kDataPtr], 0x80123400u);
    for (std::size_t i = 1; i < 16; ++i) {
        if (i != tidewright::OSTask::kDataPtr) {
            EXPECT_EQ(action->task.words[i], 0x500u + i) << i;
        }
    }
}

TEST(SpTaskBridge, ARecordOutsideGuestMemoryIsReportedAndIgnored) {
    drain_actions();
    for (std::uint32_t bad : {0x00000000u, 0x7FFFFFF0u, 0xA0000000u, 0x9FFFFFF8u, kTask + 2}) {
        SCOPED_TRACE(bad);
        testing::internal::CaptureStderr();
        tidewright::submit_sp_task(rdram(), bad);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("[WARN] SP task record at"), std::string::npos);
    }
    EXPECT_TRUE(drain_actions().empty());
}

TEST(SetEventMessageBridge, TakesTheEventQueueAndMessageFromTheArguments) {
    unbind_all();
    fresh_queue(4);
    kestro::GuestCpuContext ctx;
    kestro::init_context(ctx);
    kestro::set_reg_u32(ctx, kestro::kA0, 9);
    kestro::set_reg_u32(ctx, kestro::kA1, kQueue);
    kestro::set_reg_u32(ctx, kestro::kA2, 0x99);
    tidewright::os_set_event_message_bridge(rdram(), &ctx);
    tidewright::post_event_message(tidewright::kEventDp);
    EXPECT_EQ(delivered(kQueue), std::vector<std::uint32_t>{0x99});
}

// --- start-ups that fail: the Gfx Thread ends at once, so these need no exit flag ---

class FailedStart : public testing::Test {
protected:
    void SetUp() override {
        kestro::set_error_callbacks({capture_message_box});
        take_shown();
        fakegfx::install();
        tidewright::set_vi_thread_control({count_vi_start, nullptr});
        tidewright::set_rsp_callbacks(tidewright::default_rsp_callbacks());
        g_vi_started = 0;
    }

    // Starts with the scripted renderer; returns the text of the exception.
    std::string start_and_stop() {
        std::string error = "(no exception)";
        testing::internal::CaptureStderr();
        try {
            tidewright::start_event_threads(rdram(), {});
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        stderr_text = testing::internal::GetCapturedStderr();
        tidewright::stop_event_threads();
        EXPECT_EQ(tidewright::running_event_threads(), 0);
        EXPECT_EQ(g_vi_started.load(), 0) << "the VI Thread must not start without a renderer";
        return error;
    }

    std::string stderr_text;
};

TEST_F(FailedStart, EachSetupResultShowsItsMessage) {
    const std::string kPrefix = "An error has been encountered on startup: ";
    const std::string kDrivers = "\nPlease make sure your GPU drivers and your OS are up to date.";
    const struct {
        std::uint32_t result;
        GraphicsApi api;
        std::string shown;  // empty: nothing is shown
    } cases[] = {
        {1, GraphicsApi::Vulkan,
         kPrefix + "Failed to load dynamic libraries. Make sure the DLLs are next to the kestro executable."},
        {2, GraphicsApi::Vulkan,
         kPrefix + "Vulkan is not supported on this platform. Please select a different graphics API."},
        {2, GraphicsApi::D3D12,
         kPrefix + "D3D12 is not supported on this platform. Please select a different graphics API."},
        {3, GraphicsApi::Metal, kPrefix + "Unable to initialize Metal." + kDrivers},
        {3, static_cast<GraphicsApi>(9), kPrefix + "Unable to initialize [Unknown graphics API]." + kDrivers},
        {4, GraphicsApi::Vulkan, kPrefix + "Unable to find compatible graphics device." + kDrivers},
        {5, GraphicsApi::Vulkan, ""},
        // Not valid, yet claiming success: still a failed start.
        {0, GraphicsApi::Vulkan, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "result " << c.result << " api " << static_cast<std::uint32_t>(c.api));
        fakegfx::script() = {};
        fakegfx::script().valid = false;
        fakegfx::script().setup_result = static_cast<SetupResult>(c.result);
        fakegfx::script().chosen_api = c.api;
        const std::size_t destroyed = fakegfx::record().count("destroy");

        EXPECT_EQ(start_and_stop(), "Failed to initialize the renderer");
        const auto shown = take_shown();
        if (c.shown.empty()) {
            EXPECT_TRUE(shown.empty());
        } else {
            EXPECT_EQ(shown, std::vector<std::string>{c.shown});
            EXPECT_NE(stderr_text.find(c.shown + "\n"), std::string::npos);  // printed as well
        }
        EXPECT_EQ(fakegfx::record().count("destroy"), destroyed + 1);
    }
    EXPECT_EQ(fakegfx::record().count("shutdown"), 0u);  // never started, so never shut down
    for (const std::string& thread : fakegfx::record().threads()) EXPECT_EQ(thread, "Gfx Thread");
}

TEST_F(FailedStart, ARendererThatCannotBeMadeFailsTheStartWithoutAMessage) {
    using Create =
        std::unique_ptr<tidewright::renderer::RendererContext> (*)(std::uint8_t*, tidewright::renderer::WindowHandle, bool);
    const Create creators[] = {
        [](std::uint8_t*, tidewright::renderer::WindowHandle,
           bool) -> std::unique_ptr<tidewright::renderer::RendererContext> { return nullptr; },
        [](std::uint8_t*, tidewright::renderer::WindowHandle,
           bool) -> std::unique_ptr<tidewright::renderer::RendererContext> { throw std::runtime_error("no device"); },
    };
    for (Create create : creators) {
        tidewright::renderer::set_renderer_callbacks({create, nullptr});
        EXPECT_EQ(start_and_stop(), "Failed to initialize the renderer");
        EXPECT_TRUE(take_shown().empty());
    }
    EXPECT_NE(stderr_text.find("[Error] The renderer could not be created: no device"), std::string::npos);
}

class EventThreadsDeathTest : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(EventThreadsDeathTest, ATaskThatCannotRunEndsTheProgram) {
    EXPECT_EXIT(
        {
            fakegfx::install();
            tidewright::set_rsp_callbacks(tidewright::default_rsp_callbacks());
            tidewright::set_rsp_microcode_lookup(
                [](const tidewright::OSTask*) -> tidewright::RspUcodeFunc* { return nullptr; });
            tidewright::start_event_threads(rdram(), {});
            write_task(kTask, tidewright::kAudioTask);
            tidewright::submit_sp_task(rdram(), kTask);
            for (;;) platform::sleep_ms(1000);  // the SP Task Thread ends the process
        },
        testing::ExitedWithCode(1),
        "No registered RSP ucode for 2 \\(returned `nullptr`\\)\n"
        "Failed to execute task type: 2\n"
        "Exiting with exit status '1'\\. Function task_thread_func, at file .*events\\.cpp:[0-9]+\n");
}

TEST_F(EventThreadsDeathTest, StartingTwiceIsRefused) {
    EXPECT_EXIT(
        {
            fakegfx::install();
            tidewright::start_event_threads(rdram(), {});
            try {
                tidewright::start_event_threads(rdram(), {});
            } catch (const std::runtime_error& e) {
                std::fprintf(stderr, "%s\n", e.what());
                std::fflush(stderr);
                std::_Exit(tidewright::running_event_threads() == 2 ? 3 : 4);
            }
            std::_Exit(5);
        },
        testing::ExitedWithCode(3),
        "The event threads are already running\\. Call tidewright::stop_event_threads\\(\\) first\\.");
}
