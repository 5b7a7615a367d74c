// The road of a frame from end to end on the runtime's real threads: the game's
// system start-up, a main thread asking for frames, the graphics thread with a
// frame builder that does what the graphics library's does, the scheduler, the
// runtime's Gfx Thread (a fake renderer) and SP Task Thread, the display
// thread and the event manager, paced by the real VI Thread on a manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "game/audio/frame.h"
#include "game/core/audio_manager.h"
#include "game/core/boot.h"
#include "game/core/display.h"
#include "game/core/events.h"
#include "game/core/fault.h"
#include "game/core/functions.h"
#include "game/core/graphics.h"
#include "game/core/loader.h"
#include "game/core/main_loop.h"
#include "game/core/scenes.h"
#include "game/core/scheduler.h"
#include "game/gfx/buffers.h"
#include "game/gfx/debug.h"
#include "game/gfx/frame.h"
#include "game/gfx/functions.h"
#include "game/gfx/system.h"
#include "game/native_hooks.h"
#include "game/objects/collision.h"
#include "game/objects/frame_slots.h"
#include "game/objects/manager.h"
#include "game/os_bridges.h"
#include "game/sound/lifecycle.h"
#include "game/testing/runtime_event_threads.h"
#include "game/testing/threaded_fixture.h"
#include "kestro/runtime_state.h"
#include "tidewright/events.h"
#include "tidewright/external_messages.h"
#include "tidewright/rsp.h"
#include "tidewright/testing/fake_renderer.h"
#include "tidewright/testing/manual_clock.h"
#include "tidewright/threads.h"
#include "tidewright/video.h"

namespace game::core {
namespace {

using testing::hex;
using testing::ThreadedFixture;
using Log = std::vector<std::string>;

// --- the runtime's event threads, once for the program (no VI Thread: the test starts it) ---

const auto* const g_event_threads = ::testing::AddGlobalTestEnvironment(new game::testing::RuntimeEventThreads);

// --- what the test watches, from the game's threads ---

std::mutex g_mutex;
Log g_log;  // hooks and swaps, in order
void note(const std::string& entry) {
    std::lock_guard lock(g_mutex);
    g_log.push_back(entry);
}
void ui_hook(std::uint8_t*, kestro::GuestCpuContext*) { note("ui"); }
void cheat_hook(std::uint8_t*, kestro::GuestCpuContext*) { note("cheats"); }

constexpr GuestAddr kIdle = 0x80300000u, kMain = 0x80300200u;
constexpr GuestAddr kIdleEntry = 0x80380000u, kMainEntry = 0x80380010u;
constexpr GuestAddr kIdleStack = 0x80320000u, kMainStack = 0x80330000u;
constexpr GuestAddr kViMode = 0x80340000u;
constexpr GuestAddr kDisplayList = 0x80341000u;
constexpr GuestAddr kUcodeText = 0x80250000u, kUcodeData = 0x80251000u;
constexpr GuestAddr kFramebuffers[] = {0x80500000u, 0x80540000u, 0x80580000u};
constexpr u8 kMinimums[] = {0, 1, 2, 3};  // of frames 0, 1, 2, 3, 4, ...
constexpr int kFramesToShow = 9;

struct FrameRoadTest : ::testing::Test {
    testclock::ScopedManualClock manual;
    ThreadedFixture fx;
    Guest& g = fx.guest();
    std::atomic<int> display_wakes{0}, frame_ends{0}, swaps{0};
    std::atomic<bool> display_waiting{false}, stop{false}, parking{false};
    std::vector<GuestAddr> current_at_retrace;  // written by the event thread only
    std::vector<GuestAddr> buffers_used;        // written by the graphics thread only
    int sleeps = 0;

