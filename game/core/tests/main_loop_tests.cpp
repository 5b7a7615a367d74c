#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/boot.h"
#include "game/core/fault.h"
#include "game/core/functions.h"
#include "game/core/graphics.h"
#include "game/core/heap.h"
#include "game/core/input.h"
#include "game/core/main_loop.h"
#include "game/core/memory.h"
#include "game/core/play_modes.h"
#include "game/core/scenes.h"
#include "game/core/stages.h"
#include "game/core/view.h"
#include "game/engine/engine_block.h"
#include "game/engine/object_kinds.h"
#include "game/engine/object_types.h"
#include "game/engine/overlays.h"
#include "game/engine/view.h"
#include "game/gfx/frame.h"
#include "game/objects/draw_list.h"
#include "game/objects/frame_slots.h"
#include "game/objects/manager.h"
#include "game/os_bridges.h"
#include "game/sound/lifecycle.h"
#include "game/testing/fixture.h"
#include "game/testing/threaded_fixture.h"

namespace game::core {
namespace {

using testing::GuestFixture;
using testing::hex;
using testing::ThreadedFixture;
using Log = std::vector<std::string>;

constexpr GuestAddr kState = 0x800F7EA0u;

struct MainLoopTest : ::testing::Test {
    GuestFixture fx;
    Guest& g = fx.guest();
    GameState state = g.get(var::game_state);
    Log log;
    MainLoopTest() { fx.enter(section0_functions()); }

    // A stand-in that logs its name and its arguments.
    template <u32 V, class... A>
    void logs(Callee<V, void(A...)>& callee, const char* name) {
        fx.fake(callee).will([this, name](Guest&, A... args) {
            std::string line = name;
            ((line += " " + hex(static_cast<u32>(args))), ...);
            log.push_back(line);
        });
    }
};

TEST_F(MainLoopTest, GameInitRunsEveryStartUpInOrderAndLeavesAFreshGameState) {
    for (u32 i = 0; i < GameState::kSize; i += 4) g.write_u32(kState + i, 0xA5A5A5A5);
    logs(fn::heap_init, "heap_init");
    logs(fn::system_start, "system_start");
    logs(fn::game_rand_seed, "game_rand_seed");
    logs(fn::rand_unit_seed, "rand_unit_seed");
    logs(fn::frame_slots_init, "frame_slots_init");
    logs(fn::input_startup, "input_startup");
    logs(fn::forget_screen_image, "forget_screen_image");
    logs(fn::pview_init, "pview_init");
    logs(engine::fn::type_registry_init, "type_registry_init");
    logs(engine::fn::overlay_manager_init, "overlay_manager_init");
    logs(engine::fn::view_init, "view_init");
    logs(objects::fn::object_manager_init, "object_manager_init");
    logs(fn::stage_block_init, "stage_block_init");
    logs(engine::fn::object_kind_table_init, "object_kind_table_init");
    logs(objects::fn::object_queue_init, "object_queue_init");
    logs(objects::fn::draw_pools_init, "draw_list_reset");
    logs(engine::fn::block_aa0_init, "block_aa0_init");
    logs(fn::clear_selected_destination, "clear_selected_destination");
    logs(sound::fn::sound_start_audio_thread, "sound_start_audio_thread");
    fx.fake(fn::change_game_mode).will([&](Guest&, u32 a, u32 mode, u32 area) {
        log.push_back("change_game_mode " + hex(a) + " " + hex(mode) + " " + hex(area) + " callback " +
                      hex(state.frame_callback()));
        return 1u;
    });
    logs(fn::scene_switch_state, "scene_switch_state");

    fx.call(fn::game_init);
    EXPECT_EQ(log, (Log{"heap_init",
                        "system_start 800F7EA0",
                        "game_rand_seed 1",
                        "rand_unit_seed 1",
                        "frame_slots_init 800F7EA0",
                        "input_startup 800F7EA0",
                        "forget_screen_image",
                        "pview_init 800F8294",
                        "type_registry_init 800F84D4",
                        "overlay_manager_init",
                        "view_init 800F8318",
                        "object_manager_init 800F87F8",
                        "stage_block_init 800F841C",
                        "object_kind_table_init 800F8908",
                        "object_queue_init 800F8770",
                        "draw_list_reset 800F7EA0",
                        "block_aa0_init 800F8940",
                        "clear_selected_destination",
                        "sound_start_audio_thread",
                        "change_game_mode 0 0 0 callback 800685AC",
                        "scene_switch_state 800F7EA0"}));
    EXPECT_EQ(state.save_pending(), 1u);
    EXPECT_EQ(state.frame_callback(), 0x800685ACu);
    EXPECT_EQ(state.frame_counter(), 0u);
    EXPECT_EQ(state.player_slot(), 0u);
    u32 nonzero = 0;
    for (u32 i = 1; i < GameState::kSize; ++i) nonzero += g.read_u8(kState + i) != 0;
    EXPECT_EQ(nonzero, 4u) << "only the frame callback's bytes";
    EXPECT_EQ(fx.call(fn::game_state_reset), kState);
}

TEST_F(MainLoopTest, TheMainThreadStartsTheFaultThreadThenInitialisesThenLoops) {
    logs(fn::start_fault_thread, "start_fault_thread");
    logs(fn::game_init, "game_init");
    logs(fn::main_loop, "main_loop");
    fx.call(fn::main_thread, 0u);
    EXPECT_EQ(log, (Log{"start_fault_thread", "game_init", "main_loop"}));
}

// Motor-on frames out of 100 and the level left, for each requested level.
TEST_F(MainLoopTest, RumbleLevelsBecomePulsesOfTheMotor) {
    const struct {
        u8 level;
        u32 off;
        int on_frames;
        u8 level_after;
        bool alternates;
    } cases[] = {{0, 0, 0, 0, false},
                 {50, 0, 50, 50, true},
                 {100, 0, 100, 100, false},
                 {250, 0, 100, 100, false},
                 {100, 1, 0, 100, false}};
    auto& handed = fx.fake(fn::rumble_set_all);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "level " << int(c.level) << " off " << c.off);
        for (u32 port = 0; port < 4; ++port) {
            g.get(var::rumble_level).set_port(port, port == 2 ? c.level : 0);
            g.get(var::rumble_hold).set_port(port, port == 2 ? 200 : 0);
            g.get(var::rumble_decay).set_port(port, 0);
            g.get(var::rumble_phase).set_port(port, 0);
        }
        int on = 0, changes = 0;
        u8 last = 0;
        for (int frame = 0; frame < 100; ++frame) {
            fx.call(fn::rumble_update, c.off);
            const u8 motor = g.get(var::rumble_motor).port(2);
            on += motor;
            changes += frame > 0 && motor != last;
            last = motor;
            ASSERT_EQ(g.get(var::rumble_motor).port(0), 0u);
        }
        EXPECT_EQ(on, c.on_frames);
        EXPECT_EQ(g.get(var::rumble_level).port(2), c.level_after);
        EXPECT_EQ(g.get(var::rumble_hold).port(2), 100u) << "the hold counts down even with the motors off";
        if (c.alternates) {
            EXPECT_EQ(changes, 99);
        }
    }
    ASSERT_FALSE(handed.calls().empty());
    EXPECT_EQ(handed.calls().back(), std::make_tuple(kControllerManager, 0x800F95A8u));
}

