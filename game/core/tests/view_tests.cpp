// The perspective view against planted game data: the matrix builders' calls
// with their exact arguments and the result in the frame descriptor, set-up
// from the stage record, the per-frame update, the z requests and depth steps,
// and the look round trip through the real angle maths.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/core/functions.h"
#include "game/core/stages.h"
#include "game/gameplay/requests.h"
#include "game/gfx/buffers.h"
#include "game/gfx/functions.h"
#include "game/gfx/matrix.h"
#include "game/objects/object.h"
#include "game/objects/projection.h"
#include "game/objects/transforms.h"
#include "game/objects/walks.h"
#include "game/sound/music_commands.h"
#include "trig_data.h"

namespace {

using namespace game;
using namespace game::core;
using namespace game::core::testing_data;
namespace fn = game::core::fn;

constexpr GuestAddr kPviewWord = 0x800F8294;
constexpr GuestAddr kView = kPerspectiveViews;
constexpr GuestAddr kFrameDescAddr = 0x800F7F80;  // game state + 0xE0
constexpr GuestAddr kStage = 0x80210000;
constexpr GuestAddr kPlayer = 0x80220000;
constexpr GuestAddr kPartner = 0x80220400;
constexpr GuestAddr kVecs = 0x80230000;

// One call of a matrix operation: its name, its matrix and its float arguments.
struct MatrixCall {
    std::string name;
    GuestAddr m;
    std::vector<f32> args;
    bool operator==(const MatrixCall&) const = default;
};
void PrintTo(const MatrixCall& c, std::ostream* os) {
    *os << c.name << "@" << game::testing::hex(c.m);
    for (f32 a : c.args) *os << " " << a;
}

struct ViewTest : ::testing::Test {
    game::testing::GuestFixture fx;
    Guest& g = fx.guest();
    PerspectiveView v = g.view<PerspectiveView>(kView);
    std::vector<MatrixCall> calls;

    ViewTest() {
        fx.enter(section0_functions());
        fx.enter(gfx::section0_functions());
        plant_trig_data(fx);
        g.write_u32(kPviewWord, kView);
        g.set(gfx::var::frame_desc, kFrameDescAddr);
        const f32 constants[] = {1000.0f, 0.5f,          0.25f,  2.0f, 1500.0f, 2000.0f,
                                 0.75f,   0.0174532925f, 180.0f, 0.9f, 1.0f};  // 0x800B1060 .. 0x800B1088
        for (u32 i = 0; i < 11; ++i) g.write_f32(kAngleFarPlane.addr + 4 * i, constants[i]);
        g.set(kPairDepthPerUnit, 2.0f);
        // The matrix operations record their calls; the perspective builder
        // leaves a recognisable matrix and normalisation.
        fx.fake(gfx::fn::mtx_perspective)
            .will([this](Guest& gg, GuestAddr m, GuestAddr norm, f32 fov, f32 aspect, f32 near, f32 far, f32 scale) {
                calls.push_back({"perspective", m, {fov, aspect, near, far, scale}});
                for (u32 i = 0; i < 16; ++i) gg.write_u32(m + 4 * i, 0x01000000u * (i + 1) + m);
                gg.write_u16(norm, 0x1234);
            });
        fx.fake(gfx::fn::mtx_translate).will([this](Guest&, GuestAddr m, f32 x, f32 y, f32 z) {
            calls.push_back({"translate", m, {x, y, z}});
        });
        fx.fake(gfx::fn::mtx_rotate_x).will([this](Guest&, GuestAddr m, f32 a) { calls.push_back({"rx", m, {a}}); });
        fx.fake(gfx::fn::mtx_rotate_y).will([this](Guest&, GuestAddr m, f32 a) { calls.push_back({"ry", m, {a}}); });
        fx.fake(gfx::fn::mtx_rotate_z).will([this](Guest&, GuestAddr m, f32 a) { calls.push_back({"rz", m, {a}}); });
        fx.fake(gfx::fn::mtx_look_at)
            .will([this](Guest&, GuestAddr m, f32 a, f32 b, f32 c, f32 d, f32 e, f32 f, f32 x, f32 y, f32 z) {
                calls.push_back({"look_at", m, {a, b, c, d, e, f, x, y, z}});
            });
        fx.fake(gfx::fn::mtx_mul).will([this](Guest&, GuestAddr a, GuestAddr b) {
            calls.push_back({"mul", a, {static_cast<f32>(b - 0x80100000u)}});
        });
    }

