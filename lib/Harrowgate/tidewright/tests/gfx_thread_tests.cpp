// The event threads' normal life: one start before the tests and one stop
// after them (the stop needs the exit flag, which a process sets only once),
// with a fake renderer and a fake audio microcode.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "kestro/guest_memory.h"
#include "kestro/runtime_state.h"
#include "kestro/sections.h"
#include "platform/clock.h"
#include "platform/semaphore.h"
#include "platform/threads.h"
#include "tidewright/events.h"
#include "tidewright/external_messages.h"
#include "tidewright/rsp.h"
#include "tidewright/testing/fake_renderer.h"
#include "tidewright/testing/test_game.h"
#include "tidewright/threads.h"

using testgame::Guest;
using testgame::TestGame;
using Log = std::vector<std::string>;

namespace {

constexpr std::int64_t kGateTimeoutMicros = 30'000'000;

constexpr std::uint32_t kSpQueue = testgame::kDataBase;
constexpr std::uint32_t kDpQueue = testgame::kDataBase + 0x100;
constexpr std::uint32_t kSpSlots = testgame::kDataBase + 0x200;
constexpr std::uint32_t kDpSlots = testgame::kDataBase + 0x300;
constexpr std::uint32_t kTask = testgame::kDataBase + 0x1000;
constexpr std::uint32_t kAudioData = 0x80260000;  // the microcode's data, outside the test's area
constexpr std::uint32_t kUcodeText = 0x80250000;

constexpr std::uint32_t kSpMessage = 0x11;
constexpr std::uint32_t kDpMessage = 0x99;

char g_window;  // stands in for the native window
constexpr std::uint32_t kWindowThread = 4321;

std::string hex(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", v);
    return buf;
}

// Holds a renderer or microcode call until the game has looked around.
struct Gate {
    std::atomic<bool> armed{false};
    std::atomic<bool> timed_out{false};
    platform::LightweightSemaphore entered{0, platform::kSemaphoreSpins};
    platform::LightweightSemaphore release{0, platform::kSemaphoreSpins};

    void pass() {
        if (!armed.exchange(false)) return;
        entered.signal();
        if (!release.wait(kGateTimeoutMicros)) timed_out = true;
    }
};
Gate g_send_dl_gate;
Gate g_ucode_gate;

// What the fake microcode saw.
std::mutex g_ucode_mutex;
std::vector<std::uint8_t> g_ucode_dmem;
std::string g_ucode_thread;
std::uint32_t g_ucode_address = 0;

std::uint32_t fake_audio_ucode(std::uint8_t*, std::uint32_t ucode_address) {
    {
        std::lock_guard lock(g_ucode_mutex);
        g_ucode_dmem.assign(tidewright::rsp_dmem(), tidewright::rsp_dmem() + tidewright::kRspDmemSize);
        g_ucode_thread = platform::current_thread_name();
        g_ucode_address = ucode_address;
    }
    g_ucode_gate.pass();
    return tidewright::kRspExitBroke;
}

tidewright::RspUcodeFunc* lookup(const tidewright::OSTask* task) {
    return task->type() == tidewright::kAudioTask ? fake_audio_ucode : nullptr;
}

void gfx_init() { fakegfx::record().add("gfx_init"); }

// Stands in for the VI Thread: runs until the exit flag, as the real one does.
std::thread g_vi_thread;  // touched by the thread that starts and stops the event threads
std::atomic<bool> g_vi_running{false};
std::atomic<int> g_vi_starts{0};
std::atomic<int> g_vi_stops{0};
void start_fake_vi_thread() {
    g_vi_starts.fetch_add(1);
    g_vi_thread = std::thread([] {
        platform::set_current_thread_name("VI Thread");
        g_vi_running = true;
        while (!kestro::exit_requested()) platform::sleep_ms(1);
        g_vi_running = false;
    });
}
void stop_fake_vi_thread() {
    g_vi_stops.fetch_add(1);
    g_vi_thread.join();
}

// The system's names of the process's threads that the runtime made.
std::vector<std::string> runtime_threads_alive() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name == "Gfx Thread" || name == "SP Task Thread" || name == "VI Thread" || name.starts_with("Game ")) {
            names.push_back(name);
        }
    }
    return names;
}

tidewright::renderer::GraphicsConfig start_config() {
    tidewright::renderer::GraphicsConfig c;
    c.developer_mode = true;
    c.res_option = 1;
    c.api_option = static_cast<std::uint32_t>(tidewright::renderer::GraphicsApi::Vulkan);
    return c;
}

