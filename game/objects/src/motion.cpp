// Motion blocks. The object manager saves every velocity at the start of the
// frame and calls each object's move callback at its end; object code moves
// velocities toward their targets in between.
#include "game/objects/motion.h"

#include "game/core/fault.h"
#include "game/core/memory.h"
#include "game/engine/collision_bodies.h"
#include "game/objects/object.h"
#include "game/objects/slot_list.h"

namespace game::objects {

namespace {
MotionBlock motion_of(const Guest& g, GuestAddr obj) { return g.view<GameObject>(obj).motion(); }
}  // namespace

// Direction bits of a moving object; 0 at rest. Bits 0x10 and 0x20 test the
// y velocity a second time, as the game does.
static u32 motion_direction_flags(Guest& g, GuestAddr obj) {
    const MotionBlock m = motion_of(g, obj);
    const f32 high = g.get(kDirectionHigh), rest_low = g.get(kDirectionRestLow);
    const f32 x = m.vel(0), y = m.vel(1), z = m.vel(2);
    if (!(x > high || x < rest_low || y > high || y < rest_low || z > high || z < rest_low)) return 0;
    const f32 low = g.get(kDirectionLow);
    u32 bits = 0;
    if (x < low) bits |= 0x01;
    if (x > high) bits |= 0x02;
    if (y < low) bits |= 0x04;
    if (y > high) bits |= 0x08;
    if (y < low) bits |= 0x20;
    if (y > high) bits |= 0x10;
    return bits;
}
GAME_ENTRY(80048214, motion_direction_flags)

static void motion_save_velocity(Guest& g, GuestAddr block) {
    if (block == 0) return;
    const MotionBlock m = g.view<MotionBlock>(block);
    for (u32 i = 0; i < 3; ++i) g.write_u32(m.vel_before_addr(i), g.read_u32(m.vel_addr(i)));
}
GAME_ENTRY(80048320, motion_save_velocity)

static void motion_block_clear(Guest& g, GuestAddr block) { g.call(core::fn::fill_u16, block, MotionBlock::kSize, 0u); }
GAME_ENTRY(80048348, motion_block_clear)

static void motion_clear_untargeted_axes(Guest& g, GuestAddr block) {
    const MotionBlock m = g.view<MotionBlock>(block);
    for (u32 i = 0; i < 3; ++i)
        if (m.vel_target(i) == 0.0f) m.set_vel(i, 0.0f);
}
GAME_ENTRY(80048378, motion_clear_untargeted_axes)

// The default move: a wall the body touches stops x steps toward it; the
// factors and offsets serve one move only.
static void object_apply_velocity(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    const MotionBlock m = motion_of(g, obj);
    const f32 dx = m.vel(0) * m.move_scale(0) + m.move_add(0);
    if (o.body() == 0) {
        o.set_pos(0, o.pos(0) + dx);
    } else {
        const u32 flags = g.view<engine::CollisionBody>(o.body()).contact_flags();
        if ((dx < 0.0f && (flags & engine::kContactPushedRight) == 0) ||
            (dx > 0.0f && (flags & engine::kContactPushedLeft) == 0))
            o.set_pos(0, o.pos(0) + dx);
    }
    o.set_pos(1, o.pos(1) + (m.vel(1) * m.move_scale(1) + m.move_add(1)));
    o.set_pos(2, o.pos(2) + m.vel(2));
    for (u32 i = 0; i < 3; ++i) {
        m.set_move_scale(i, 1.0f);
        m.set_move_add(i, 0.0f);
    }
}
GAME_ENTRY(800483B8, object_apply_velocity)

static void object_set_motion_params(Guest& g, GuestAddr obj, GuestAddr record) {
    const GameObject o = g.view<GameObject>(obj);
    const MotionBlock m = motion_of(g, obj);
    o.set_motion_word(g.read_u32(record));
    o.set_frame_index(g.read_u32(record + 4));
    for (u32 i = 0; i < 3; ++i) {
        g.write_u32(m.vel_target_addr(i), g.read_u32(record + 8 + 4 * i));
        g.write_u32(m.vel_step_addr(i), g.read_u32(record + 20 + 4 * i));
        g.write_u32(m.motion_aux_addr(i), g.read_u32(record + 32 + 4 * i));
    }
}
GAME_ENTRY(80048490, object_set_motion_params)

static void motion_block_copy(Guest& g, GuestAddr dst, GuestAddr src) {
    if (dst == 0) {
        g.call(core::fn::game_assert_fail, kObjectsAssertFile, kMotionCopyDestinationLine);
        return;
    }
    if (src == 0) {
        g.call(core::fn::game_assert_fail, kObjectsAssertFile, kMotionCopySourceLine);
        return;
    }
    g.call(core::fn::copy_u16, dst, src, MotionBlock::kSize);
}
GAME_ENTRY(800484EC, motion_block_copy)

// -0.0 counts as no velocity.
static u32 object_has_velocity(Guest& g, GuestAddr obj) {
    const MotionBlock m = motion_of(g, obj);
    for (u32 i = 0; i < 3; ++i)
        if ((g.read_u32(m.vel_addr(i)) & 0x7FFFFFFFu) != 0) return 1;
    return 0;
}
GAME_ENTRY(80048548, object_has_velocity)

static void object_save_velocity(Guest& g, GuestAddr obj) {
    g.call(fn::motion_save_velocity, g.view<GameObject>(obj).motion().addr());
}
GAME_ENTRY(80048EDC, object_save_velocity)

// One step of value `axis` toward its target; 1 on the step that reaches it.
// Any block with the motion block's layout will do.
static u32 approach_value(Guest& g, GuestAddr block, u32 axis) {
    const MotionBlock m = g.view<MotionBlock>(block);
    const GuestAddr value = m.vel_addr(0) + 4 * axis;
    const f32 v = g.read_f32(value), t = g.read_f32(m.vel_target_addr(0) + 4 * axis);
    const f32 s = g.read_f32(m.vel_step_addr(0) + 4 * axis);
    if (v < t) {
        const f32 next = v + s;
        g.write_f32(value, next >= t ? t : next);
        return next >= t ? 1 : 0;
    }
    if (v > t) {
        const f32 next = v - s;
        g.write_f32(value, next <= t ? t : next);
        return next <= t ? 1 : 0;
    }
    return 0;
}
GAME_ENTRY(80048F84, approach_value)

}  // namespace game::objects