    // The frame descriptor holds the matrix the perspective fake left at m.
    void expect_published(GuestAddr m) {
        const auto desc = g.view<gfx::FrameDesc>(kFrameDescAddr);
        for (u32 i = 0; i < 16; ++i) EXPECT_EQ(desc.projection(i), 0x01000000u * (i + 1) + m) << i;
        EXPECT_EQ(desc.perspective_norm(), 0x1234);
    }
    void set_eye(f32 x, f32 y, f32 z) {
        v.set_eye(0, x);
        v.set_eye(1, y);
        v.set_eye(2, z);
    }
    void write_vec(GuestAddr at, f32 x, f32 y, f32 z) {
        g.write_f32(at, x);
        g.write_f32(at + 4, y);
        g.write_f32(at + 8, z);
    }
};

constexpr f32 kAspect = 4.0f / 3.0f;

// --- the matrix builders -----------------------------------------------------------------

TEST_F(ViewTest, AngleBuilderProjectsPushesRotatesTranslatesAndPublishes) {
    v.set_fov(40.0f);
    v.set_tan_half_fov(0.5f);
    fx.call(fn::pview_build_angle_matrix, 1.0f, 2.0f, 3.0f, 10.0f, 20.0f, 30.0f);
    const GuestAddr m = kAngleMatrix;
    EXPECT_EQ(calls, (std::vector<MatrixCall>{{"perspective", m, {40.0f, kAspect, 40.0f, 1000.0f, 1.0f}},
                                              {"translate", m, {0.0f, 0.0f, -240.0f}},
                                              {"rx", m, {5.0f}},
                                              {"ry", m, {5.0f}},
                                              {"rz", m, {60.0f}},
                                              {"translate", m, {1.0f, 2.0f, 3.0f}}}));
    expect_published(m);
}

TEST_F(ViewTest, LookAtBuildersFlipZAndMultiplyTheProjectionByTheView) {
    v.set_fov(55.0f);
    v.set_tan_half_fov(0.25f);
    fx.call(fn::pview_build_lookat_matrix, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 0.5f, 0.75f, 0.0f);
    EXPECT_EQ(calls,
              (std::vector<MatrixCall>{{"perspective", kLookAtProjection, {55.0f, kAspect, 40.0f, 2000.0f, 1.0f}},
                                       {"look_at", kLookAtMatrix, {1.0f, 2.0f, -3.0f, 4.0f, 5.0f, -6.0f, 0.5f, 0.75f, 0.0f}},
                                       {"mul", kLookAtProjection, {static_cast<f32>(kLookAtMatrix - 0x80100000u)}}}));
    expect_published(kLookAtProjection);
    calls.clear();
    fx.call(fn::pview_build_lookat_matrix_fixed_up, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f);
    EXPECT_EQ(calls,
              (std::vector<MatrixCall>{{"perspective", kFixedUpProjection, {55.0f, kAspect, 40.0f, 1500.0f, 1.0f}},
                                       {"translate", kFixedUpProjection, {0.0f, 0.0f, -480.0f}},
                                       {"look_at", kFixedUpLookAt, {1.0f, 2.0f, -3.0f, 4.0f, 5.0f, -6.0f, 0.0f, 1.0f, 0.0f}},
                                       {"mul", kFixedUpProjection, {static_cast<f32>(kFixedUpLookAt - 0x80100000u)}}}));
    expect_published(kFixedUpProjection);
}

// --- set-up ---------------------------------------------------------------------------------

TEST_F(ViewTest, InitClearsTheBlockAndSetsUpTheDefaultCamera) {
    for (GuestAddr a = kPviewWord; a < kPviewWord + 132; a += 4) g.write_u32(a, 0xDEADBEEF);
    fx.call(fn::pview_init, kPviewWord);
    EXPECT_EQ(g.read_u32(kPviewWord), kView);
    EXPECT_EQ(v.fov(), 40.0f);
    EXPECT_EQ(v.tan_half_fov(), 0.75f);
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(v.eye(i), 0.0f);
        EXPECT_EQ(v.angle(i), 0.0f);
        EXPECT_EQ(v.look_at(i), i == 2 ? 1.0f : 0.0f);
        EXPECT_EQ(v.up(i), i == 1 ? 1.0f : 0.0f);
        EXPECT_EQ(v.eye_motion(i), 0.0f);
        EXPECT_EQ(v.angle_motion(i), 0.0f);
    }
    EXPECT_EQ(v.z_target(), 500.0f);
    EXPECT_EQ(v.z_speed(), 1.0f);
    EXPECT_EQ(v.z_flags(), 0);
    EXPECT_EQ(v.zoom_partner(), 0u);
    EXPECT_EQ(v.update(), fn::pview_update_angles.vram);
    // The reset ran one update: focus point, no move, the angle camera published.
    EXPECT_EQ(v.focus(2), -500.0f);
    EXPECT_EQ(v.moved(), 0u);
    expect_published(kAngleMatrix);
}