    FrameRoadTest() {
        {
            std::lock_guard lock(g_mutex);
            g_log.clear();
        }
        NativeHooks hooks;
        hooks.run_ui_callbacks = ui_hook;
        hooks.apply_cheats = cheat_hook;
        set_native_hooks(hooks);
        fx.enter(section0_functions());
        fx.enter(gfx::section0_functions());
        fx.fake(gfx::fn::debug_register_queue);
        fx.fake(fn::start_loader_thread);
        fx.fake(gfx::fn::gfx_init);
        fx.fake(sound::fn::sound_system_init);
        fx.fake(audio::fn::build_audio_frame);  // no audio task: the audio manager only keeps pace
        fx.fake(fn::set_crash_framebuffer);
        fx.fake(gfx::fn::sleep_ticks).will([this](Guest&, u64) { ++sleeps; });
        for (u32 i = 0; i < 16; ++i) g.write_u32(var::gfx_task_template.addr + 4 * i, 0);
        g.get(var::gfx_task_template).set_type(kTaskGraphics);
        g.view<gfx::MicrocodeEntry>(gfx::kMicrocodeTable, 0).set_text(kUcodeText);
        g.view<gfx::MicrocodeEntry>(gfx::kMicrocodeTable, 0).set_data(kUcodeData);
        g.write_u32(kDisplayList, 0xDF000000u);  // the end of a display list
        for (u32 k = 0; k < 3; ++k) {
            const FrameRecord r = g.view<FrameRecord>(kFrameRecords, k);
            r.set_framebuffer(kFramebuffers[k]);
            r.set_width(320);
            r.set_height(240);
        }
        watch();
        build_frames_as_the_library_does();
    }
    ~FrameRoadTest() override { set_native_hooks({}); }

    // Wrappers that note what passes and then run the game's own function.
    void watch() {
        fx.fake_raw(fn::event_on_retrace.vram, [this](Guest& c) {
            current_at_retrace.push_back(tidewright::vi_get_current_framebuffer());
            func_80075388(c.rdram, c.ctx);
        });
        fx.fake_raw(fn::wait_event_type.vram, [this](Guest& c) {
            const bool display = static_cast<GuestAddr>(c.ctx->r[kestro::kA0]) == kDisplayRetraceQueue;
            if (display) display_waiting.store(true);
            func_800756A8(c.rdram, c.ctx);
            if (display) {
                display_waiting.store(false);
                ++display_wakes;
            }
        });
        fx.fake_raw(fn::run_frame_end_task.vram, [this](Guest& c) {
            func_80072150(c.rdram, c.ctx);
            ++frame_ends;
        });
        fx.fake_raw(os::fn::vi_swap_buffer.vram, [this](Guest& c) {
            note("swap " + hex(static_cast<u32>(c.ctx->r[kestro::kA0])));
            tidewright::os_vi_swap_buffer_bridge(c.rdram, c.ctx);
            ++swaps;
        });
    }

    // The graphics library's frame builder, as the rest of the game sees it:
    // a frame record for the descriptor, the buffer's header, a graphics task
    // with the display list, and the frame-end task.
    void build_frames_as_the_library_does() {
        fx.fake_raw(gfx::fn::gfx_build_frame.vram, [this](Guest& c) {
            c.set(gfx::var::task_microcode, 0u);
            c.set(gfx::var::cursor_microcode, 0u);
            GuestFrame frame(c, 0x20);
            c.call(fn::gfx_frame_begin, frame.at(0x18));
            const gfx::GfxBuffer buffer = c.view<gfx::GfxBuffer>(c.get(gfx::var::buffer_in_use));
            buffers_used.push_back(buffer.addr());
            const gfx::FrameDesc desc = c.view<gfx::FrameDesc>(c.get(gfx::var::frame_desc));
            if (desc.color_image() == 0) {
                const GuestAddr record = c.call(fn::take_free_frame);
                const FrameRecord r = c.view<FrameRecord>(record);
                r.set_min_retraces(c.get(gfx::var::min_retraces));
                desc.set_frame_record(record);
                desc.set_color_image(r.framebuffer());
            }
            buffer.set_color_image(desc.color_image());
            buffer.set_frame_record(desc.frame_record());
            const GuestAddr task = c.call(fn::gfx_task_take, buffer.addr());
            c.call(fn::gfx_task_prepare, task, c.get(gfx::var::task_microcode));
            c.call(fn::gfx_task_submit_with, task, kDisplayList);
            c.call(fn::task_submit_type5, c.call(fn::gfx_task_take, buffer.addr()));
        });
    }

