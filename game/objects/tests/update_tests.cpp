// The update wrappers: pause checks, the update and move gates, release of a
// whole tree children first, their assertions; and one whole frame of the
// object manager with the real per-frame pass, walks, transforms, screen
// positions and moves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/main_loop.h"
#include "game/core/view.h"
#include "game/engine/perspective.h"
#include "game/engine/view.h"
#include "manager_fixture.h"

namespace {

using namespace objects_test;

constexpr GuestAddr kHandlers = 0x80410000u;
constexpr GuestAddr kUpdate = kHandlers, kMove = kHandlers + 0x10, kRelease = kHandlers + 0x20;
constexpr GuestAddr kRunningCheck = kHandlers + 0x30;

struct UpdateTest : ::testing::Test, ManagerFixture {
    UpdateTest() : ManagerFixture(false) {
        record(kUpdate, "update");
        record(kMove, "move");
        record(kRelease, "release");
        // A custom pause check that always reports the object as running.
        fx.fake_raw(kRunningCheck, [](Guest& gg) { kestro::set_reg_u32(*gg.ctx, kestro::kV0, 0); });
    }
    GameObject handled(u32 i, u8 level) {
        const GameObject o = object(i, 0x40050000u + i);
        o.set_update_level(level);
        o.set_pause_check(fn::object_is_paused_default.vram);
        o.set_update(kUpdate);
        o.motion().set_move(kMove);
        o.set_release(kRelease);
        return o;
    }
    std::string h(const GameObject& o) { return game::testing::hex(o.addr()); }
};

TEST_F(UpdateTest, PauseLevels) {
    const struct {
        u8 pause, level;
        u32 paused;
    } cases[] = {{2, 0, 1}, {2, 1, 1}, {2, 2, 0}, {2, 200, 0}, {0, 0, 0}, {200, 199, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int{c.pause} << " " << int{c.level});
        g.set(kPauseLevel, c.pause);
        const GameObject o = handled(0, c.level);
        EXPECT_EQ(fx.call(fn::object_is_paused_default, o.addr()), c.paused);
        log.clear();
        fx.call(fn::object_update_if_running, o.addr());
        fx.call(fn::object_move_if_running, o.addr());
        const std::vector<std::string> ran{"terrain_step(" + h(o) + ")", "update(" + h(o) + ")", "move(" + h(o) + ")"};
        EXPECT_EQ(log, c.paused ? std::vector<std::string>() : ran);
    }
}

// The byte comparison gates the move again, whatever the pause check says.
TEST_F(UpdateTest, MovesAreGatedTwice) {
    g.set(kPauseLevel, u8{2});
    const GameObject o = handled(0, 1);
    o.set_pause_check(kRunningCheck);
    fx.call(fn::object_move_if_running, o.addr());
    EXPECT_TRUE(log.empty());
    o.set_update_level(2);
    o.motion().set_move(0);
    fx.call(fn::object_run_move, o.addr());
    EXPECT_TRUE(log.empty());
}

TEST_F(UpdateTest, AChildFollowsItsParentsPauseCheck) {
    g.set(kPauseLevel, u8{2});
    const GameObject grandparent = handled(0, 1), parent = handled(1, 5), child = handled(2, 5);
    add_child(grandparent, parent);
    add_child(parent, child);
    child.set_pause_check(fn::object_is_paused_follow_parent.vram);
    parent.set_pause_check(fn::object_is_paused_follow_parent.vram);
    EXPECT_EQ(fx.call(fn::object_is_paused_follow_parent, child.addr()), 1u);  // through the chain
    grandparent.set_update_level(2);
    EXPECT_EQ(fx.call(fn::object_is_paused_follow_parent, child.addr()), 0u);
    child.set_update_level(0);
    EXPECT_EQ(fx.call(fn::object_is_paused_follow_parent, child.addr()), 1u);
    EXPECT_EQ(fx.call(fn::object_is_paused_follow_parent, grandparent.addr()), 0u);  // no parent
}

TEST_F(UpdateTest, ReleaseRunsChildrenFirst) {
    const GameObject parent = handled(0, 0), a = handled(1, 0), b = handled(2, 0), grandchild = handled(3, 0);
    add_child(parent, a);
    add_child(parent, b);
    add_child(a, grandchild);
    fx.call(fn::object_release_tree, parent.addr());
    EXPECT_EQ(log, (std::vector<std::string>{"release(" + h(grandchild) + ")", "release(" + h(a) + ")",
                                             "release(" + h(b) + ")", "release(" + h(parent) + ")"}));
}

TEST_F(UpdateTest, MissingHandlersAssert) {
    const GameObject o = handled(0, 0);
    o.set_update(0);
    o.set_release(0);
    fx.call(fn::object_first_update, o.addr());
    fx.call(fn::object_run_update, o.addr());
    fx.call(fn::object_update_if_running, o.addr());
    fx.call(fn::object_call_release, o.addr());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(fx.take_asserts(), (std::vector<game::testing::AssertCall>{{kObjectsAssertFile, kFirstUpdateLine},
                                                                         {kObjectsAssertFile, kRunUpdateLine},
                                                                         {kObjectsAssertFile, kUpdateIfRunningLine},
                                                                         {kObjectsAssertFile, kCallReleaseLine}}));
}

// One frame: velocities saved, updates (parents first, the paused object
// skipped), transforms, screen positions, then moves; the new object is
// promoted with a first update that places it.
TEST_F(UpdateTest, AWholeFrameRunsTheStepsInOrder) {
    // A camera at which depth 500 has scale 1 and x offset -40.
    const core::PerspectiveView cam = g.view<core::PerspectiveView>(core::kPerspectiveViews);
    g.get(core::var::game_state).set_pview(cam.addr());
    cam.set_tan_half_fov(1.0f);
    cam.set_eye(2, 500.0f);
    g.set(engine::kOffsetWidthFactor, 1.0f);
    g.set(engine::var::view_record, engine::kViewRecords);

    g.write_u32(kUpdateSteps, fn::object_update_if_running.vram);
    g.write_u32(kUpdateSteps + 4, fn::object_update_if_running.vram);
    g.write_u32(kClosingSteps, fn::object_move_if_running.vram);
    g.write_u32(kClosingSteps + 4, fn::object_move_if_running.vram);
    manager().set_frame_function(fn::objects_per_frame_pass.vram);
    g.set(kPauseLevel, u8{1});

    const GameObject parent = handled(0, 1), child = handled(1, 1), paused = handled(2, 0), fresh = handled(3, 1);
    for (const GameObject& o : {parent, child, paused, fresh}) {
        o.motion().set_move(fn::object_apply_velocity.vram);
        o.motion().set_move_scale(0, 1.0f);
        o.set_pos(2, 500.0f);
        o.set_prev_world_pos(2, 500.0f);
    }
    parent.set_pos(0, 100.0f);
    parent.motion().set_vel(0, 2.0f);
    child.set_pos(0, 10.0f);
    child.set_pos(2, 0.0f);
    fx.call(fn::object_attach_child, parent.addr(), child.addr());
    paused.set_pos(0, 50.0f);
    paused.motion().set_vel(0, 5.0f);
    fresh.set_pos(0, 7.0f);
    activate(parent);
    activate(paused);
    fx.call(fn::object_list_enter_pending, fresh.addr());

    // The parent's update speeds it up: the saved velocity is the one before.
    std::vector<std::string> order;
    fx.fake_raw(kUpdate, [&](Guest& gg) {
        const GuestAddr o = static_cast<u32>(gg.ctx->r[kestro::kA0]);
        order.push_back("update " + game::testing::hex(o));
        if (o == parent.addr()) parent.motion().set_vel(0, 3.0f);
    });
    fx.call(fn::manager_frame_update, kManager);

    EXPECT_EQ(order, (std::vector<std::string>{"update " + h(parent), "update " + h(child), "update " + h(fresh)}));
    EXPECT_EQ(parent.motion().vel_before(0), 2.0f);
    EXPECT_EQ(parent.world_pos(0), 100.0f);  // placed before its move
    EXPECT_EQ(parent.pos(0), 103.0f);
    EXPECT_EQ(child.world_pos(0), 110.0f);
    EXPECT_EQ(child.world_pos(2), 500.0f);
    EXPECT_EQ(parent.screen_x(), 60);
    EXPECT_EQ(child.screen_x(), 70);
    EXPECT_EQ(paused.pos(0), 50.0f);   // neither updated nor moved
    EXPECT_EQ(paused.screen_x(), 10);  // but placed
    EXPECT_EQ(fresh.list_state(), kActive);
    EXPECT_EQ(fresh.world_pos(0), 7.0f);  // its first update placed it
    EXPECT_EQ(fresh.screen_x(), -33);
    EXPECT_EQ(fresh.pos(0), 7.0f);  // and it has not moved yet
    EXPECT_EQ(fx.take_asserts(), std::vector<game::testing::AssertCall>{});
}

}  // namespace
