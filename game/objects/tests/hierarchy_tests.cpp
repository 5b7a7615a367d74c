// The object hierarchy: attaching and detaching children, the world position
// of every link mode (on demand and cached), the pivot origin, mirrored
// parents, the by-id helpers and the assertions; a parent cycle ends.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "game/core/angles.h"
#include "game/objects/frame_queries.h"
#include "game/objects/render_records.h"
#include "manager_fixture.h"

namespace {

using namespace objects_test;

constexpr GuestAddr kOut = 0x80220000u;
constexpr GuestAddr kRender = 0x80221000u, kFrames = 0x80221100u;

// The game's sine and cosine read a ROM table; these stand-ins compute them.
f32 host_cos(f32 deg) { return static_cast<f32>(std::cos(static_cast<double>(deg) * 3.14159265358979323846 / 180.0)); }
f32 host_sin(f32 deg) { return static_cast<f32>(std::sin(static_cast<double>(deg) * 3.14159265358979323846 / 180.0)); }

struct HierarchyTest : ::testing::Test, ManagerFixture {
    HierarchyTest() : ManagerFixture(false) {
        fx.fake(core::fn::cos_deg).will([](Guest&, f32 a) { return host_cos(a); });
        fx.fake(core::fn::sin_deg).will([](Guest&, f32 a) { return host_sin(a); });
    }