TEST_F(MainLoopTest, AfterTheHoldTheLevelFallsByTheDecayCappedAtFullAndStopsAtZero) {
    fx.fake(fn::rumble_set_all);
    g.get(var::rumble_level).set_port(1, 90);
    g.get(var::rumble_hold).set_port(1, 1);
    g.get(var::rumble_decay).set_port(1, 40);
    g.get(var::rumble_level).set_port(3, 30);
    g.get(var::rumble_decay).set_port(3, 200);
    std::vector<u32> levels;
    for (int frame = 0; frame < 4; ++frame) {
        fx.call(fn::rumble_update, 1u);  // the fall goes on with the motors off
        levels.push_back(g.get(var::rumble_level).port(1));
    }
    EXPECT_EQ(levels, (std::vector<u32>{90, 50, 10, 0}));
    EXPECT_EQ(g.get(var::rumble_level).port(3), 0u);
    EXPECT_EQ(g.get(var::rumble_decay).port(3), 200u) << "capped only when the motors run";
    fx.call(fn::rumble_update, 0u);
    EXPECT_EQ(g.get(var::rumble_decay).port(3), 100u);
}

TEST_F(MainLoopTest, DeferredCallsRunOnceInOrderAndTheTableHoldsTwenty) {
    std::vector<u32> ran;
    for (u32 k = 0; k < 21; ++k) {
        fx.fake_raw(0x80300000 + 0x10 * k,
                    [&ran, k](Guest& c) { ran.push_back(k * 1000 + static_cast<u32>(c.ctx->r[kestro::kA0])); });
        EXPECT_EQ(fx.call(fn::game_add_deferred_call, 0x80300000 + 0x10 * k, k + 1), k < 20 ? 1u : 0u) << k;
    }
    EXPECT_EQ(state.deferred_count(), 20);
    EXPECT_EQ(state.deferred_call(19).function(), 0x80300130u);
    EXPECT_EQ(g.read_u32(state.deferred_call_addr(19) + 8), 0u) << "the 21st is not stored";
    fx.call(fn::run_deferred_calls, kState);
    ASSERT_EQ(ran.size(), 20u);
    EXPECT_EQ(ran.front(), 1u);
    EXPECT_EQ(ran.back(), 19020u);
    EXPECT_EQ(state.deferred_count(), 0);
}

