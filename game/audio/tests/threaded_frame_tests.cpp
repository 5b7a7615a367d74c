// The audio engine as the running game drives it: the real audio manager
// thread and scheduler on the runtime's console threads, retraces played by
// the test, each task run by the runtime's SP Task Thread, and the finished
// buffers reaching the port's audio output, whose device is a fake queue.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

#include "audio_output.h"
#include "audio_world.h"
#include "game/audio/async_loads.h"
#include "game/audio/command_ring.h"
#include "game/audio/driver.h"
#include "game/audio/frame.h"
#include "game/audio/loading.h"
#include "game/audio/players.h"
#include "game/audio/reset.h"
#include "game/audio/sample_dma.h"
#include "game/audio/sequence_tick.h"
#include "game/core/audio_manager.h"
#include "game/core/events.h"
#include "game/core/functions.h"
#include "game/core/scheduler.h"
#include "game/gfx/debug.h"
#include "game/os_bridges.h"
#include "game/sound/lifecycle.h"
#include "game/testing/runtime_event_threads.h"
#include "game/testing/threaded_fixture.h"
#include "kestro/guest_memory.h"
#include "kestro/runtime_state.h"
#include "rsp/asp_main.h"
#include "rsp/testing/audio_task.h"
#include "tidewright/audio.h"
#include "tidewright/events.h"
#include "tidewright/external_messages.h"
#include "tidewright/message_queue.h"
#include "tidewright/rsp.h"
#include "tidewright/testing/fake_renderer.h"
#include "tidewright/threads.h"

namespace {

using namespace game;
namespace fn = game::audio::fn;
namespace core = game::core;
using game::audio::testing::AudioWorld;
using game::testing::ThreadedFixture;

// --- the microcode the SP Task Thread runs ---

// One command list as the microcode found it.
struct RunList {
    u32 data = 0;
    u32 size = 0;
    std::vector<std::pair<u32, u32>> commands;
};

std::mutex g_runs_mutex;
std::vector<RunList> g_runs;
std::atomic<tidewright::RspUcodeFunc*> g_microcode{nullptr};

u32 dmem_task_word(u32 offset) {
    u32 v;
    std::memcpy(&v, tidewright::rsp_dmem() + tidewright::kRspDmemTaskOffset + offset, 4);
    return v;
}

// Records each list it runs and stands in for the synthesis: every sample a
// save command writes carries the number of the run (1, 2, ...).
u32 recording_microcode(u8* rdram, u32) {
    RunList run;
    run.data = dmem_task_word(0x30);
    run.size = dmem_task_word(0x34);
    for (u32 at = 0; at + 8 <= run.size; at += 8)
        run.commands.emplace_back(kestro::read_u32(rdram, run.data + at), kestro::read_u32(rdram, run.data + at + 4));
    std::lock_guard lock(g_runs_mutex);
    g_runs.push_back(run);
    const u16 stamp = static_cast<u16>(g_runs.size());
    for (const auto& [w0, w1] : run.commands) {
        if (w0 >> 24 != 0x15) continue;
        const u32 bytes = ((w0 >> 16) & 0xFF) << 4;
        const GuestAddr target = (w1 & 0x00FFFFFFu) | 0x80000000u;
        for (u32 k = 0; k < bytes; k += 2) kestro::write_u16(rdram, target + k, stamp);
    }
    return tidewright::kRspExitBroke;
}

tidewright::RspUcodeFunc* lookup(const tidewright::OSTask* task) {
    return task->type() == tidewright::kAudioTask ? g_microcode.load() : nullptr;
}

// --- the port's audio output on a fake device ---

// The number of the build running on the audio manager thread, which the
// fake device notes with each buffer it is given.
int g_build = 0;

class FakeDevice final : public velmoran::AudioQueue {
public:
    struct Queued {
        int build;
        std::vector<float> samples;
    };
    std::atomic<std::uint32_t> queued{0};  // what the device reports as still queued, set by the test
    std::vector<Queued> buffers;