TEST_F(ViewTest, InitPicksTheViewOfTheSelectedPlayerSlot) {
    g.get(var::game_state).set_selected_player_slot(1);
    fx.call(fn::pview_init, kPviewWord);
    EXPECT_EQ(g.read_u32(kPviewWord), kView + 128);
    EXPECT_EQ(g.view<PerspectiveView>(kView + 128).fov(), 40.0f);
}

TEST_F(ViewTest, StageHeaderSetsEyeAnglesLookAtAndUpdateAndKeepsTheLens) {
    const auto stage = g.view<StageRecord>(kStage);
    for (u32 i = 0; i < 3; ++i) {
        stage.set_camera_eye(i, 10.0f + i);
        stage.set_camera_angle(i, 20.0f + i);
        stage.set_camera_look_at(i, 30.0f + i);
    }
    stage.set_view_update(fn::pview_update_follow.vram);
    g.get(var::stage_block).set_current_record(kStage);
    v.set_fov(55.0f);
    v.set_tan_half_fov(0.5f);
    for (u32 i = 0; i < 3; ++i) {
        v.set_up(i, 1.0f + i);
        v.set_eye_motion(i, 7.0f);
        v.set_angle_motion(i, 8.0f);
    }
    v.set_z_flags(kZLock | kZApproaching);
    v.set_zoom_partner(kPartner);
    fx.call(fn::pview_apply_stage_header, kPviewWord);
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(v.eye(i), 10.0f + i);
        EXPECT_EQ(v.angle(i), 20.0f + i);
        EXPECT_EQ(v.look_at(i), 30.0f + i);
        EXPECT_EQ(v.up(i), 1.0f + i);
        EXPECT_EQ(v.eye_motion(i), 0.0f);
        EXPECT_EQ(v.angle_motion(i), 0.0f);
    }
    EXPECT_EQ(v.update(), fn::pview_update_follow.vram);
    EXPECT_EQ(v.fov(), 55.0f);
    EXPECT_EQ(v.tan_half_fov(), 0.5f);
    EXPECT_EQ(v.z_flags(), 0);
    EXPECT_EQ(v.zoom_partner(), 0u);
    EXPECT_EQ(v.z_target(), 500.0f);
}

// --- the per-frame update ---------------------------------------------------------------

