// Riders and carriers: attaching and detaching riders, the carrier pass, the
// landing handlers that look for objects landing on a carrier and the keep
// handlers that let go of riders that left it, and the loading of the
// carrier box and handlers into the collision record.
#include <cmath>

#include "game/core/angles.h"
#include "game/core/memory.h"
#include "game/engine/collision_bodies.h"
#include "game/objects/collision.h"
#include "game/objects/frame_queries.h"
#include "game/objects/manager.h"
#include "game/objects/object.h"
#include "game/objects/slot_list.h"
#include "game/objects/transforms.h"
#include "game/objects/type_data.h"
#include "game/objects/walks.h"

namespace game::objects {

namespace {

using engine::CollisionBody;
using engine::CollisionRecord;

CollisionBody body_view(Guest& g, GuestAddr body) { return g.view<CollisionBody>(body); }
CollisionRecord record_of(Guest& g, GuestAddr body) { return g.view<CollisionRecord>(body_view(g, body).record()); }
f32 scale_of(Guest& g, const CollisionRecord& r, u32 axis) { return g.read_f32(r.scale() + 4u * axis); }

// A frame room for a whole contact record, as the release and notify routines reserve.
inline constexpr u32 kRecordFrameSize = 0xA8;
inline constexpr u32 kRecordFrameAt = 0x10;
inline constexpr u32 kPassFrameSize = 0xE8;
inline constexpr u32 kDetachFrameSize = 0x30;
inline constexpr u32 kDetachWorldAt = 0x1C;
inline constexpr u32 kListScanLimit = 150;
// Parent links followed to a carrier's topmost ancestor at most (a cycle ends there).
inline constexpr u32 kAncestorLimit = 150;

// The carrier placements' frame: the carrier's and a rider's world positions.
inline constexpr u32 kCarryFrameSize = 0x58;
inline constexpr u32 kCarryCarrierAt = 0x40;
inline constexpr u32 kCarryRiderAt = 0x34;

bool takes_part_while_paused(Guest& g, const GameObject& o) { return g.get(kPauseLevel) == 0 || o.update_level() != 0; }
bool may_ride(Guest& g, GuestAddr body) { return (body_view(g, body).contact_flags() & kRideBlockingContacts) == 0; }

// Calls f(child) for the non-empty child slots, as many as the child count
// said before the walk.
template <class F>
void for_each_child(Guest& g, GuestAddr carrier, F f) {
    const GameObject a = g.view<GameObject>(carrier);
    s32 remaining = a.child_count();
    for (s32 i = 0; i < kChildSlots && remaining > 0; ++i) {
        const GuestAddr child = a.children(static_cast<u32>(i));
        if (child == 0) continue;
        --remaining;
        f(child);
    }
}

// Calls f(rider, its record) for the children that ride on the carrier.
template <class F>
void for_each_rider(Guest& g, GuestAddr carrier, F f) {
    for_each_child(g, carrier, [&](GuestAddr child) {
        const GuestAddr body = g.view<GameObject>(child).body();
        if (body != 0 && body_view(g, body).carrier() == carrier) f(g.view<GameObject>(child), record_of(g, body));
    });
}

// A record's box half size or offset on an axis, times its scale.
f32 scaled_half(Guest& g, const CollisionRecord& r, u32 axis) {
    return static_cast<f32>(r.box_half(axis)) * scale_of(g, r, axis);
}
f32 scaled_offset(Guest& g, const CollisionRecord& r, u32 axis) {
    return static_cast<f32>(r.box_offset(axis)) * scale_of(g, r, axis);
}
// The height that puts a rider's box bottom on the carrier box's top, less `lift`.
f32 carrier_top(Guest& g, GuestAddr carrier, f32 lift) {
    const CollisionRecord r = record_of(g, g.view<GameObject>(carrier).body());
    const f32 sy = scale_of(g, r, 1);
    return ((static_cast<f32>(r.carry_half(1)) * sy) - lift) - (sy * static_cast<f32>(r.carry_offset(1)));
}

// Detaches every child that rides on the carrier through `detach`.
template <class Detach>
void release_riders(Guest& g, GuestAddr carrier, Detach& detach) {
    GuestFrame frame(g, kRecordFrameSize);
    const ContactRecord p = g.view<ContactRecord>(frame.at(kRecordFrameAt));
    for_each_child(g, carrier, [&](GuestAddr child) {
        const GuestAddr body = g.view<GameObject>(child).body();
        if (body == 0 || body_view(g, body).carrier() != carrier) return;
        p.set_rider(child);
        p.set_rider_body(body);
        g.call(detach, p.addr());
    });
}

// The carrier box into the contact record: half sizes scaled (x squared for
// the circular top), the centre absolute or relative to the carrier.
void carrier_box(Guest& g, const ContactRecord& p, bool relative, bool circular) {
    const GameObject a = g.view<GameObject>(p.carrier());
    const CollisionRecord r = record_of(g, p.carrier_body());
    if (circular) {
        const f32 radius = static_cast<f32>(r.carry_half(0)) * scale_of(g, r, 0);
        p.set_carrier_box_half(0, radius * radius);
    } else {
        for (u32 k = 0; k < 3; ++k) p.set_carrier_box_half(k, static_cast<f32>(r.carry_half(k)) * scale_of(g, r, k));
    }
    f32 offset[3];
    for (u32 k = 0; k < 3; ++k) offset[k] = static_cast<f32>(r.carry_offset(k)) * scale_of(g, r, k);
    const bool mirrored = g.call(fn::object_frame_is_mirrored, p.carrier()) != 0;
    const f32 x = relative ? 0.0f : a.world_pos(0);
    p.set_carrier_box_pos(0, mirrored ? x - offset[0] : x + offset[0]);
    p.set_carrier_box_pos(1, relative ? offset[1] : a.world_pos(1) + offset[1]);
    p.set_carrier_box_pos(2, a.world_pos(2) + offset[2]);
}

void start_walk(Guest& g, const ContactRecord& p, GuestAddr riders) {
    const SlotList l = g.view<SlotList>(riders);
    p.set_cursor(l.entries());
    p.set_remaining(l.count());
}

// Visits the rider list's candidates while the carrier takes riders: `consider`
// runs for every non-empty entry other than the carrier, with rider and
// rider_body set.
template <class F>
void walk_candidates(Guest& g, const ContactRecord& p, F consider) {
    if (p.capacity() == 0 || p.remaining() == 0) return;
    for (u32 i = 0; i < kListScanLimit; ++i) {
        const GuestAddr b = g.read_u32(p.cursor());
        if (b != 0) {
            if (b != p.carrier()) {
                p.set_rider(b);
                p.set_rider_body(g.view<GameObject>(b).body());
                consider(g.view<GameObject>(b));
            }
            p.set_remaining(static_cast<s16>(p.remaining() - 1));
        }
        p.set_cursor(p.cursor() + 4);
        if (p.capacity() == 0 || p.remaining() == 0) return;
    }
}

// The end of every landing handler: the keep handler looks at the riders.
void keep_step(Guest& g, const ContactRecord& p, bool widen) {
    if (g.view<GameObject>(p.carrier()).child_count() == 0) return;
    if (widen) p.set_carrier_box_half(0, p.carrier_box_half(0) + kKeepWidening);
    if (p.keep_handler() != 0) g.call_address<void(GuestAddr)>(p.keep_handler(), p.addr());
}

void store_relative_velocity(const ContactRecord& p, const GameObject& b) {
    p.set_rel_vx(b.motion().vel(0) - p.carrier_vx());
    p.set_rel_vy(b.motion().vel(1) - p.carrier_vy());
}
bool approaches_rotated(const ContactRecord& p) {
    return p.carrier_sin() * p.rel_vx() + p.carrier_cos() * p.rel_vy() > 0.0f;
}

// Attaches a rider in the carrier's turned frame: its offset from the carrier
// turned by the carrier's angle becomes its local position.
void attach_rotated(Guest& g, const ContactRecord& p) {
    const GameObject a = g.view<GameObject>(p.carrier());
    const GameObject b = g.view<GameObject>(p.rider());
    const f32 dx = b.world_pos(0) - a.world_pos(0), dy = b.world_pos(1) - a.world_pos(1);
    g.call(fn::rider_attach, p.addr());
    b.motion().set_ground_angle(0.0f);
    b.set_link_mode(kLinkRotate);
    b.set_pos(0, p.carrier_cos() * dx - p.carrier_sin() * dy);
    b.set_pos(1, p.carrier_sin() * dx + p.carrier_cos() * dy);
}

void attach_flat(Guest& g, const ContactRecord& p) {
    g.call(fn::rider_attach, p.addr());
    g.view<GameObject>(p.rider()).motion().set_ground_angle(0.0f);
}

// The player object when it is in the rider list (its record's in_list3), else 0.
GuestAddr listed_player(Guest& g) {
    const GuestAddr player = g.call(fn::object_get_player);
    if (player == 0) return 0;
    const GuestAddr body = g.view<GameObject>(player).body();
    if (body == 0 || record_of(g, body).in_list(3) == 0) return 0;
    return player;
}

// The keep handlers: each rider of this carrier stays while `stays` holds,
// else `detach` lets it go.
template <class Stays, class Detach>
void keep_riders(Guest& g, GuestAddr record, Stays stays, Detach& detach) {
    const ContactRecord p = g.view<ContactRecord>(record);
    for_each_child(g, p.carrier(), [&](GuestAddr child) {
        p.set_rider(child);
        const GuestAddr body = g.view<GameObject>(child).body();
        p.set_rider_body(body);
        if (body == 0 || body_view(g, body).carrier() != p.carrier()) return;
        if (!stays(p, g.view<GameObject>(child))) g.call(detach, record);
    });
}

// Box keeping: a rider rising faster than the carrier, touching a floor or
// out of the landing box leaves.
template <class Test>
bool stays_on_box(Guest& g, const ContactRecord& p, const GameObject& c, Test& test) {
    p.set_rel_vy(c.motion().vel(1));
    const f32 vy = c.motion().vel(1);
    if (vy < 0.0f && vy < p.carrier_vy()) return false;
    if (!may_ride(g, p.rider_body())) return false;
    return g.call(test, p.addr()) != 0;
}

}  // namespace

static void rider_attach(Guest& g, GuestAddr record) {
    const ContactRecord p = g.view<ContactRecord>(record);
    p.set_capacity(p.capacity() - 1);
    const GameObject a = g.view<GameObject>(p.carrier());
    const GameObject b = g.view<GameObject>(p.rider());
    for (u32 k = 0; k < 3; ++k) b.set_pos(k, b.pos(k) - a.world_pos(k));
    g.call(fn::object_move_to_parent, p.carrier(), p.rider());
    g.call(fn::object_collision_list3_remove, p.rider());
    body_view(g, p.rider_body()).set_carrier(p.carrier());
}
GAME_ENTRY(80060ED0, rider_attach)

// The rider stands where it was, in the detached list with collision off.
// The player's riding byte is cleared only when it has a work area.
static void rider_detach(Guest& g, GuestAddr record) {
    const ContactRecord p = g.view<ContactRecord>(record);
    GuestFrame frame(g, kDetachFrameSize);
    const GuestAddr world = frame.at(kDetachWorldAt);
    g.call(fn::object_get_world_position, world, p.rider());
    g.call(fn::object_detach_to_list, p.rider());
    g.call(fn::object_collision_disable, p.rider());
    body_view(g, p.rider_body()).set_carrier(0);
    const GameObject b = g.view<GameObject>(p.rider());
    for (u32 k = 0; k < 3; ++k) b.set_pos(k, g.read_f32(world + 4 * k));
    if (id_type(b.id()) == kPlayerType && b.work() != 0) g.write_u8(b.work() + kPlayerWorkRiding, 0);
}
GAME_ENTRY(80060F6C, rider_detach)

static void platform_release_riders(Guest& g, GuestAddr carrier) { release_riders(g, carrier, fn::rider_detach); }
GAME_ENTRY(80060FE0, platform_release_riders)

static void rider_detach_keep_angle(Guest& g, GuestAddr record) {
    g.call(fn::rider_detach, record);
    const GameObject b = g.view<GameObject>(g.view<ContactRecord>(record).rider());
    for (u32 k = 0; k < 3; ++k) b.set_rot(k, b.world_rot(k));
}
GAME_ENTRY(8006106C, rider_detach_keep_angle)

static void platform_release_riders_keep_angle(Guest& g, GuestAddr carrier) {
    release_riders(g, carrier, fn::rider_detach_keep_angle);
}
GAME_ENTRY(800610A0, platform_release_riders_keep_angle)

// The snap landing ignores the rider until the cooldown has run out.
static void rider_detach_with_cooldown(Guest& g, GuestAddr record) {
    const ContactRecord p = g.view<ContactRecord>(record);
    g.call(fn::rider_detach, record);
    const GameObject b = g.view<GameObject>(p.rider());
    for (u32 k = 0; k < 3; ++k) b.set_rot(k, b.world_rot(k));
    body_view(g, p.rider_body()).set_ride_cooldown(kRideCooldownFrames);
}
GAME_ENTRY(8006112C, rider_detach_with_cooldown)

// The handler of the carrier's group gets a record naming only the rider; a
// group without a handler does nothing.
static void rider_notify_carrier_group(Guest& g, GuestAddr rider) {
    const GameObject b = g.view<GameObject>(rider);
    const u32 group = ((g.view<GameObject>(b.parent()).id() & 0xFFFFu) >> kCarrierGroupShift) & kCarrierGroupMask;
    const GuestAddr handler = g.read_u32(kRiderNotifyByGroup + 4 * group);
    GuestFrame frame(g, kRecordFrameSize);
    const ContactRecord p = g.view<ContactRecord>(frame.at(kRecordFrameAt));
    p.set_rider(rider);
    p.set_rider_body(b.body());
    if (handler != 0) g.call_address<void(GuestAddr)>(handler, p.addr());
}
GAME_ENTRY(80061170, rider_notify_carrier_group)

static void carrier_keep_box(Guest& g, GuestAddr record) {
    keep_riders(
        g, record,
        [&](const ContactRecord& p, const GameObject& c) { return stays_on_box(g, p, c, fn::contact_test_land_box); },
        fn::rider_detach);
}
GAME_ENTRY(800611C0, carrier_keep_box)

static void carrier_keep_rotated(Guest& g, GuestAddr record) {
    keep_riders(
        g, record,
        [&](const ContactRecord& p, const GameObject& c) {
            const f32 along = p.carrier_sin() * (c.motion().vel(0) - p.carrier_vx()) +
                              p.carrier_cos() * (c.motion().vel(1) - p.carrier_vy());
            if (along < 0.0f || !may_ride(g, p.rider_body())) return false;
            return g.call(fn::contact_test_land_box_local, p.addr()) != 0;
        },
        fn::rider_detach_keep_angle);
}
GAME_ENTRY(800612B4, carrier_keep_rotated)

static void carrier_keep_velocity_window(Guest& g, GuestAddr record) {
    const f32 low = g.get(kKeepWindowLow), high = g.get(kKeepWindowHigh);
    keep_riders(
        g, record,
        [&](const ContactRecord& p, const GameObject& c) {
            const f32 vx = c.motion().vel(0), vy = c.motion().vel(1);
            if (!(low <= vx && vx <= high && low <= vy && vy <= high) || !may_ride(g, p.rider_body())) return false;
            return g.call(fn::contact_test_local_extent, p.addr()) != 0;
        },
        fn::rider_detach_with_cooldown);
}
GAME_ENTRY(800613B4, carrier_keep_velocity_window)

static void carrier_keep_circular(Guest& g, GuestAddr record) {
    const ContactRecord p = g.view<ContactRecord>(record);
    p.set_carrier_box_half(0, p.carrier_box_half(0) + kKeepWideningCircular);
    keep_riders(
        g, record,
        [&](const ContactRecord& q, const GameObject& c) { return stays_on_box(g, q, c, fn::contact_test_round); },
        fn::rider_detach);
}
GAME_ENTRY(800614CC, carrier_keep_circular)

// Objects of the rider list falling at least as fast as the carrier land on its box.
static void carrier_land_box(Guest& g, GuestAddr record, GuestAddr riders) {
    const ContactRecord p = g.view<ContactRecord>(record);
    start_walk(g, p, riders);
    carrier_box(g, p, false, false);
    walk_candidates(g, p, [&](const GameObject& b) {
        if (!(b.motion().vel(1) >= p.carrier_vy()) || !may_ride(g, p.rider_body()) || !takes_part_while_paused(g, b)) return;
        if (g.call(fn::contact_test_land_box, record) != 0) attach_flat(g, p);
    });
    keep_step(g, p, true);
}
GAME_ENTRY(800615D0, carrier_land_box)

// The player alone; touching a floor, it is marked instead of attached.
static void carrier_land_player_box(Guest& g, GuestAddr record, GuestAddr) {
    const ContactRecord p = g.view<ContactRecord>(record);
    carrier_box(g, p, false, false);
    if (const GuestAddr player = listed_player(g); player != 0) {
        const GameObject b = g.view<GameObject>(player);
        p.set_rider(player);
        store_relative_velocity(p, b);
        if (b.motion().vel(1) >= p.carrier_vy()) {
            p.set_rider_body(b.body());
            if (g.call(fn::contact_test_land_box, record) != 0) {
                if (!may_ride(g, b.body())) {
                    if (b.work() != 0)
                        g.write_u32(b.work() + kPlayerWorkMarks,
                                    g.read_u32(b.work() + kPlayerWorkMarks) | kPlayerMarkRefusedLanding);
                } else {
                    attach_flat(g, p);
                }
            }
        }
    }
    keep_step(g, p, true);
}
GAME_ENTRY(800617DC, carrier_land_player_box)

// Objects approaching the carrier's turned top land on it.
static void carrier_land_rotated(Guest& g, GuestAddr record, GuestAddr riders) {
    const ContactRecord p = g.view<ContactRecord>(record);
    start_walk(g, p, riders);
    carrier_box(g, p, true, false);
    walk_candidates(g, p, [&](const GameObject& b) {
        store_relative_velocity(p, b);
        if (!approaches_rotated(p) || !may_ride(g, p.rider_body()) || !takes_part_while_paused(g, b)) return;
        if (g.call(fn::contact_test_land_rotated, record) != 0) attach_rotated(g, p);
    });
    keep_step(g, p, true);
}
GAME_ENTRY(800619BC, carrier_land_rotated)

// The player alone, and only with no contact at all.
static void carrier_land_player_rotated(Guest& g, GuestAddr record, GuestAddr) {
    const ContactRecord p = g.view<ContactRecord>(record);
    carrier_box(g, p, true, false);
    if (const GuestAddr player = listed_player(g); player != 0) {
        const GameObject b = g.view<GameObject>(player);
        p.set_rider(player);
        store_relative_velocity(p, b);
        if (approaches_rotated(p)) {
            p.set_rider_body(b.body());
            if (body_view(g, b.body()).contact_flags() == 0 && takes_part_while_paused(g, b) &&
                g.call(fn::contact_test_land_rotated, record) != 0) {
                attach_rotated(g, p);
                if ((record_of(g, p.carrier_body()).carry_flags() & 3u) != 0 && b.work() != 0)
                    g.write_u8(b.work() + kPlayerWorkRiding, 1);
            }
        }
    }
    keep_step(g, p, true);
}
GAME_ENTRY(80061C78, carrier_land_player_rotated)

// Riders snap onto the carrier's side: x from the table by their mirroring,
// y where the overlap test found them. The player snaps only when its work
// area allows it; a cooldown keeps a rider off.
static void carrier_land_snap(Guest& g, GuestAddr record, GuestAddr riders) {
    const ContactRecord p = g.view<ContactRecord>(record);
    start_walk(g, p, riders);
    carrier_box(g, p, false, false);
    walk_candidates(g, p, [&](const GameObject& b) {
        if (b.addr() == g.call(fn::object_get_player)) {
            if (b.work() == 0 || g.read_u8(b.work() + kPlayerWorkCanSnap) == 0 ||
                g.read_u8(b.work() + kPlayerWorkAction) == kPlayerActionNoSnap)
                return;
        }
        const CollisionBody body = body_view(g, p.rider_body());
        if (body.ride_cooldown() != 0 || !may_ride(g, p.rider_body())) return;
        const CollisionRecord r = record_of(g, p.rider_body());
        p.set_rider_box_half(0, static_cast<f32>(r.box_half(0)) * scale_of(g, r, 0));
        if (g.call(fn::contact_test_rotated_point, record) == 0) return;
        g.call(fn::rider_attach, record);
        const MotionBlock m = b.motion();
        m.set_ground_angle(0.0f);
        for (u32 k = 0; k < 3; ++k) m.set_vel(k, 0.0f);
        b.set_link_mode(kLinkRotate);
        const u32 side = g.call(fn::object_frame_is_mirrored, b.addr()) != 0 ? 1 : 0;
        b.set_pos(0, g.read_f32(kSnapSideX + 4 * side) * p.rider_box_half(0));
        b.set_pos(1, p.delta(1));
    });
    keep_step(g, p, true);
}
GAME_ENTRY(80061EFC, carrier_land_snap)

// A round top: riders stop falling and keep a part of their x speed.
static void carrier_land_circular(Guest& g, GuestAddr record, GuestAddr riders) {
    const ContactRecord p = g.view<ContactRecord>(record);
    start_walk(g, p, riders);
    carrier_box(g, p, false, true);
    walk_candidates(g, p, [&](const GameObject& b) {
        if (!may_ride(g, p.rider_body()) || !takes_part_while_paused(g, b)) return;
        if (g.call(fn::contact_test_round, record) == 0) return;
        attach_flat(g, p);
        const MotionBlock m = b.motion();
        m.set_vel(1, 0.0f);
        m.set_vel(0, m.vel(0) * g.get(kCircularSpeedFactor));
    });
    keep_step(g, p, false);
}
GAME_ENTRY(800621A8, carrier_land_circular)

static void rider_cooldowns_tick(Guest& g, GuestAddr list) {
    const SlotList l = g.view<SlotList>(list);
    s32 remaining = l.count();
    for (u32 i = 0; i < kListScanLimit && remaining > 0; ++i) {
        const GuestAddr o = g.read_u32(l.entries() + 4 * i);
        if (o == 0) continue;
        --remaining;
        const GuestAddr body = g.view<GameObject>(o).body();
        if (body == 0) continue;
        const CollisionBody b = body_view(g, body);
        if (b.ride_cooldown() != 0) b.set_ride_cooldown(b.ride_cooldown() - 1);
    }
}
GAME_ENTRY(8006237C, rider_cooldowns_tick)

// Every carrier not paused asks its landing handler for riders, with its
// angle's sine and cosine and the velocity of its topmost ancestor.
static void carrier_pass(Guest& g, GuestAddr entries, s16 count) {
    const GuestAddr riders = g.get(var::object_manager).collision(3);
    g.call(fn::rider_cooldowns_tick, riders);
    GuestFrame frame(g, kPassFrameSize);
    const ContactRecord p = g.view<ContactRecord>(frame.at(kCarrierPassRecordAt));
    s32 remaining = count;
    for (u32 i = 0; i < kListScanLimit && remaining > 0; ++i) {
        const GuestAddr carrier = g.read_u32(entries + 4 * i);
        if (carrier == 0) continue;
        --remaining;
        const GameObject a = g.view<GameObject>(carrier);
        if (!takes_part_while_paused(g, a)) continue;
        const CollisionRecord r = record_of(g, a.body());
        p.set_carrier(carrier);
        p.set_carrier_body(a.body());
        p.set_capacity(kChildSlots - a.child_count());
        p.set_landing_handler(r.carry_land());
        p.set_keep_handler(r.carry_keep());
        p.set_carrier_sin(g.call(core::fn::sin_deg, a.rot(2)));
        p.set_carrier_cos(g.call(core::fn::cos_deg, a.rot(2)));
        GameObject top = a;
        for (u32 n = 0; n < kAncestorLimit && top.parent() != 0; ++n) top = g.view<GameObject>(top.parent());
        p.set_carrier_vx(top.motion().vel(0));
        p.set_carrier_vy(top.motion().vel(1));
        if (p.landing_handler() != 0) g.call_address<void(GuestAddr, GuestAddr)>(p.landing_handler(), p.addr(), riders);
    }
}
GAME_ENTRY(800623C8, carrier_pass)

// The type's first per-type element (26 bytes) becomes the box part of the
// record; a type without one leaves the record as it is.
static void collision_record_load_box(Guest& g, GuestAddr obj, GuestAddr record_word) {
    const GuestAddr record = g.read_u32(record_word);
    const GuestAddr first = g.call(fn::type_data_get_first, u32{id_type(g.view<GameObject>(obj).id())});
    g.view<CollisionRecord>(record).set_box_source(first);
    if (first != 0)
        g.call(core::fn::copy_bytes, g.view<CollisionRecord>(record).box_offset_addr(0), first, kFirstElementSize);
}
GAME_ENTRY(80062518, collision_record_load_box)

// The type's second element (14 bytes) gives the carrier box and flags; the
// object's group and handler flag pick the landing and keep handlers.
static void collision_record_load_carrier_box(Guest& g, GuestAddr obj, GuestAddr record_word) {
    const GameObject o = g.view<GameObject>(obj);
    const CollisionRecord r = g.view<CollisionRecord>(g.read_u32(record_word));
    const u32 half = o.id() & 0xFFFFu;
    const u32 group = (half >> kCarrierGroupShift) & kCarrierGroupMask;
    const GuestAddr second = g.call(fn::type_data_get_second, u32{id_type(o.id())});
    r.set_carry_data(second);
    if (second != 0) g.call(core::fn::copy_bytes, r.carry_offset_addr(0), second, kSecondElementSize);
    r.set_carry_angle(o.world_rot(2));
    if ((half & kCarrierHandlerFlag) == 0) {
        r.set_carry_land(g.read_u32(kLandHandlersByGroup + 4 * group));
    } else if (group <= kCarrierFlaggedGroups) {
        if (group == 2) r.set_carry_land(fn::carrier_land_player_rotated.vram);
        else if (group == 3) r.set_carry_land(fn::carrier_land_snap.vram);
        else if (group != 4 && group != 5) r.set_carry_land(fn::carrier_land_player_box.vram);
    }
    r.set_carry_keep(g.read_u32(kKeepHandlersByGroup + 4 * group));
}
GAME_ENTRY(80062564, collision_record_load_carrier_box)

// Stands every rider on the carrier box's top, moved up by `lift`.
static void platform_place_riders(Guest& g, GuestAddr carrier, f32 lift) {
    const f32 base = carrier_top(g, carrier, lift);
    for_each_rider(g, carrier, [&](const GameObject& b, const CollisionRecord& r) {
        b.set_pos(1, -((scaled_half(g, r, 1) + base) + scaled_offset(g, r, 1)));
    });
}
GAME_ENTRY(80062684, platform_place_riders)

// The same, summing the rider's terms first; the carrier's angle is taken
// over even without riders.
static void platform_place_riders_and_angle(Guest& g, GuestAddr carrier, f32 lift) {
    const f32 base = carrier_top(g, carrier, lift);
    for_each_rider(g, carrier, [&](const GameObject& b, const CollisionRecord& r) {
        b.set_pos(1, -((scaled_half(g, r, 1) + scaled_offset(g, r, 1)) + base));
    });
    const GameObject a = g.view<GameObject>(carrier);
    record_of(g, a.body()).set_carry_angle(a.world_rot(2));
}
GAME_ENTRY(80062748, platform_place_riders_and_angle)

static void platform_place_riders_at_side(Guest& g, GuestAddr carrier) {
    for_each_rider(g, carrier, [&](const GameObject& b, const CollisionRecord& r) {
        const u32 side = g.call(fn::object_frame_is_mirrored, b.addr()) != 0 ? 1 : 0;
        b.set_pos(0, g.read_f32(kSnapSideX + 4 * side) * (scale_of(g, r, 0) * static_cast<f32>(r.box_half(0))));
    });
}
GAME_ENTRY(80062818, platform_place_riders_at_side)

// Player riders on a round top: within the radius they stand on the circle
// and stop falling; the callback (when given) places the rider's world
// position P, whose guest address it gets.
static void platform_carry_player(Guest& g, GuestAddr carrier, GuestAddr callback) {
    const GameObject a = g.view<GameObject>(carrier);
    const CollisionRecord ra = record_of(g, a.body());
    const f32 radius = static_cast<f32>(ra.carry_half(0)) * scale_of(g, ra, 0);
    GuestFrame frame(g, kCarryFrameSize);
    const GuestAddr w = frame.at(kCarryCarrierAt), p = frame.at(kCarryRiderAt);
    g.call(fn::object_get_world_position, w, carrier);
    for_each_rider(g, carrier, [&](const GameObject& b, const CollisionRecord& r) {
        if (id_type(b.id()) != kPlayerType) return;
        const MotionBlock m = b.motion();
        const f32 vx = m.vel(0), vy = m.vel(1);
        b.set_pos(0, b.pos(0) - vx);
        b.set_pos(1, b.pos(1) - vy);
        g.call(fn::object_get_world_position, p, b.addr());
        if (callback != 0) g.call_address<void(GuestAddr, GuestAddr, GuestAddr)>(callback, carrier, b.addr(), p);
        else g.write_f32(p, (vx + g.read_f32(p)) - g.read_f32(w));
        const f32 px = g.read_f32(p);
        if (px * px <= radius * radius) {
            const f32 sy = scale_of(g, r, 1);
            g.write_f32(p + 4, ((-sy * static_cast<f32>(r.box_half(1))) - std::sqrt(radius * radius - px * px)) -
                                   sy * static_cast<f32>(r.box_offset(1)));
            m.set_vel(1, 0.0f);
        } else {
            g.write_f32(p + 4, (g.read_f32(p + 4) + vy) - g.read_f32(w + 4));
        }
        b.set_pos(0, g.read_f32(p));
        b.set_pos(1, g.read_f32(p + 4));
    });
}
GAME_ENTRY(800628E4, platform_carry_player)

}  // namespace game::objects
