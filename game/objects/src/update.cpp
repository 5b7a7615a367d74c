// The update wrappers the object manager walks the trees with. An object
// below the pause level neither updates nor moves, whatever its own pause
// check says about moving.
#include "game/objects/update.h"

#include "game/core/fault.h"
#include "game/core/memory.h"
#include "game/engine/terrain_probes.h"
#include "game/objects/manager.h"
#include "game/objects/object.h"
#include "game/objects/projection.h"
#include "game/objects/slot_list.h"
#include "game/objects/transforms.h"
#include "game/objects/walks.h"

namespace game::objects {

namespace {
void fail(Guest& g, s32 line) { g.call(core::fn::game_assert_fail, kObjectsAssertFile, line); }
bool below_pause_level(const Guest& g, const GameObject& o) { return o.update_level() < g.get(kPauseLevel); }
u32 pause_check(Guest& g, const GameObject& o) { return g.call_address<u32(GuestAddr)>(o.pause_check(), o.addr()); }
}  // namespace

// A newly listed object is updated and placed before it is first drawn.
static void object_first_update(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    if (o.update() == 0) {
        fail(g, kFirstUpdateLine);
        return;
    }
    g.call_address<void(GuestAddr)>(o.update(), obj);
    g.call(fn::object_update_world_transform, obj);
    g.call(fn::object_update_screen_position, obj);
}
GAME_ENTRY(80048968, object_first_update)

static u32 object_is_paused_default(Guest& g, GuestAddr obj) {
    return below_pause_level(g, g.view<GameObject>(obj)) ? 1 : 0;
}
GAME_ENTRY(800489BC, object_is_paused_default)

// A child follows its parent's own pause decision.
static u32 object_is_paused_follow_parent(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    if (below_pause_level(g, o)) return 1;
    if (o.parent() == 0) return 0;
    return pause_check(g, g.view<GameObject>(o.parent()));
}
GAME_ENTRY(800489D0, object_is_paused_follow_parent)

// The terrain step runs before the update handler.
static void object_run_update(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    if (o.update() == 0) {
        fail(g, kRunUpdateLine);
        return;
    }
    g.call(engine::fn::object_collision_callback, obj);
    g.call_address<void(GuestAddr)>(o.update(), obj);
}
GAME_ENTRY(80048A30, object_run_update)

static void object_update_if_running(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    if (o.update() == 0) {
        fail(g, kUpdateIfRunningLine);
        return;
    }
    if (pause_check(g, o) == 0) g.call(fn::object_run_update, obj);
}
GAME_ENTRY(80048A84, object_update_if_running)

static void object_run_move(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    if (!below_pause_level(g, o) && o.motion().move() != 0) g.call_address<void(GuestAddr)>(o.motion().move(), obj);
}
GAME_ENTRY(80048AE0, object_run_move)

static void object_move_if_running(Guest& g, GuestAddr obj) {
    if (pause_check(g, g.view<GameObject>(obj)) == 0) g.call(fn::object_run_move, obj);
}
GAME_ENTRY(80048B24, object_move_if_running)

static void object_call_release(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    if (o.release() == 0) {
        fail(g, kCallReleaseLine);
        return;
    }
    g.call_address<void(GuestAddr)>(o.release(), obj);
}
GAME_ENTRY(80048B5C, object_call_release)

// Children before their parent.
static void object_release_tree(Guest& g, GuestAddr obj) {
    GuestFrame frame(g, 0x20);
    const GuestAddr one = frame.at(0x18);
    g.write_u32(one, obj);
    g.call(fn::slot_list_apply, one, s16{1}, fn::object_walk_post_order.vram, fn::object_call_release.vram);
}
GAME_ENTRY(80048BA0, object_release_tree)

}  // namespace game::objects
