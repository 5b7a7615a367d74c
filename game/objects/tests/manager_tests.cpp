// The manager's frame steps: the per-frame pass in its order, the deletion
// countdown, promotion of pending and detached objects and the phased step.
#include <gtest/gtest.h>

#include <functional>

#include "manager_fixture.h"

namespace {

using namespace objects_test;
namespace fn = game::objects::fn;
using game::testing::AssertCall;
using game::testing::hex;

struct ManagerTest : ::testing::Test, ManagerFixture {};

TEST(ManagerSteps, PerFramePassRunsItsStepsInOrder) {
    const struct {
        const char* what;
        u8 pause;
        bool player;
    } cases[] = {
        {"running with a player", 0, true},
        {"paused with a player", 2, true},
        {"running without a player", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ManagerFixture f;
        const GameObject o = f.object(0, c.player ? 0x40010000u : 0x40050000u);
        f.activate(o);
        const std::string obj = hex(o.addr());
        f.g.write_u32(kHooks + 0x58, kHook58);
        f.g.write_u32(kHooks + 0x04, kHook04);
        f.g.write_u32(kHooks + 0x38, kHook38);
        f.g.set(kPauseLevel, c.pause);
        // A reserved entry left by an object that went away last frame.
        f.g.write_u32(f.manager().active_list().entries() + 4 * 40, kReservedEntry);
        f.manager().active_list().set_count(2);
        f.log.clear();
        f.fx.call(fn::objects_per_frame_pass, kManager);
        const std::string list = hex(f.manager().active_list_addr());
        const std::string coll0 = hex(f.manager().collision_lists(0).entries());
        const std::string coll2 = hex(f.manager().collision_lists(2).entries());
        std::vector<std::string> expected = {"save_velocity(" + obj + ")", "collision_pass(" + coll0 + ")",
                                             "carrier_pass(" + coll2 + ")"};
        if (c.player) expected.push_back("hook58(0)");
        expected.push_back("hook04");
        expected.push_back("hook38(" + list + ")");
        expected.push_back(std::string(c.pause ? "update_paused(" : "update(") + obj + ")");
        if (c.player) expected.push_back("hook58(1)");
        expected.push_back("world_transform(" + obj + ")");
        expected.push_back("screen_position(" + obj + ")");
        expected.push_back(std::string(c.pause ? "close_paused(" : "close(") + obj + ")");
        EXPECT_EQ(f.log, expected);
        EXPECT_EQ(f.manager().active_list().count(), 1);  // the reserved entry was dropped
        EXPECT_EQ(f.g.read_u32(f.manager().active_list().entries() + 4 * 40), 0u);
    }
}

TEST_F(ManagerTest, WalksVisitParentsFirstOrChildrenFirst) {
    const GameObject parent = object(0, 0x40050000), child = object(1, 0x40060000);
    activate(parent);
    add_child(parent, child);
    log.clear();
    fx.call(fn::objects_per_frame_pass, kManager);
    std::vector<std::string> got;
    for (const std::string& line : log)
        if (line.rfind("save_velocity", 0) == 0 || line.rfind("update(", 0) == 0) got.push_back(line);
    const std::string p = hex(parent.addr()), c = hex(child.addr());
    EXPECT_EQ(got, (std::vector<std::string>{"save_velocity(" + c + ")", "save_velocity(" + p + ")", "update(" + p + ")",
                                             "update(" + c + ")"}));
}

TEST_F(ManagerTest, DeletionCountsDownThreePassesThenReleases) {
    const GameObject o = object(0, 0x40050000);
    ASSERT_EQ(fx.call(fn::object_list_push, manager().doomed_addr(), o.addr()), 1u);
    o.set_list_state(kPendingDelete);
    o.set_delete_countdown(3);
    for (int pass = 1; pass <= 3; ++pass) {
        log.clear();
        fx.call(fn::delete_countdown_pass, kManager);
        SCOPED_TRACE(pass);
        if (pass < 3) {
            EXPECT_EQ(o.delete_countdown(), 3 - pass);
            EXPECT_TRUE(log.empty());
        } else {
            EXPECT_EQ(log, (std::vector<std::string>{"release_tree(" + hex(o.addr()) + ")"}));
        }
    }
    EXPECT_EQ(o.list_state(), kUnlisted);
    EXPECT_EQ(o.list_index(), kNoIndex);
    EXPECT_EQ(manager().doomed().count(), 0);
}

TEST_F(ManagerTest, ObjectsCreatedInOneFrameJoinInCreationOrderEachWithItsFirstUpdate) {
    const GameObject a = object(0, 0x40050000), b = object(1, 0x40060000);
    fx.call(fn::object_list_enter_pending, a.addr());
    fx.call(fn::object_list_enter_pending, b.addr());
    std::vector<std::pair<u32, u32>> first_updates;  // (object, the other object's list state)
    fx.fake_raw(fn::object_first_update.vram, [&](Guest& guest) {
        const GuestAddr obj = static_cast<GuestAddr>(guest.ctx->r[kestro::kA0]);
        first_updates.emplace_back(obj, guest.view<GameObject>(obj == a.addr() ? b.addr() : a.addr()).list_state());
    });
    log.clear();
    fx.call(fn::manager_frame_update, kManager);
    EXPECT_EQ(first_updates, (std::vector<std::pair<u32, u32>>{{a.addr(), kPending}, {b.addr(), kActive}}));
    EXPECT_EQ(a.list_index(), 6);
    EXPECT_EQ(b.list_index(), 7);
    EXPECT_EQ(a.list_state(), kActive);
    EXPECT_EQ(manager().pending().count(), 0);
    EXPECT_EQ(log.front(), "frame_function(" + hex(kManager) + ")");
    EXPECT_EQ(log.back(), "draw_order_rebuild(" + hex(kManager) + ")");
    EXPECT_EQ(g.get(var::draw_order_dirty), 1);
}

TEST_F(ManagerTest, DetachedObjectsRejoinWithoutAFirstUpdate) {
    const GameObject o = object(0, 0x40050000);
    fx.call(fn::object_list_enter_detached, o.addr());
    EXPECT_EQ(o.list_state(), kDetached);
    log.clear();
    fx.call(fn::manager_promote_detached, kManager);
    EXPECT_EQ(o.list_state(), kActive);
    EXPECT_EQ(log, (std::vector<std::string>{"collision_enable(" + hex(o.addr()) + ")"}));
}

TEST_F(ManagerTest, PhasedStepRunsEachPhaseUntilItCompletesThenRewinds) {
    std::vector<u32> results = {0, 1, 0, 1};
    std::size_t next = 0;
    std::vector<GuestAddr> ran;
    for (GuestAddr phase : {kPhase0, kPhase1})
        fx.fake_raw(phase, [&, phase](Guest& guest) {
            ran.push_back(phase);
            guest.ctx->r[kestro::kV0] = results.at(next++);
        });
    g.set(var::phase, 0u);
    manager().pending().set_read_index(4);
    manager().pending().set_write_index(4);
    std::vector<u32> returned;
    for (int i = 0; i < 4; ++i) returned.push_back(fx.call(fn::manager_step_phased, kManager));
    EXPECT_EQ(ran, (std::vector<GuestAddr>{kPhase0, kPhase0, kPhase1, kPhase1}));
    EXPECT_EQ(returned, (std::vector<u32>{0, 0, 0, 1}));
    EXPECT_EQ(g.get(var::phase), 0u);
    EXPECT_EQ(g.get(var::phase_result), 1u);
    EXPECT_EQ(manager().pending().read_index(), 0);
    EXPECT_EQ(manager().pending().write_index(), 0);
}

TEST_F(ManagerTest, FixedPlacePhasePromotesOneObjectPerFrame) {
    const GameObject ordinary = object(0, 0x40050000), fixed = object(1, 0x80020014), fixed2 = object(2, 0x80030015);
    for (const GameObject& o : {ordinary, fixed, fixed2}) fx.call(fn::object_list_enter_pending, o.addr());
    EXPECT_EQ(fx.call(fn::manager_phase_fixed_objects, kManager), 0u);
    EXPECT_EQ(fixed.list_state(), kActive);
    EXPECT_EQ(fixed.list_index(), 0x14);
    EXPECT_EQ(fixed2.list_state(), kPending);
    EXPECT_EQ(fx.call(fn::manager_phase_fixed_objects, kManager), 0u);
    EXPECT_EQ(fx.call(fn::manager_phase_fixed_objects, kManager), 1u);
    EXPECT_EQ(ordinary.list_state(), kPending);
    EXPECT_EQ(manager().pending().count(), 1);
}

// The flush promotes the ordinary objects and leaves the others pending
// instead of walking the ring for ever.
TEST_F(ManagerTest, FlushPromotesOrdinaryObjectsAndStops) {
    const GameObject ordinary = object(0, 0x40050000), fixed = object(1, 0x80020014);
    fx.call(fn::object_list_enter_pending, fixed.addr());
    fx.call(fn::object_list_enter_pending, ordinary.addr());
    record(0x80400100, "flush_hook", false);
    g.set(kFlushHookSecond, 0x80400100u);
    log.clear();
    EXPECT_EQ(fx.call(fn::manager_flush_pending, kManager), 1u);
    EXPECT_EQ(ordinary.list_state(), kActive);
    EXPECT_EQ(fixed.list_state(), kPending);
    EXPECT_EQ(manager().pending().count(), 1);
    EXPECT_EQ(log.front(), "flush_hook");
}

// A first update during the walk creates an object, which the ring puts at an
// entry the walk has passed: the flush walks again and promotes it too.
TEST_F(ManagerTest, FlushPromotesAnObjectCreatedDuringItsWalk) {
    const GameObject first = object(0, 0x40050000), created = object(1, 0x40060000);
    manager().pending().set_write_index(149);
    fx.call(fn::object_list_enter_pending, first.addr());
    fx.fake_raw(fn::object_first_update.vram, [&](Guest& c) {
        if (static_cast<GuestAddr>(c.ctx->r[kestro::kA0]) == first.addr())
            c.call(fn::object_list_enter_pending, created.addr());
    });
    EXPECT_EQ(fx.call(fn::manager_flush_pending, kManager), 1u);
    EXPECT_EQ(first.list_state(), kActive);
    EXPECT_EQ(created.list_state(), kActive);
    EXPECT_EQ(manager().pending().count(), 0);
}

TEST(ManagerSteps, BrokenInvariantsAssertWithTheirLines) {
    const struct {
        const char* what;
        std::function<void(ManagerFixture&)> run;
        std::vector<s32> lines;
    } cases[] = {
        {"pending count without an object",
         [](ManagerFixture& f) {
             f.manager().pending().set_count(1);
             f.fx.call(fn::manager_promote_pending, kManager);
         },
         {1009, 1020}},
        {"detached count without an object",
         [](ManagerFixture& f) {
             f.manager().detached().set_count(1);
             f.fx.call(fn::manager_promote_detached, kManager);
         },
         {1151}},
        {"countdown of an address beyond 16 MB",
         [](ManagerFixture& f) { f.fx.call(fn::delete_countdown_step, 0x81000000u); },
         {1421}},
        {"countdown ends but the ring is empty",
         [](ManagerFixture& f) {
             const GameObject o = f.object(0, 0x40050000);
             o.set_delete_countdown(1);
             f.fx.call(fn::delete_countdown_step, o.addr());
         },
         {1433}},
        {"frame update without an active list",
         [](ManagerFixture& f) {
             f.manager().set_active(0);
             f.fx.call(fn::manager_frame_update, kManager);
         },
         {1565}},
        {"phased step without an active list",
         [](ManagerFixture& f) {
             f.manager().set_active(0);
             EXPECT_EQ(f.fx.call(fn::manager_step_phased, kManager), 0u);
         },
         {1623}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ManagerFixture f;
        c.run(f);
        std::vector<s32> lines;
        for (const AssertCall& a : f.fx.take_asserts()) lines.push_back(a.line);
        EXPECT_EQ(lines, c.lines);
    }
}

}  // namespace