TEST_F(MainLoopTest, ADeferredCallToZeroIsAFatalErrorAndStoresNothing) {
    EXPECT_EQ(fx.call(fn::game_add_deferred_call, 0u, 7u), 0u);
    EXPECT_EQ(fx.take_asserts(), (std::vector<testing::AssertCall>{{0x800B0E18, 424}}));
    EXPECT_EQ(state.deferred_count(), 0);
}

TEST_F(MainLoopTest, CallsQueuedWhileTheCallsRunAreDropped) {
    int runs = 0;
    fx.fake_raw(0x80300000, [&](Guest& c) {
        ++runs;
        c.call(fn::game_add_deferred_call, 0x80300000u, 0u);
    });
    fx.call(fn::game_add_deferred_call, 0x80300000u, 0u);
    fx.call(fn::run_deferred_calls, kState);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(state.deferred_count(), 0);
    fx.call(fn::run_deferred_calls, kState);
    EXPECT_EQ(runs, 1);
}

TEST_F(MainLoopTest, TheFirstFrameOnlyRequestsAndLaterFramesSyncRunDeferredCallsAndWaitTheirSlot) {
    fx.enter_os_bridges();
    fx.call(fn::frame_slots_init, kState);
    state.set_screen_image(0x80380000);
    state.set_frame_callback(fn::frame_callback_first.vram);
    fx.fake(gfx::fn::sync_frame_message).will([&](Guest&) { log.push_back("sync"); });
    fx.fake(fn::gfx_request_frame).will([&](Guest&) {
        log.push_back("request image " + hex(state.frame_image()) + " callback " + hex(state.frame_callback()));
    });
    fx.fake(fn::gfx_wait_frame).will([&](Guest&) { log.push_back("wait callback " + hex(state.frame_callback())); });
    fx.fake_raw(0x80300000, [&](Guest&) { log.push_back("deferred, slot " + std::to_string(state.frame_slot())); });

    fx.call(fn::frame_callback_first, kState);
    fx.call(fn::game_add_deferred_call, 0x80300000u, 0u);
    state.set_screen_image(0x80390000);
    fx.call(fn::frame_callback, kState);
    EXPECT_EQ(log, (Log{"request image 80380000 callback 800685AC", "wait callback 80068560", "sync", "deferred, slot 0",
                        "request image 80390000 callback 80068560", "wait callback 80068560"}));
    EXPECT_EQ(state.frame_slot(), 1u);
}

// Slot k's wait takes exactly its pending count of messages from its queue;
// the messages here are already there, so the wait never blocks.
TEST_F(MainLoopTest, TheSlotWaitTakesItsPendingCountOfMessagesAndMovesToTheNextSlot) {
    fx.enter_os_bridges();
    for (u32 count = 0; count <= 10; ++count) {
        SCOPED_TRACE(count);
        fx.call(fn::frame_slots_init, kState);
        const u32 slot = count % 10;
        state.set_frame_slot(static_cast<u8>(slot == 0 ? 9 : slot - 1));
        state.set_slot_pending(slot, static_cast<u8>(count));
        const os::GuestMessageQueue q = state.slot_queue(slot);
        for (u32 m = 0; m < 10; ++m) g.call(os::fn::send_message, q.addr(), m, os::kNoBlock);
        fx.call(fn::frame_slots_wait, kState);
        EXPECT_EQ(state.frame_slot(), slot);
        EXPECT_EQ(state.slot_pending(slot), 0u);
        EXPECT_EQ(q.valid_count(), static_cast<s32>(10 - count));
    }
}

TEST_F(MainLoopTest, FrameSlotsInitCreatesTenQueuesOfTenMessages) {
    fx.enter_os_bridges();
    state.set_frame_slot(5);
    state.set_slot_pending(3, 4);
    fx.call(fn::frame_slots_init, kState);
    EXPECT_EQ(state.frame_slot(), 0u);
    EXPECT_EQ(state.slot_pending(3), 0u);
    for (u32 k = 0; k < 10; ++k) {
        EXPECT_EQ(state.slot_queue(k).capacity(), 10);
        EXPECT_EQ(state.slot_queue(k).messages(), kState + 0x258 + 40 * k);
    }
}

