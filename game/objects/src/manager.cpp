#include "game/objects/manager.h"

#include <vector>

#include "game/core/fault.h"
#include "game/engine/hook_record.h"
#include "game/objects/collision.h"
#include "game/objects/draw_order.h"
#include "game/objects/membership.h"
#include "game/objects/motion.h"
#include "game/objects/object.h"
#include "game/objects/projection.h"
#include "game/objects/transforms.h"
#include "game/objects/update.h"
#include "game/objects/walks.h"

namespace game::objects {

namespace {

void fail(Guest& g, s32 line) { g.call(core::fn::game_assert_fail, kObjectsAssertFile, line); }

// Takes a pending object out of its ring entry and lists it with a first update.
void promote_from_pending(Guest& g, const ObjectManager& m, GuestAddr obj, s16 index) {
    const SlotList pending = m.pending();
    g.call(fn::object_list_take_at, m.pending_addr(), index);
    pending.set_count(static_cast<s16>(pending.count() - 1));
    g.call(fn::object_enter_active_tree, obj);
}

// Walks every tree of the active list with its current count.
void walk_active(Guest& g, GuestAddr active, GuestAddr walk, GuestAddr function) {
    const SlotList list = g.view<SlotList>(active);
    g.call(fn::slot_list_apply, list.entries(), list.count(), walk, function);
}

// The ordinary objects waiting in the pending ring: those a walk with
// object_promote_pending takes out.
std::vector<GuestAddr> ordinary_pending(Guest& g, const SlotList& pending) {
    std::vector<GuestAddr> out;
    for (s32 i = 0; i < pending.capacity(); ++i) {
        const u32 e = g.read_u32(pending.entries() + 4u * static_cast<u32>(i));
        if (e > kReservedEntry && id_kind(g.view<GameObject>(e).id()) == kIdKindOrdinary) out.push_back(e);
    }
    return out;
}

// Calls one of the hook record's optional functions.
void call_hook(Guest& g, u32 offset, u32 arg) {
    const GuestAddr hook = g.read_u32(g.get(var::hook_record) + offset);
    if (hook != 0) g.call_address<void(u32)>(hook, arg);
}

}  // namespace

static void manager_promote_pending(Guest& g, GuestAddr manager) {
    const ObjectManager m = g.view<ObjectManager>(manager);
    while (m.pending().count() != 0) {
        const GuestAddr obj = g.call(fn::object_list_pop, m.pending_addr());
        if (obj == 0) {
            // A count without a head object would pop nothing for ever.
            fail(g, kPromotePendingLine);
            break;
        }
        g.call(fn::object_enter_active_tree, obj);
    }
    if (m.pending().count() != 0) fail(g, kPendingLeftLine);
}
GAME_ENTRY(80044250, manager_promote_pending)

static void pending_ring_rewind(Guest& g, GuestAddr manager) {
    const SlotList pending = g.view<ObjectManager>(manager).pending();
    pending.set_write_index(0);
    pending.set_read_index(0);
}
GAME_ENTRY(800442E0, pending_ring_rewind)

static void object_promote_pending(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    if (id_kind(o.id()) != kIdKindOrdinary) return;
    promote_from_pending(g, g.get(var::object_manager), obj, o.list_index());
}
GAME_ENTRY(800442F0, object_promote_pending)

static GuestAddr manager_promote_first_fixed(Guest& g, GuestAddr manager) {
    const ObjectManager m = g.view<ObjectManager>(manager);
    const SlotList pending = m.pending();
    for (s32 i = 0; i < pending.capacity(); ++i) {
        const u32 e = g.read_u32(pending.entries() + 4u * static_cast<u32>(i));
        if (e <= kReservedEntry || id_kind(g.view<GameObject>(e).id()) != kIdKindFixedPlace) continue;
        promote_from_pending(g, m, e, static_cast<s16>(i));
        return e;
    }
    return 0;
}
GAME_ENTRY(8004434C, manager_promote_first_fixed)

static void manager_promote_detached(Guest& g, GuestAddr manager) {
    const ObjectManager m = g.view<ObjectManager>(manager);
    while (m.detached().count() != 0) {
        const GuestAddr obj = g.call(fn::object_list_pop, m.detached_addr());
        if (obj == 0) return fail(g, kPromoteDetachedLine);
        g.call(fn::object_list_enter_active, obj);
    }
}
GAME_ENTRY(8004445C, manager_promote_detached)

// Objects are queued with a countdown of 3 and in order, so the third pass
// that sees an object releases it, and the popped object is the ring's head.
static void delete_countdown_step(Guest& g, GuestAddr obj) {
    if (!is_valid_object_address(obj)) return fail(g, kCountdownAddressLine);
    const GameObject o = g.view<GameObject>(obj);
    if (o.delete_countdown() != 1) {
        o.set_delete_countdown(static_cast<u8>(o.delete_countdown() - 1));
        return;
    }
    o.set_delete_countdown(0);
    const GuestAddr head = g.call(fn::object_list_pop, g.get(var::object_manager).doomed_addr());
    if (head == 0) return fail(g, kCountdownPopLine);
    g.view<GameObject>(head).set_list_state(kUnlisted);
    g.call(fn::object_release_tree, head);
}
GAME_ENTRY(80044800, delete_countdown_step)

static void delete_countdown_pass(Guest& g, GuestAddr manager) {
    const ObjectManager m = g.view<ObjectManager>(manager);
    g.call(fn::slot_list_for_each_queued, m.doomed_addr(), fn::delete_countdown_step.vram, m.doomed().entries());
}
GAME_ENTRY(8004488C, delete_countdown_pass)

// The order of the steps is binding: objects created during the pass wait in
// the pending ring, and objects that leave leave a reserved entry behind.
static void objects_per_frame_pass(Guest& g, GuestAddr manager) {
    const ObjectManager m = g.view<ObjectManager>(manager);
    const u32 paused = g.get(kPauseLevel) != 0 ? 1 : 0;
    const GuestAddr active = m.active();
    const SlotList collide = g.view<SlotList>(m.collision(0));
    const SlotList carriers = g.view<SlotList>(m.collision(2));
    const GuestAddr pre = fn::object_walk_pre_order.vram;
    const GuestAddr post = fn::object_walk_post_order.vram;

    g.call(fn::slot_list_drop_reserved, active);
    walk_active(g, active, post, fn::object_save_velocity.vram);
    g.call(fn::object_collision_pass, collide.entries(), collide.count());
    g.call(fn::carrier_pass, carriers.entries(), carriers.count());
    if (g.call(fn::object_get_player) != 0) call_hook(g, engine::HookRecord::light_hook_offset, 0);
    const GuestAddr frame_hook = g.view<engine::HookRecord>(g.get(var::hook_record)).frame_hook();
    if (frame_hook != 0) g.call_address<void()>(frame_hook);
    call_hook(g, engine::HookRecord::list_hook_offset, active);
    walk_active(g, active, pre, g.read_u32(kUpdateSteps + 4 * paused));
    if (g.call(fn::object_get_player) != 0) call_hook(g, engine::HookRecord::light_hook_offset, 1);
    walk_active(g, active, pre, fn::object_update_world_transform.vram);
    walk_active(g, active, pre, fn::object_update_screen_position.vram);
    walk_active(g, active, post, g.read_u32(kClosingSteps + 4 * paused));
}
GAME_ENTRY(800448BC, objects_per_frame_pass)

static void manager_frame_update(Guest& g, GuestAddr manager) {
    const ObjectManager m = g.view<ObjectManager>(manager);
    if (m.active() == 0) return fail(g, kFrameUpdateLine);
    g.call_address<void(u32)>(m.frame_function(), manager);
    g.call(fn::delete_countdown_pass, manager);
    g.call(fn::manager_promote_pending, manager);
    g.call(fn::manager_promote_detached, manager);
    g.call(fn::draw_order_rebuild, manager);
}
GAME_ENTRY(80044A54, manager_frame_update)

// One fixed-place object per frame; done when none was pending.
static u32 manager_phase_fixed_objects(Guest& g, GuestAddr manager) {
    return g.call(fn::manager_promote_first_fixed, manager) == 0 ? 1 : 0;
}
GAME_ENTRY(80044AC8, manager_phase_fixed_objects)

static u32 manager_flush_pending(Guest& g, GuestAddr manager) {
    if (g.get(kFlushHookFirst) != 0) g.call_address<void()>(g.get(kFlushHookFirst));
    if (g.get(kFlushHookSecond) != 0) g.call_address<void()>(g.get(kFlushHookSecond));
    const SlotList pending = g.view<ObjectManager>(manager).pending();
    // Walks until no ordinary object is pending: a first update during a walk
    // may create one at an entry the walk has passed. Other kinds are never
    // promoted here, and a walk that promoted none of the waiting objects
    // would promote nothing the next time either: walking again would never end.
    while (pending.count() != 0) {
        const std::vector<GuestAddr> waiting = ordinary_pending(g, pending);
        if (waiting.empty()) break;
        g.call(fn::slot_list_for_each, g.view<ObjectManager>(manager).pending_addr(), fn::object_promote_pending.vram);
        bool promoted = false;
        for (const GuestAddr obj : waiting) promoted = promoted || g.view<GameObject>(obj).list_state() != kPending;
        if (!promoted) break;
    }
    g.call(fn::manager_promote_detached, manager);
    return 1;
}
GAME_ENTRY(80044AEC, manager_flush_pending)

static u32 manager_step_phased(Guest& g, GuestAddr manager) {
    const ObjectManager m = g.view<ObjectManager>(manager);
    if (m.active() == 0) {
        fail(g, kStepPhasedLine);
        return 0;
    }
    g.call_address<void(u32)>(m.frame_function(), manager);
    const u32 phase = g.get(var::phase);
    g.set(var::phase_result, g.call_address<u32(u32)>(g.read_u32(kPhaseRoutines + 4 * phase), manager));
    g.call(fn::draw_order_rebuild, manager);
    if (g.get(var::phase_result) == 0) return 0;
    if (phase + 1 < 2) {
        g.set(var::phase, phase + 1);
        return 0;
    }
    g.set(var::phase, 0u);
    g.call(fn::pending_ring_rewind, manager);
    return 1;
}
GAME_ENTRY(80044B80, manager_step_phased)

}  // namespace game::objects
