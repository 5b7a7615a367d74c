// The task scheduler on the runtime's real console threads, with the real SP
// task bridge, Gfx Thread (a fake renderer) and SP Task Thread (a native test
// microcode). The event threads start once for the whole program, as in the
// runtime, and stop at its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "game/audio/frame.h"
#include "game/core/audio_manager.h"
#include "game/core/boot.h"
#include "game/core/display.h"
#include "game/core/events.h"
#include "game/core/functions.h"
#include "game/core/graphics.h"
#include "game/core/scheduler.h"
#include "game/gfx/debug.h"
#include "game/os_bridges.h"
#include "game/sound/lifecycle.h"
#include "game/testing/fixture.h"
#include "game/testing/runtime_event_threads.h"
#include "game/testing/threaded_fixture.h"
#include "kestro/runtime_state.h"
#include "platform/clock.h"
#include "tidewright/events.h"
#include "tidewright/external_messages.h"
#include "tidewright/graphics_actions.h"
#include "tidewright/message_queue.h"
#include "tidewright/rsp.h"
#include "tidewright/testing/fake_renderer.h"
#include "tidewright/threads.h"

namespace game::core {
namespace {

using testing::GuestFixture;
using testing::hex;
using testing::ThreadedFixture;
using Log = std::vector<std::string>;

// --- the runtime's event threads, once for the program ---

std::atomic<int> g_audio_ucode_runs{0};

std::uint32_t test_audio_ucode(std::uint8_t*, std::uint32_t) {
    g_audio_ucode_runs.fetch_add(1);
    return tidewright::kRspExitBroke;
}

tidewright::RspUcodeFunc* lookup(const tidewright::OSTask* task) {
    return task->type() == tidewright::kAudioTask ? test_audio_ucode : nullptr;
}

const auto* const g_event_threads = ::testing::AddGlobalTestEnvironment(new game::testing::RuntimeEventThreads(lookup));

// --- the game around the scheduler ---

constexpr GuestAddr kIdle = 0x80300000u, kDriver = 0x80300200u;
constexpr GuestAddr kIdleEntry = 0x80380000u, kDriverEntry = 0x80380010u, kCpuFunction = 0x80380020u;
constexpr GuestAddr kIdleStack = 0x80320000u, kDriverStack = 0x80330000u;
constexpr GuestAddr kNeverQueue = 0x80340000u;  // the audio manager's stand-in waits here for good
constexpr GuestAddr kReplyQueue = 0x80340100u;
constexpr GuestAddr kAudioTask = 0x80340200u;
constexpr GuestAddr kBuffer = 0x801940C0u;
constexpr GuestAddr kFrameRecord = 0x800A6E34u;
constexpr GuestAddr kDisplayList = 0x80200000u;
constexpr GuestAddr kUcodeText = 0x80250000u, kUcodeData = 0x80251000u;
constexpr GuestAddr kFirstTask = kTaskPool, kSecondTask = kTaskPool + SchedTask::kSize;

struct SchedulerTest : ::testing::Test {
    ThreadedFixture fx;
    Guest& g = fx.guest();
    Log log;
    std::vector<u32> states;  // of the first pool record, each change