TEST_F(ViewTest, UpdateRunsTheUpdateFunctionAndRecordsFocusAndMove) {
    struct Case {
        f32 dx, dz;
        u32 moved;
    };
    for (const Case& c : {Case{0.0f, 0.0f, 0}, Case{0.5f, 0.0f, 1}, Case{0.0f, -2.0f, 1}, Case{kNan, 0.0f, 1}}) {
        set_eye(1.0f, 2.0f, 100.0f);
        const u32 hook = 0x80250000;
        GuestAddr seen = 0;
        fx.fake_raw(hook, [&](Guest& gg) {
            seen = static_cast<GuestAddr>(gg.ctx->r[kestro::kA0]);
            v.set_eye(0, v.eye(0) + c.dx);
            v.set_eye(2, v.eye(2) + c.dz);
        });
        v.set_update(hook);
        fx.call(fn::pview_update, kView);
        EXPECT_EQ(seen, kView);
        EXPECT_EQ(v.moved(), c.moved) << c.dx;
        EXPECT_EQ(v.focus(1), 2.0f);
        EXPECT_EQ(v.focus(2), 100.0f + c.dz - 500.0f);
    }
    // NaN already in place: a comparison with it counts as a move.
    set_eye(kNan, 0.0f, 0.0f);
    fx.fake_raw(0x80250000, [](Guest&) {});
    fx.call(fn::pview_update, kView);
    EXPECT_EQ(v.moved(), 1u);
}

// A stage header that leaves the update word 0 no longer ends the game.
TEST_F(ViewTest, UpdateWithoutAnUpdateFunctionStillWritesFocusAndMove) {
    set_eye(3.0f, 4.0f, 600.0f);
    v.set_moved(1);
    v.set_update(0);
    fx.call(fn::pview_update, kView);
    EXPECT_EQ(v.focus(0), 3.0f);
    EXPECT_EQ(v.focus(2), 100.0f);
    EXPECT_EQ(v.moved(), 0u);
}

TEST_F(ViewTest, AngleUpdateDropsAnEyeZOutsideTheRangeButAppliesTheAngles) {
    struct Case {
        f32 z, motion, result;
    };
    const Case cases[] = {{100.0f, 50.0f, 150.0f},    {100.0f, -100.0f, 100.0f}, {100.0f, -150.0f, 100.0f},
                          {1900.0f, 100.0f, 1900.0f}, {1900.0f, 99.5f, 1999.5f}, {100.0f, kNan, 100.0f}};
    auto& build = fx.fake(fn::pview_build_angle_matrix);
    for (const Case& c : cases) {
        set_eye(1.0f, 2.0f, c.z);
        v.set_eye_motion(2, c.motion);
        v.set_eye_motion(0, 9.0f);  // never applied
        const f32 angles[] = {350.0f, 355.0f, -10.0f}, motion[] = {10.0f, 10.0f, -5.0f};
        for (u32 i = 0; i < 3; ++i) {
            v.set_angle(i, angles[i]);
            v.set_angle_motion(i, motion[i]);
        }
        fx.call(fn::pview_update_angles, kView);
        EXPECT_EQ(v.eye(2), c.result) << c.z << " + " << c.motion;
        EXPECT_EQ(v.eye(0), 1.0f);
        EXPECT_EQ(v.angle(0), 360.0f);  // exactly one turn stays
        EXPECT_EQ(v.angle(1), 5.0f);
        EXPECT_EQ(v.angle(2), -15.0f);  // below 0 stays
        for (u32 i = 0; i < 3; ++i) EXPECT_EQ(v.eye_motion(i) + v.angle_motion(i), 0.0f);
        EXPECT_EQ(build.calls().back(), std::make_tuple(1.0f, 2.0f, c.result, 360.0f, 5.0f, -15.0f));
    }
}

TEST_F(ViewTest, LookAtUpdateBuildsFromTheNineFloatsAndClearsTheMotion) {
    auto& build = fx.fake(fn::pview_build_lookat_matrix);
    set_eye(1.0f, 2.0f, 3.0f);
    for (u32 i = 0; i < 3; ++i) {
        v.set_look_at(i, 4.0f + i);
        v.set_up(i, 7.0f + i);
    }
    v.set_angle_motion(1, 5.0f);
    fx.call(fn::pview_update_lookat, kView);
    ASSERT_EQ(build.call_count(), 1u);
    EXPECT_EQ(build.calls()[0], std::make_tuple(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f));
    EXPECT_EQ(v.angle_motion(1), 0.0f);
}

