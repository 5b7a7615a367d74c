// Frame steppers, motion blocks and sprite frame queries: the stepper
// sequences and their starters, the default move and its one-move factors,
// approaching a target, direction bits, mirroring, extents, scale anchors,
// sprite parameters and placing an object in view.
#include <gtest/gtest.h>

#include <limits>
#include <tuple>
#include <vector>

#include "game/core/angles.h"
#include "game/core/main_loop.h"
#include "game/core/view.h"
#include "game/engine/collision_bodies.h"
#include "game/engine/object_types.h"
#include "game/engine/view.h"
#include "game/objects/frame_queries.h"
#include "game/objects/frame_steps.h"
#include "game/objects/render_data.h"
#include "game/objects/render_records.h"
#include "manager_fixture.h"

namespace {

using namespace objects_test;

constexpr GuestAddr kTable = 0x80221000u, kValues = 0x80221100u;
constexpr GuestAddr kRender = 0x80221200u, kFrames = 0x80221300u;
constexpr GuestAddr kBody = 0x80221400u, kRecord = 0x80221500u, kOut = 0x80221600u;

struct AnimationTest : ::testing::Test, ManagerFixture {
    const GameObject o = object(0, 0x40050000u);
    AnimationTest() : ManagerFixture(false) { o.set_anim_table(kTable); }
    void table(u32 frames, u32 ticks) {
        const FrameTable t = g.view<FrameTable>(kTable);
        t.set_frame_count(frames);
        t.set_ticks_per_frame(ticks);
        t.set_values(kValues);
    }
    u32 step() { return g.call_address<u32(GuestAddr)>(o.anim_stepper(), o.addr()); }
    MotionBlock motion() { return o.motion(); }
};

TEST_F(AnimationTest, SteppersRunTheirSequences) {
    using Step = std::pair<u32, s32>;  // result, frame
    const struct {
        const char* name;
        GuestAddr starter;
        u32 frames, ticks;
        std::vector<Step> steps;
    } cases[] = {
        {"forward", fn::frame_stepper_start_forward.vram, 3, 1, {{0, 1}, {0, 2}, {1, 0}, {0, 1}}},
        {"forward, held", fn::frame_stepper_start_forward.vram, 2, 2, {{0, 0}, {0, 1}, {0, 1}, {1, 0}}},
        {"backward, held", fn::frame_stepper_start_backward.vram, 3, 2, {{0, 2}, {0, 1}, {0, 1}, {0, 0}, {0, 0}, {2, 2}}},
        {"ping-pong", fn::frame_stepper_start_ping_pong.vram, 3, 1, {{0, 1}, {0, 2}, {2, 1}, {0, 0}, {1, 1}, {0, 2}}},
        // A one-frame table stays on its frame instead of leaving the table.
        {"ping-pong, one frame", fn::frame_stepper_start_ping_pong.vram, 1, 1, {{2, 0}, {1, 0}, {2, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        table(c.frames, c.ticks);
        o.set_anim_ticks(0);
        EXPECT_EQ(g.call_address<u32(GuestAddr)>(c.starter, o.addr()), 1u);
        std::vector<Step> got;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const u32 r = step();
            got.emplace_back(r, o.anim_frame());
        }
        EXPECT_EQ(got, c.steps);
    }
    // Backward from frame 0, two ticks a frame: a tick, then the wrap to the last frame.
    table(3, 2);
    o.set_anim_frame(0);
    o.set_anim_ticks(0);
    o.set_anim_stepper(fn::frame_step_backward.vram);
    EXPECT_EQ(step(), 0u);
    EXPECT_EQ(o.anim_frame(), 0);
    EXPECT_EQ(step(), 2u);
    EXPECT_EQ(o.anim_frame(), 2);
    // The backward starter begins on the last frame; the ping-pong one notes no frame before.
    table(5, 1);
    fx.call(fn::frame_stepper_start_backward, o.addr());
    EXPECT_EQ(o.anim_frame(), 4);
    fx.call(fn::frame_stepper_start_ping_pong, o.addr());
    EXPECT_EQ(o.anim_frame_before(), -1);
    EXPECT_EQ(o.anim_dir(), kAnimForward);
    o.set_anim_dir(3);  // neither direction: only the frame before is noted
    o.set_anim_frame(2);
    EXPECT_EQ(step(), 0u);
    EXPECT_EQ(o.anim_frame(), 2);
    EXPECT_EQ(o.anim_frame_before(), 2);
}

TEST_F(AnimationTest, ResumingKeepsTheFrameAndTheTicksAndStoppingClears) {
    table(4, 3);
    fx.call(fn::frame_stepper_start_forward, o.addr());
    step();
    step();
    step();
    step();
    EXPECT_EQ(o.anim_frame(), 1);
    EXPECT_EQ(o.anim_ticks(), 1u);
    EXPECT_EQ(fx.call(fn::frame_stepper_stop, o.addr()), 1u);
    EXPECT_EQ(o.anim_stepper(), 0u);
    EXPECT_EQ(o.anim_frame(), 0);
    EXPECT_EQ(o.anim_ticks(), 1u);  // no starter touches the ticks
    o.set_anim_frame(3);
    fx.call(fn::frame_stepper_resume_forward, o.addr());
    EXPECT_EQ(o.anim_stepper(), fn::frame_step_forward.vram);
    EXPECT_EQ(step(), 0u);
    EXPECT_EQ(step(), 1u);  // the third tick of the step wraps
    EXPECT_EQ(o.anim_frame(), 0);
}

TEST_F(AnimationTest, TheClockStepperFollowsTheFrameCounter) {
    const core::GameState s = g.get(core::var::game_state);
    const struct {
        u32 counter, frames, ticks;
        u32 result;
        s32 frame;  // -1: left as it was
    } cases[] = {
        {20, 5, 4, 1, 0},  {21, 5, 4, 0, -1}, {24, 5, 4, 0, 1}, {0xFFFFFFFC, 5, 4, 0, 3},  // unsigned: 0x3FFFFFFF mod 5
        {20, 0, 4, 0, -1},  // tables without frames or ticks are left alone
        {20, 5, 0, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.counter);
        table(c.frames, c.ticks);
        s.set_frame_counter(c.counter);
        o.set_anim_frame(7);
        EXPECT_EQ(fx.call(fn::frame_step_clock, o.addr()), c.result);
        EXPECT_EQ(o.anim_frame(), c.frame < 0 ? 7 : c.frame);
    }
    table(5, 4);
    s.set_frame_counter(37);
    EXPECT_EQ(fx.call(fn::frame_stepper_start_clock, o.addr()), 1u);
    EXPECT_EQ(o.anim_frame(), 4);
    EXPECT_EQ(o.anim_stepper(), fn::frame_step_clock.vram);
    table(0, 4);
    EXPECT_EQ(fx.call(fn::frame_stepper_start_clock, o.addr()), 1u);
    EXPECT_EQ(o.anim_frame(), 0);

    g.write_u16(kValues + 2 * 3, static_cast<u16>(-12));
    o.set_anim_frame(3);
    EXPECT_EQ(fx.call(fn::frame_table_get_halfword, o.addr()), -12);
}

TEST_F(AnimationTest, TheDefaultMoveHonoursWallsAndResetsItsFactors) {
    const MotionBlock m = motion();
    m.set_move_scale(0, 1.0f);  // as every move leaves it
    const struct {
        u32 flags;  // 0xFFFF: no body
        f32 vx;
        f32 moved;
    } cases[] = {
        {0xFFFF, 2.0f, 2.0f},   {0x0003, 2.0f, 0.0f},  // pushed toward -x: no step to +x
        {0x0003, -2.0f, -2.0f}, {0x0030, -2.0f, 0.0f},
        {0x0030, 2.0f, 2.0f},   {0x0F00, 2.0f, 2.0f},  // a floor blocks nothing here
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.flags << " " << c.vx);
        o.set_body(c.flags == 0xFFFF ? 0 : kBody);
        g.view<engine::CollisionBody>(kBody).set_contact_flags(c.flags);
        o.set_pos(0, 10.0f);
        m.set_vel(0, c.vx);
        fx.call(fn::object_apply_velocity, o.addr());
        EXPECT_EQ(o.pos(0), 10.0f + c.moved);
    }
    o.set_body(0);
    o.set_pos(0, 0.0f);
    o.set_pos(1, 0.0f);
    o.set_pos(2, 0.0f);
    m.set_vel(0, 2.0f);
    m.set_vel(1, 3.0f);
    m.set_vel(2, 4.0f);
    m.set_move_scale(0, 0.5f);
    m.set_move_add(0, 1.0f);
    m.set_move_scale(1, 2.0f);
    m.set_move_scale(2, 9.0f);  // z takes neither
    m.set_move_add(2, 9.0f);
    fx.call(fn::object_apply_velocity, o.addr());
    EXPECT_EQ(o.pos(0), 2.0f);
    EXPECT_EQ(o.pos(1), 6.0f);
    EXPECT_EQ(o.pos(2), 4.0f);
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(m.move_scale(i), 1.0f);
        EXPECT_EQ(m.move_add(i), 0.0f);
    }
    fx.call(fn::object_apply_velocity, o.addr());
    EXPECT_EQ(o.pos(0), 4.0f);
}

TEST_F(AnimationTest, ApproachingATarget) {
    const MotionBlock m = motion();
    m.set_vel_target(1, 1.0f);
    m.set_vel_step(1, 0.4f);
    std::vector<std::pair<u32, f32>> got;
    for (int i = 0; i < 4; ++i) {
        const u32 r = fx.call(fn::approach_value, m.addr(), 1u);
        got.emplace_back(r, m.vel(1));
    }
    EXPECT_EQ(got, (std::vector<std::pair<u32, f32>>{{0, 0.4f}, {0, 0.8f}, {1, 1.0f}, {0, 1.0f}}));
    m.set_vel(2, 5.0f);
    m.set_vel_target(2, -1.0f);
    m.set_vel_step(2, 4.0f);
    EXPECT_EQ(fx.call(fn::approach_value, m.addr(), 2u), 0u);
    EXPECT_EQ(m.vel(2), 1.0f);
    EXPECT_EQ(fx.call(fn::approach_value, m.addr(), 2u), 1u);
    EXPECT_EQ(m.vel(2), -1.0f);
    m.set_vel(0, std::numeric_limits<f32>::quiet_NaN());
    EXPECT_EQ(fx.call(fn::approach_value, m.addr(), 0u), 0u);
}

TEST_F(AnimationTest, MotionBlockServices) {
    const MotionBlock m = motion();
    m.set_vel(0, 1.0f);
    m.set_vel(1, 2.0f);
    m.set_vel(2, 3.0f);
    m.set_vel_target(1, 3.0f);
    fx.call(fn::motion_clear_untargeted_axes, m.addr());
    EXPECT_EQ(m.vel(0), 0.0f);
    EXPECT_EQ(m.vel(1), 2.0f);
    EXPECT_EQ(m.vel(2), 0.0f);
    fx.call(fn::object_save_velocity, o.addr());
    EXPECT_EQ(m.vel_before(1), 2.0f);
    fx.call(fn::motion_save_velocity, GuestAddr{0});  // nothing

    const struct {
        u32 x, y, z, expected;
    } velocities[] = {{0x80000000u, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0x80000001u, 1}, {0x3F800000u, 0, 0, 1}};
    for (const auto& v : velocities) {
        SCOPED_TRACE(v.x);
        g.write_u32(m.vel_addr(0), v.x);
        g.write_u32(m.vel_addr(1), v.y);
        g.write_u32(m.vel_addr(2), v.z);
        EXPECT_EQ(fx.call(fn::object_has_velocity, o.addr()), v.expected);
    }

    for (u32 i = 0; i < 11; ++i) g.write_u32(kRecord + 4 * i, 0x100 + i);
    fx.call(fn::object_set_motion_params, o.addr(), kRecord);
    EXPECT_EQ(o.motion_word(), 0x100u);
    EXPECT_EQ(o.frame_index(), 0x101u);
    EXPECT_EQ(g.read_u32(m.vel_target_addr(0)), 0x102u);
    EXPECT_EQ(g.read_u32(m.vel_step_addr(2)), 0x107u);
    EXPECT_EQ(g.read_u32(m.motion_aux_addr(2)), 0x10Au);

    m.set_move(fn::object_apply_velocity.vram);
    fx.call(fn::motion_block_copy, kOut, m.addr());
    EXPECT_EQ(fx.bytes(kOut, MotionBlock::kSize), fx.bytes(m.addr(), MotionBlock::kSize));
    fx.call(fn::motion_block_clear, m.addr());
    EXPECT_EQ(fx.bytes(m.addr(), MotionBlock::kSize), std::vector<u8>(MotionBlock::kSize, 0));
    EXPECT_EQ(o.motion().move(), 0u);
    fx.call(fn::motion_block_copy, GuestAddr{0}, kOut);
    fx.call(fn::motion_block_copy, kOut, GuestAddr{0});
    EXPECT_EQ(fx.take_asserts(), (std::vector<game::testing::AssertCall>{{kObjectsAssertFile, kMotionCopyDestinationLine},
                                                                         {kObjectsAssertFile, kMotionCopySourceLine}}));
}

TEST_F(AnimationTest, DirectionBitsIgnoreTheThirdAxis) {
    g.set(kDirectionHigh, 0.5f);
    g.set(kDirectionRestLow, -0.5f);
    g.set(kDirectionLow, -1.0f);
    const MotionBlock m = motion();
    const struct {
        f32 x, y, z;
        u32 bits;
    } cases[] = {
        {0.0f, 0.0f, 5.0f, 0},   // moving along z only: no bit
        {0.2f, -0.2f, 0.0f, 0},  // at rest
        {1.0f, 0.0f, 0.0f, 0x02}, {-2.0f, 0.0f, 0.0f, 0x01},
        {-0.7f, 0.0f, 0.0f, 0},  // moving, but above the lower bound of the bits
        {0.0f, 1.0f, 0.0f, 0x18}, {0.0f, -2.0f, 0.0f, 0x24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << "," << c.z);
        m.set_vel(0, c.x);
        m.set_vel(1, c.y);
        m.set_vel(2, c.z);
        EXPECT_EQ(fx.call(fn::motion_direction_flags, o.addr()), c.bits);
    }
}

TEST_F(AnimationTest, MirroringAndFacing) {
    o.set_render(kRender);
    g.view<RenderRecord>(kRender).set_frames(kFrames);
    g.write_u32(kFrames, 0x20);
    g.write_u32(kFrames + 4, 0x21);
    fx.plant_bytes(kFacingCodes, {0x0A, 0x0B});
    const struct {
        u8 kind;
        u32 frame;
        u32 mirrored;
    } cases[] = {{0, 0, 0}, {0, 1, 1}, {kRenderKindNone, 1, 0}, {3, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int{c.kind} << " frame " << c.frame);
        o.set_render_kind(c.kind);
        o.set_frame_index(c.frame);
        EXPECT_EQ(fx.call(fn::object_frame_is_mirrored, o.addr()), c.mirrored);
        EXPECT_EQ(fx.call(fn::object_facing_code, o.addr()), c.frame ? 0x0B : 0x0A);
    }
    o.set_render_kind(0);
    g.view<RenderRecord>(kRender).set_frames(0);
    EXPECT_EQ(fx.call(fn::object_frame_is_mirrored, o.addr()), 0u);
    o.set_render(0);
    EXPECT_EQ(fx.call(fn::object_frame_is_mirrored, o.addr()), 0u);
    EXPECT_EQ(fx.call(fn::object_frame_is_mirrored, GuestAddr{0}), 0u);
    EXPECT_EQ(fx.take_asserts(), (std::vector<game::testing::AssertCall>{{kObjectsAssertFile, kMirroredNullLine}}));
}

TEST_F(AnimationTest, ExtentsAndScaleAnchors) {
    constexpr GuestAddr kDescriptor = 0x80221700u;
    o.set_descriptor(kDescriptor);
    o.set_render_kind(3);
    auto& extent =
        fx.fake(fn::render_kind_extent).will([](Guest&, GuestAddr, u8, u32 axis) -> s16 { return axis ? 30 : 40; });
    const struct {
        f32 sx, sy;
        s16 w, h;
    } cases[] = {{0.55f, 1.0f, 22, 30}, {-0.5f, 0.1f, -20, 3}, {1.0f, -1.0f, 40, -30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sx);
        o.set_scale(0, c.sx);
        o.set_scale(1, c.sy);
        fx.call(fn::object_update_extent, o.addr());
        EXPECT_EQ(o.base_width(), c.w);
        EXPECT_EQ(o.base_height(), c.h);
    }
    EXPECT_EQ(std::get<0>(extent.calls().back()), g.view<engine::TypeDescriptor>(kDescriptor).render_data_addr());
    EXPECT_EQ(std::get<1>(extent.calls().back()), 3);

    g.write_u16(kOut, 31);
    g.write_u16(kOut + 2, static_cast<u16>(-31));
    g.write_f32(kOut + 4, 2.0f);
    g.write_f32(kOut + 8, 3.0f);
    EXPECT_EQ(fx.call(fn::scale_anchor_offset, kOut, kOut + 4), 15.0f);
    EXPECT_EQ(fx.call(fn::scale_anchor_offset, kOut + 2, kOut + 4), -15.0f);
    o.set_pos(0, 100.0f);
    o.set_pos(1, 50.0f);
    fx.call(fn::pos_add_scale_anchor_x, o.pos_addr(0), kOut, kOut + 4);
    EXPECT_EQ(o.pos(0), 115.0f);
    fx.call(fn::pos_sub_scale_anchor_x, o.pos_addr(0), kOut, kOut + 4);
    EXPECT_EQ(o.pos(0), 100.0f);
    fx.call(fn::pos_add_scale_anchor_y, o.pos_addr(0), kOut, kOut + 4);  // -15 x 3 + 15
    EXPECT_EQ(o.pos(1), 20.0f);
    fx.call(fn::pos_sub_scale_anchor_y, o.pos_addr(0), kOut, kOut + 4);
    EXPECT_EQ(o.pos(1), 50.0f);
}

TEST_F(AnimationTest, SpriteParametersOnlyForSpriteKinds) {
    o.set_render(kRender);
    const RenderRecord r = g.view<RenderRecord>(kRender);
    o.set_render_kind(1);
    fx.call(fn::object_set_sprite_params, o.addr(), 0x1234u, 0.5f, 2.5f);
    EXPECT_EQ(r.scale_x(), 0.5f);
    EXPECT_EQ(r.scale_y(), 2.5f);
    EXPECT_EQ(r.offset_callback(), 0x1234u);
    o.set_render_kind(0);
    fx.call(fn::object_set_sprite_params, o.addr(), 0x5678u, 1.0f, 1.0f);
    EXPECT_EQ(r.offset_callback(), 0x1234u);
    EXPECT_EQ(fx.take_asserts(), (std::vector<game::testing::AssertCall>{{kObjectsAssertFile, kSpriteParamsKindLine}}));
}

TEST_F(AnimationTest, PlacingInViewAndOverlappingIt) {
    const engine::ViewRecord v = g.view<engine::ViewRecord>(engine::kViewRecords);
    g.set(engine::var::view_record, v.addr());
    const core::PerspectiveView cam = g.view<core::PerspectiveView>(core::kPerspectiveViews);
    g.get(core::var::game_state).set_pview(cam.addr());
    cam.set_tan_half_fov(1.0f);
    cam.set_eye(2, 500.0f);
    v.set_centre(0, 300.0f);
    v.set_centre(1, 200.0f);
    v.set_centre(2, 620.5f);  // the scale there is 120 / 240: positions double
    o.set_render(kRender);
    g.view<RenderRecord>(kRender).set_flags(0xA5);
    fx.call(fn::object_place_in_view, o.addr(), 0.0f, 0.0f);
    EXPECT_EQ(o.pos(0), 300.0f);
    EXPECT_EQ(o.pos(1), 200.0f);
    EXPECT_EQ(o.pos(2), 620.5f);
    EXPECT_EQ(o.draw_late(), 1);
    EXPECT_EQ(g.view<RenderRecord>(kRender).flags(), 0x05);
    fx.call(fn::object_place_in_view, o.addr(), 10.0f, -4.0f);
    EXPECT_EQ(o.pos(0), 320.0f);
    EXPECT_EQ(o.pos(1), 192.0f);

    v.set_half_width_i(160);
    v.set_half_height_i(120);
    const struct {
        f32 x, y;
        s16 w, h;
        u32 overlaps;
    } cases[] = {
        {470.9f, 200.0f, 20, 0, 1}, {471.0f, 200.0f, 20, 0, 0}, {300.0f, 331.0f, 0, 23, 1}, {300.0f, 332.0f, 0, 23, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        o.set_world_pos(0, c.x);
        o.set_world_pos(1, c.y);
        o.set_base_width(c.w);
        o.set_base_height(c.h);
        EXPECT_EQ(fx.call(fn::object_overlaps_view, o.addr()), c.overlaps);
    }
}

}  // namespace
