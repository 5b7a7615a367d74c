// Frame steppers. A table with no frames or no ticks per frame is invalid:
// the clock-locked stepper and its starter leave such a table alone instead
// of dividing by zero, which would end the game.
#include "game/objects/frame_steps.h"

#include "game/core/main_loop.h"
#include "game/objects/object.h"

namespace game::objects {

namespace {
FrameTable table_of(const Guest& g, const GameObject& o) { return g.view<FrameTable>(o.anim_table()); }
u32 frame_counter(const Guest& g) { return g.get(core::var::game_state).frame_counter(); }
}  // namespace

static u32 frame_stepper_stop(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    o.set_anim_frame(0);
    o.set_anim_stepper(0);
    return 1;
}
GAME_ENTRY(80048680, frame_stepper_stop)

// 1 when this step wrapped to frame 0.
static u32 frame_step_forward(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    const FrameTable t = table_of(g, o);
    o.set_anim_ticks(o.anim_ticks() + 1);
    if (o.anim_ticks() < t.ticks_per_frame()) return 0;
    o.set_anim_ticks(0);
    const s32 next = o.anim_frame() + 1;
    if (static_cast<u32>(next) == t.frame_count()) {
        o.set_anim_frame(0);
        return 1;
    }
    o.set_anim_frame(next);
    return 0;
}
GAME_ENTRY(80048690, frame_step_forward)

static u32 frame_stepper_start_forward(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    o.set_anim_frame(0);
    o.set_anim_stepper(fn::frame_step_forward.vram);
    return 1;
}
GAME_ENTRY(800486F4, frame_stepper_start_forward)

// Keeps the frame and the ticks: a paused animation goes on mid-step.
static u32 frame_stepper_resume_forward(Guest& g, GuestAddr obj) {
    g.view<GameObject>(obj).set_anim_stepper(fn::frame_step_forward.vram);
    return 1;
}
GAME_ENTRY(8004870C, frame_stepper_resume_forward)

// 2 when this step wrapped to the last frame.
static u32 frame_step_backward(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    const FrameTable t = table_of(g, o);
    o.set_anim_ticks(o.anim_ticks() + 1);
    if (o.anim_ticks() < t.ticks_per_frame()) return 0;
    o.set_anim_ticks(0);
    if (o.anim_frame() == 0) {
        o.set_anim_frame(static_cast<s32>(t.frame_count() - 1));
        return 2;
    }
    o.set_anim_frame(o.anim_frame() - 1);
    return 0;
}
GAME_ENTRY(80048720, frame_step_backward)

static u32 frame_stepper_start_backward(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    o.set_anim_stepper(fn::frame_step_backward.vram);
    o.set_anim_frame(static_cast<s32>(table_of(g, o).frame_count() - 1));
    return 1;
}
GAME_ENTRY(80048780, frame_stepper_start_backward)

// Turns at either end: 2 at the last frame, 1 at frame 0. A one-frame table
// stays on frame 0 (the turn would leave the table).
static u32 frame_step_ping_pong(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    o.set_anim_frame_before(o.anim_frame());
    const bool one_frame = table_of(g, o).frame_count() == 1;
    if (o.anim_dir() == kAnimForward) {
        if (g.call(fn::frame_step_forward, obj) != 1) return 0;
        o.set_anim_dir(kAnimBackward);
        o.set_anim_frame(one_frame ? 0 : o.anim_frame_before() - 1);
        return 2;
    }
    if (o.anim_dir() == kAnimBackward) {
        if (g.call(fn::frame_step_backward, obj) != 2) return 0;
        o.set_anim_dir(kAnimForward);
        o.set_anim_frame(one_frame ? 0 : o.anim_frame_before() + 1);
        return 1;
    }
    return 0;
}
GAME_ENTRY(800487A4, frame_step_ping_pong)

static u32 frame_stepper_start_ping_pong(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    o.set_anim_frame(0);
    o.set_anim_dir(kAnimForward);
    o.set_anim_frame_before(-1);
    o.set_anim_stepper(fn::frame_step_ping_pong.vram);
    return 1;
}
GAME_ENTRY(8004884C, frame_stepper_start_ping_pong)

// Every object on the clock shows the frame the game's frame counter gives.
static u32 frame_step_clock(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    const FrameTable t = table_of(g, o);
    const u32 ticks = t.ticks_per_frame(), count = t.frame_count();
    if (ticks == 0 || count == 0) return 0;
    const u32 c = frame_counter(g);
    if (c % ticks != 0) return 0;
    o.set_anim_frame(static_cast<s32>((c / ticks) % count));
    return o.anim_frame() == 0 ? 1 : 0;
}
GAME_ENTRY(80048874, frame_step_clock)

static u32 frame_stepper_start_clock(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    const FrameTable t = table_of(g, o);
    const u32 ticks = t.ticks_per_frame(), count = t.frame_count();
    o.set_anim_frame(ticks == 0 || count == 0 ? 0 : static_cast<s32>((frame_counter(g) / ticks) % count));
    o.set_anim_stepper(fn::frame_step_clock.vram);
    return 1;
}
GAME_ENTRY(800488F8, frame_stepper_start_clock)

static s16 frame_table_get_halfword(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    return g.read_s16(table_of(g, o).values() + 2 * static_cast<u32>(o.anim_frame()));
}
GAME_ENTRY(8004894C, frame_table_get_halfword)

}  // namespace game::objects
