#include "game/objects/membership.h"

#include "game/core/fault.h"
#include "game/engine/object_types.h"
#include "game/objects/collision.h"
#include "game/objects/manager.h"
#include "game/objects/object.h"
#include "game/objects/update.h"
#include "game/objects/walks.h"

namespace game::objects {

namespace {

void fail(Guest& g, s32 line) { g.call(core::fn::game_assert_fail, kObjectsAssertFile, line); }

SlotList active_list(Guest& g) { return g.view<SlotList>(g.get(var::object_manager).active()); }

}  // namespace

static u32 object_is_unlisted(Guest& g, GuestAddr obj) {
    if (!is_valid_object_address(obj)) return 0;
    const GameObject o = g.view<GameObject>(obj);
    if (o.magic() != kObjectMagic) {
        fail(g, 274);
        return 0;
    }
    return o.list_state() == kUnlisted ? 1 : 0;
}
GAME_ENTRY(80043830, object_is_unlisted)

static s32 object_list_entry_index(Guest& g, GuestAddr list_addr, u32 id) {
    const SlotList list = g.view<SlotList>(list_addr);
    const auto entry = [&](s32 i) { return g.read_u32(list.entries() + 4u * static_cast<u32>(i)); };
    if (id_type(id) == kPlayerType) {
        if (entry(kPlayerEntry) == kReservedEntry) g.set(var::draw_order_dirty, u8{1});
        return kPlayerEntry;
    }
    if (id_kind(id) == kIdKindFixedPlace) {
        if (((id >> 8) & 0xFF) > 1) {
            fail(g, 539);
            return kNoIndex;
        }
        const s32 place = static_cast<s32>(id & 0xFF);
        if (entry(place) != kEmptyEntry) {
            fail(g, 528);
            return kNoIndex;
        }
        return place;
    }
    for (s32 i = kFirstFreeEntry; i <= kLastFreeEntry; ++i)
        if (entry(i) == kEmptyEntry) return i;
    return kNoIndex;
}
GAME_ENTRY(80043A88, object_list_entry_index)

static u32 object_list_store_at(Guest& g, GuestAddr list, s16 index, GuestAddr obj) {
    if (g.call(fn::object_is_unlisted, obj) == 0) {
        fail(g, 573);
        return 1;
    }
    if (g.call(fn::slot_list_set, list, index, obj) == 0) {
        fail(g, 585);
        return 1;
    }
    const GameObject o = g.view<GameObject>(obj);
    o.set_list_index(index);
    o.set_link_mode(1);
    return 1;
}
GAME_ENTRY(80043C0C, object_list_store_at)

static u32 object_list_mark_unlisted(Guest& g, GuestAddr obj) {
    if (!is_valid_object_address(obj)) {
        fail(g, 609);
        return 1;
    }
    const GameObject o = g.view<GameObject>(obj);
    if (o.list_index() == kNoIndex) {
        fail(g, 619);
        return 1;
    }
    o.set_list_index(static_cast<s16>(kNoIndex));
    o.set_list_state(kUnlisted);
    g.set(var::draw_order_dirty, u8{1});
    return 1;
}
GAME_ENTRY(80043C94, object_list_mark_unlisted)

static void object_list_take_at(Guest& g, GuestAddr list, s16 index) {
    const GuestAddr taken = g.call(fn::slot_list_take, list, index);
    // An entry without an object has nobody to mark; marking address 0 would
    // read outside guest memory.
    if (taken != 0) g.call(fn::object_list_mark_unlisted, taken);
}
GAME_ENTRY(80043D0C, object_list_take_at)

static u32 object_list_push(Guest& g, GuestAddr ring, GuestAddr obj) {
    if (!is_valid_object_address(obj) || ring == g.get(var::object_manager).active()) return 0;
    const GameObject o = g.view<GameObject>(obj);
    if (o.list_index() != kNoIndex) return 0;
    const s32 index = g.call(fn::slot_list_push, ring, obj);
    if (index == kNoIndex) {
        fail(g, 683);
        return 0;
    }
    o.set_list_index(static_cast<s16>(index));
    o.set_link_mode(1);
    return 1;
}
GAME_ENTRY(80043D34, object_list_push)

static GuestAddr object_list_pop(Guest& g, GuestAddr ring) {
    const GuestAddr obj = g.call(fn::slot_list_pop, ring);
    if (obj == 0) return 0;
    g.call(fn::object_list_mark_unlisted, obj);
    return obj;
}
GAME_ENTRY(80043DD4, object_list_pop)

static void object_list_enter_active(Guest& g, GuestAddr obj) {
    if (!is_valid_object_address(obj)) {
        fail(g, 912);
        return;
    }
    const GameObject o = g.view<GameObject>(obj);
    if (o.magic() != kObjectMagic) {
        fail(g, 922);
        return;
    }
    g.call(fn::object_collision_enable, obj);
    const GuestAddr list = g.get(var::object_manager).active();
    const s32 index = g.call(fn::object_list_entry_index, list, o.id());
    g.call(fn::object_list_store_at, list, static_cast<s16>(index), obj);
    o.set_list_state(kActive);
}
GAME_ENTRY(800440E4, object_list_enter_active)

static u32 object_list_enter_pending(Guest& g, GuestAddr obj) {
    if (g.call(fn::object_is_unlisted, obj) == 0) {
        fail(g, 957);
        return 1;
    }
    if (g.call(fn::object_list_push, g.get(var::object_manager).pending_addr(), obj) != 1) {
        fail(g, 969);
        return 1;
    }
    const GameObject o = g.view<GameObject>(obj);
    o.set_status(0);
    o.set_list_state(kPending);
    return 1;
}
GAME_ENTRY(80044194, object_list_enter_pending)

static void object_enter_active_tree(Guest& g, GuestAddr obj) {
    g.call(fn::object_list_enter_active, obj);
    g.call(fn::object_walk_pre_order, obj, fn::object_first_update.vram);
}
GAME_ENTRY(80044214, object_enter_active_tree)

static u32 object_list_enter_detached(Guest& g, GuestAddr obj) {
    if (g.call(fn::object_is_unlisted, obj) == 0) {
        fail(g, 1104);
        return 1;
    }
    if (g.call(fn::object_list_push, g.get(var::object_manager).detached_addr(), obj) != 1) {
        fail(g, 1115);
        return 1;
    }
    g.view<GameObject>(obj).set_list_state(kDetached);
    return 1;
}
GAME_ENTRY(800443EC, object_list_enter_detached)

// Leaves a reserved entry behind, so the count and the other entries' places
// stay as they are until the next per-frame pass drops it.
static void object_list_leave_active(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    if (o.list_index() == kNoIndex) return fail(g, 1186);
    if (o.list_state() != kActive) return fail(g, 1196);
    if (o.parent() != 0) return fail(g, 1205);
    g.write_u32(active_list(g).entries() + 4u * static_cast<u32>(o.list_index()), kReservedEntry);
    g.call(fn::object_list_mark_unlisted, obj);
}
GAME_ENTRY(800444D0, object_list_leave_active)

static void object_remove_from_active(Guest& g, GuestAddr obj) {
    g.call(fn::object_collision_disable, obj);
    g.call(fn::object_list_leave_active, obj);
}
GAME_ENTRY(8004457C, object_remove_from_active)

// A full stack (150) is not checked: the object stays frozen and unlisted.
static s32 object_suspend(Guest& g, GuestAddr obj) {
    if (obj == 0) {
        fail(g, 1719);
        return kNoIndex;
    }
    if (obj == 1) {
        fail(g, 1726);
        return kNoIndex;
    }
    g.call(fn::object_freeze_tree, obj);
    if (g.view<GameObject>(obj).list_index() != kNoIndex) g.call(fn::object_remove_from_active, obj);
    return g.call(fn::slot_list_push, g.get(var::object_manager).suspended_addr(), obj);
}
GAME_ENTRY(80044D2C, object_suspend)

static GuestAddr object_resume_last(Guest& g) {
    const GuestAddr obj = g.call(fn::slot_list_unpush, g.get(var::object_manager).suspended_addr());
    if (obj == 0) return 0;
    g.call(fn::object_unfreeze_tree, obj);
    g.call(fn::object_list_enter_active, obj);
    return obj;
}
GAME_ENTRY(80044DC0, object_resume_last)

static void object_resume_all(Guest& g) {
    while (g.call(fn::object_resume_last) != 0) {
    }
}
GAME_ENTRY(80044E00, object_resume_all)

static u32 object_set_frozen(Guest& g, GuestAddr obj, u8 flag) {
    const GameObject o = g.view<GameObject>(obj);
    if (o.pool_slot() == 0 && o.status() == 255) {
        fail(g, 1027);
        return 1;
    }
    o.set_frozen(flag);
    if (o.descriptor() != 0) g.view<engine::TypeDescriptor>(o.descriptor()).set_frozen(flag);
    return 1;
}
GAME_ENTRY(800461F4, object_set_frozen)

static u32 object_freeze(Guest& g, GuestAddr obj) { return g.call(fn::object_set_frozen, obj, u8{1}); }
GAME_ENTRY(8004625C, object_freeze)

static void object_freeze_tree(Guest& g, GuestAddr obj) {
    g.call(fn::object_freeze, obj);
    const GameObject o = g.view<GameObject>(obj);
    g.call(fn::slot_list_apply, o.children_addr(0), o.child_count(), fn::object_walk_pre_order.vram, fn::object_freeze.vram);
}
GAME_ENTRY(8004627C, object_freeze_tree)

static u32 object_unfreeze(Guest& g, GuestAddr obj) { return g.call(fn::object_set_frozen, obj, u8{0}); }
GAME_ENTRY(800462C0, object_unfreeze)

static void object_unfreeze_tree(Guest& g, GuestAddr obj) {
    g.call(fn::object_unfreeze, obj);
    const GameObject o = g.view<GameObject>(obj);
    g.call(fn::slot_list_apply, o.children_addr(0), o.child_count(), fn::object_walk_pre_order.vram,
           fn::object_unfreeze.vram);
}
GAME_ENTRY(800462E0, object_unfreeze_tree)

}  // namespace game::objects
