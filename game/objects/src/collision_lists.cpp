// The collision lists: entering an object into the lists its collision record
// asks for and taking it out again, keeping each list and the record's
// membership bytes in step so that entering or leaving twice is harmless.
// A removal empties the entry in place: a pass walking the list while a
// contact handler removes an object never sees an entry move.
#include "game/objects/collision.h"

#include "game/engine/collision_bodies.h"
#include "game/objects/manager.h"
#include "game/objects/object.h"
#include "game/objects/slot_list.h"

namespace game::objects {

namespace {

SlotList collision_list(Guest& g, u32 n) { return g.view<SlotList>(g.get(var::object_manager).collision(n)); }

engine::CollisionRecord record_of(Guest& g, GuestAddr obj) {
    return g.view<engine::CollisionRecord>(g.view<engine::CollisionBody>(g.view<GameObject>(obj).body()).record());
}

// Enters the object into list n and marks it listed only when the list took
// it: a full list refuses, and a mark without an entry would keep the object
// out of that list until it is disabled and enabled again.
void enter(Guest& g, const engine::CollisionRecord& r, GuestAddr obj, u32 n) {
    const s16 before = collision_list(g, n).count();
    g.call(fn::collision_list_add, n, obj);
    if (collision_list(g, n).count() != before) r.set_in_list(n, 1);
}

void list_add(Guest& g, GuestAddr obj, u32 n) {
    const engine::CollisionRecord r = record_of(g, obj);
    if (r.in_list(n) != 0) return;
    enter(g, r, obj, n);
}

void list_remove(Guest& g, GuestAddr obj, u32 n) {
    const engine::CollisionRecord r = record_of(g, obj);
    if (r.in_list(n) == 0) return;
    g.call(fn::collision_list_remove, n, obj);
    r.set_in_list(n, 0);
}

// The record of an object that has a body with a record, else none: the
// enable and disable test the body (a body whose record was dropped has
// nothing to enter or leave).
GuestAddr record_if_any(Guest& g, GuestAddr obj) {
    const GuestAddr body = g.view<GameObject>(obj).body();
    return body == 0 ? 0 : g.view<engine::CollisionBody>(body).record();
}

}  // namespace

// A full list has no empty entry: the object is not entered and the count
// stays, where the game stored it at address 0. A later removal finds
// nothing, so the list stays consistent.
static void collision_list_add(Guest& g, u32 n, GuestAddr obj) {
    const SlotList list = collision_list(g, n);
    const GuestAddr entry = g.call(fn::slot_list_first_empty_entry, list.addr());
    if (entry == 0) return;
    g.write_u32(entry, obj);
    list.set_count(static_cast<s16>(list.count() + 1));
}
GAME_ENTRY(8005F9A8, collision_list_add)

static void collision_list_remove(Guest& g, u32 n, GuestAddr obj) {
    const SlotList list = collision_list(g, n);
    for (s32 i = 0; i < kCollisionListCapacity; ++i) {
        const GuestAddr entry = list.entries() + 4u * static_cast<u32>(i);
        if (g.read_u32(entry) != obj) continue;
        g.write_u32(entry, kEmptyEntry);
        list.set_count(static_cast<s16>(list.count() - 1));
        return;
    }
}
GAME_ENTRY(8005F9F4, collision_list_remove)

static void object_collision_list0_add(Guest& g, GuestAddr obj) { list_add(g, obj, 0); }
GAME_ENTRY(8005FA48, object_collision_list0_add)

static void object_collision_list0_remove(Guest& g, GuestAddr obj) { list_remove(g, obj, 0); }
GAME_ENTRY(8005FA94, object_collision_list0_remove)

static void object_collision_list1_add(Guest& g, GuestAddr obj) { list_add(g, obj, 1); }
GAME_ENTRY(8005FAE0, object_collision_list1_add)

static void object_collision_list1_remove(Guest& g, GuestAddr obj) { list_remove(g, obj, 1); }
GAME_ENTRY(8005FB2C, object_collision_list1_remove)

static void object_collision_list3_add(Guest& g, GuestAddr obj) { list_add(g, obj, 3); }
GAME_ENTRY(8005FB74, object_collision_list3_add)

static void object_collision_list3_remove(Guest& g, GuestAddr obj) { list_remove(g, obj, 3); }
GAME_ENTRY(8005FBC0, object_collision_list3_remove)

static void object_collision_list2_add(Guest& g, GuestAddr obj) { list_add(g, obj, kCarrierList); }
GAME_ENTRY(8005FC0C, object_collision_list2_add)

static void object_collision_list2_remove(Guest& g, GuestAddr obj) { list_remove(g, obj, kCarrierList); }
GAME_ENTRY(8005FC5C, object_collision_list2_remove)

// Requests are read only here: changing one while listed takes effect at the
// next disable and restore.
static void object_collision_lists_restore(Guest& g, GuestAddr obj) {
    const engine::CollisionRecord r = record_of(g, obj);
    if (r.list0_request() != 0) g.call(fn::object_collision_list0_add, obj);
    if (r.list1_request() != 0) g.call(fn::object_collision_list1_add, obj);
    if (r.list3_request() != 0) g.call(fn::object_collision_list3_add, obj);
}
GAME_ENTRY(8005FCA8, object_collision_lists_restore)

static void object_collision_lists_remove(Guest& g, GuestAddr obj) {
    const engine::CollisionRecord r = record_of(g, obj);
    for (const u32 n : {0u, 1u, 3u}) {
        if (r.in_list(n) == 0) continue;
        g.call(fn::collision_list_remove, n, obj);
        r.set_in_list(n, 0);
    }
}
GAME_ENTRY(8005FD1C, object_collision_lists_remove)

static void object_collision_enable(Guest& g, GuestAddr obj) {
    const GuestAddr rec = record_if_any(g, obj);
    if (rec == 0) return;
    const engine::CollisionRecord r = g.view<engine::CollisionRecord>(rec);
    if (r.box_active() != 0) g.call(fn::object_collision_lists_restore, obj);
    if (r.is_carrier() != 0 && r.in_list(kCarrierList) == 0) enter(g, r, obj, kCarrierList);
}
GAME_ENTRY(8005FDC4, object_collision_enable)

// List 2 is left whether or not the record still names a carrier.
static void object_collision_disable(Guest& g, GuestAddr obj) {
    const GuestAddr rec = record_if_any(g, obj);
    if (rec == 0) return;
    const engine::CollisionRecord r = g.view<engine::CollisionRecord>(rec);
    if (r.box_active() != 0) g.call(fn::object_collision_lists_remove, obj);
    if (r.in_list(kCarrierList) != 0) {
        g.call(fn::collision_list_remove, kCarrierList, obj);
        r.set_in_list(kCarrierList, 0);
    }
}
GAME_ENTRY(8005FE48, object_collision_disable)

}  // namespace game::objects
