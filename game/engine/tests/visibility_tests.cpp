// Screen visibility: the strict rectangle test against the current view's
// screen, with and without the port's wide-screen placement, and the object
// tests by size and by reach.
#include <gtest/gtest.h>

#include "game/engine/functions.h"
#include "game/engine/view.h"
#include "game/native_hooks.h"
#include "game/objects/object.h"
#include "game/testing/fixture.h"

namespace {

using namespace game;
using namespace game::engine;

constexpr GuestAddr kView = 0x800F831Cu;

struct VisibilityTest : ::testing::Test {
    game::testing::GuestFixture fx;
    Guest& g = fx.guest();
    VisibilityTest() {
        fx.enter(engine::section0_functions());
        g.set(var::view_record, kView);
        g.view<ViewRecord>(kView).set_width(320.9f);
        g.view<ViewRecord>(kView).set_height(240.0f);
    }
    ~VisibilityTest() override { set_native_hooks({}); }
    u32 visible(s32 x, s32 y, s32 hw, s32 hh) { return fx.call(fn::screen_rect_visible, x, y, hw, hh); }
};

// A wide screen with 80 units of extra width: x outside the 320 moves 40 towards it.
void pull_by_forty(std::uint8_t*, kestro::GuestCpuContext* ctx) {
    const s32 x = static_cast<s32>(ctx->r[kestro::kA0]);
    kestro::set_reg_u32(*ctx, kestro::kV0, static_cast<u32>(x < 0 ? x + 40 : x > 319 ? x - 40 : x));
}

TEST_F(VisibilityTest, TheRectangleTestIsStrictOnEveryEdge) {
    const struct {
        s32 x, y, hw, hh;
        u32 expected;
    } cases[] = {
        {0, 0, 0, 0, 0},          // on the left edge with no size
        {1, 1, 0, 0, 1},
        {319, 239, 0, 0, 1},
        {320, 100, 0, 0, 0},      // the width truncates to 320
        {100, 240, 0, 0, 0},
        {-10, 100, 10, 0, 0},     // -10 < -10 fails
        {-9, 100, 10, 0, 1},
        {329, 100, 10, 0, 1},
        {100, -5, 0, 6, 1},
        {100, 100, 40000, 0, 0},  // 40000 is -25536 as 16 bits
        {100, 100, 0x10005, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << "," << c.hw << "," << c.hh);
        EXPECT_EQ(visible(c.x, c.y, c.hw, c.hh), c.expected);
    }
}

TEST_F(VisibilityTest, TheWideScreenHookPullsXTowardsTheScreen) {
    EXPECT_EQ(visible(-10, 100, 10, 0), 0u);
    NativeHooks hooks;
    hooks.widescreen_pull_x_onscreen = pull_by_forty;
    set_native_hooks(hooks);
    EXPECT_EQ(visible(-10, 100, 10, 0), 1u);
    EXPECT_EQ(visible(360, 100, 0, 0), 0u);
    EXPECT_EQ(visible(350, 100, 0, 0), 1u);
}

TEST_F(VisibilityTest, ObjectsByTheirSizeOrReach) {
    const objects::GameObject o = g.view<objects::GameObject>(objects::kStaticBlocks);
    o.set_screen_x(-30);
    o.set_screen_y(100);
    o.set_base_width(40);
    o.set_reach_x(20);
    o.set_reach_y(20);
    o.set_id(0x40050000u);
    EXPECT_EQ(fx.call(fn::object_visible_by_size, o.addr()), 1u);
    EXPECT_EQ(fx.call(fn::object_is_on_screen, o.addr()), 0u);
    o.set_id(0x80030000u);  // a fixed place: on screen wherever it is
    EXPECT_EQ(fx.call(fn::object_is_on_screen, o.addr()), 1u);
    o.set_id(0xC0010000u);  // top bits 11 are tested
    EXPECT_EQ(fx.call(fn::object_is_on_screen, o.addr()), 0u);
    o.set_reach_x(31);
    EXPECT_EQ(fx.call(fn::object_is_on_screen, o.addr()), 1u);
}

} // namespace