TEST_F(ViewTest, UpdateFunctionsChooseTheirDepthStep) {
    auto& approach = fx.fake(fn::pview_step_z_approach);
    auto& follow = fx.fake(fn::pview_step_follow_zoom);
    auto& zoom_in = fx.fake(fn::pview_step_zoom_in);
    auto& angles = fx.fake(fn::pview_update_angles);
    const auto state = g.get(var::game_state);
    fx.call(fn::pview_update_approach, kView);
    state.set_input_lock(2);
    fx.call(fn::pview_update_approach, kView);
    EXPECT_EQ(approach.call_count(), 1u);
    fx.call(fn::pview_update_follow, kView);  // no z lock: the approach
    v.set_z_flags(kZLock);
    fx.call(fn::pview_update_follow, kView);
    fx.call(fn::pview_update_zoom_in, kView);
    EXPECT_EQ(approach.call_count(), 2u);
    EXPECT_EQ(follow.call_count(), 1u);
    EXPECT_EQ(zoom_in.call_count(), 1u);
    EXPECT_EQ(angles.call_count(), 5u);
}

// --- z requests ---------------------------------------------------------------------------

TEST_F(ViewTest, ZTargetRequestsFollowModeLockAndIntegerPart) {
    struct Case {
        u16 flags_before;
        f32 target;
        u32 mode;
        u16 flags_after;
        f32 target_after;
    };
    // The current target is 500.5 and the eye z 100.
    const Case cases[] = {
        {0, 500.9f, 0, 0, 500.5f},                         // same integer part: ignored
        {kZUpward, 500.0f, 1, kZUpward, 500.5f},           // also when forced, direction kept
        {0, 600.0f, 0, kZUpward | kZApproaching, 600.0f},  // upward from the eye
        {kZUpward, 50.0f, 0, kZApproaching, 50.0f},        // downward clears the direction
        {kZUpward, 100.7f, 0, kZApproaching, 100.7f},      // same integer part as the eye: downward
        {kZLock, 600.0f, 0, kZLock, 500.5f},               // ordinary under the lock: ignored
        {kZLock, 600.0f, 1, kZLock | kZUpward | kZApproaching, 600.0f},
        {0, 600.0f, 2, 0, 500.5f},  // no such mode
    };
    for (const Case& c : cases) {
        set_eye(0.0f, 0.0f, 100.0f);
        v.set_z_target(500.5f);
        v.set_z_flags(c.flags_before);
        fx.call(fn::view_set_z_target, c.target, c.mode);
        EXPECT_EQ(v.z_flags(), c.flags_after) << c.target << " mode " << c.mode;
        EXPECT_EQ(v.z_target(), c.target_after) << c.target << " mode " << c.mode;
    }
}

TEST_F(ViewTest, ZSpeedRequestsSetTheDirectionOnlyWhenForced) {
    struct Case {
        u16 flags_before;
        f32 speed;
        u32 mode;
        u16 flags_after;
        f32 speed_after;
    };
    const Case cases[] = {
        {kZUpward | kZApproaching, -1.0f, 1, kZApproaching, -1.0f},
        {0, 3.0f, 1, kZUpward, 3.0f},
        {0, 0.0f, 1, kZUpward, 0.0f},
        {kZUpward, -2.0f, 0, kZUpward, -2.0f},
        {kZLock, 3.0f, 0, kZLock, 1.0f},
        {kZLock, -3.0f, 1, kZLock, -3.0f},
        {0, 3.0f, 5, 0, 1.0f},
    };
    for (const Case& c : cases) {
        v.set_z_speed(1.0f);
        v.set_z_flags(c.flags_before);
        fx.call(fn::view_set_z_speed, c.speed, c.mode);
        EXPECT_EQ(v.z_flags(), c.flags_after) << c.speed << " mode " << c.mode;
        EXPECT_EQ(v.z_speed(), c.speed_after) << c.speed << " mode " << c.mode;
    }
}

