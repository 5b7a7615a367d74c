// Perspective: the offsets, the scale and the projected points bit for bit
// against the game's single-precision expressions in their order, over a
// table of depths; the eye depth's replacement while projecting against the
// view.
#include <gtest/gtest.h>

#include <limits>

#include "game/arith.h"
#include "game/engine/perspective.h"
#include "view_fixture.h"

namespace {

using namespace game;
using namespace game::engine;
using engine_test::kView;

constexpr GuestAddr kOut = 0x80220000u;

struct PerspectiveTest : ::testing::Test, engine_test::ViewFixture {
    // A camera and view with values that round: tan 22.5 degrees, offsets,
    // and ROM factors that are not powers of two.
    const f32 t = 0.41421357f, eye = 500.0f, fx_off = 3.5f, fy_off = -2.25f, kx = 1.3333334f, kr = 1.2f;
    PerspectiveTest() {
        camera.set_tan_half_fov(t);
        camera.set_eye(2, eye);
        camera.set_focus(0, fx_off);
        camera.set_focus(1, fy_off);
        g.set(kOffsetWidthFactor, kx);
        g.set(kRectWidthFactor, kr);
        view.set_pos(0, 100.25f);
        view.set_pos(1, 40.5f);
        view.set_centre(0, 260.25f);
        view.set_centre(1, 160.5f);
        view.set_centre(2, 480.0f);
    }
    // The expressions as written, each step rounded to single precision, over
    // the game's own floor.
    f32 floor(f32 z) { return fx.call(gfx::fn::floor_float, z); }
    f32 span(f32 z, f32 eye_z) { return ((floor(z) - eye_z) + 120.0f / t) * t; }
    f32 offset_x(f32 z) {
        const f32 b = kx * span(z, eye);
        const f32 c = b + b;
        return ((c - 320.0f) * 0.5f) - fx_off;
    }
    f32 offset_y(f32 z) {
        const f32 a = span(z, eye);
        const f32 c = a + a;
        return ((c - 240.0f) * 0.5f) - fy_off;
    }
    f32 scale(f32 z, f32 eye_z) {
        const f32 f = 120.0f / t;
        return f / ((floor(z) - eye_z) + f);
    }
};

const f32 kDepths[] = {
    500.0f, 499.7f, 499.0f, 480.0f, 0.0f, -3.5f, 1234.56f, 700.25f, std::numeric_limits<f32>::quiet_NaN()};

TEST_F(PerspectiveTest, OffsetsAndScreenPositionsMatchTheExpressionsBitForBit) {
    const f32 x = 321.125f, y = -77.75f;
    for (const f32 z : kDepths) {
        SCOPED_TRACE(z);
        EXPECT_EQ(bits(fx.call(fn::perspective_offset_x, z)), bits(offset_x(z)));
        EXPECT_EQ(bits(fx.call(fn::perspective_offset_y, z)), bits(offset_y(z)));
        EXPECT_EQ(bits(fx.call(fn::screen_x_at_depth, x, z)), bits(scale(z, eye) * (offset_x(z) + (x - 100.25f))));
        EXPECT_EQ(bits(fx.call(fn::screen_y_at_depth, y, z)), bits(scale(z, eye) * (offset_y(z) + (y - 40.5f))));
        fx.call(fn::project_point, kOut, kOut + 4, x, y, z);
        EXPECT_EQ(g.read_s32(kOut), trunc_to_s32(scale(z, eye) * ((x - 100.25f) + offset_x(z))));
        EXPECT_EQ(g.read_s32(kOut + 4), trunc_to_s32(scale(z, eye) * ((y - 40.5f) + offset_y(z))));
        fx.call(fn::view_visible_rect_at_depth, kOut, kOut + 4, kOut + 8, kOut + 12, z);
        const f32 hw = ((kr * span(z, eye)) * 2.0f) * 0.5f, hh = (span(z, eye) * 2.0f) * 0.5f;
        EXPECT_EQ(bits(g.read_f32(kOut)), bits(260.25f - hw));
        EXPECT_EQ(bits(g.read_f32(kOut + 4)), bits(160.5f - hh));
        EXPECT_EQ(bits(g.read_f32(kOut + 8)), bits(260.25f + hw));
        EXPECT_EQ(bits(g.read_f32(kOut + 12)), bits(160.5f + hh));
    }
    // Only the whole depth counts.
    EXPECT_EQ(fx.call(fn::perspective_offset_x, 499.7f), fx.call(fn::perspective_offset_x, 499.0f));
    EXPECT_EQ(fx.call(fn::screen_x_at_depth, x, 499.7f), fx.call(fn::screen_x_at_depth, x, 499.0f));
}

// At the eye depth the scale is 1: the screen position is the view offset plus the perspective offset.
TEST_F(PerspectiveTest, AtTheEyeDepthTheScaleIsOne) {
    EXPECT_EQ(fx.call(fn::screen_x_at_depth, 200.25f, eye), offset_x(eye) + 100.0f);
    fx.call(fn::project_point, kOut, kOut + 4, 200.25f, 60.5f, eye);
    EXPECT_EQ(g.read_s32(kOut), trunc_to_s32(100.0f + offset_x(eye)));
    EXPECT_EQ(g.read_s32(kOut + 4), trunc_to_s32(20.0f + offset_y(eye)));
}

TEST_F(PerspectiveTest, ProjectionTruncatesTowardZero) {
    plain_camera(500.0f);
    g.set(kOffsetWidthFactor, 1.0f);  // the x offset at the eye depth is -40
    camera.set_focus(0, 0.0f);
    camera.set_focus(1, 0.0f);  // and the y offset 0
    view.set_pos(0, 0.0f);
    view.set_pos(1, 0.0f);
    fx.call(fn::project_point, kOut, kOut + 4, 39.1f, -0.9f, 500.0f);
    EXPECT_EQ(g.read_s32(kOut), 0);
    EXPECT_EQ(g.read_s32(kOut + 4), 0);
    fx.call(fn::project_point, kOut, kOut + 4, 38.9f, 1.9f, 500.0f);
    EXPECT_EQ(g.read_s32(kOut), -1);
    EXPECT_EQ(g.read_s32(kOut + 4), 1);
}

TEST_F(PerspectiveTest, ProjectingAgainstTheViewRestoresTheEyeDepth) {
    const struct {
        u32 eye_bits;
        f32 view_depth;
    } cases[] = {{0x43FA0001u, 480.0f}, {0x43FA0000u, 500.0f}, {0x7FC12345u, 480.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.eye_bits);
        g.write_u32(camera.eye_addr(2), c.eye_bits);
        view.set_centre(2, c.view_depth);
        fx.call(fn::project_to_screen, kOut, kOut + 4, 321.125f, -77.75f, 700.25f);
        EXPECT_EQ(g.read_u32(camera.eye_addr(2)), c.eye_bits);
        EXPECT_EQ(
            g.read_s32(kOut),
            trunc_to_s32(scale(700.25f, c.view_depth) *
                         ((321.125f - 100.25f) + ((((kx * span(700.25f, c.view_depth)) * 2.0f - 320.0f) * 0.5f) - fx_off))));
    }
}

}  // namespace