// Flags set on the Game Start Thread's side of start_event_threads, checked by the tests.
bool g_tables_ready_at_start = false;
Log g_calls_at_start;

class EventThreadsLife : public testing::Environment {
public:
    void SetUp() override {
        fakegfx::install();
        fakegfx::script().display_framerate = 144;
        fakegfx::script().resolution_scale = 2.0f;
        fakegfx::script().on_send_dl = [](const tidewright::OSTask&) { g_send_dl_gate.pass(); };
        tidewright::set_events_callbacks({nullptr, gfx_init});
        tidewright::set_rsp_callbacks(tidewright::default_rsp_callbacks());
        tidewright::set_rsp_microcode_lookup(lookup);
        tidewright::set_vi_thread_control({start_fake_vi_thread, stop_fake_vi_thread});
        tidewright::set_message_requeue_flags({1, 1, 1, 0, 0, 0, 1});
        tidewright::renderer::set_graphics_config(start_config());
        // Taken here, so the renderer starts with nothing waiting for it.
        tidewright::GraphicsAction pending;
        while (tidewright::wait_graphics_action(pending, std::chrono::microseconds(0))) {
        }

        tidewright::start_event_threads(kestro::reserve_guest_memory(), {&g_window, kWindowThread});
        g_tables_ready_at_start = tidewright::rsp_reciprocal_table()[1] == 0xFF00;
        g_calls_at_start = fakegfx::record().calls();
    }

    void TearDown() override {
        kestro::request_quit();
        // The Gfx Thread sees the flag within a millisecond; the renderer must
        // still be up until the exit semaphore says the main thread is done.
        while (g_vi_running) platform::sleep_ms(1);
        platform::sleep_ms(20);
        const Log before_signal = fakegfx::record().calls();
        kestro::runtime_state().exit_semaphore->signal();
        tidewright::stop_event_threads();
        tidewright::join_thread_cleaner();

        EXPECT_EQ(std::count(before_signal.begin(), before_signal.end(), "shutdown"), 0)
            << "the renderer is shut down only after the exit semaphore";
        const Log calls = fakegfx::record().calls();
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ((Log{calls.end() - 2, calls.end()}), (Log{"shutdown", "destroy"}));
        for (const std::string& thread : fakegfx::record().threads()) EXPECT_EQ(thread, "Gfx Thread");
        EXPECT_EQ(tidewright::running_event_threads(), 0);
        EXPECT_EQ(g_vi_stops.load(), 1);
        EXPECT_FALSE(g_vi_running.load());
        EXPECT_EQ(runtime_threads_alive(), std::vector<std::string>{}) << "a thread was left running";
    }
};

const auto* const g_life = testing::AddGlobalTestEnvironment(new EventThreadsLife);

void register_event_bridges() {
    kestro::set_function_at_vram(tidewright::kOsSetEventMessageVram, tidewright::os_set_event_message_bridge);
    kestro::set_function_at_vram(tidewright::kOsSpTaskStartVram, tidewright::os_sp_task_start_bridge);
}

// A game whose thread G (priority 10) runs `g` with SP bound to kSpQueue and
// DP to kDpQueue. The boot thread stays behind as the idle thread, so G may
// block on a queue while the runtime's messages are on their way.
struct EventGame {
    static constexpr std::uint32_t kGo = testgame::kDataBase + 0x400;
    static constexpr std::uint32_t kGoSlots = testgame::kDataBase + 0x500;

    TestGame game;

    explicit EventGame(std::function<void(Guest&)> g) {
        register_event_bridges();
        const int g_body = game.body([g = std::move(g)](Guest& t) {
            t.receive_value(kGo);  // starts once the idle loop runs
            g(t);
        });
        game.boot(0, 1, 10, game.body([=](Guest& t) {
            t.create_queue(kSpQueue, kSpSlots, 4);
            t.create_queue(kDpQueue, kDpSlots, 4);
            t.create_queue(kGo, kGoSlots, 1);
            t.call(tidewright::kOsSetEventMessageVram, 4, kSpQueue, kSpMessage);
            t.call(tidewright::kOsSetEventMessageVram, 9, kDpQueue, kDpMessage);
            t.create(1, 3, 10, g_body);
            t.start(1);
            t.set_priority(0, 0);  // G runs now and waits on kGo
            t.enter_idle_loop();
        }));
    }

    // Lets G go once the idle loop runs, and waits until G parks.
    bool run() {
        if (!game.wait_parked()) return false;
        tidewright::post_external_message(kGo, 1, false, tidewright::MessageKind::Timer);
        return game.wait_parked();
    }
};

