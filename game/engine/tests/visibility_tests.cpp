// Screen visibility: the strict rectangle test against the current view's
// screen, with and without the port's wide-screen placement, the object
// tests by size and by reach, spans against the area visible at their depth,
// the depth tests and the margins of projected points.
#include <gtest/gtest.h>

#include "game/engine/functions.h"
#include "game/engine/view.h"
#include "game/native_hooks.h"
#include "game/objects/object.h"
#include "game/testing/fixture.h"
#include "view_fixture.h"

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
        {0, 0, 0, 0, 0},                                                       // on the left edge with no size
        {1, 1, 0, 0, 1},           {319, 239, 0, 0, 1},  {320, 100, 0, 0, 0},  // the width truncates to 320
        {100, 240, 0, 0, 0},       {-10, 100, 10, 0, 0},                       // -10 < -10 fails
        {-9, 100, 10, 0, 1},       {329, 100, 10, 0, 1}, {100, -5, 0, 6, 1},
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

// --- spans, depths and margins --------------------------------------------------

constexpr GuestAddr kSpanPos = 0x80230000u;
constexpr GuestAddr kSpanSize = 0x80230010u;

// A camera with tangent 1 at eye depth 500 and the view centred on (160, 120):
// at depth 500 the visible area is 120 K units either side in x and 120 in y.
struct SpanTest : ::testing::Test, engine_test::ViewFixture {
    SpanTest() {
        plain_camera(500.0f);
        view.set_centre(0, 160.0f);
        view.set_centre(1, 120.0f);
        view.set_centre(2, 480.0f);
    }
    void span(f32 x, f32 y, f32 z, s16 w, s16 h) {
        g.write_f32(kSpanPos, x);
        g.write_f32(kSpanPos + 4, y);
        g.write_f32(kSpanPos + 8, z);
        g.write_u16(kSpanSize, static_cast<u16>(w));
        g.write_u16(kSpanSize + 2, static_cast<u16>(h));
    }
    void all_factors(f32 k) {
        for (const Global<f32> f : {kSpanLeftOutsideFactor, kSpanLeftBeyondFactor, kSpanRightOutsideFactor,
                                    kSpanRightBeyondFactor, kSpanInsideLeftFactor, kSpanInsideRightFactor})
            g.set(f, k);
    }
    u32 test(u32 vram) { return fx.call_vram<u32(GuestAddr, GuestAddr)>(vram, kSpanPos, kSpanSize); }
};