    SchedulerTest() {
        fx.enter(section0_functions());
        fx.fake(fn::audio_manager_init);
        fx.fake(gfx::fn::debug_register_queue);
        fx.fake_raw(fn::audio_manager_thread.vram, [](Guest& c) {
            c.call(os::fn::create_message_queue, kNeverQueue, kNeverQueue + os::GuestMessageQueue::kSize, 1);
            c.call(os::fn::recv_message, kNeverQueue, 0u, os::kBlock);
        });
        for (u32 i = 0; i < 16; ++i) g.write_u32(var::gfx_task_template.addr + 4 * i, 0x7000u + i);
        g.get(var::gfx_task_template).set_type(kTaskGraphics);  // the template makes graphics tasks
        g.view<gfx::MicrocodeEntry>(gfx::kMicrocodeTable, 1).set_text(kUcodeText);
        g.view<gfx::MicrocodeEntry>(gfx::kMicrocodeTable, 1).set_data(kUcodeData);
        const gfx::GfxBuffer buffer = g.view<gfx::GfxBuffer>(kBuffer);
        buffer.set_busy(1);
        buffer.set_frame_record(kFrameRecord);
        // Each send notes the first record's state, and the gate tokens.
        fx.fake_raw(os::fn::send_message.vram, [this](Guest& c) {
            note_state();
            if (static_cast<GuestAddr>(c.ctx->r[kestro::kA0]) == kGateTokenQueue)
                log.push_back("gate token " + hex(static_cast<u32>(c.ctx->r[kestro::kA1])) + " from thread " +
                              std::to_string(c.read_s32(tidewright::get_current_game_thread() + 0x14)));
            tidewright::os_send_message_bridge(c.rdram, c.ctx);
        });
        fx.fake_raw(os::fn::sp_task_start.vram, [this](Guest& c) {
            note_state();
            log.push_back("start " + hex(static_cast<u32>(c.ctx->r[kestro::kA0])));
            tidewright::os_sp_task_start_bridge(c.rdram, c.ctx);
        });
        fx.fake_raw(fn::sp_task_done.vram, [this](Guest& c) {
            log.push_back("sp done " + hex(static_cast<u32>(c.ctx->r[kestro::kA0])));
            func_80072534(c.rdram, c.ctx);
        });
        fx.fake_raw(fn::dp_task_done.vram, [this](Guest& c) {
            log.push_back("dp done " + hex(static_cast<u32>(c.ctx->r[kestro::kA0])));
            func_800726C0(c.rdram, c.ctx);
        });
    }

    void note_state() {
        const u32 s = g.view<SchedTask>(kFirstTask).state();
        if (states.empty() || states.back() != s) states.push_back(s);
    }

