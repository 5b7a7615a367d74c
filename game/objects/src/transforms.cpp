// The object hierarchy. World positions are computed on demand (recursively
// over the parents) or cached once per frame, parents before children. A
// child turned with its parent turns about the parent's pivot origin and,
// in the rotating mode, the other way while the parent's frame is mirrored.
#include "game/objects/transforms.h"

#include "game/core/angles.h"
#include "game/core/fault.h"
#include "game/core/memory.h"
#include "game/objects/frame_queries.h"
#include "game/objects/membership.h"
#include "game/objects/object.h"
#include "game/objects/slot_list.h"

namespace game::objects {

namespace {

void fail(Guest& g, s32 line) { g.call(core::fn::game_assert_fail, kObjectsAssertFile, line); }

// Parent links followed by the evaluation in progress on this thread. The
// links are meant to form a forest; an object attached to its own descendant
// would make the evaluation recurse for ever, so at this depth the object
// counts as unparented.
thread_local u32 t_parent_links = 0;
class ParentLink {
public:
    ParentLink() { ++t_parent_links; }
    ~ParentLink() { --t_parent_links; }
    ParentLink(const ParentLink&) = delete;
    ParentLink& operator=(const ParentLink&) = delete;
};
GuestAddr followed_parent(const GameObject& o) { return t_parent_links >= kMaxParentLinks ? 0 : o.parent(); }

bool turns_with_parent(u8 mode) { return mode == kLinkRotate || mode == kLinkRotateUnmirrored; }
bool follows_parent(u8 mode) { return mode == kLinkTranslate || turns_with_parent(mode); }

// -1 while the object's current frame is mirrored, else 1.
f32 mirror_sign(Guest& g, GuestAddr obj) { return g.call(fn::object_frame_is_mirrored, obj) != 0 ? -1.0f : 1.0f; }
// The parent's sign as the link mode uses it.
f32 parent_sign(Guest& g, u8 mode, GuestAddr parent) { return mode == kLinkRotate ? mirror_sign(g, parent) : 1.0f; }

struct Turn {
    f32 c, n;
};
// Cosine first, then sine, as the game evaluates them.
Turn turn_by(Guest& g, f32 degrees) {
    const f32 c = g.call(core::fn::cos_deg, degrees);
    const f32 n = g.call(core::fn::sin_deg, degrees);
    return {c, n};
}

// The object's position plus its pivot minus the pivot turned by its own
// signed angle.
void add_pivot_turn(Guest& g, const GameObject& o, f32 x, f32 y, GuestAddr out) {
    const Turn t = turn_by(g, -o.world_rot(2) * mirror_sign(g, o.addr()));
    const f32 px = o.pivot_x(), py = o.pivot_y();
    g.write_f32(out, (x + px) - (t.c * px - t.n * py));
    g.write_f32(out + 4, (y + py) - (t.n * px + t.c * py));
}

// q, the parent's pivot origin, plus the local position turned by the
// parent's angle: the world position of a turning child.
void turned_by_parent(Guest& g, const GameObject& o, u8 mode, GuestAddr parent, GuestAddr q, GuestAddr out) {
    const f32 s = parent_sign(g, mode, parent);
    const Turn t = turn_by(g, -(s * g.view<GameObject>(parent).world_rot(2)));
    const f32 x = o.pos(0), y = o.pos(1);
    const f32 qx = g.read_f32(q), qy = g.read_f32(q + 4), qz = g.read_f32(q + 8);
    g.write_f32(out, qx + (t.c * x - t.n * y));
    g.write_f32(out + 4, qy + (t.n * x + t.c * y));
    g.write_f32(out + 8, qz + o.pos(2));
}

}  // namespace

static void object_get_pivot_world_position(Guest& g, GuestAddr out, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    const GuestAddr parent = followed_parent(o);
    const u8 mode = o.link_mode();
    if (parent == 0 || !follows_parent(mode)) {
        add_pivot_turn(g, o, o.pos(0), o.pos(1), out);
        g.write_f32(out + 8, o.pos(2));
        return;
    }
    {
        const ParentLink link;
        g.call(fn::object_get_pivot_world_position, out, parent);
    }
    if (mode == kLinkTranslate) {
        GuestFrame frame(g, 0x28);
        const GuestAddr r = frame.at(0x18);
        add_pivot_turn(g, o, o.pos(0), o.pos(1), r);
        g.write_f32(out, g.read_f32(out) + g.read_f32(r));
        g.write_f32(out + 4, g.read_f32(out + 4) + g.read_f32(r + 4));
        g.write_f32(out + 8, g.read_f32(out + 8) + o.pos(2));
        return;
    }
    const f32 sp = parent_sign(g, mode, parent);
    const Turn tp = turn_by(g, -g.view<GameObject>(parent).world_rot(2) * sp);
    const f32 x = o.pos(0), y = o.pos(1);
    const f32 tx = g.read_f32(out) + tp.c * x - tp.n * y;
    const f32 ty = g.read_f32(out + 4) + tp.n * x + tp.c * y;
    const f32 tz = g.read_f32(out + 8) + o.pos(2);
    add_pivot_turn(g, o, tx, ty, out);
    g.write_f32(out + 8, tz);
}
GAME_ENTRY(80047648, object_get_pivot_world_position)

// From the local fields only: the object's cached world position is not read.
static void object_get_world_position(Guest& g, GuestAddr out, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    const GuestAddr parent = followed_parent(o);
    const u8 mode = o.link_mode();
    if (parent == 0 || !follows_parent(mode)) {
        for (u32 i = 0; i < 3; ++i) g.write_f32(out + 4 * i, o.pos(i));
        return;
    }
    const ParentLink link;
    if (mode == kLinkTranslate) {
        g.call(fn::object_get_world_position, out, parent);
        for (u32 i = 0; i < 3; ++i) g.write_f32(out + 4 * i, g.read_f32(out + 4 * i) + o.pos(i));
        return;
    }
    GuestFrame frame(g, 0x28);
    const GuestAddr q = frame.at(0x18);
    g.call(fn::object_get_pivot_world_position, q, parent);
    turned_by_parent(g, o, mode, parent, q, out);
}
GAME_ENTRY(80047AB8, object_get_world_position)

// Parents are refreshed first in the frame, so a child reads its parent's
// fresh cached position. Only the angle about the view axis combines with
// the parent's.
static void object_update_world_transform(Guest& g, GuestAddr obj) {
    if (obj == 0) return;
    const GameObject o = g.view<GameObject>(obj);
    for (u32 i = 0; i < 3; ++i) o.set_prev_world_pos(i, o.world_pos(i));
    const GuestAddr parent = o.parent();
    const u8 mode = o.link_mode();
    if (parent != 0 && mode == kLinkTranslate) {
        const GameObject p = g.view<GameObject>(parent);
        for (u32 i = 0; i < 3; ++i) o.set_world_pos(i, p.world_pos(i) + o.pos(i));
    } else if (parent != 0 && turns_with_parent(mode)) {
        GuestFrame frame(g, 0x30);
        const GuestAddr q = frame.at(0x20);
        g.call(fn::object_get_pivot_world_position, q, parent);
        turned_by_parent(g, o, mode, parent, q, o.world_pos_addr(0));
    } else {
        for (u32 i = 0; i < 3; ++i) o.set_world_pos(i, o.pos(i));
    }
    for (u32 i = 0; i < 3; ++i) {
        o.set_world_rot(i, o.rot(i));
        o.set_world_scale(i, o.scale(i));
    }
    if (parent != 0 && turns_with_parent(mode)) {
        const f32 s1 = parent_sign(g, mode, parent);
        const f32 s2 = mode == kLinkRotate ? mirror_sign(g, obj) : 1.0f;
        o.set_world_rot(2, o.rot(2) + s1 * s2 * g.view<GameObject>(parent).world_rot(2));
    }
}
GAME_ENTRY(80047C38, object_update_world_transform)

static void object_hierarchy_reset(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    o.set_list_index(kNoListIndex);
    o.set_link_mode(kLinkIndependent);
    o.set_parent(0);
    o.set_child_count(0);
    g.call(core::fn::fill_u16, o.children_addr(0), 4 * kChildCapacity, 0u);
}
GAME_ENTRY(80047E70, object_hierarchy_reset)

static u32 object_has_child(Guest& g, GuestAddr parent, GuestAddr obj) {
    const GameObject p = g.view<GameObject>(parent);
    if (p.child_count() == 0) return 0;
    for (u32 i = 0; i < kChildCapacity; ++i)
        if (p.children(i) == obj) return 1;
    return 0;
}
GAME_ENTRY(80047EB0, object_has_child)

// Calls the function with the first child whose id word matches and the
// address of its entry; at most once.
static void children_apply_by_id(Guest& g, GuestAddr children, u32 id, GuestAddr function) {
    for (u32 i = 0; i < kChildCapacity; ++i) {
        const GuestAddr entry = children + 4 * i;
        const GuestAddr child = g.read_u32(entry);
        if (child == 0 || g.view<GameObject>(child).id() != id) continue;
        g.call_address<void(GuestAddr, GuestAddr)>(function, child, entry);
        return;
    }
}
GAME_ENTRY(80047F34, children_apply_by_id)

// The child keeps its local position, which from now on is relative to the parent.
static void object_attach_child(Guest& g, GuestAddr parent, GuestAddr child) {
    const GameObject p = g.view<GameObject>(parent);
    const GameObject c = g.view<GameObject>(child);
    if (p.child_count() >= static_cast<s16>(kChildCapacity)) {
        fail(g, kAttachFullLine);
        return;
    }
    if (c.parent() != 0) {
        fail(g, kAttachParentedLine);
        return;
    }
    for (u32 i = 0; i < kChildCapacity; ++i) {
        if (p.children(i) != 0) continue;
        p.set_children(i, child);
        c.set_link_mode(kLinkTranslate);
        c.set_list_index(static_cast<s16>(i));
        c.set_parent(parent);
        p.set_child_count(static_cast<s16>(p.child_count() + 1));
        return;
    }
    fail(g, kAttachNoSlotLine);
}
GAME_ENTRY(80047F9C, object_attach_child)

// The object stays where it was last drawn: its cached world position
// becomes its local one.
static void object_detach_child(Guest& g, GuestAddr child) {
    const GameObject c = g.view<GameObject>(child);
    if (c.parent() == 0) {
        fail(g, kDetachUnparentedLine);
        return;
    }
    for (u32 i = 0; i < 3; ++i) c.set_pos(i, c.world_pos(i));
    c.set_link_mode(kLinkIndependent);
    const GameObject p = g.view<GameObject>(c.parent());
    p.set_children(static_cast<u32>(c.list_index()), 0);
    c.set_list_index(kNoListIndex);
    p.set_child_count(static_cast<s16>(p.child_count() - 1));
    c.set_parent(0);
}
GAME_ENTRY(80048060, object_detach_child)

static void object_unlink_child_by_id(Guest& g, GuestAddr children, u32 id) {
    g.call(fn::children_apply_by_id, children, id, fn::object_detach_child.vram);
}
GAME_ENTRY(800480E8, object_unlink_child_by_id)

static void object_move_to_parent(Guest& g, GuestAddr parent, GuestAddr obj) {
    if (g.view<GameObject>(obj).parent() != 0) {
        fail(g, kMoveParentedLine);
        return;
    }
    g.call(fn::object_list_leave_active, obj);
    g.call(fn::object_attach_child, parent, obj);
}
GAME_ENTRY(80048114, object_move_to_parent)

static void object_detach_to_list(Guest& g, GuestAddr child) {
    if (g.view<GameObject>(child).parent() == 0) {
        fail(g, kDetachToListUnparentedLine);
        return;
    }
    g.call(fn::object_detach_child, child);
    g.call(fn::object_list_enter_detached, child);
}
GAME_ENTRY(8004816C, object_detach_to_list)

static void object_detach_child_by_id(Guest& g, GuestAddr children, u32 id) {
    g.call(fn::children_apply_by_id, children, id, fn::object_detach_to_list.vram);
}
GAME_ENTRY(800481B4, object_detach_child_by_id)

static void object_detach_all_children(Guest& g, GuestAddr children, s16 count) {
    g.call(fn::slot_list_apply, children, count, fn::object_detach_to_list.vram, 0u);
}
GAME_ENTRY(800481E0, object_detach_all_children)

}  // namespace game::objects