    std::uint32_t open(std::uint32_t) override { return 1; }
    const char* last_error() override { return ""; }
    void close(std::uint32_t) override {}
    void resume(std::uint32_t) override {}
    std::uint32_t queued_bytes(std::uint32_t) override { return queued.load(); }
    void clear(std::uint32_t) override {}
    void queue(std::uint32_t, const void* data, std::uint32_t bytes) override {
        Queued q{g_build, std::vector<float>(bytes / sizeof(float))};
        std::memcpy(q.samples.data(), data, bytes);
        buffers.push_back(std::move(q));
    }
};

// --- the runtime's event threads, once for the program ---

// The runtime's event threads, with the audio output of the shell.
class EventThreads : public game::testing::RuntimeEventThreads {
public:
    EventThreads() : RuntimeEventThreads(lookup) {}
    void SetUp() override {
        tidewright::set_audio_callbacks(
            {&velmoran::queue_samples, &velmoran::get_frames_remaining, &velmoran::set_frequency});
        RuntimeEventThreads::SetUp();
    }
    void TearDown() override {
        RuntimeEventThreads::TearDown();
        tidewright::set_audio_callbacks({nullptr, nullptr, nullptr});
    }
};
const auto* const g_event_threads = ::testing::AddGlobalTestEnvironment(new EventThreads);

// --- the game around the engine ---

constexpr GuestAddr kIdle = 0x80300000u, kDriver = 0x80300200u;
constexpr GuestAddr kIdleEntry = 0x80380000u, kDriverEntry = 0x80380010u;
constexpr GuestAddr kIdleStack = 0x80320000u, kDriverStack = 0x80330000u;
// The manager posts here each time it waits for a retrace again.
constexpr GuestAddr kCycleQueue = 0x80340000u;
constexpr int kRetraces = 6;

// What one build left behind.
struct Build {
    GuestAddr task;
    GuestAddr list;
    GuestAddr output;
    u32 length;             // samples
    u32 handed_length;      // of the buffer handed to the audio interface, as it stood before the build
    u8 reset_state;         // after the build
    s8 player_variable[2];  // player 0's variables 0 and 1 after the build
};

struct ThreadedAudioTest : ::testing::Test {
    ThreadedFixture fx;
    AudioWorld w{fx};
    Guest& g = fx.guest();
    FakeDevice device;
    std::vector<Build> builds;
    std::vector<std::size_t> runs_after_retrace;
    bool fill_before_each_build = false;
    // Reported still queued at each retrace: the builds' lengths come out 560, 544 and 528.
    std::vector<std::uint32_t> queued_by_retrace = {0, 10640, 10800, 0, 10640, 10800};
    // The game's own work on its thread before each retrace (r = 0, 1, ...).
    std::function<void(Guest&, int)> before_retrace;