void write_task(std::uint8_t* rdram, std::uint32_t type) {
    for (std::uint32_t i = 0; i < 16; ++i) kestro::write_u32(rdram, kTask + 4 * i, 0x700u + i);
    kestro::write_u32(rdram, kTask + 0x00, type);
    kestro::write_u32(rdram, kTask + 0x10, kUcodeText);
    kestro::write_u32(rdram, kTask + 0x18, kAudioData);
    kestro::write_u32(rdram, kTask + 0x30, 0x80100000);
}

}  // namespace

TEST(EventThreads, StartMakesTheRendererOnTheGfxThreadAndReportsReadyAfterItsSetUp) {
    EXPECT_EQ(g_calls_at_start, (Log{"create", "gfx_init"}));
    EXPECT_TRUE(g_tables_ready_at_start) << "the RSP tables are ready before any task can arrive";
    EXPECT_TRUE(fakegfx::record().developer_mode());
    EXPECT_EQ(fakegfx::record().window().window, &g_window);
    EXPECT_EQ(fakegfx::record().window().thread_id, kWindowThread);
    EXPECT_EQ(g_vi_starts.load(), 1) << "started once the renderer reported ready";
    while (!g_vi_running) platform::sleep_ms(1);
    EXPECT_EQ(tidewright::running_event_threads(), 2);
    auto alive = runtime_threads_alive();
    std::sort(alive.begin(), alive.end());
    EXPECT_EQ(alive, (std::vector<std::string>{"Gfx Thread", "SP Task Thread", "VI Thread"}));
}

TEST(EventThreads, AGraphicsTaskPostsSpDoneThenHandsOverTheListThenPostsDpDone) {
    const std::size_t lists_before = fakegfx::record().count("send_dl");
    g_send_dl_gate.armed = true;
    EventGame g([](Guest& t) {
        t.send(kSpQueue, 0x1, false);  // already waiting in the SP queue
        write_task(t.rdram(), tidewright::kGraphicsTask);
        t.call(tidewright::kOsSpTaskStartVram, kTask);
        kestro::write_u32(t.rdram(), kTask + 0x30, 0);  // the record may be reused at once
        // The renderer now holds the list: SP-done has been posted, DP-done not yet.
        t.log(g_send_dl_gate.entered.wait(kGateTimeoutMicros) ? "renderer has the list" : "renderer never called");
        const std::uint32_t first = t.receive_value(kSpQueue);
        t.log("SP queue " + hex(first) + " " + hex(t.receive_value(kSpQueue)));
        const std::int32_t early = t.receive(kDpQueue, 0, false);
        t.log("DP queue " + std::to_string(early));
        g_send_dl_gate.release.signal();
        if (early != 0) t.log("DP " + hex(t.receive_value(kDpQueue)));
        t.park();
    });
    ASSERT_TRUE(g.run());
    EXPECT_EQ(g.game.log, (Log{"renderer has the list", "SP queue 1 11", "DP queue -1", "DP 99"}));
    EXPECT_FALSE(g_send_dl_gate.timed_out.load());
    EXPECT_EQ(g.game.max_inside(), 1);
    EXPECT_TRUE(g.game.end());

    ASSERT_EQ(fakegfx::record().count("send_dl"), lists_before + 1);
    const tidewright::OSTask task = fakegfx::record().tasks().back();
    EXPECT_EQ(task.type(), tidewright::kGraphicsTask);
    EXPECT_EQ(task.words[tidewright::OSTask::kUcode], kUcodeText);
    EXPECT_EQ(task.words[tidewright::OSTask::kDataPtr], 0x80100000u);  // the copy taken at submission
}