TEST_F(ViewTest, SettersWorkOnTheCurrentView) {
    v.set_z_flags(kZApproaching);
    fx.call(fn::view_set_z_lock, 7u);
    EXPECT_EQ(v.z_flags(), kZApproaching | kZLock);
    fx.call(fn::view_set_z_lock, 0u);
    EXPECT_EQ(v.z_flags(), kZApproaching);
    fx.call(fn::view_set_zoom_partner, kPartner);
    fx.call(fn::view_set_zoom_z_min, 250.0f);
    fx.call(fn::view_set_zoom_z_max, 500.0f);
    EXPECT_EQ(v.zoom_partner(), kPartner);
    EXPECT_EQ(v.zoom_z_min(), 250.0f);
    EXPECT_EQ(v.zoom_z_max(), 500.0f);
    write_vec(kVecs, 1.0f, 2.0f, 3.0f);
    write_vec(kVecs + 12, 4.0f, 5.0f, 6.0f);
    fx.call(fn::view_set_eye_and_look, kVecs, kVecs + 12);
    EXPECT_EQ(v.eye(2), 3.0f);
    EXPECT_EQ(v.look_at(0), 4.0f);
}

// --- depth steps ---------------------------------------------------------------------------

TEST_F(ViewTest, ApproachOvershootsByOneStepBeforeItSnaps) {
    struct Case {
        f32 from, target, speed;
        u16 flags;
        std::vector<f32> steps;  // eye z after each call
        u16 flags_after;
    };
    const Case cases[] = {
        {495.0f, 500.0f, 3.0f, kZApproaching | kZUpward, {498.0f, 501.0f, 500.0f, 500.0f}, kZUpward},
        {505.0f, 500.0f, -3.0f, kZApproaching, {502.0f, 499.0f, 500.0f, 500.0f}, 0},
        // Speed 0 upward: stops only on a positive difference.
        {500.0f, 500.0f, 0.0f, kZApproaching | kZUpward, {500.0f, 500.0f}, kZApproaching | kZUpward},
        {500.5f, 500.0f, 0.0f, kZApproaching | kZUpward, {500.0f}, kZUpward},
        {400.0f, 500.0f, 3.0f, kZUpward, {400.0f}, kZUpward},  // not approaching
    };
    for (const Case& c : cases) {
        set_eye(0.0f, 0.0f, c.from);
        v.set_z_target(c.target);
        v.set_z_speed(c.speed);
        v.set_z_flags(c.flags);
        for (f32 expected : c.steps) {
            fx.call(fn::pview_step_z_approach, kView);
            EXPECT_EQ(v.eye(2), expected) << c.from << " speed " << c.speed;
        }
        EXPECT_EQ(v.z_flags(), c.flags_after) << c.from << " speed " << c.speed;
    }
}

TEST_F(ViewTest, ZoomInNeedsNoInputLockAPlayerAndRoom) {
    auto& player = fx.fake(objects::fn::object_get_player).returns(kPlayer);
    struct Case {
        u8 lock;
        GuestAddr player;
        f32 from, to;
    };
    for (const Case& c : {Case{0, kPlayer, 200.0f, 199.0f}, Case{0, kPlayer, 180.0f, 180.0f},
                          Case{1, kPlayer, 200.0f, 200.0f}, Case{0, 0, 200.0f, 200.0f}}) {
        g.get(var::game_state).set_input_lock(c.lock);
        player.returns(c.player);
        set_eye(0.0f, 0.0f, c.from);
        fx.call(fn::pview_step_zoom_in, kView);
        EXPECT_EQ(v.eye(2), c.to) << int(c.lock) << " " << c.player;
    }
}