// Each horizontal test reads its own factor: with all factors 1 the visible x
// runs from 40 to 280; with the test's own factor 0.5 from 100 to 220.
TEST_F(SpanTest, EachHorizontalTestReadsItsOwnFactor) {
    const struct {
        const char* name;
        u32 vram;
        Global<f32> own;
        f32 x;
        s16 w;
        u32 with_one, with_half;
    } cases[] = {
        {"left outside", fn::view_span_left_outside.vram, kSpanLeftOutsideFactor, 80.0f, 20, 0, 1},
        {"left beyond", fn::view_span_left_beyond.vram, kSpanLeftBeyondFactor, 80.0f, 20, 0, 1},
        {"right outside", fn::view_span_right_outside.vram, kSpanRightOutsideFactor, 240.0f, 20, 0, 1},
        {"right beyond", fn::view_span_right_beyond.vram, kSpanRightBeyondFactor, 240.0f, 20, 0, 1},
        {"inside, left", fn::view_span_inside_x.vram, kSpanInsideLeftFactor, 160.0f, 160, 1, 0},
        {"inside, right", fn::view_span_inside_x.vram, kSpanInsideRightFactor, 160.0f, 160, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        span(c.x, 120.0f, 500.7f, c.w, 0);
        all_factors(1.0f);
        EXPECT_EQ(test(c.vram), c.with_one);
        g.set(c.own, 0.5f);
        EXPECT_EQ(test(c.vram), c.with_half);
    }
}

TEST_F(SpanTest, EdgesSizesAndDepths) {
    all_factors(1.0f);
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const struct {
        const char* name;
        u32 vram;
        f32 x, y, z;
        s16 w, h;
        u32 expected;
    } cases[] = {
        // Touching the visible left edge (40) is inside, not outside.
        {"left outside, touching", fn::view_span_left_outside.vram, 50.0f, 0.0f, 500.0f, 20, 0, 0},
        {"inside, touching", fn::view_span_inside_x.vram, 50.0f, 120.0f, 500.0f, 20, 0, 1},
        {"left outside, past", fn::view_span_left_outside.vram, 49.0f, 0.0f, 500.0f, 20, 0, 1},
        // -7 halves to -4: x - w/2 is x + 4.
        {"left outside, negative width", fn::view_span_left_outside.vram, 35.0f, 0.0f, 500.0f, -7, 0, 1},
        {"left outside, negative width", fn::view_span_left_outside.vram, 36.0f, 0.0f, 500.0f, -7, 0, 0},
        // A deeper span sees more: at depth 620 the visible x runs from -80.
        {"left outside, deeper", fn::view_span_left_outside.vram, 0.0f, 0.0f, 620.0f, 20, 0, 0},
        {"top outside", fn::view_span_top_outside.vram, 0.0f, 5.0f, 500.0f, 0, 20, 1},
        {"top outside, touching", fn::view_span_top_outside.vram, 0.0f, 10.0f, 500.0f, 0, 20, 0},
        {"top beyond", fn::view_span_top_beyond.vram, 0.0f, -11.0f, 500.0f, 0, 20, 1},
        {"top beyond, touching", fn::view_span_top_beyond.vram, 0.0f, -10.0f, 500.0f, 0, 20, 0},
        {"bottom outside", fn::view_span_bottom_outside.vram, 0.0f, 231.0f, 500.0f, 0, 20, 1},
        {"bottom outside, touching", fn::view_span_bottom_outside.vram, 0.0f, 230.0f, 500.0f, 0, 20, 0},
        {"bottom beyond", fn::view_span_bottom_beyond.vram, 0.0f, 251.0f, 500.0f, 0, 20, 1},
        {"bottom beyond, touching", fn::view_span_bottom_beyond.vram, 0.0f, 250.0f, 500.0f, 0, 20, 0},
        {"inside y", fn::view_span_inside_y.vram, 0.0f, 120.0f, 500.0f, 0, 240, 1},
        {"inside y, too tall", fn::view_span_inside_y.vram, 0.0f, 120.0f, 500.0f, 0, 242, 0},
        {"x tests ignore the height", fn::view_span_inside_x.vram, 160.0f, 9999.0f, 500.0f, 0, 30000, 1},
        // A NaN makes every comparison false.
        {"left outside, NaN", fn::view_span_left_outside.vram, nan, 0.0f, 500.0f, 0, 0, 0},
        {"right beyond, NaN", fn::view_span_right_beyond.vram, nan, 0.0f, 500.0f, 0, 0, 0},
        {"inside x, NaN", fn::view_span_inside_x.vram, nan, 0.0f, 500.0f, 0, 0, 0},
        {"inside y, NaN", fn::view_span_inside_y.vram, 0.0f, nan, 500.0f, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << " at " << c.x << "," << c.y << "," << c.z);
        span(c.x, c.y, c.z, c.w, c.h);
        EXPECT_EQ(test(c.vram), c.expected);
    }
}

TEST_F(SpanTest, DepthTestsMeasureFromTheViewDepth) {
    constexpr GuestAddr kA = 0x80230020u, kB = 0x80230030u;
    g.write_f32(kA + 8, 10.0f);
    g.write_f32(kB + 8, 20.0f);  // (20 + 10 - 480) + 500 = 50
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const struct {
        f32 d;
        u32 ge, le;
    } cases[] = {{50.0f, 1, 1}, {49.0f, 0, 1}, {51.0f, 1, 0}, {nan, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.d);
        EXPECT_EQ(fx.call(fn::view_depth_ge, kA, kB, c.d), c.ge);
        EXPECT_EQ(fx.call(fn::view_depth_le, kA, kB, c.d), c.le);
    }
}

TEST_F(SpanTest, ProjectedPointsAgainstTheMargins) {
    constexpr GuestAddr kPoint = 0x80230040u, kExtents = 0x80230050u;
    g.set(kMarginDepthBase, 100.0f);
    const struct {
        s32 x, y;
        s16 hw, hh;
        f32 target_z;
        u32 within, near;
    } cases[] = {
        {160 + 250, 120, 10, 0, 600.0f, 1, 0},                                         // 250 <= 10 + 240; beyond 10 + 165
        {160 + 251, 120, 10, 0, 600.0f, 0, 0}, {160 - 251, 120, 10, 0, 600.5f, 1, 0},  // pulled back: 251 <= 10 + 340
        {160, 120 + 205, 0, 5, 600.0f, 1, 0},                                          // 205 <= 5 + 200; beyond 5 + 125
        {160, 120 + 130, 0, 5, 600.0f, 1, 1},  {160 + 175, 120 - 130, 10, 5, 600.0f, 1, 1},
        {160 + 176, 120, 10, 5, 600.0f, 1, 0}, {99999, 99999, 0x7FFF, 0, 600.0f, 1, 1},  // always inside
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " half " << c.hw << "," << c.hh);
        g.write_u32(kPoint, static_cast<u32>(c.x));
        g.write_u32(kPoint + 4, static_cast<u32>(c.y));
        g.write_u16(kExtents, static_cast<u16>(c.hw));
        g.write_u16(kExtents + 2, static_cast<u16>(c.hh));
        camera.set_z_target(c.target_z);
        EXPECT_EQ(fx.call(fn::screen_point_within_margin, kPoint, kExtents), c.within);
        EXPECT_EQ(fx.call(fn::screen_point_near_screen, kPoint, kExtents), c.near);
    }
    // The always-inside half width answers before the camera is read.
    g.get(core::var::game_state).set_pview(0);
    EXPECT_EQ(fx.call(fn::screen_point_within_margin, kPoint, kExtents), 1u);
}

}  // namespace