TEST(EventThreads, AnAudioTaskRunsOnTheSpTaskThreadAndPostsSpDoneAfterItsMicrocode) {
    std::uint8_t* rdram = kestro::reserve_guest_memory();
    for (std::uint32_t i = 0; i < 0x1000; i += 4) kestro::write_u32(rdram, kAudioData + i, 0xD0000000u + i);
    const std::size_t lists_before = fakegfx::record().count("send_dl");
    g_ucode_gate.armed = true;
    EventGame g([](Guest& t) {
        write_task(t.rdram(), tidewright::kAudioTask);
        t.call(tidewright::kOsSpTaskStartVram, kTask);
        t.log(g_ucode_gate.entered.wait(kGateTimeoutMicros) ? "microcode runs" : "microcode never ran");
        const std::int32_t early = t.receive(kSpQueue, 0, false);
        t.log("SP queue " + std::to_string(early));
        g_ucode_gate.release.signal();
        if (early != 0) t.log("SP " + hex(t.receive_value(kSpQueue)));
        t.park();
    });
    ASSERT_TRUE(g.run());
    EXPECT_EQ(g.game.log, (Log{"microcode runs", "SP queue -1", "SP 11"}));
    EXPECT_FALSE(g_ucode_gate.timed_out.load());
    EXPECT_TRUE(g.game.end());
    EXPECT_EQ(fakegfx::record().count("send_dl"), lists_before) << "an audio task never reaches the renderer";

    std::lock_guard lock(g_ucode_mutex);
    EXPECT_EQ(g_ucode_thread, "SP Task Thread");
    EXPECT_EQ(g_ucode_address, kUcodeText);
    ASSERT_EQ(g_ucode_dmem.size(), tidewright::kRspDmemSize);
    EXPECT_EQ(std::memcmp(g_ucode_dmem.data(), rdram + kestro::guest_offset(kAudioData), tidewright::kRspDmemDataSize), 0);
    EXPECT_EQ(std::memcmp(g_ucode_dmem.data() + tidewright::kRspDmemTaskOffset, rdram + kestro::guest_offset(kTask),
                          sizeof(tidewright::OSTask)),
              0);
}

TEST(EventThreads, AScreenUpdateIsPresentedThroughTheEventStateAndItsResultsKept) {
    tidewright::ViRegisters registers;
    for (std::uint32_t i = 0; i < registers.size(); ++i) registers[i] = 0x3000u + i;
    const std::size_t before = fakegfx::record().count("update_screen");
    tidewright::post_graphics_action(tidewright::ScreenUpdateAction{registers});
    ASSERT_TRUE(fakegfx::record().wait_for("update_screen", before + 1));
    // What update_screen found at events_get_state().
    EXPECT_EQ(fakegfx::record().screens().back(), registers);
    // Published after update_screen returned, so shortly after it was
    // recorded: the frame rate first, then the scale.
    while (tidewright::resolution_scale() != 2.0f) platform::sleep_ms(1);
    EXPECT_EQ(tidewright::display_framerate(), 144u);
}

TEST(EventThreads, APlaceholderFrameIsDrawnWithItsFramebuffer) {
    const std::size_t before = fakegfx::record().count("send_dummy_workload");
    tidewright::post_graphics_action(tidewright::DummyWorkloadAction{0x80700000});
    tidewright::post_graphics_action(tidewright::DummyWorkloadAction{0x80725800});
    ASSERT_TRUE(fakegfx::record().wait_for("send_dummy_workload", before + 2));
    const auto framebuffers = fakegfx::record().dummy_framebuffers();
    EXPECT_EQ((std::vector<std::uint32_t>{framebuffers.end() - 2, framebuffers.end()}),
              (std::vector<std::uint32_t>{0x80700000, 0x80725800}));
}

TEST(EventThreads, AConfigurationTheRendererRefusesLeavesTheOldCopyAsItWas) {
    namespace r = tidewright::renderer;
    const r::GraphicsConfig a = r::get_graphics_config();
    r::GraphicsConfig b = a, c = a;
    b.msaa_option = a.msaa_option + 1;
    c.msaa_option = a.msaa_option + 2;
    // The Gfx Thread reads the configuration when it takes the update, so each
    // store waits until the renderer has seen the one before.
    std::size_t seen = fakegfx::record().count("update_config");
    const auto store = [&](const r::GraphicsConfig& config, bool refuse) {
        fakegfx::refuse_config_updates() = refuse;
        r::set_graphics_config(config);
        EXPECT_TRUE(fakegfx::record().wait_for("update_config", ++seen));
        return fakegfx::record().config_calls().back();
    };

    const fakegfx::ConfigCall applied = store(b, false);
    EXPECT_EQ(applied.old_config, a);
    EXPECT_EQ(applied.new_config, b);
    EXPECT_TRUE(applied.answer);
    const fakegfx::ConfigCall refused = store(c, true);
    EXPECT_EQ(refused.old_config, b);
    EXPECT_EQ(refused.new_config, c);
    EXPECT_FALSE(refused.answer);
    const fakegfx::ConfigCall unchanged = store(b, false);  // compared with b, not with the refused c
    EXPECT_EQ(unchanged.old_config, b);
    EXPECT_FALSE(unchanged.answer);
    const fakegfx::ConfigCall back = store(a, false);
    EXPECT_EQ(back.old_config, b);
    EXPECT_TRUE(back.answer);
}