// The main loop and the slot wait on real console threads.
struct ThreadedMainLoopTest : ::testing::Test {
    ThreadedFixture fx;
    Guest& g = fx.guest();
    GameState state = g.get(var::game_state);
    Log log;
    static constexpr GuestAddr kThread = 0x80300000u;
    static constexpr GuestAddr kStack = 0x80310000u;
    ThreadedMainLoopTest() { fx.enter(section0_functions()); }
};

TEST_F(ThreadedMainLoopTest, EachPassRunsTheStateFunctionRumbleCounterSoundAndCallbackAndANewStateFunctionWaitsItsTurn) {
    constexpr GuestAddr kStateA = 0x80380000, kStateB = 0x80380010, kCallback = 0x80380020;
    fx.fake_raw(kStateA, [&](Guest& c) {
        log.push_back("A " + hex(static_cast<u32>(c.ctx->r[kestro::kA0])));
        state.set_state_function(kStateB);
    });
    fx.fake_raw(kStateB, [&](Guest&) {
        log.push_back("B");
        state.set_input_lock(2);
    });
    fx.fake(fn::rumble_update).will([&](Guest&, u32 off) { log.push_back("rumble " + hex(off)); });
    fx.fake(sound::fn::sound_frame_update).will([&](Guest&) {
        log.push_back("sound " + hex(state.frame_counter()));
        if (state.frame_counter() == 4) fx.park();
    });
    fx.fake_raw(kCallback, [&](Guest& c) { log.push_back("callback " + hex(static_cast<u32>(c.ctx->r[kestro::kA0]))); });
    fx.fake(objects::fn::draw_banks_flip).will([&](Guest&) {
        log.push_back("parity");
        if (state.frame_counter() == 2) state.set_frame_callback(0);
    });
    state.set_state_function(kStateA);
    state.set_frame_callback(kCallback);
    state.set_frame_counter(0xFFFFFFFF);
    fx.start_thread(kThread, 3, fn::main_loop.vram, 0, kStack, 10);
    ASSERT_TRUE(fx.wait_parked());
    // The counter wraps at 2^32; without a callback there is no parity flip.
    EXPECT_EQ(log, (Log{"A 800F7EA0",
                        "rumble 0",
                        "sound 0",
                        "callback 800F7EA0",
                        "parity",
                        "B",
                        "rumble 1",
                        "sound 1",
                        "callback 800F7EA0",
                        "parity",
                        "B",
                        "rumble 1",
                        "sound 2",
                        "callback 800F7EA0",
                        "parity",
                        "B",
                        "rumble 1",
                        "sound 3",
                        "B",
                        "rumble 1",
                        "sound 4"}));
    EXPECT_TRUE(fx.end());
}

TEST_F(ThreadedMainLoopTest, TheSlotWaitBlocksUntilItsCountOfMessagesHasArrived) {
    constexpr GuestAddr kHelper = 0x80300200u;
    fx.fake_raw(0x80380000, [&](Guest& c) {  // the waiting thread
        c.call(fn::frame_slots_init, kState);
        state.set_slot_pending(1, 3);
        c.call(os::fn::create_thread, kHelper, 5, 0x80380010u, 0u, kStack + 0x2000, 5);
        c.call(os::fn::start_thread, kHelper);
        log.push_back("waits");
        c.call(fn::frame_slots_wait, kState);
        log.push_back("slot " + std::to_string(state.frame_slot()) + " pending " + std::to_string(state.slot_pending(1)));
        fx.park();
    });
    fx.fake_raw(0x80380010, [&](Guest& c) {  // a lower thread that posts to slot 1
        for (u32 m = 0; m < 4; ++m) {
            log.push_back("send " + std::to_string(m));
            c.call(os::fn::send_message, state.slot_queue_addr(1), m, os::kNoBlock);
        }
        log.push_back("helper done");
        fx.park();
    });
    fx.start_thread(kThread, 3, 0x80380000, 0, kStack, 10);
    ASSERT_TRUE(fx.wait_parked());
    EXPECT_EQ(log, (Log{"waits", "send 0", "send 1", "send 2", "slot 1 pending 0"}));
    EXPECT_EQ(state.slot_queue(1).valid_count(), 0);
    EXPECT_TRUE(fx.end());
}

}  // namespace
}  // namespace game::core