TEST_F(ViewTest, RelaxScalesTheEyeZAndAddsFive) {
    set_eye(0.0f, 0.0f, 300.0f);
    fx.call(fn::pview_step_z_relax, kView, 0u);
    EXPECT_EQ(v.eye(2), 0.9f * 300.0f + 5.0f);
}

TEST_F(ViewTest, PairStepAddsSixtyToTheVerticalSeparationAndKeepsItsLimits) {
    const auto a = g.view<objects::GameObject>(kPlayer), b = g.view<objects::GameObject>(kPartner);
    struct Case {
        f32 bx, by, per_unit, sign, eye, result;
    };
    const Case cases[] = {
        {10.0f, 0.0f, 2.0f, 1.0f, 400.0f, 403.0f},    // s = 60: 680, capped at 500
        {10.0f, 0.0f, 2.0f, -1.0f, 400.0f, 397.0f},   // the sign factor turns the step
        {10.0f, 0.0f, 2.0f, 1.0f, 498.5f, 500.0f},    // within 3: onto the target
        {10.0f, 0.0f, 10.0f, 1.0f, 250.0f, 250.0f},   // 800 - 600 = 200: held at 250
        {-200.0f, 0.0f, 2.0f, 1.0f, 400.0f, 400.0f},  // s = 200: 400
        {0.0f, -90.0f, 2.0f, 1.0f, 350.0f, 353.0f},   // dy = 90 + 60: target 500
    };
    v.set_zoom_z_min(250.0f);
    v.set_zoom_z_max(500.0f);
    for (const Case& c : cases) {
        a.set_world_pos(0, 0.0f);
        a.set_world_pos(1, 0.0f);
        b.set_world_pos(0, c.bx);
        b.set_world_pos(1, c.by);
        g.set(kPairDepthPerUnit, c.per_unit);
        g.set(kPairSignFactor, c.sign);
        set_eye(0.0f, 0.0f, c.eye);
        fx.call(fn::pview_step_frame_pair, kView, kPlayer, kPartner);
        EXPECT_EQ(v.eye(2), c.result) << c.bx << ", " << c.by;
    }
}

struct FollowZoomTest : ViewTest {
    game::testing::Fake<GuestAddr()>& player = fx.fake(objects::fn::object_get_player).returns(kPlayer);
    game::testing::Fake<u32(GuestAddr, GuestAddr, s32)>& edge =
        fx.fake(objects::fn::object_screen_bottom_at_least).returns(1u);
    game::testing::Fake<void(u32)>& music = fx.fake(sound::fn::music_command);
    game::testing::Fake<s32(GuestAddr)>& request = fx.fake(gameplay::fn::player_request_action_prio3_d);
    game::testing::Fake<void(GuestAddr, GuestAddr, GuestAddr)>& pair = fx.fake(fn::pview_step_frame_pair);
    game::testing::Fake<void(GuestAddr, GuestAddr)>& relax = fx.fake(fn::pview_step_z_relax);
    objects::GameObject p = g.view<objects::GameObject>(kPlayer);

    FollowZoomTest() {
        p.set_status(5);
        p.set_state_index(12);
        p.set_base_height(-16);
        g.set(var::follow_zoom_release, 2);
        v.set_zoom_partner(kPartner);
    }
};

TEST_F(FollowZoomTest, HandsThePlayerBackAndStillFramesThePairWithThePartnerReadFirst) {
    fx.call(fn::pview_step_follow_zoom, kView);
    ASSERT_EQ(edge.call_count(), 1u);
    EXPECT_EQ(edge.calls()[0], std::make_tuple(kPlayer, kPlayer + 0xC4, s32{224}));
    EXPECT_EQ(music.calls(), (std::vector<std::tuple<u32>>{{2u}}));
    EXPECT_EQ(request.calls(), (std::vector<std::tuple<GuestAddr>>{{kPlayer}}));
    EXPECT_EQ(v.zoom_partner(), 0u);
    EXPECT_EQ(pair.calls(), (std::vector<std::tuple<GuestAddr, GuestAddr, GuestAddr>>{{kView, kPlayer, kPartner}}));
    EXPECT_EQ(relax.call_count(), 0u);
}