    GameObject reset(u32 i, f32 x, f32 y, f32 z) {
        const GameObject o = object(i, 0x40050000u + i);
        fx.call(fn::object_hierarchy_reset, o.addr());
        o.set_render_kind(kRenderKindNone);
        o.set_pos(0, x);
        o.set_pos(1, y);
        o.set_pos(2, z);
        return o;
    }
    // Gives the object a current frame whose mirror bit is `mirrored`.
    void mirror(const GameObject& o, bool mirrored) {
        const GuestAddr render = kRender + 0x50 * (o.addr() - kStaticBlocks) / GameObject::kSize;
        const GuestAddr frames = kFrames + 8 * (o.addr() - kStaticBlocks) / GameObject::kSize;
        o.set_render_kind(0);
        o.set_render(render);
        g.view<RenderRecord>(render).set_frames(frames);
        g.write_u32(frames, mirrored ? 0x21u : 0x20u);
        o.set_frame_index(0);
    }
    std::vector<f32> world_position(const GameObject& o) {
        fx.call(fn::object_get_world_position, kOut, o.addr());
        return {g.read_f32(kOut), g.read_f32(kOut + 4), g.read_f32(kOut + 8)};
    }
    std::vector<f32> pivot_position(const GameObject& o) {
        fx.call(fn::object_get_pivot_world_position, kOut, o.addr());
        return {g.read_f32(kOut), g.read_f32(kOut + 4), g.read_f32(kOut + 8)};
    }
    static std::vector<f32> cached(const GameObject& o) { return {o.world_pos(0), o.world_pos(1), o.world_pos(2)}; }
};

// Within rounding of the game's sine table.
::testing::AssertionResult near_point(const std::vector<f32>& got, const std::vector<f32>& expected) {
    for (size_t i = 0; i < 3; ++i)
        if (!(std::fabs(got[i] - expected[i]) <= 1e-4f))
            return ::testing::AssertionFailure() << "(" << got[0] << ", " << got[1] << ", " << got[2] << ")";
    return ::testing::AssertionSuccess();
}

TEST_F(HierarchyTest, ATranslatedChildFollowsItsParentAndStaysWhereItWasOnDetach) {
    const GameObject parent = reset(0, 100.0f, 50.0f, 0.0f);
    const GameObject child = reset(1, 10.0f, 0.0f, 0.0f);
    child.set_link_mode(kLinkRotate);  // attaching resets it
    fx.call(fn::object_attach_child, parent.addr(), child.addr());
    EXPECT_EQ(child.link_mode(), kLinkTranslate);
    EXPECT_EQ(child.list_index(), 0);
    EXPECT_EQ(child.parent(), parent.addr());
    EXPECT_EQ(parent.child_count(), 1);
    EXPECT_EQ(parent.children(0), child.addr());
    EXPECT_EQ(world_position(child), (std::vector<f32>{110.0f, 50.0f, 0.0f}));
    EXPECT_EQ(fx.call(fn::object_has_child, parent.addr(), child.addr()), 1u);

    fx.call(fn::object_update_world_transform, parent.addr());
    fx.call(fn::object_update_world_transform, child.addr());
    EXPECT_EQ(cached(child), (std::vector<f32>{110.0f, 50.0f, 0.0f}));
    parent.set_pos(0, 200.0f);  // moves after the frame's transforms
    fx.call(fn::object_detach_child, child.addr());
    EXPECT_EQ(child.pos(0), 110.0f);
    EXPECT_EQ(child.link_mode(), kLinkIndependent);
    EXPECT_EQ(child.list_index(), kNoListIndex);
    EXPECT_EQ(child.parent(), 0u);
    EXPECT_EQ(parent.child_count(), 0);
    EXPECT_EQ(parent.children(0), 0u);
    EXPECT_EQ(world_position(child), (std::vector<f32>{110.0f, 50.0f, 0.0f}));
    EXPECT_EQ(fx.call(fn::object_has_child, parent.addr(), child.addr()), 0u);
}

TEST_F(HierarchyTest, LinkModesOfTheWorldPosition) {
    const GameObject parent = reset(0, 100.0f, 50.0f, 20.0f);
    parent.set_rot(2, 90.0f);  // cached as the world angle
    const GameObject child = reset(1, 10.0f, 0.0f, 5.0f);
    fx.call(fn::object_attach_child, parent.addr(), child.addr());
    const struct {
        u8 mode;
        bool parent_mirrored;
        std::vector<f32> expected;
    } cases[] = {
        {kLinkTranslate, true, {110.0f, 50.0f, 25.0f}},
        {kLinkIndependent, false, {10.0f, 0.0f, 5.0f}},
        {7, false, {10.0f, 0.0f, 5.0f}},               // unknown modes are independent
        {kLinkRotate, false, {100.0f, 40.0f, 25.0f}},  // turned by -90
        {kLinkRotate, true, {100.0f, 60.0f, 25.0f}},   // a mirrored parent turns the other way
        {kLinkRotateUnmirrored, true, {100.0f, 40.0f, 25.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << int{c.mode} << " mirrored " << c.parent_mirrored);
        child.set_link_mode(c.mode);
        mirror(parent, c.parent_mirrored);
        fx.call(fn::object_update_world_transform, parent.addr());
        EXPECT_TRUE(near_point(world_position(child), c.expected));
        fx.call(fn::object_update_world_transform, child.addr());
        EXPECT_TRUE(near_point(cached(child), c.expected));
    }
}

// Only the view-axis angle combines with the parent's, signed by both mirrorings in mode 2.
TEST_F(HierarchyTest, TheCachedAngleCombinesWithTheParents) {
    const GameObject parent = reset(0, 0.0f, 0.0f, 0.0f);
    parent.set_rot(2, 90.0f);
    parent.set_scale(0, 2.0f);
    const GameObject child = reset(1, 0.0f, 0.0f, 0.0f);
    child.set_rot(0, 5.0f);
    child.set_rot(2, 10.0f);
    child.set_scale(0, 0.5f);
    fx.call(fn::object_attach_child, parent.addr(), child.addr());
    const struct {
        u8 mode;
        bool parent_mirrored, child_mirrored;
        f32 angle;
    } cases[] = {
        {kLinkTranslate, false, false, 10.0f},        {kLinkRotate, false, false, 100.0f},
        {kLinkRotate, true, false, -80.0f},           {kLinkRotate, true, true, 100.0f},
        {kLinkRotateUnmirrored, true, false, 100.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int{c.mode} << c.parent_mirrored << c.child_mirrored);
        child.set_link_mode(c.mode);
        mirror(parent, c.parent_mirrored);
        mirror(child, c.child_mirrored);
        fx.call(fn::object_update_world_transform, parent.addr());
        fx.call(fn::object_update_world_transform, child.addr());
        EXPECT_EQ(child.world_rot(2), c.angle);
        EXPECT_EQ(child.world_rot(0), 5.0f);
        EXPECT_EQ(child.world_scale(0), 0.5f);  // never combined
    }
    // The previous cached position is kept before each refresh.
    child.set_link_mode(kLinkIndependent);
    child.set_pos(0, 3.0f);
    fx.call(fn::object_update_world_transform, child.addr());
    EXPECT_EQ(child.prev_world_pos(0), 0.0f);
    EXPECT_EQ(child.world_pos(0), 3.0f);
    fx.call(fn::object_update_world_transform, GuestAddr{0});  // nothing to do
}

TEST_F(HierarchyTest, PivotOrigin) {
    const GameObject o = reset(0, 0.0f, 0.0f, 7.0f);
    o.set_pivot_x(10.0f);
    EXPECT_EQ(pivot_position(o), (std::vector<f32>{0.0f, 0.0f, 7.0f}));  // angle 0: the position
    o.set_world_rot(2, 90.0f);
    EXPECT_TRUE(near_point(pivot_position(o), std::vector<f32>{10.0f, 10.0f, 7.0f}));
    mirror(o, true);
    EXPECT_TRUE(near_point(pivot_position(o), std::vector<f32>{10.0f, -10.0f, 7.0f}));

    // A translated child adds its own turned position and z; an independent one ignores the parent.
    const GameObject child = reset(1, 1.0f, 2.0f, 3.0f);
    fx.call(fn::object_attach_child, o.addr(), child.addr());
    EXPECT_TRUE(near_point(pivot_position(child), std::vector<f32>{11.0f, -8.0f, 10.0f}));
    child.set_link_mode(kLinkIndependent);
    EXPECT_EQ(pivot_position(child), (std::vector<f32>{1.0f, 2.0f, 3.0f}));
}

// Bit for bit against the expressions with stand-in cosines and sines, which
// also record the order of the calls: each cosine before its sine.
TEST_F(HierarchyTest, TurnedPositionsFollowTheExpressionsInOrder) {
    std::vector<std::string> calls;
    const auto cosine = [](f32 a) { return 0.5f + a / 1000.0f; };
    const auto sine = [](f32 a) { return 0.25f - a / 700.0f; };
    fx.fake(core::fn::cos_deg).will([&](Guest&, f32 a) {
        calls.push_back("cos " + std::to_string(static_cast<int>(a)));
        return cosine(a);
    });
    fx.fake(core::fn::sin_deg).will([&](Guest&, f32 a) {
        calls.push_back("sin " + std::to_string(static_cast<int>(a)));
        return sine(a);
    });
    const GameObject parent = reset(0, 100.0f, 50.0f, 7.0f);
    parent.set_world_rot(2, 30.0f);
    parent.set_pivot_x(3.0f);
    parent.set_pivot_y(4.0f);
    const GameObject child = reset(1, 10.0f, 20.0f, 3.0f);
    child.set_world_rot(2, 45.0f);
    child.set_pivot_x(1.0f);
    child.set_pivot_y(2.0f);
    fx.call(fn::object_attach_child, parent.addr(), child.addr());
    child.set_link_mode(kLinkRotate);

    // The parent's pivot origin.
    const f32 c1 = cosine(-30.0f), n1 = sine(-30.0f);
    const f32 qx = (100.0f + 3.0f) - (c1 * 3.0f - n1 * 4.0f);
    const f32 qy = (50.0f + 4.0f) - (n1 * 3.0f + c1 * 4.0f);
    const f32 c2 = cosine(-45.0f), n2 = sine(-45.0f);
    const f32 tx = qx + c1 * 10.0f - n1 * 20.0f, ty = qy + n1 * 10.0f + c1 * 20.0f;
    const std::vector<f32> pivot = pivot_position(child);
    EXPECT_EQ(calls, (std::vector<std::string>{"cos -30", "sin -30", "cos -30", "sin -30", "cos -45", "sin -45"}));
    EXPECT_EQ(std::bit_cast<u32>(pivot[0]), std::bit_cast<u32>((tx + 1.0f) - (c2 * 1.0f - n2 * 2.0f)));
    EXPECT_EQ(std::bit_cast<u32>(pivot[1]), std::bit_cast<u32>((ty + 2.0f) - (n2 * 1.0f + c2 * 2.0f)));
    EXPECT_EQ(pivot[2], 10.0f);

    calls.clear();
    const std::vector<f32> world = world_position(child);
    EXPECT_EQ(calls, (std::vector<std::string>{"cos -30", "sin -30", "cos -30", "sin -30"}));
    EXPECT_EQ(std::bit_cast<u32>(world[0]), std::bit_cast<u32>(qx + (c1 * 10.0f - n1 * 20.0f)));
    EXPECT_EQ(std::bit_cast<u32>(world[1]), std::bit_cast<u32>(qy + (n1 * 10.0f + c1 * 20.0f)));
    EXPECT_EQ(world[2], 10.0f);
}

// An object attached to its own descendant: the evaluation stops after 150
// parent links, where the object counts as unparented.
TEST_F(HierarchyTest, AParentCycleEnds) {
    const GameObject a = reset(0, 1.0f, 0.0f, 0.0f);
    const GameObject b = reset(1, 2.0f, 0.0f, 0.0f);
    fx.call(fn::object_attach_child, a.addr(), b.addr());
    fx.call(fn::object_attach_child, b.addr(), a.addr());
    // Depths 0, 2, ... 150 are a (76 times), 1 ... 149 are b (75 times).
    EXPECT_EQ(world_position(a)[0], 76.0f * 1.0f + 75.0f * 2.0f);
    EXPECT_EQ(pivot_position(a)[0], 226.0f);
    a.set_link_mode(kLinkRotate);
    EXPECT_TRUE(std::isfinite(world_position(a)[0]));
}

TEST_F(HierarchyTest, SlotsAreReusedAndNotCompacted) {
    const GameObject parent = reset(0, 0.0f, 0.0f, 0.0f);
    std::vector<GameObject> kids;
    for (u32 i = 1; i <= 4; ++i) kids.push_back(reset(i, 0.0f, 0.0f, 0.0f));
    for (u32 i = 0; i < 3; ++i) fx.call(fn::object_attach_child, parent.addr(), kids[i].addr());
    fx.call(fn::object_detach_child, kids[0].addr());
    fx.call(fn::object_attach_child, parent.addr(), kids[3].addr());
    EXPECT_EQ(kids[3].list_index(), 0);
    EXPECT_EQ(parent.children(0), kids[3].addr());
    EXPECT_EQ(parent.children(2), kids[2].addr());
    EXPECT_EQ(parent.child_count(), 3);
}

TEST_F(HierarchyTest, BrokenPreconditionsAssert) {
    const struct {
        const char* name;
        std::function<void(HierarchyTest&)> run;
        s32 line;
    } cases[] = {
        {"a twenty-first child",
         [](HierarchyTest& t) {
             const GameObject p = t.reset(0, 0, 0, 0);
             for (u32 i = 1; i <= 21; ++i) t.fx.call(fn::object_attach_child, p.addr(), t.reset(i, 0, 0, 0).addr());
             EXPECT_EQ(p.child_count(), 20);
         },
         kAttachFullLine},
        {"a child with a parent",
         [](HierarchyTest& t) {
             const GameObject p = t.reset(0, 0, 0, 0), q = t.reset(1, 0, 0, 0), c = t.reset(2, 0, 0, 0);
             t.fx.call(fn::object_attach_child, p.addr(), c.addr());
             t.fx.call(fn::object_attach_child, q.addr(), c.addr());
             EXPECT_EQ(q.child_count(), 0);
         },
         kAttachParentedLine},
        {"no free slot below twenty",
         [](HierarchyTest& t) {
             const GameObject p = t.reset(0, 0, 0, 0);
             for (u32 i = 0; i < kChildCapacity; ++i) p.set_children(i, kStaticBlocks + 0x4000 * (i + 1));
             t.fx.call(fn::object_attach_child, p.addr(), t.reset(1, 0, 0, 0).addr());
         },
         kAttachNoSlotLine},
        {"detaching an orphan", [](HierarchyTest& t) { t.fx.call(fn::object_detach_child, t.reset(0, 0, 0, 0).addr()); },
         kDetachUnparentedLine},
        {"moving a child",
         [](HierarchyTest& t) {
             const GameObject p = t.reset(0, 0, 0, 0), c = t.reset(1, 0, 0, 0);
             t.fx.call(fn::object_attach_child, p.addr(), c.addr());
             t.fx.call(fn::object_move_to_parent, p.addr(), c.addr());
         },
         kMoveParentedLine},
        {"detaching an orphan to the list",
         [](HierarchyTest& t) { t.fx.call(fn::object_detach_to_list, t.reset(0, 0, 0, 0).addr()); },
         kDetachToListUnparentedLine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.run(*this);
        EXPECT_EQ(fx.take_asserts(), (std::vector<game::testing::AssertCall>{{kObjectsAssertFile, c.line}}));
    }
}

TEST_F(HierarchyTest, ChildrenByIdAndTheDetachedList) {
    const GameObject parent = reset(0, 0.0f, 0.0f, 0.0f);
    const GameObject a = reset(1, 5.0f, 0.0f, 0.0f), b = reset(2, 6.0f, 0.0f, 0.0f), c = reset(3, 7.0f, 0.0f, 0.0f);
    for (const GameObject& k : {a, b, c}) fx.call(fn::object_attach_child, parent.addr(), k.addr());
    b.set_id(a.id());
    fx.call(fn::object_unlink_child_by_id, parent.children_addr(0), 0x4BAD0000u);
    EXPECT_EQ(parent.child_count(), 3);
    fx.call(fn::object_unlink_child_by_id, parent.children_addr(0), a.id());  // the first match only
    EXPECT_EQ(a.parent(), 0u);
    EXPECT_EQ(b.parent(), parent.addr());
    EXPECT_EQ(a.list_state(), kUnlisted);

    fx.call(fn::object_detach_child_by_id, parent.children_addr(0), b.id());
    EXPECT_EQ(b.parent(), 0u);
    EXPECT_EQ(b.list_state(), kDetached);
    fx.call(fn::object_detach_all_children, parent.children_addr(0), parent.child_count());
    EXPECT_EQ(c.list_state(), kDetached);
    EXPECT_EQ(parent.child_count(), 0);
    EXPECT_EQ(manager().detached().count(), 2);

    // An active object moves under a parent.
    const GameObject d = reset(4, 0.0f, 0.0f, 0.0f);
    activate(d);
    ASSERT_EQ(d.list_state(), kActive);
    fx.call(fn::object_move_to_parent, parent.addr(), d.addr());
    EXPECT_EQ(d.parent(), parent.addr());
    EXPECT_NE(d.list_state(), kActive);
}

}  // namespace