    // The main thread: system start-up, then one frame after the other, each
    // after the previous one's frame-sync message, until the test says stop.
    void start() {
        kestro::runtime_state().start_state.store(static_cast<std::int32_t>(kestro::StartState::StartRequested));
        tidewright::reset_video_state();
        tidewright::start_vi_thread();
        ASSERT_TRUE(manual.clock.wait_until_blocked(1));
        fx.fake_raw(kMainEntry, [this](Guest& c) {
            c.call(os::fn::vi_set_mode, kViMode);
            c.call(fn::system_start, var::game_state.addr);
            c.set(gfx::var::frame_desc, var::game_state.addr + game_state_block::kFrameDescriptor);
            for (int n = 0;; ++n) {
                if (n > 0) c.call(os::fn::recv_message, kFrameSyncQueue, 0u, os::kBlock);
                if (stop.load()) break;
                c.set(gfx::var::min_retraces, kMinimums[n % 4]);
                c.call(fn::gfx_request_frame);
                c.call(fn::gfx_wait_frame);
            }
            parking.store(true);
            fx.park();
        });
        fx.start_idle_and_main({kIdle, kIdleEntry, kIdleStack, kMain, kMainEntry, kMainStack});
    }

    // Waits (for real) until the display has handled `wakes` retraces and is
    // waiting for the next one with a frame ready behind it.
    bool settled(int wakes) {
        for (int i = 0; i < 20000; ++i) {
            if (display_wakes.load() == wakes && display_waiting.load() && frame_ends.load() >= swaps.load() + 1)
                return true;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return false;
    }
    void retrace() {
        ASSERT_TRUE(manual.clock.wait_until_blocked(1));
        ASSERT_TRUE(manual.clock.advance_to_next_deadline());
    }

    void finish() {
        stop.store(true);
        while (!parking.load()) {
            retrace();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(fx.wait_parked());
        EXPECT_TRUE(fx.end());
        manual.clock.run_free();
        tidewright::stop_vi_thread();
        kestro::reset_start_state();
    }
};

TEST_F(FrameRoadTest, FramesAlternateBuffersAndStayUpForTheirMinimumOfRetraces) {
    start();
    ASSERT_TRUE(settled(0)) << "the first frame is swapped in before any retrace";
    int wakes = 0;
    while (swaps.load() < kFramesToShow) {
        retrace();
        ASSERT_TRUE(settled(++wakes)) << "retrace " << wakes;
    }
    const int shown = swaps.load();
    const std::vector<GuestAddr> at_retrace = current_at_retrace;  // the display is waiting: no retrace runs
    finish();

    // Each frame is current, from the retrace after its swap, for max(1, minimum) retraces.
    std::vector<std::pair<GuestAddr, int>> runs;
    for (GuestAddr fb : at_retrace) {
        if (runs.empty() || runs.back().first != fb) runs.push_back({fb, 0});
        ++runs.back().second;
    }
    ASSERT_GE(runs.size(), static_cast<std::size_t>(shown - 1));
    for (std::size_t n = 0; n + 1 < runs.size(); ++n) {
        EXPECT_EQ(runs[n].first, kFramebuffers[n % 3]) << "frame " << n;
        EXPECT_EQ(runs[n].second, std::max(1, int{kMinimums[n % 4]})) << "frame " << n;
    }

    // The three records circulate; each frame is swapped in once, after the
    // UI callbacks and then the cheats.
    Log expected;
    for (int n = 0; n < shown; ++n) {
        expected.push_back("ui");
        expected.push_back("cheats");
        expected.push_back("swap " + hex(kFramebuffers[n % 3]));
    }
    std::lock_guard lock(g_mutex);
    EXPECT_EQ(Log(g_log.begin(), g_log.begin() + 3 * shown), expected);

    // The frames alternate between the two graphics buffers, never waiting for one.
    ASSERT_GE(buffers_used.size(), static_cast<std::size_t>(shown));
    for (std::size_t n = 0; n < buffers_used.size(); ++n)
        EXPECT_EQ(buffers_used[n], gfx::kGfxBuffers + ((n + 1) % 2) * gfx::GfxBuffer::kSize) << n;  // the second first
    EXPECT_EQ(sleeps, 0);
}

// The graphics library's own frame builder on the same road: every frame's
// display list, opened in the buffer the frame began in, reaches the renderer
// as that frame's graphics task, and its frame is shown.
TEST_F(FrameRoadTest, TheLibrarysFrameBuilderSendsEveryFrameToTheRenderer) {
    const std::size_t lists_before = fakegfx::record().count("send_dl");
    fx.fake_raw(gfx::fn::gfx_build_frame.vram, [this](Guest& c) {
        gfx::func_80076828(c.rdram, c.ctx);
        buffers_used.push_back(c.get(gfx::var::buffer_in_use));
    });
    start();
    ASSERT_TRUE(settled(0));
    int wakes = 0;
    while (swaps.load() < 4) {
        retrace();
        ASSERT_TRUE(settled(++wakes)) << "retrace " << wakes;
    }
    finish();

    const std::vector<tidewright::OSTask> tasks = fakegfx::record().tasks();
    ASSERT_GE(tasks.size(), lists_before + 4);
    for (std::size_t n = 0; n < 4; ++n) {
        const tidewright::OSTask& task = tasks[lists_before + n];
        const GuestAddr buffer = buffers_used[n];
        EXPECT_EQ(task.words[tidewright::OSTask::kUcode], kUcodeText) << n;
        EXPECT_EQ(task.words[tidewright::OSTask::kDataPtr], buffer + gfx::kListOffset) << n;
        // The list opens with the set-up of segment 13 for its own buffer.
        const GuestAddr list = buffer + gfx::kListOffset;
        EXPECT_EQ(std::make_pair(g.read_u32(list + 8), g.read_u32(list + 12)), std::make_pair(0xBC003406u, buffer)) << n;
    }
    std::lock_guard lock(g_mutex);
    for (int n = 0; n < 4; ++n) EXPECT_EQ(g_log[3 * n + 2], "swap " + hex(kFramebuffers[n % 3])) << n;
}

// --- a scene change on the real main loop ----------------------------------------------------

constexpr GuestAddr kSceneState = 0x80380100u, kRelease = 0x80380110u, kPrepare = 0x80380120u, kStart = 0x80380130u;
constexpr int kChangeAtPass = 3;  // the pass of the old scene that requests the change
constexpr s16 kObjectsLeft = 3;   // frames the old scene's objects take to finish

struct SceneChangeRoadTest : FrameRoadTest {
    std::atomic<int> passes{0};

    // The main thread as game init leaves it, running the real main loop with
    // the scene switch; the old and the new scene are stand-ins.
    void start_scene_change(bool keep_picture) {
        const objects::ObjectManager manager = g.get(objects::var::object_manager);
        fx.fake(fn::rumble_set_all);
        fx.fake(fn::rumble_stop_request);
        fx.fake(objects::fn::draw_banks_flip);
        fx.fake(objects::fn::collision_lists_select_slot);
        fx.fake(fn::scene_sound_start);
        fx.fake(fn::scene_frame_objects);
        fx.fake_raw(kSceneState, [](Guest& c) {
            if (c.get(var::game_state).frame_counter() == kChangeAtPass)
                c.call(fn::request_scene_change, kRelease, kPrepare, kStart);
        });
        fx.fake_raw(kRelease, [manager](Guest&) {
            note("release");
            manager.pending().set_count(kObjectsLeft);
        });
        fx.fake_raw(kPrepare, [](Guest&) {});
        fx.fake_raw(kStart, [](Guest&) { note("start"); });
        fx.fake_raw(fn::scene_run_state.vram, [](Guest&) {});
        // Once per pass: the objects finish one by one; the test ends the loop here.
        fx.fake(sound::fn::sound_frame_update).will([this, manager](Guest&) {
            if (manager.pending().count() > 0) manager.pending().set_count(static_cast<s16>(manager.pending().count() - 1));
            ++passes;
            if (stop.load()) {
                parking.store(true);
                fx.park();
            }
        });
        fx.fake_raw(os::fn::vi_blank.vram, [](Guest& c) {
            note("blank " + std::to_string(static_cast<u32>(c.ctx->r[kestro::kA0])));
            tidewright::os_vi_blank_bridge(c.rdram, c.ctx);
        });
        g.write_u32(kSwitchSteps, fn::switch_wait_objects.vram);
        g.write_u32(kSwitchSteps + 4, fn::switch_prepare.vram);
        g.set(var::switch_next_step, fn::switch_begin.vram);

        kestro::runtime_state().start_state.store(static_cast<std::int32_t>(kestro::StartState::StartRequested));
        tidewright::reset_video_state();
        tidewright::start_vi_thread();
        ASSERT_TRUE(manual.clock.wait_until_blocked(1));
        fx.fake_raw(kMainEntry, [keep_picture](Guest& c) {
            const GameState state = c.get(var::game_state);
            c.call(os::fn::vi_set_mode, kViMode);
            c.call(fn::system_start, state.addr());
            c.set(gfx::var::frame_desc, state.addr() + game_state_block::kFrameDescriptor);
            c.set(gfx::var::min_retraces, u8{1});
            c.call(fn::frame_slots_init, state.addr());
            state.set_frame_callback(fn::frame_callback_first.vram);
            state.set_state_function(kSceneState);
            state.set_keep_picture(keep_picture ? 1 : 0);
            c.call(fn::main_loop);
        });
        fx.start_idle_and_main({kIdle, kIdleEntry, kIdleStack, kMain, kMainEntry, kMainStack});
    }

    // Runs retraces, each once the display waits for it, until the loop has
    // made `count` passes.
    void run_passes(int count) {
        for (int wakes = 0; passes.load() < count && wakes < 400; ++wakes) {
            bool waiting = false;
            for (int i = 0; i < 20000 && !waiting; ++i) {
                waiting = display_wakes.load() == wakes && display_waiting.load();
                if (!waiting) std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
            ASSERT_TRUE(waiting) << "retrace " << wakes;
            retrace();
        }
        ASSERT_GE(passes.load(), count);
    }

    // The screen state each frame was shown with, by phase of the change:
    // before the release, from the release to the start of the new scene, after.
    std::array<std::vector<int>, 3> shown_by_phase() {
        std::array<std::vector<int>, 3> shown;
        int phase = 0, blank = -1;
        std::lock_guard lock(g_mutex);
        for (const std::string& entry : g_log) {
            if (entry == "release") phase = 1;
            if (entry == "start") phase = 2;
            if (entry.rfind("blank ", 0) == 0) blank = std::stoi(entry.substr(6));
            if (entry.rfind("swap ", 0) == 0) shown[static_cast<std::size_t>(phase)].push_back(blank);
        }
        return shown;
    }
};

TEST_F(SceneChangeRoadTest, FramesShownFromTheReleaseToTheEndOfTheChangeAreBlack) {
    start_scene_change(false);
    run_passes(kChangeAtPass + kObjectsLeft + 6);
    finish();
    const auto shown = shown_by_phase();
    EXPECT_FALSE(shown[0].empty());
    EXPECT_FALSE(shown[1].empty());
    ASSERT_FALSE(shown[2].empty());
    EXPECT_EQ(std::count(shown[0].begin(), shown[0].end(), 0), static_cast<long>(shown[0].size()));
    EXPECT_EQ(std::count(shown[1].begin(), shown[1].end(), 1), static_cast<long>(shown[1].size()))
        << "black from the release on";
    EXPECT_EQ(shown[2].back(), 0) << "shown again once the change is complete";
    EXPECT_EQ(g.get(var::screen_blank), 0u);
}

TEST_F(SceneChangeRoadTest, AChangeThatKeepsThePictureShowsEveryFrame) {
    start_scene_change(true);
    run_passes(kChangeAtPass + kObjectsLeft + 6);
    finish();
    const auto shown = shown_by_phase();
    EXPECT_FALSE(shown[1].empty());
    for (const auto& phase : shown) EXPECT_EQ(std::count(phase.begin(), phase.end(), 1), 0);
    EXPECT_EQ(g.get(var::game_state).keep_picture(), 0u) << "kept for that change only";
}

}  // namespace
}  // namespace game::core