TEST_F(FollowZoomTest, KeepsThePartnerUnlessEveryConditionHolds) {
    struct Case {
        u8 status, state_index;
        u32 edge_result;
        u8 release;
        bool edge_asked;
    };
    const Case cases[] = {
        {10, 12, 1, 2, false},  // state 10 and up with index 12: not asked
        {10, 11, 0, 2, true},   // not at the edge
        {5, 12, 1, 1, true},    // another release phase
    };
    for (const Case& c : cases) {
        p.set_status(c.status);
        p.set_state_index(c.state_index);
        edge.returns(c.edge_result);
        g.set(var::follow_zoom_release, c.release);
        const std::size_t asked = edge.call_count();
        fx.call(fn::pview_step_follow_zoom, kView);
        EXPECT_EQ(edge.call_count() - asked, c.edge_asked ? 1u : 0u) << int(c.status);
        EXPECT_EQ(v.zoom_partner(), kPartner) << int(c.status);
    }
    EXPECT_EQ(music.call_count(), 0u);
    EXPECT_EQ(pair.call_count(), 3u);
}

TEST_F(FollowZoomTest, RelaxesWithoutAPartnerOrWithoutAPlayerAndRestsUnderTheInputLock) {
    v.set_zoom_partner(0);
    fx.call(fn::pview_step_follow_zoom, kView);
    EXPECT_EQ(relax.calls(), (std::vector<std::tuple<GuestAddr, GuestAddr>>{{kView, kPlayer}}));
    player.returns(0);
    fx.call(fn::pview_step_follow_zoom, kView);  // neither: nothing
    v.set_zoom_partner(kPartner);
    fx.call(fn::pview_step_follow_zoom, kView);
    EXPECT_EQ(relax.call_count(), 2u);
    g.get(var::game_state).set_input_lock(1);
    player.returns(kPlayer);
    g.set(var::follow_zoom_release, 0);
    fx.call(fn::pview_step_follow_zoom, kView);
    EXPECT_EQ(relax.call_count(), 2u);
    EXPECT_EQ(pair.call_count(), 0u);
}

// --- look round trip with the real maths -------------------------------------------------------

TEST_F(ViewTest, LookRoundTripGivesBackTheRollAndALevelViewLosesItsSign) {
    auto& tan = fx.fake(gfx::fn::tan_float).returns(0.5f);
    const f32 rolls[] = {-170.0f, -90.0f, -30.0f, -1.0f, 0.0f, 1.0f, 45.0f, 90.0f, 135.0f, 170.0f};
    for (bool level : {false, true}) {
        for (f32 roll : rolls) {
            write_vec(kVecs, 10.0f, 20.0f, 30.0f);
            write_vec(kVecs + 12, 10.0f + 40.0f, level ? 20.0f : 50.0f, 30.0f + 100.0f);
            fx.call(fn::view_set_look, kVecs, kVecs + 12, roll, 50.0f);
            EXPECT_EQ(v.fov(), 50.0f);
            EXPECT_EQ(v.tan_half_fov(), 0.5f);
            EXPECT_EQ(std::get<0>(tan.calls().back()), 50.0f * 0.5f * 0.0174532925f);
            fx.call(fn::view_get_look, kVecs + 24, kVecs + 36, kVecs + 48, kVecs + 52);
            const f32 back = g.read_f32(kVecs + 48);
            EXPECT_NEAR(back, level ? std::fabs(roll) : roll, 0.2) << roll << (level ? " level" : "");
            EXPECT_EQ(g.read_f32(kVecs + 52), 50.0f);
            EXPECT_EQ(g.read_f32(kVecs + 24 + 4), 20.0f);
            EXPECT_EQ(g.read_f32(kVecs + 36 + 8), 130.0f);
        }
    }
}

}  // namespace