    // An idle thread that starts the driver at its own priority and then
    // drops to 0 and delivers the runtime's messages; the driver starts the
    // scheduler, runs `body` and parks.
    void run(std::function<void(Guest&)> body) {
        fx.fake_raw(kDriverEntry, [this, body](Guest& c) {
            c.call(fn::start_system_threads, kEventManager);
            c.call(os::fn::create_message_queue, kFramesToShowQueue, kFramesToShowQueue + os::GuestMessageQueue::kSize, 1);
            body(c);
            fx.park();
        });
        fx.start_idle_and_main({kIdle, kIdleEntry, kIdleStack, kDriver, kDriverEntry, kDriverStack});
        ASSERT_TRUE(fx.wait_parked());
    }
};

TEST_F(SchedulerTest, AFrameRunsItsGraphicsTaskThenItsFrameEndTaskAndFreesBoth) {
    const std::size_t lists_before = fakegfx::record().count("send_dl");
    run([this](Guest& c) {
        const GuestAddr task = c.call(fn::gfx_task_take, kBuffer);
        note_state();
        c.call(fn::gfx_task_prepare, task, 1u);
        c.call(fn::gfx_task_submit_with, task, kDisplayList);
        c.call(fn::task_submit_type5, c.call(fn::gfx_task_take, kBuffer));
        c.call(os::fn::recv_message, kFrameSyncQueue, 0u, os::kBlock);
        log.push_back("frame sync");
    });
    EXPECT_EQ(log, (Log{"gate token 0 from thread 9", "start 8010A7E8", "sp done 8010A7E8", "dp done 8010A7E8",
                        "gate token 8010A7E8 from thread 9", "dp done 8010A890", "gate token 8010A890 from thread 9",
                        "frame sync"}));
    EXPECT_EQ(states, (std::vector<u32>{7, 6, 5, 1, 3, 4, 7}));

    ASSERT_EQ(fakegfx::record().count("send_dl"), lists_before + 1);
    const tidewright::OSTask sent = fakegfx::record().tasks().back();
    std::array<u32, 16> expected;
    for (u32 i = 0; i < 16; ++i) expected[i] = 0x7000u + i;
    expected[0] = kTaskGraphics;
    expected[1] = 4;           // flags
    expected[3] = 208;         // the boot microcode's length, set at start-up
    expected[4] = kUcodeText;  // from microcode table entry 1
    expected[6] = kUcodeData;
    expected[10] = 0x801834C0;  // the RDP output buffer
    expected[11] = 0x801934C0;
    expected[12] = kDisplayList;
    EXPECT_EQ(sent.words, expected);

    const os::GuestMessageQueue shown = g.view<os::GuestMessageQueue>(kFramesToShowQueue);
    EXPECT_EQ(shown.valid_count(), 1);
    EXPECT_EQ(g.read_u32(shown.messages()), kFrameRecord);
    EXPECT_EQ(g.view<gfx::GfxBuffer>(kBuffer).busy(), 0u);
    EXPECT_EQ(g.get(gfx::var::frame_state), 0u);
    EXPECT_EQ(g.view<os::GuestMessageQueue>(kFreeTaskQueue).valid_count(), 16);
    EXPECT_EQ(g.view<SchedTask>(kSecondTask).state(), kTaskFree);
    EXPECT_EQ(g.get(var::current_sp_task), 0u);
    EXPECT_EQ(g.get(var::current_dp_task), 0u);
    const SchedTask first = g.view<SchedTask>(kFirstTask);
    EXPECT_NE(first.sp_start(), 0u);
    EXPECT_GE(first.sp_end(), first.sp_start());
    EXPECT_EQ(first.dp_duration(), first.dp_end() - first.dp_start());
    EXPECT_TRUE(fx.end());
}

void write_audio_task(const Guest& g) {
    const SchedTask a = g.view<SchedTask>(kAudioTask);
    a.os_task().set_type(kTaskAudio);
    a.os_task().set_ucode(kUcodeText);
    a.os_task().set_ucode_data(kUcodeData);
    a.set_state(kTaskSubmitted);
}

TEST_F(SchedulerTest, ACpuTaskLeavesTheRspFreeSoAnAudioTaskJammedAheadRunsWhileTheCpuFunctionDoes) {
    const int ucode_before = g_audio_ucode_runs.load();
    const gfx::GfxBuffer buffer = g.view<gfx::GfxBuffer>(kBuffer);
    buffer.set_color_image(0x80280000);
    buffer.set_width(320);
    buffer.set_height(240);
    buffer.set_texel_size(2);
    auto& invalidate = fx.fake(os::fn::noop_cache_range_a);
    auto& write_back = fx.fake(os::fn::noop_cache_range_c);
    fx.fake_raw(fn::run_audio_task.vram, [this](Guest& c) {
        log.push_back("audio task starts");
        func_800721F8(c.rdram, c.ctx);
    });
    fx.fake_raw(kCpuFunction, [this](Guest& c) {
        log.push_back("cpu function " + hex(static_cast<u32>(c.ctx->r[kestro::kA0])) + " " +
                      hex(static_cast<u32>(c.ctx->r[kestro::kA1])));
        write_audio_task(c);
        c.call(os::fn::jam_message, kTaskRunQueue, kAudioTask, os::kBlock);
        c.call(os::fn::recv_message, kAudioDoneQueue, 0u, os::kBlock);
        log.push_back("audio done, state " + std::to_string(c.view<SchedTask>(kAudioTask).state()));
        c.call(os::fn::send_message, kReplyQueue, 1u, os::kNoBlock);
    });
    run([this](Guest& c) {
        c.call(os::fn::create_message_queue, kReplyQueue, kReplyQueue + os::GuestMessageQueue::kSize, 1);
        const GuestAddr task = c.call(fn::gfx_task_take, kBuffer);
        c.call(fn::cpu_task_submit, task, kCpuFunction, 0x1234u);
        c.call(os::fn::recv_message, kReplyQueue, 0u, os::kBlock);
        log.push_back("cpu function returned");
    });
    EXPECT_EQ(log, (Log{"gate token 0 from thread 9", "cpu function 1234 801940C0", "audio task starts", "start 80340200",
                        "sp done 80340200", "audio done, state 3", "dp done 8010A7E8", "gate token 8010A7E8 from thread 9",
                        "cpu function returned"}));
    EXPECT_EQ(g_audio_ucode_runs.load(), ucode_before + 1) << "the SP Task Thread ran the audio microcode";
    const auto image = std::make_tuple(GuestAddr{0x80280000}, u32{320 * 240 * 2});
    EXPECT_EQ(invalidate.calls(), (std::vector<std::tuple<GuestAddr, u32>>{image}));
    EXPECT_EQ(write_back.calls(), (std::vector<std::tuple<GuestAddr, u32>>{image}));
    EXPECT_EQ(g.view<SchedTask>(kFirstTask).state(), kTaskFree);
    EXPECT_NE(g.view<SchedTask>(kFirstTask).dp_start(), 0u) << "a CPU task's start is its DP start";
    EXPECT_TRUE(fx.end());
}

// With the query answering "yielded" once, the graphics task waits in the
// yielded queue and is resumed right after the next task the run thread takes.
// The SP task start is a stand-in that reports SP done (and, once the task has
// run to its end, DP done) through the runtime's message queue.
TEST_F(SchedulerTest, AYieldedGraphicsTaskIsJammedAndResumedAfterTheNextTask) {
    int yield_answers = 0;
    fx.fake(os::fn::zero_result_stub_b).will([&](Guest&) { return yield_answers++ == 0 ? 1u : 0u; });
    int graphics_starts = 0;
    fx.fake_raw(os::fn::sp_task_start.vram, [&](Guest& c) {
        const GuestAddr task = static_cast<GuestAddr>(c.ctx->r[kestro::kA0]);
        note_state();
        log.push_back("start " + hex(task) + " state " + std::to_string(c.view<SchedTask>(task).state()));
        tidewright::post_external_message(kSpDoneQueue, task, false, tidewright::MessageKind::SP);
        if (c.view<SchedTask>(task).os_task().type() == kTaskGraphics && ++graphics_starts == 2)
            tidewright::post_external_message(kDpDoneQueue, task, false, tidewright::MessageKind::DP);
    });
    run([this](Guest& c) {
        c.call(os::fn::create_message_queue, kReplyQueue, kReplyQueue + os::GuestMessageQueue::kSize, 1);
        const GuestAddr task = c.call(fn::gfx_task_take, kBuffer);
        c.call(fn::gfx_task_prepare, task, 1u);
        c.view<SchedTask>(task).set_reply_queue(kReplyQueue);
        c.view<SchedTask>(task).set_reply_message(0x77);
        c.call(fn::gfx_task_submit_with, task, kDisplayList);
        log.push_back("yield state " + std::to_string(c.view<SchedTask>(task).state()));
        write_audio_task(c);
        c.call(os::fn::jam_message, kTaskRunQueue, kAudioTask, os::kBlock);
        GuestFrame frame(c, 0x10);
        c.call(os::fn::recv_message, kReplyQueue, frame.at(0), os::kBlock);
        log.push_back("reply " + hex(c.read_u32(frame.at(0))));
    });
    EXPECT_EQ(log, (Log{"gate token 0 from thread 9", "start 8010A7E8 state 1", "sp done 8010A7E8", "yield state 2",
                        "start 80340200 state 1", "sp done 80340200", "start 8010A7E8 state 1", "sp done 8010A7E8",
                        "dp done 8010A7E8", "gate token 8010A7E8 from thread 9", "reply 77"}));
    EXPECT_EQ(states, (std::vector<u32>{7, 5, 1, 2, 1, 3, 4, 7}));
    EXPECT_TRUE(fx.end());
}

// --- the audio manager on the scheduler ---

constexpr GuestAddr kEngineTask = 0x80340400u;

// The real audio manager; the audio engine's builder is a stand-in that hands
// out one engine task (or 0), and the test plays the event manager's retraces.
struct AudioManagerTest : SchedulerTest {
    int builds = 0;
    GuestAddr build_answer = kEngineTask;
    static constexpr GuestAddr kAudioThread = 0x8010CE30u;