    ThreadedAudioTest() {
        {
            std::lock_guard lock(g_runs_mutex);
            g_runs.clear();
        }
        g_build = 0;
        velmoran::set_audio_queue(&device);
        velmoran::sdl_audio_open(velmoran::current_sample_rate());

        fx.enter(core::section0_functions());
        fx.fake(sound::fn::sound_system_init);
        fx.fake(gfx::fn::debug_register_queue);
        fx.fake_raw(fn::seq_players_tick.vram, [](Guest&) {});
        fx.fake_raw(fn::audio_sample_dma_age.vram, [](Guest&) {});
        fx.fake_raw(fn::audio_load_step.vram, [](Guest&) {});
        g.view<core::EventManager>(core::kEventManager).set_retrace_type(core::kEventRetrace);
        w.plant_startup_data();
        fx.plant_bytes(audio::kAudioUcodeData, rsp::testing::DataSegment().bytes());

        // The real build, noting what it left for the test.
        fx.fake_raw(fn::build_audio_frame.vram, [this](Guest& c) {
            g_build = static_cast<int>(builds.size()) + 1;
            const u32 handed = (static_cast<u32>(c.get(audio::var::buffer_index)) + 2) % 3;
            const u32 handed_length = static_cast<u32>(c.get(audio::var::output_lengths).length(handed));
            if (fill_before_each_build) {
                // What the buffer this build fills held before: the microcode must overwrite it.
                const u32 next = (static_cast<u32>(c.get(audio::var::buffer_index)) + 1) % 3;
                fx.plant_bytes(c.get(audio::var::output_buffers).buffer(next),
                               std::vector<u8>(audio::kOutputBufferBytes, 0xAA));
            }
            audio::func_80009930(c.rdram, c.ctx);
            const u32 i = static_cast<u32>(c.get(audio::var::buffer_index));
            const GuestAddr task = static_cast<GuestAddr>(c.ctx->r[kestro::kV0]);
            const audio::SequencePlayer player0 = c.view<audio::SequencePlayer>(audio::sequence_player(0));
            builds.push_back({task,
                              task ? c.view<audio::AudioTask>(task).os_task().data() : 0u,
                              c.get(audio::var::output_buffers).buffer(i),
                              static_cast<u32>(c.get(audio::var::output_lengths).length(i)),
                              handed_length,
                              c.get(audio::var::reset_state),
                              {player0.variable(0), player0.variable(1)}});
        });
        fx.fake_raw(core::fn::wait_event_type.vram, [](Guest& c) {
            const u64 queue = c.ctx->r[kestro::kA0], type = c.ctx->r[kestro::kA1];
            if (static_cast<GuestAddr>(queue) == core::kAudioRetraceQueue)
                c.call(os::fn::send_message, kCycleQueue, 0u, os::kNoBlock);
            c.ctx->r[kestro::kA0] = queue;
            c.ctx->r[kestro::kA1] = type;
            core::func_800756A8(c.rdram, c.ctx);
        });
    }
    ~ThreadedAudioTest() override { velmoran::set_audio_queue(nullptr); }

    // The sound start-up, then the system threads; then retraces, each once
    // the manager waits for it, and the scenario parks.
    void play_retraces() {
        fx.fake_raw(kIdleEntry, [](Guest& c) {
            c.call(os::fn::create_thread, kDriver, 3, kDriverEntry, 0u, kDriverStack, 10);
            c.call(os::fn::start_thread, kDriver);
            c.call(os::fn::set_thread_priority, 0u, 0);
            os::run_idle_loop(c);
        });
        fx.fake_raw(kDriverEntry, [this](Guest& c) {
            c.call(fn::audio_engine_init);
            c.call(os::fn::create_message_queue, kCycleQueue, kCycleQueue + os::GuestMessageQueue::kSize, 4);
            c.call(core::fn::start_system_threads, core::kEventManager);
            c.call(core::fn::audio_run_flag_set);
            c.call(os::fn::recv_message, kCycleQueue, 0u, os::kBlock);
            for (int r = 0; r < static_cast<int>(queued_by_retrace.size()); ++r) {
                if (before_retrace) before_retrace(c, r);
                device.queued.store(queued_by_retrace[static_cast<std::size_t>(r)]);
                c.call(os::fn::send_message, core::kAudioRetraceQueue, core::kEventManager, os::kBlock);
                c.call(os::fn::recv_message, kCycleQueue, 0u, os::kBlock);
                std::lock_guard lock(g_runs_mutex);
                runs_after_retrace.push_back(g_runs.size());
            }
            fx.park();
        });
        fx.start_thread(kIdle, 1, kIdleEntry, 0, kIdleStack, 10);
        ASSERT_TRUE(fx.wait_parked());
    }

