// Collision bodies made, renewed and freed from the object type's per-type
// data. A failed record or probe allocation frees what was made again, so a
// failed creation leaves the object without a body.
#include "game/engine/collision_bodies.h"

#include "game/core/heap.h"
#include "game/core/memory.h"
#include "game/engine/terrain_probes.h"
#include "game/objects/collision.h"
#include "game/objects/object.h"
#include "game/objects/type_data.h"

namespace game::engine {

namespace {

u32 type_of(Guest& g, GuestAddr obj) { return objects::id_type(g.view<objects::GameObject>(obj).id()); }
CollisionBody body_of(Guest& g, GuestAddr obj) { return g.view<CollisionBody>(g.view<objects::GameObject>(obj).body()); }

// Where the record's list requests lie in the type's first element.
inline constexpr u32 kFirstList0Request = 0x0C;
inline constexpr u32 kFirstList1Request = 0x0E;
inline constexpr u32 kFirstList3Request = 0x10;

}  // namespace

static GuestAddr collision_record_alloc(Guest& g) { return g.call(core::fn::heap_alloc_low, CollisionRecord::kSize); }
GAME_ENTRY(80052840, collision_record_alloc)

static void collision_record_free(Guest& g, GuestAddr body) {
    const CollisionBody b = g.view<CollisionBody>(body);
    g.call(fn::collision_probes_free, body);
    g.call(core::fn::heap_free, b.record());
    b.set_record(0);
}
GAME_ENTRY(80052860, collision_record_free)

static GuestAddr collision_body_alloc(Guest& g) { return g.call(core::fn::heap_alloc_low, CollisionBody::kSize); }
GAME_ENTRY(800528A8, collision_body_alloc)

static void object_collision_body_free(Guest& g, GuestAddr obj) {
    const objects::GameObject o = g.view<objects::GameObject>(obj);
    if (g.view<CollisionBody>(o.body()).record() != 0) {
        g.call(objects::fn::object_collision_disable, obj);
        g.call(fn::collision_record_free, o.body());
    }
    g.call(core::fn::heap_free, o.body());
    o.set_body(0);
}
GAME_ENTRY(800528C8, object_collision_body_free)

static void object_collision_record_drop(Guest& g, GuestAddr obj) {
    const CollisionBody b = body_of(g, obj);
    if (b.record() == 0) return;
    g.call(objects::fn::object_collision_disable, obj);
    g.call(fn::collision_record_free, b.addr());
}
GAME_ENTRY(80052918, object_collision_record_drop)

static void collision_record_take_box(Guest& g, GuestAddr obj, GuestAddr body) {
    if (g.call(objects::fn::type_data_get_first, type_of(g, obj)) == 0) return;
    g.view<CollisionRecord>(g.view<CollisionBody>(body).record()).set_box_active(1);
    g.call(objects::fn::collision_record_load_box, obj, g.view<CollisionBody>(body).record_addr());
}
GAME_ENTRY(80052950, collision_record_take_box)

// The third block's last element holds the terrain mode, not a probe.
static u32 collision_record_take_probes(Guest& g, GuestAddr obj, GuestAddr body) {
    const s32 n = g.call(objects::fn::type_data_get_third_count, type_of(g, obj));
    if (n != 0) return g.call(fn::collision_probes_setup, obj, body, n - 1);
    g.view<CollisionRecord>(g.view<CollisionBody>(body).record()).set_terrain_step(0);
    return 1;
}
GAME_ENTRY(80052994, collision_record_take_probes)

static void collision_record_take_carrier_box(Guest& g, GuestAddr obj, GuestAddr body) {
    if (g.call(objects::fn::type_data_get_second_count, type_of(g, obj)) == 0) return;
    g.view<CollisionRecord>(g.view<CollisionBody>(body).record()).set_is_carrier(1);
    g.call(objects::fn::collision_record_load_carrier_box, obj, g.view<CollisionBody>(body).record_addr());
}
GAME_ENTRY(800529E4, collision_record_take_carrier_box)

static u32 collision_record_build(Guest& g, GuestAddr obj, GuestAddr body) {
    const CollisionBody b = g.view<CollisionBody>(body);
    b.set_record(g.call(fn::collision_record_alloc));
    if (b.record() == 0) return 0;
    g.call(core::fn::fill_bytes, b.record(), CollisionRecord::kSize, 0u);
    g.view<CollisionRecord>(b.record()).set_scale(g.view<objects::GameObject>(obj).scale_addr(0));
    g.call(fn::collision_record_take_box, obj, body);
    g.call(fn::collision_record_take_carrier_box, obj, body);
    return g.call(fn::collision_record_take_probes, obj, body);
}
GAME_ENTRY(80052A28, collision_record_build)

static u32 collision_body_init(Guest& g, GuestAddr obj) {
    const GuestAddr body = g.view<objects::GameObject>(obj).body();
    g.call(core::fn::fill_bytes, body, CollisionBody::kSize, 0u);
    return g.call(fn::collision_record_build, obj, body);
}
GAME_ENTRY(80052AA4, collision_body_init)

// The body's previous record is replaced, not freed.
static u32 collision_body_rebuild(Guest& g, GuestAddr obj) {
    return g.call(fn::collision_record_build, obj, g.view<objects::GameObject>(obj).body());
}
GAME_ENTRY(80052AE4, collision_body_rebuild)

static u32 object_collision_body_create(Guest& g, GuestAddr obj) {
    const objects::GameObject o = g.view<objects::GameObject>(obj);
    o.set_body(g.call(fn::collision_body_alloc));
    if (o.body() == 0) return 0;
    if (g.call(fn::collision_body_init, obj) != 0) return 1;
    g.call(fn::object_collision_body_free, obj);
    return 0;
}
GAME_ENTRY(80052B04, object_collision_body_create)

static u32 object_collision_body_renew(Guest& g, GuestAddr obj) {
    if (g.view<objects::GameObject>(obj).body() == 0) return 1;
    if (g.call(fn::collision_body_rebuild, obj) != 0) return 1;
    g.call(fn::object_collision_body_free, obj);
    return 0;
}
GAME_ENTRY(80052B5C, object_collision_body_renew)

// Changes the list requests, the two flags and the terrain mode only; entering
// the lists is the enable's. A record made while the type had no box data has
// no first element to read the requests from: they stay as they are.
static void object_collision_setup_from_type(Guest& g, GuestAddr obj) {
    if (g.view<objects::GameObject>(obj).body() == 0) return;
    const CollisionBody b = body_of(g, obj);
    const CollisionRecord r = g.view<CollisionRecord>(b.record());
    const u32 type = type_of(g, obj);
    if (g.call(objects::fn::type_data_get_first, type) != 0) {
        const GuestAddr first = r.box_source();
        if (first != 0) {
            r.set_list0_request(g.read_s16(first + kFirstList0Request));
            r.set_list1_request(g.read_s16(first + kFirstList1Request));
            r.set_list3_request(g.read_s16(first + kFirstList3Request));
        }
        r.set_box_active(1);
    }
    if (g.call(objects::fn::type_data_get_second_count, type) != 0) r.set_is_carrier(1);
    if (r.probe_count() != 0) {
        const GuestAddr model = g.call(objects::fn::type_data_get_third, type);
        r.set_terrain_mode(g.read_u16(model + kProbeModelElementSize * static_cast<u32>(r.probe_count())));
        g.call(fn::collision_record_select_terrain_step, b.addr());
    }
}
GAME_ENTRY(80052BA4, object_collision_setup_from_type)

}  // namespace game::engine
