// The view record: set-up per slot and stage, bounds, scrolling in whole
// thousandths, the per-frame camera functions and the view coordinates; the
// view's limit tests.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <tuple>
#include <vector>

#include "game/core/tilemaps.h"
#include "game/objects/manager.h"
#include "game/objects/object.h"
#include "game/objects/transforms.h"
#include "view_fixture.h"

namespace {

using namespace game;
using namespace game::engine;
using engine_test::kStage;
using engine_test::kView;

constexpr GuestAddr kViewWord = 0x800F8318u;
constexpr GuestAddr kActiveEntries = 0x80210000u;
constexpr GuestAddr kCameraFunction = 0x80300000u;
constexpr GuestAddr kSecondCameraFunction = 0x80300100u;

struct ViewTest : ::testing::Test, engine_test::ViewFixture {
    ViewTest() {
        // The direction bits: x high, x low, y high, y low.
        fx.plant_bytes(kEdgeDirectionBits, {0x01, 0x02, 0x04, 0x08});
        g.set(kEdgeVelocityLow, -0.25f);
        g.set(kEdgeVelocityHigh, 0.25f);
        g.set(kScrollStepHigh, 0.5f);
        g.set(kScrollStepLow, -0.5f);
        g.set(kScrollKeepLow, -0.25f);
    }
    void configure_at(f32 x, f32 y, f32 z) {
        stage.set_start(0, x);
        stage.set_start(1, y);
        stage.set_start(2, z);
        fx.call(fn::view_configure, kViewWord, kStage);
    }
    // The active list whose entry 1 is `first`.
    void active_entry_1(GuestAddr first) {
        const objects::ObjectManager m = g.get(objects::var::object_manager);
        m.set_active(m.active_list_addr());
        m.active_list().set_entries(kActiveEntries);
        g.write_u32(kActiveEntries + 4, first);
    }
};

TEST_F(ViewTest, InitPicksTheSlotsRecordAndInstallsTheNullCamera) {
    g.get(core::var::game_state).set_selected_player_slot(1);
    const GuestAddr second = kView + kViewRecordSize;
    g.write_u32(second + 0x20, 0xDEADBEEFu);
    g.write_u32(kView, 0x12345678u);  // slot 0 is not touched
    fx.call(fn::view_init, kViewWord);
    EXPECT_EQ(g.get(var::view_record), second);
    const ViewRecord v = g.view<ViewRecord>(second);
    EXPECT_EQ(g.read_u32(second + 0x20), 0u);
    EXPECT_EQ(v.behaviour(), core::fn::return_zero.vram);
    EXPECT_EQ(v.target(), 0u);
    EXPECT_EQ(g.read_u32(kView), 0x12345678u);
}

TEST_F(ViewTest, ConfigureSetsTheScreenSizeAndTheStagesStart) {
    configure_at(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(view.width(), 320.0f);
    EXPECT_EQ(view.height(), 240.0f);
    EXPECT_EQ(view.stage(), kStage);
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(view.centre(i), (std::array<f32, 3>{160.0f, 120.0f, 0.0f}[i]));
    EXPECT_EQ(view.corner_br(0), 319.0f);
    EXPECT_EQ(view.corner_br(1), 239.0f);
    EXPECT_EQ(view.corner_bl(1), 239.0f);
    EXPECT_EQ(view.corner_tr(0), 319.0f);
    EXPECT_EQ(view.half_width_i(), 160);
    EXPECT_EQ(view.half_height_i(), 120);
    EXPECT_EQ(view.behaviour(), core::fn::return_zero.vram);

    configure_at(1000.5f, -20.0f, 480.0f);
    EXPECT_EQ(view.home(0), 1000.5f);
    EXPECT_EQ(view.pos(2), 480.0f);
    EXPECT_EQ(view.centre(0), 1160.5f);
    EXPECT_EQ(view.corner_br(1), 219.0f);
    EXPECT_EQ(view.centre(2), 480.0f);
    // The frame start is saved: the next bounds update measures from here.
    EXPECT_EQ(view.saved(kSavedCentre), 1160.5f);
    EXPECT_EQ(view.centre_before(0), 160.0f);
}

// An odd size rounds its half away from zero.
TEST_F(ViewTest, BoundsRoundOddHalvesAwayFromZero) {
    view.set_width(321.0f);
    view.set_height(-3.0f);
    fx.call(fn::view_set_position, kView, 10.0f, 20.0f, 5.0f);
    EXPECT_EQ(view.half_width_i(), 161);
    EXPECT_EQ(view.half_height_i(), -2);
    EXPECT_EQ(view.centre(0), 171.0f);
    EXPECT_EQ(view.centre(1), 18.0f);
    EXPECT_EQ(view.corner_bl(1), 20.0f + (-3.0f - 1.0f));
}

TEST_F(ViewTest, BoundsMarkTheDirectionOfAFastVelocityAndClearASlowOne) {
    configure_at(0.0f, 0.0f, 0.0f);
    const struct {
        f32 vx, vy;
        u8 flags;
        f32 kept_x, kept_y;
    } cases[] = {
        {1.0f, 0.0f, 0x01, 1.0f, 0.0f},    {-1.0f, 0.1f, 0x02, -1.0f, 0.0f},
        {0.25f, -0.25f, 0x00, 0.0f, 0.0f},  // on the thresholds: too slow
        {0.2f, 3.0f, 0x04, 0.0f, 3.0f},    {-2.0f, -2.0f, 0x0A, -2.0f, -2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.vx << "," << c.vy);
        view.set_velocity(0, c.vx);
        view.set_velocity(1, c.vy);
        view.set_velocity(2, 7.0f);
        fx.call(fn::view_update_bounds, kView);
        EXPECT_EQ(view.edge_flags(), c.flags);
        EXPECT_EQ(view.velocity(0), c.kept_x);
        EXPECT_EQ(view.velocity(1), c.kept_y);
        EXPECT_EQ(view.velocity(2), 7.0f);
    }
}

TEST_F(ViewTest, ScrollMovesInWholeThousandthsOrNotAtAll) {
    const struct {
        f32 x, dx, dy;
        u32 moved;
        f32 vx, vy, new_x, new_y;
    } cases[] = {
        {10.0004f, 1.0f, 0.0f, 1, 1.0f, 0.0f, 11.0f, 0.0f},
        {10.0f, 0.5f, -0.5f, 0, 0.0f, 0.0f, 10.0f, 0.0f},  // both inside the thresholds
        {10.0f, -0.4f, 2.0f, 1, -0.4f, 2.0f, 9.6f, 2.0f},  // dx is kept below the third threshold
        {10.0f, -0.2f, 2.0f, 1, 0.0f, 2.0f, 10.0f, 2.0f},  // dx between the second and third: dropped
        {10.0f, -0.6f, 0.0f, 1, -0.6f, 0.0f, 9.4f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << " by " << c.dx << "," << c.dy);
        configure_at(c.x, 0.0f, 0.0f);
        view.set_velocity(0, 9.0f);
        view.set_velocity(2, 9.0f);
        EXPECT_EQ(fx.call(fn::view_scroll, kView, u8{0x5A}, c.dx, c.dy), c.moved);
        EXPECT_EQ(view.scroll_kind(), 0x5A);
        EXPECT_EQ(view.velocity(0), c.vx);
        EXPECT_EQ(view.velocity(1), c.vy);
        EXPECT_EQ(view.velocity(2), 0.0f);
        EXPECT_FLOAT_EQ(view.pos(0), c.new_x);
        EXPECT_EQ(view.pos(1), c.new_y);
        EXPECT_FLOAT_EQ(view.centre(0), c.new_x + 160.0f);
    }
}

TEST_F(ViewTest, FrameUpdateWaitsForTheStageObject) {
    configure_at(0.0f, 0.0f, 480.0f);
    camera.set_eye(2, 500.0f);
    active_entry_1(0);
    g.set(objects::var::draw_order_dirty, u8{0});
    EXPECT_EQ(fx.call(fn::view_frame_update, kView), 0u);
    EXPECT_EQ(view.centre(2), 480.0f);
    EXPECT_EQ(g.get(objects::var::draw_order_dirty), 0);
}

TEST_F(ViewTest, FrameUpdateRunsBothCameraFunctionsAndMarksTheDrawOrder) {
    configure_at(0.0f, 0.0f, 480.0f);
    camera.set_eye(2, 500.0f);
    active_entry_1(objects::kStaticBlocks);
    const struct {
        u32 first, second;
        bool has_second;
        u32 result;
        u8 dirty;
    } cases[] = {
        {0, 0, false, 0, 0},
        {2, 0, false, 2, 1},
        {0, 0, true, 0, 1},  // the second function marks the order whatever it answers
        {1, 4, true, 5, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.first << " " << c.second << " " << c.has_second);
        std::vector<f32> seen_depth;
        fx.fake_raw(kCameraFunction, [&](Guest& gg) {
            EXPECT_EQ(static_cast<u32>(gg.ctx->r[kestro::kA0]), kView);
            seen_depth.push_back(view.saved(kSavedCentre + 2));
            view.set_pos(0, view.pos(0) + 1.0f);
            kestro::set_reg_u32(*gg.ctx, kestro::kV0, c.first);
        });
        fx.fake_raw(kSecondCameraFunction, [&](Guest& gg) { kestro::set_reg_u32(*gg.ctx, kestro::kV0, c.second); });
        view.set_behaviour(kCameraFunction);
        view.set_post_behaviour(c.has_second ? kSecondCameraFunction : 0);
        view.set_centre(2, 1.0f);
        g.set(objects::var::draw_order_dirty, u8{0});
        EXPECT_EQ(fx.call(fn::view_frame_update, kView), c.result);
        EXPECT_EQ(g.get(objects::var::draw_order_dirty), c.dirty);
        // The eye depth becomes the view depth and is saved before the camera runs.
        EXPECT_EQ(seen_depth, std::vector<f32>{500.0f});
        EXPECT_EQ(view.centre(2), 500.0f);
    }
}

TEST_F(ViewTest, BehaviourAndFollowTarget) {
    auto& where = fx.fake(objects::fn::object_get_world_position).will([](Guest& gg, GuestAddr out, GuestAddr) {
        gg.write_f32(out, 1.5f);
        gg.write_f32(out + 4, -2.5f);
        gg.write_f32(out + 8, 400.0f);
    });
    fx.call(fn::view_set_behaviour, GuestAddr{0}, objects::kStaticBlocks, kCameraFunction);
    EXPECT_EQ(view.behaviour(), 0u);
    EXPECT_EQ(where.call_count(), 0u);

    fx.call(fn::view_set_behaviour, kView, objects::kStaticBlocks, kCameraFunction);
    EXPECT_EQ(view.behaviour(), kCameraFunction);
    EXPECT_EQ(view.target(), objects::kStaticBlocks);
    EXPECT_EQ(view.target_pos(0), 1.5f);
    EXPECT_EQ(view.target_pos(1), -2.5f);
    EXPECT_EQ(view.target_pos(2), 400.0f);
    ASSERT_EQ(where.call_count(), 1u);
    EXPECT_EQ(std::get<1>(where.calls()[0]), objects::kStaticBlocks);

    fx.call(fn::view_set_behaviour, kView, GuestAddr{0}, core::fn::return_zero.vram);
    EXPECT_EQ(view.target(), 0u);
    EXPECT_EQ(view.target_pos(0), 1.5f);  // kept
    EXPECT_EQ(where.call_count(), 1u);
}

TEST_F(ViewTest, ViewCoordinatesAndMoves) {
    configure_at(100.0f, 50.0f, 30.0f);
    view.set_centre(2, 480.0f);
    constexpr GuestAddr kOut = 0x80220000u;
    fx.call(fn::world_to_view_coords, kOut, view.pos_addr(0));
    EXPECT_EQ(g.read_f32(kOut), -160.0f);
    EXPECT_EQ(g.read_f32(kOut + 4), 120.0f);
    EXPECT_EQ(g.read_f32(kOut + 8), 500.0f + 30.0f - 480.0f);
    fx.call(fn::world_to_view_xy, kOut, view.centre_addr(0));
    EXPECT_EQ(g.read_f32(kOut), 160.0f);
    EXPECT_EQ(g.read_f32(kOut + 4), 120.0f);
    fx.call(fn::vec3_sub, kOut, view.corner_br_addr(0), view.pos_addr(0));
    EXPECT_EQ(g.read_f32(kOut), 319.0f);
    EXPECT_EQ(g.read_f32(kOut + 8), 0.0f);
    for (const u32 copy : {fn::vec3_copy_loop.vram, fn::vec3_copy_words.vram}) {
        fx.plant_bytes(kOut, std::vector<u8>(12, 0));
        fx.call_vram<void(GuestAddr, GuestAddr)>(copy, kOut, view.corner_br_addr(0));
        EXPECT_EQ(fx.bytes(kOut, 12), fx.bytes(view.corner_br_addr(0), 12));
    }

    EXPECT_EQ(fx.call(fn::view_moved), 1u);  // configure moved the centre from 0
    fx.call(fn::view_set_position, kView, 100.0f, 50.0f, 30.0f);
    fx.call(fn::view_set_position, kView, 100.0f, 50.0f, 30.0f);
    EXPECT_EQ(fx.call(fn::view_moved), 0u);
    view.set_centre(2, std::numeric_limits<f32>::quiet_NaN());
    view.set_centre_before(2, std::numeric_limits<f32>::quiet_NaN());
    EXPECT_EQ(fx.call(fn::view_moved), 1u);
}

// --- the limit tests -----------------------------------------------------------

struct ViewLimitsTest : ViewTest {
    ViewLimitsTest() {
        g.set(kLimitLowMargin, 2.0f);
        g.set(kLimitHighMargin, 3.0f);
        configure_at(100.0f, 50.0f, 480.0f);
        stage.set_limit_x_low(10.0f);
        stage.set_limit_x_high(900.0f);
        stage.set_limit_y_low(20.0f);
        stage.set_limit_y_high(800.0f);
        stage.set_limit_z_low(300.0f);
        stage.set_limit_z_high(700.0f);
    }
};

TEST_F(ViewLimitsTest, EdgeTestsAreStrict) {
    const struct {
        f32 edge, limit, step;
        u32 low, high;
    } cases[] = {
        {10.0f, 20.0f, 8.0f, 0, 0},                              // 18 > 18 fails; 23 < 18 fails
        {10.0f, 20.0f, 7.0f, 1, 0}, {20.0f, 20.0f, 3.0f, 0, 0},  // 23 < 23 fails
        {20.0f, 20.0f, 3.5f, 0, 1}, {std::numeric_limits<f32>::quiet_NaN(), 20.0f, 0.0f, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.edge << " " << c.limit << " " << c.step);
        EXPECT_EQ(fx.call(fn::view_edge_past_low, c.edge, c.limit, c.step), c.low);
        EXPECT_EQ(fx.call(fn::view_edge_past_high, c.edge, c.limit, c.step), c.high);
    }
}

// Which edge and which limit each step is measured against.
TEST_F(ViewLimitsTest, StepsAreTestedAgainstTheEdgeTheyMoveToward) {
    auto& low = fx.fake(fn::view_edge_past_low).returns(1u);
    auto& high = fx.fake(fn::view_edge_past_high).returns(1u);
    using Call = std::tuple<f32, f32, f32>;
    g.set(kLimitXStepA, 0.5f);
    g.set(kLimitXStepB, -0.5f);
    g.set(kLimitXStepC, 8.0f);
    g.set(kLimitYStepA, 1.5f);
    g.set(kLimitYStepB, -1.5f);
    g.set(kLimitYStepC, 16.0f);
    g.set(kLimitZStepLow, -0.5f);
    g.set(kLimitZStepHigh, 0.5f);
    const struct {
        u32 axis;
        f32 step;
        std::vector<Call> low, high;
    } cases[] = {
        {0, 4.0f, {{100.0f, 10.0f, 4.0f}}, {}},   // right but below Tc: the low side
        {0, 9.0f, {}, {{419.0f, 900.0f, 9.0f}}},  // the right edge
        {0, -1.0f, {{100.0f, 10.0f, -1.0f}}, {}},
        {0, 0.2f, {}, {}},
        {1, 20.0f, {}, {{289.0f, 800.0f, 20.0f}}},  // the bottom edge
        {1, -2.0f, {{50.0f, 20.0f, -2.0f}}, {}},
        {1, -1.0f, {}, {}},
        {2, -1.0f, {{480.0f, 300.0f, -1.0f}}, {}},
        {2, 1.0f, {}, {{480.0f, 700.0f, 1.0f}}},
        {2, 0.5f, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "axis " << c.axis << " step " << c.step);
        const size_t low_before = low.call_count(), high_before = high.call_count();
        const u32 hit = c.axis == 0   ? fx.call(fn::view_move_hits_limit_x, kView, c.step)
                        : c.axis == 1 ? fx.call(fn::view_move_hits_limit_y, kView, c.step)
                                      : fx.call(fn::view_move_hits_limit_z, kView, c.step);
        EXPECT_EQ(hit, c.low.empty() && c.high.empty() ? 0u : 1u);
        EXPECT_EQ(std::vector<Call>(low.calls().begin() + low_before, low.calls().end()), c.low);
        EXPECT_EQ(std::vector<Call>(high.calls().begin() + high_before, high.calls().end()), c.high);
    }
}

TEST_F(ViewLimitsTest, AZeroStepHitsNothingWithZeroThresholds) {
    EXPECT_EQ(fx.call(fn::view_move_hits_limit_x, kView, 0.0f), 0u);
    EXPECT_EQ(fx.call(fn::view_move_hits_limit_y, kView, 0.0f), 0u);
    EXPECT_EQ(fx.call(fn::view_move_hits_limit_z, kView, 0.0f), 0u);
}

TEST_F(ViewLimitsTest, CornersStopAtTheFirstEmptyCell) {
    g.set(kCornerStepHigh, 0.5f);
    g.set(kCornerStepLow, -0.5f);
    std::vector<std::pair<f32, f32>> asked;
    u32 empty_at = 0;
    fx.fake(core::fn::tilemap_pos_in_bounds).will([&](Guest&, f32 x, f32 y) -> u32 {
        asked.emplace_back(x, y);
        return asked.size() == empty_at ? 0u : 0x12u;
    });
    EXPECT_EQ(fx.call(fn::view_corners_on_tiles, kView, 0.5f, -0.5f), 1u);  // too small to test
    EXPECT_TRUE(asked.empty());

    empty_at = 1;
    EXPECT_EQ(fx.call(fn::view_corners_on_tiles, kView, 2.0f, 0.0f), 0u);
    EXPECT_EQ(asked, (std::vector<std::pair<f32, f32>>{{102.0f, 50.0f}}));

    asked.clear();
    empty_at = 0;
    EXPECT_EQ(fx.call(fn::view_corners_on_tiles, kView, 0.0f, -3.0f), 1u);
    EXPECT_EQ(asked,
              (std::vector<std::pair<f32, f32>>{{100.0f, 47.0f}, {100.0f, 286.0f}, {419.0f, 47.0f}, {419.0f, 286.0f}}));
}

}  // namespace