    // The samples of a queued buffer back as 16-bit values (the output plays
    // at full volume, so each float is the sample / 32768).
    static std::vector<s32> as_samples(const std::vector<float>& floats) {
        std::vector<s32> out;
        for (float f : floats) out.push_back(static_cast<s32>(std::lround(f * 32768.0f)));
        return out;
    }
};

TEST_F(ThreadedAudioTest, OneTaskPerRetraceAndEachBufferReachesTheDeviceTwoFramesAfterItWasFilled) {
    g_microcode.store(&recording_microcode);
    play_retraces();
    const u32 ticks = static_cast<u32>(g.get(audio::var::updates_per_task));
    ASSERT_GE(ticks, 2u);

    // The task built at one retrace runs at the next, before the manager waits again.
    EXPECT_EQ(runs_after_retrace, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
    ASSERT_EQ(builds.size(), std::size_t{kRetraces});
    std::set<u32> lengths;
    for (const Build& b : builds) lengths.insert(b.length);
    EXPECT_EQ(lengths, (std::set<u32>{528, 544, 560})) << "the queued amount decides each length";

    std::lock_guard lock(g_runs_mutex);
    ASSERT_EQ(g_runs.size(), std::size_t{kRetraces - 1});
    for (std::size_t k = 0; k < g_runs.size(); ++k) {
        const RunList& run = g_runs[k];
        const Build& built = builds[k];
        EXPECT_NE(built.task, 0u);
        EXPECT_EQ(run.data, built.list) << "run " << k << " is the list built at retrace " << k + 1;
        ASSERT_EQ(run.commands.size(), 3 * ticks) << "clear, interleave and save per tick";
        u32 saved = 0;
        for (u32 t = 0; t < ticks; ++t) {
            EXPECT_EQ(run.commands[3 * t].first >> 24, 0x02u);
            EXPECT_EQ(run.commands[3 * t + 1].first >> 24, 0x0Du);
            EXPECT_EQ(run.commands[3 * t + 2].first >> 24, 0x15u);
            EXPECT_EQ(run.commands[3 * t + 2].second, built.output - 0x80000000u + saved);
            saved += ((run.commands[3 * t + 2].first >> 16) & 0xFF) << 4;
        }
        EXPECT_EQ(saved, 4 * built.length) << "the ticks save the whole buffer";
    }

    // Builds 1 and 2 hand over the buffers the start-up cleared, at the
    // length it set; from build 3 on, each hands over the buffer of the build
    // two before it.
    ASSERT_EQ(device.buffers.size(), std::size_t{kRetraces});
    for (std::size_t q = 0; q < device.buffers.size(); ++q) {
        EXPECT_EQ(device.buffers[q].build, static_cast<int>(q) + 1);
        if (q < 2) {
            EXPECT_EQ(as_samples(device.buffers[q].samples), std::vector<s32>(2 * builds[q].handed_length, 0));
            continue;
        }
        const int filled_at = static_cast<int>(q) - 1;
        const u32 length = builds[q - 2].length;
        EXPECT_EQ(as_samples(device.buffers[q].samples), std::vector<s32>(2 * length, filled_at))
            << "the buffer the task of build " << filled_at << " filled, at its length";
    }
    EXPECT_TRUE(fx.end());
}

TEST_F(ThreadedAudioTest, WithoutVoicesTheMicrocodeLeavesSilenceOfTheBuiltLengthEveryFrame) {
    g_microcode.store(&aspMain);
    fill_before_each_build = true;
    play_retraces();

    ASSERT_EQ(builds.size(), std::size_t{kRetraces});
    ASSERT_EQ(device.buffers.size(), std::size_t{kRetraces});
    for (std::size_t q = 0; q < device.buffers.size(); ++q) {
        EXPECT_EQ(device.buffers[q].build, static_cast<int>(q) + 1);
        const u32 length = q < 2 ? builds[q].handed_length : builds[q - 2].length;
        EXPECT_EQ(as_samples(device.buffers[q].samples), std::vector<s32>(2 * length, 0)) << q;
    }
    EXPECT_TRUE(fx.end());
}

TEST_F(ThreadedAudioTest, TheGamesCommandsReachTheEngineAroundAResetAndALappingWriterLosesItsNewest) {
    g_microcode.store(&recording_microcode);
    // The reset runs for about thirty frames; the writer laps the ring a few
    // frames after it answered.
    constexpr int kRequestAt = 2;
    int lap_at = -1;
    queued_by_retrace.assign(40, 0);
    w.plant_preset(1, game::audio::testing::Preset{});
    std::vector<int> answered;       // retraces at which the poll answered 1
    std::vector<s32> flush_results;  // per retrace
    before_retrace = [&](Guest& c, int r) {
        if (r > kRequestAt && c.call(fn::audio_poll_reply) == 1) {
            answered.push_back(r);
            lap_at = r + 3;  // once the commands kept during the reset have gone
        }
        if (r == lap_at) {
            // 255 commands announced, then the writer goes on before the engine read them.
            c.call(fn::audio_cmd_push_byte, 0x46000002u, 0x55u);
            for (u32 k = 1; k < 255; ++k) c.call(fn::audio_cmd_push_byte, 0x46000001u, k);
            flush_results.push_back(c.call(fn::audio_cmd_flush));
            for (int k = 0; k < 10; ++k) c.call(fn::audio_cmd_push_byte, 0x46000001u, 0x77u);
            return;
        }
        c.call(fn::audio_cmd_push_byte, 0x46000000u, static_cast<u32>(r));
        if (r == kRequestAt) flush_results.push_back(c.call(fn::audio_send_sync_command, 1u));
        else flush_results.push_back(c.call(fn::audio_cmd_flush));
    };
    play_retraces();
    ASSERT_EQ(builds.size(), queued_by_retrace.size());

    // Each frame's command applies in the build that follows it, until the reset request.
    for (int r = 0; r <= kRequestAt; ++r) EXPECT_EQ(builds[r].player_variable[0], r) << r;
    EXPECT_EQ(builds[kRequestAt].reset_state, audio::kResetStopPlayers);
    // While the reset runs the batches wait on the command queue (four fit;
    // a fifth flush keeps its command pending) and apply once it has ended.
    int reset_end = kRequestAt;
    while (reset_end < static_cast<int>(builds.size()) && builds[reset_end].reset_state != 0) {
        EXPECT_EQ(builds[reset_end].player_variable[0], kRequestAt) << reset_end;
        ++reset_end;
    }
    ASSERT_GT(lap_at, 0) << "the reset ends";
    ASSERT_LT(lap_at + 1, static_cast<int>(builds.size()));
    EXPECT_EQ(answered, std::vector<int>{reset_end + 1}) << "the answer comes once, after the reset";
    EXPECT_EQ(g.get(audio::var::reset_preset), 1);
    // The build that ends the reset takes no batch; the next applies the four
    // that waited, and the one after that the commands whose flushes found
    // the queue full, announced together.
    EXPECT_EQ(builds[reset_end].player_variable[0], kRequestAt);
    EXPECT_EQ(builds[reset_end + 1].player_variable[0], kRequestAt + 4);
    EXPECT_EQ(flush_results[kRequestAt + 4], 0);
    EXPECT_EQ(flush_results[kRequestAt + 5], -1) << "a fifth waiting batch does not fit";
    for (int r = reset_end + 2; r < lap_at; ++r) EXPECT_EQ(builds[r].player_variable[0], r) << r;

    // The announced commands were not overwritten: the first still sets variable 2.
    EXPECT_EQ(builds[lap_at].player_variable[1], static_cast<s8>(254));
    EXPECT_EQ(g.view<audio::SequencePlayer>(audio::sequence_player(0)).variable(2), 0x55);
    EXPECT_EQ(builds[lap_at + 1].player_variable[1], 0x77) << "the one push that fit is announced next";
    EXPECT_TRUE(fx.end());
}

}  // namespace