    AudioManagerTest() {
        kestro::set_function_at_vram(fn::audio_manager_init.vram, func_80071D98);
        kestro::set_function_at_vram(fn::audio_manager_thread.vram, func_80071E2C);
        fx.fake(sound::fn::sound_system_init);
        fx.fake(audio::fn::build_audio_frame).will([this](Guest&) {
            ++builds;
            return build_answer;
        });
        fx.fake(os::fn::noop_stub_f).will([this](Guest&) { log.push_back("yield asked"); });
        const EventManager events = g.view<EventManager>(kEventManager);
        events.set_retrace_type(kEventRetrace);
        const os::GuestTask engine = g.view<audio::AudioTask>(kEngineTask).os_task();
        engine.set_type(kTaskAudio);
        engine.set_ucode(kUcodeText);
        engine.set_ucode_data(kUcodeData);
        engine.set_data(0x80250800);
    }
    static void retrace(Guest& c) { c.call(os::fn::send_message, kAudioRetraceQueue, kEventManager, os::kBlock); }
    bool manager_waits_on(GuestAddr queue) const {
        return g.view<os::GuestMessageQueue>(queue).receive_waiters() == kAudioThread;
    }
};

TEST_F(AudioManagerTest, EachRetraceSubmitsTheTaskBuiltOnThePreviousOneAndGetsItBackWhenItIsDone) {
    const int ucode_before = g_audio_ucode_runs.load();
    g.view<audio::AudioTask>(kEngineTask).set_done_queue(kReplyQueue);
    g.view<SchedTask>(kAudioTaskRecord).set_ucode_index(0x5A5A);
    run([this](Guest& c) {
        c.call(os::fn::create_message_queue, kReplyQueue, kReplyQueue + os::GuestMessageQueue::kSize, 1);
        c.call(fn::audio_run_flag_set);
        retrace(c);  // nothing built yet: a faked done, then the first build
        log.push_back("built " + std::to_string(builds));
        retrace(c);  // the task built then is jammed at the head of the run queue
        c.call(os::fn::recv_message, kReplyQueue, 0u, os::kBlock);
        log.push_back("audio state " + std::to_string(c.view<SchedTask>(kAudioTaskRecord).state()) +
                      ", manager waits for a retrace " + (manager_waits_on(kAudioRetraceQueue) ? "yes" : "no"));
    });
    EXPECT_EQ(log, (Log{"gate token 0 from thread 9", "built 1", "start 8010A740", "sp done 8010A740",
                        "audio state 3, manager waits for a retrace yes"}));
    EXPECT_EQ(g_audio_ucode_runs.load(), ucode_before + 1) << "the SP Task Thread ran the audio microcode";
    EXPECT_EQ(g.view<SchedTask>(kAudioTaskRecord).os_task().data(), 0x80250800u) << "refreshed from the engine's task";
    EXPECT_EQ(g.view<SchedTask>(kAudioTaskRecord).ucode_index(), 0x5A5Au) << "the refresh ends with the state";
    EXPECT_EQ(g.view<os::GuestMessageQueue>(kAudioDoneQueue).valid_count(), 0) << "the manager took the finished task";
    EXPECT_EQ(builds, 2);
    EXPECT_TRUE(fx.end());
}

TEST_F(AudioManagerTest, WithTheRunFlagClearOneDoneIsFakedAndTheManagerWaitsForTheFlag) {
    run([this](Guest& c) {
        retrace(c);
        log.push_back("done queue " + std::to_string(c.view<os::GuestMessageQueue>(kAudioDoneQueue).valid_count()) +
                      ", waits for the flag " + (manager_waits_on(kAudioRunFlagQueue) ? "yes" : "no") + ", built " +
                      std::to_string(builds));
        c.call(fn::audio_run_flag_set);
        log.push_back("built " + std::to_string(builds) + ", waits for a retrace " +
                      (manager_waits_on(kAudioRetraceQueue) ? "yes" : "no"));
        c.call(fn::audio_run_flag_clear);
        c.call(fn::audio_run_flag_clear);  // clearing a clear flag changes nothing
        log.push_back("flag " + std::to_string(c.view<os::GuestMessageQueue>(kAudioRunFlagQueue).valid_count()));
    });
    EXPECT_EQ(log, (Log{"gate token 0 from thread 9", "done queue 1, waits for the flag yes, built 0",
                        "built 1, waits for a retrace yes", "flag 0"}));
    EXPECT_TRUE(fx.end());
}

TEST_F(AudioManagerTest, NothingBuiltMeansNothingSubmittedAndNoWaitForTheScheduler) {
    build_answer = 0;
    run([this](Guest& c) {
        c.call(fn::audio_run_flag_set);
        for (int i = 0; i < 3; ++i) retrace(c);
        log.push_back("built " + std::to_string(builds) + ", waits for a retrace " +
                      (manager_waits_on(kAudioRetraceQueue) ? "yes" : "no"));
    });
    EXPECT_EQ(log, (Log{"gate token 0 from thread 9", "built 3, waits for a retrace yes"}));
    EXPECT_TRUE(fx.end());
}

// The SP task start is a stand-in here: a graphics task stays running until
// the test reports its SP and DP done; an audio task is done at once.
TEST_F(AudioManagerTest, ARunningGraphicsTaskIsAskedToYieldAndStillFinishes) {
    fx.fake_raw(os::fn::sp_task_start.vram, [this](Guest& c) {
        const GuestAddr task = static_cast<GuestAddr>(c.ctx->r[kestro::kA0]);
        log.push_back("start " + hex(task));
        if (c.view<SchedTask>(task).os_task().type() == kTaskAudio)
            tidewright::post_external_message(kSpDoneQueue, task, false, tidewright::MessageKind::SP);
    });
    run([this](Guest& c) {
        c.call(fn::audio_run_flag_set);
        retrace(c);
        c.call(os::fn::create_message_queue, kReplyQueue, kReplyQueue + os::GuestMessageQueue::kSize, 1);
        const GuestAddr task = c.call(fn::gfx_task_take, kBuffer);
        c.call(fn::gfx_task_prepare, task, 1u);
        c.view<SchedTask>(task).set_reply_queue(kReplyQueue);
        c.call(fn::gfx_task_submit_with, task, kDisplayList);
        retrace(c);
        log.push_back("graphics state " + std::to_string(c.view<SchedTask>(task).state()));
        tidewright::post_external_message(kSpDoneQueue, task, false, tidewright::MessageKind::SP);
        tidewright::post_external_message(kDpDoneQueue, task, false, tidewright::MessageKind::DP);
        c.call(os::fn::recv_message, kReplyQueue, 0u, os::kBlock);
        log.push_back("graphics done, state " + std::to_string(c.view<SchedTask>(task).state()));
    });
    EXPECT_EQ(log, (Log{"gate token 0 from thread 9", "start 8010A7E8", "yield asked", "graphics state 8",
                        "sp done 8010A7E8", "dp done 8010A7E8", "gate token 8010A7E8 from thread 9", "start 8010A740",
                        "sp done 8010A740", "graphics done, state 7"}));
    EXPECT_TRUE(fx.end());
}

// --- the start-up, and finishing tasks, one call at a time ---

struct SchedulerCallTest : ::testing::Test {
    GuestFixture fx;
    Guest& g = fx.guest();
    Log log;
    SchedulerCallTest() { fx.enter(section0_functions()); }
};

TEST_F(SchedulerCallTest, StartUpCreatesTheQueuesArmsTheEventsThenCreatesFreesAndStartsInItsOrder) {
    fx.fake(fn::audio_manager_init).will([&](Guest&, GuestAddr em) { log.push_back("audio init " + hex(em)); });
    auto& names = fx.fake(gfx::fn::debug_register_queue);
    fx.fake(os::fn::create_message_queue).will([&](Guest&, GuestAddr q, GuestAddr m, s32 n) {
        EXPECT_EQ(m, q + 24);
        log.push_back("queue " + hex(q) + " " + std::to_string(n));
    });
    fx.fake(os::fn::set_event_message).will([&](Guest&, u32 e, GuestAddr q, u32 m) {
        log.push_back("event " + std::to_string(e) + " " + hex(q) + " " + hex(m));
    });
    fx.fake(os::fn::create_thread).will([&](Guest& c, GuestAddr t, s32 id, GuestAddr entry, u32 arg, GuestAddr sp, s32 pri) {
        log.push_back("create " + std::to_string(id) + " " + hex(t) + " " + hex(entry) + " " + hex(arg) + " " + hex(sp) +
                      " " + std::to_string(pri) + " stack at " + hex(c.get(gfx::var::stack_list_tail)));
    });
    fx.fake(os::fn::send_message).will([&](Guest&, GuestAddr q, u32 m, u32 block) {
        if (q != kFreeTaskQueue || block != os::kBlock) log.push_back("unexpected send");
        if (m == kTaskPool || m == kTaskPool + 15 * SchedTask::kSize) log.push_back("free " + hex(m));
        return 0;
    });
    fx.fake(os::fn::start_thread).will([&](Guest&, GuestAddr t) { log.push_back("start " + hex(t)); });
    g.set(var::current_sp_task, 0x1234u);
    fx.call(fn::start_system_threads, kEventManager);
    EXPECT_EQ(log, (Log{"audio init 801001F8",
                        "queue 8010D850 1",
                        "queue 8010D870 2",
                        "queue 8010D890 1",
                        "queue 8010D8B0 1",
                        "queue 8010D8D0 1",
                        "queue 8010D8F0 10",
                        "queue 8010D930 1",
                        "queue 8010A620 1",
                        "queue 8010A6F8 1",
                        "queue 8010A640 16",
                        "queue 8010A6D8 1",
                        "queue 8010A698 1",
                        "event 4 8010A698 0",
                        "queue 8010A6B8 1",
                        "event 9 8010A6B8 0",
                        "create 8 8010CFE0 80072668 0 8010BD70 22 stack at 8010CD90",
                        "create 9 8010D190 800727EC 0 8010C070 21 stack at 8010CDB0",
                        "create 14 8010D340 80071FF0 0 8010C670 11 stack at 8010CDD0",
                        "create 10 8010CE30 80071E2C 0 8010BA70 13 stack at 8010CD70",
                        "create 15 8010D4F0 80072320 0 8010CA70 19 stack at 8010CDF0",
                        "create 16 8010D6A0 80071C94 0 8010CD70 17 stack at 8010CE10",
                        "free 8010A7E8",
                        "free 8010B1C0",
                        "start 8010CFE0",
                        "start 8010D190",
                        "start 8010CE30",
                        "start 8010D340",
                        "start 8010D4F0",
                        "start 8010D6A0"}));
    EXPECT_EQ(g.get(var::current_sp_task), 0u);
    EXPECT_EQ(g.get(var::gfx_task_template).boot_ucode_size(), 208u);
    ASSERT_EQ(names.calls().size(), 24u);
    EXPECT_EQ(names.calls()[0], std::make_tuple(1u, 0x800B1CB4u));
    EXPECT_EQ(names.calls()[11], std::make_tuple(16u, 0x800B1D0Cu));
    EXPECT_EQ(names.calls()[12], std::make_tuple(kDpDoneQueue, 0x800B1D18u));
    EXPECT_EQ(names.calls()[23], std::make_tuple(kFrameSyncQueue, 0x800B1DD8u));
    const gfx::StackRecord cpu_stack = g.view<gfx::StackRecord>(0x8010CDD0);
    EXPECT_EQ(cpu_stack.start(), 0x8010C070u);
    EXPECT_EQ(cpu_stack.warning(), 1024);
    EXPECT_EQ(cpu_stack.name(), 0x800B1DFCu);
}

// Durations are 64-bit: the borrow and the carry cross the word boundary.
TEST_F(SchedulerCallTest, TimesAre64BitAndNoEndIsTakenWithoutAStart) {
    const struct {
        u32 type;
        u64 start, now, duration_before, total_before;
        u64 end, duration, total;
    } cases[] = {
        {kTaskAudio, 0x00000001FFFFFFF0ull, 0x0000000200000010ull, 0, 0x00000000FFFFFFF0ull, 0x0000000200000010ull, 0x20,
         0x0000000100000010ull},
        {kTaskGraphics, 0x00000001FFFFFFF0ull, 0x0000000200000010ull, 0, 0xFFFFFFFFull, 0x0000000200000010ull, 0x20,
         0x000000010000001Full},
        {kTaskAudio, 0, 0x0000000200000010ull, 0x30, 5, 0, 0x30, 0x35},
    };
    fx.fake(os::fn::send_message);
    fx.fake(os::fn::jam_message);
    fx.fake(os::fn::zero_result_stub_b).returns(0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " start " << c.start);
        fx.fake(os::fn::get_time).returns(c.now);
        const SchedTask task = g.view<SchedTask>(kTaskPool);
        task.os_task().set_type(c.type);
        task.set_sp_start(c.start);
        task.set_sp_end(0);
        task.set_sp_duration(c.duration_before);
        const FrameTiming timing = g.get(var::frame_timing);
        timing.set_audio_sp(c.type == kTaskAudio ? c.total_before : 0);
        timing.set_gfx_sp(c.type == kTaskGraphics ? c.total_before : 0);
        fx.call(fn::sp_task_done, task.addr());
        EXPECT_EQ(task.sp_end(), c.end);
        EXPECT_EQ(task.sp_duration(), c.duration);
        EXPECT_EQ(c.type == kTaskAudio ? timing.audio_sp() : timing.gfx_sp(), c.total);
        EXPECT_EQ(task.state(), kTaskSpFinished);
    }
}

TEST_F(SchedulerCallTest, DpTimesAddUpAndAFullReplyQueueLosesTheReplyButTheTaskCompletes) {
    fx.enter_os_bridges();
    for (const GuestAddr q : {kGfxSpFinishedQueue, kGateTokenQueue, kFreeTaskQueue})
        g.call(os::fn::create_message_queue, q, q + os::GuestMessageQueue::kSize, q == kFreeTaskQueue ? 16 : 1);
    g.call(os::fn::create_message_queue, kReplyQueue, kReplyQueue + os::GuestMessageQueue::kSize, 1);
    g.call(os::fn::send_message, kReplyQueue, 0x55u, os::kNoBlock);              // full
    g.call(os::fn::send_message, kGfxSpFinishedQueue, kTaskPool, os::kNoBlock);  // its SP part is done
    fx.fake(os::fn::get_time).returns(0x0000000300000004ull);
    const SchedTask task = g.view<SchedTask>(kTaskPool);
    task.os_task().set_type(kTaskGraphics);
    task.set_dp_start(0x00000002FFFFFFFFull);
    task.set_reply_queue(kReplyQueue);
    task.set_reply_message(0x66);
    g.get(var::frame_timing).set_gfx_dp(0x00000000FFFFFFFBull);
    g.set(var::current_dp_task, kTaskPool);
    fx.call(fn::dp_task_done, kTaskPool);
    EXPECT_EQ(task.dp_end(), 0x0000000300000004ull);
    EXPECT_EQ(task.dp_duration(), 5u);
    EXPECT_EQ(g.get(var::frame_timing).gfx_dp(), 0x0000000100000000ull);
    EXPECT_EQ(g.get(var::current_dp_task), 0u);
    EXPECT_EQ(task.state(), kTaskFree);
    const os::GuestMessageQueue reply = g.view<os::GuestMessageQueue>(kReplyQueue);
    EXPECT_EQ(reply.valid_count(), 1);
    EXPECT_EQ(g.read_u32(reply.messages()), 0x55u) << "the reply was lost";
    EXPECT_EQ(g.view<os::GuestMessageQueue>(kGateTokenQueue).valid_count(), 1);
    EXPECT_EQ(g.view<os::GuestMessageQueue>(kGfxSpFinishedQueue).valid_count(), 0);
    EXPECT_EQ(g.view<os::GuestMessageQueue>(kFreeTaskQueue).valid_count(), 1);
}

TEST_F(SchedulerCallTest, PreparingCopiesTheTemplateFirstAndSubmittingSetsTheTypes) {
    fx.enter_os_bridges();
    g.call(os::fn::create_message_queue, kTaskRequestQueue, kTaskRequestQueue + os::GuestMessageQueue::kSize, 10);
    for (u32 i = 0; i < 16; ++i) g.write_u32(var::gfx_task_template.addr + 4 * i, 0x7000u + i);
    g.view<gfx::MicrocodeEntry>(gfx::kMicrocodeTable, 2).set_text(kUcodeText);
    g.view<gfx::MicrocodeEntry>(gfx::kMicrocodeTable, 2).set_data(kUcodeData);
    const SchedTask task = g.view<SchedTask>(kTaskPool);
    task.set_reply_queue(0x1234);
    fx.call(fn::gfx_task_prepare, kTaskPool, 2u);
    EXPECT_EQ(task.ucode_index(), 2u);
    EXPECT_EQ(task.reply_queue(), 0u);
    EXPECT_EQ(task.state(), kTaskTaken);
    const os::GuestTask t = task.os_task();
    EXPECT_EQ(t.type(), 0x7000u);
    EXPECT_EQ(t.flags(), 4u);
    EXPECT_EQ(t.ucode(), kUcodeText);
    EXPECT_EQ(t.ucode_size(), 0x7005u);
    EXPECT_EQ(t.ucode_data(), kUcodeData);
    EXPECT_EQ(t.output_buffer(), 0x801834C0u);
    EXPECT_EQ(t.output_buffer_end(), 0x801934C0u);
    EXPECT_EQ(t.yield_data_size(), 0x700Fu);

    fx.call(fn::cpu_task_submit, kTaskPool, kCpuFunction, 9u);
    EXPECT_EQ(t.type(), kTaskCpu);
    EXPECT_EQ(task.cpu_function(), kCpuFunction);
    EXPECT_EQ(task.cpu_argument(), 9u);
    EXPECT_EQ(task.state(), kTaskSubmitted);
    fx.call(fn::task_submit_type5, kSecondTask);
    EXPECT_EQ(g.view<SchedTask>(kSecondTask).os_task().type(), kTaskFrameEnd);
    const os::GuestMessageQueue requests = g.view<os::GuestMessageQueue>(kTaskRequestQueue);
    EXPECT_EQ(requests.valid_count(), 2);
    EXPECT_EQ(g.read_u32(requests.messages()), kTaskPool);
    EXPECT_EQ(g.read_u32(requests.messages() + 4), kSecondTask);
}

}  // namespace
}  // namespace game::core
