// The object collision pass and the box tests. An object's box: half sizes
// are the record's s16 halves times the scale vector, the centre is the world
// position plus the scaled offset, whose x is negated while the object's frame
// is mirrored. Every test fills the candidate's side of the contact record.
#include <cmath>

#include "game/engine/collision_bodies.h"
#include "game/gameplay2/states.h"
#include "game/objects/collision.h"
#include "game/objects/frame_queries.h"
#include "game/objects/manager.h"
#include "game/objects/object.h"
#include "game/objects/slot_list.h"

namespace game::objects {

namespace {

using engine::CollisionBody;
using engine::CollisionRecord;

CollisionRecord record_of(Guest& g, GuestAddr body) { return g.view<CollisionRecord>(g.view<CollisionBody>(body).record()); }
f32 scale_of(Guest& g, GuestAddr body, u32 axis) { return g.read_f32(record_of(g, body).scale() + 4u * axis); }
// -1 while the object's frame is mirrored, else +1: the sign of box x offsets.
f32 mirror_sign(Guest& g, GuestAddr obj) { return g.call(fn::object_frame_is_mirrored, obj) != 0 ? -1.0f : 1.0f; }

f32 half_size(Guest& g, GuestAddr body, u32 axis) {
    return scale_of(g, body, axis) * static_cast<f32>(record_of(g, body).box_half(axis));
}
// The centre's y or z offset from the object's position.
f32 centre_offset(Guest& g, GuestAddr body, u32 axis) {
    return scale_of(g, body, axis) * static_cast<f32>(record_of(g, body).box_offset(axis));
}

// The candidate's box on y or z into the record: its half size and its centre
// from the given position.
void rider_axis(Guest& g, const ContactRecord& p, u32 axis, f32 position) {
    const GuestAddr body = p.rider_body();
    p.set_rider_box_half(axis, half_size(g, body, axis));
    p.set_rider_box_pos(axis, position + centre_offset(g, body, axis));
}

GameObject rider_of(Guest& g, const ContactRecord& p) { return g.view<GameObject>(p.rider()); }

// The landing tests' z margin: the boxes must overlap in depth.
bool depth_overlaps(const ContactRecord& p) {
    p.set_overlap(2, (p.carrier_box_half(2) + p.rider_box_half(2)) - std::fabs(p.carrier_box_pos(2) - p.rider_box_pos(2)));
    return p.overlap(2) >= 0.0f;
}

// A landing: the candidate's centre x within the carrier's half width, its box
// reaching into the carrier's from above by less than 16 units, and depth overlap.
u32 land_box(Guest& g, GuestAddr record, bool local) {
    const ContactRecord p = g.view<ContactRecord>(record);
    const GameObject b = rider_of(g, p);
    p.set_rider_box_pos(0, local ? g.call(fn::box_centre_x_local, p.rider(), p.rider_body())
                                 : g.call(fn::box_centre_x_world, p.rider(), p.rider_body()));
    p.set_overlap(0, p.carrier_box_half(0) - std::fabs(p.carrier_box_pos(0) - p.rider_box_pos(0)));
    if (p.overlap(0) < 0.0f) return 0;
    rider_axis(g, p, 1, local ? b.pos(1) : b.world_pos(1));
    const f32 s = p.rider_box_half(1) + p.carrier_box_half(1);
    const f32 d = p.carrier_box_pos(1) - p.rider_box_pos(1);
    p.set_overlap(1, s - d);
    if (!(s >= d) || !(p.overlap(1) < kLandDepthLimit)) return 0;
    rider_axis(g, p, 2, b.world_pos(2));
    return depth_overlaps(p) ? 1 : 0;
}

// The scan's frame: the vector handed to a touched handler.
inline constexpr u32 kScanFrameSize = 0x48;
inline constexpr u32 kScanReversedDeltaAt = 0x30;
// The pass's frame: its contact record.
inline constexpr u32 kPassFrameSize = 0xC8;
inline constexpr u32 kPassRecordAt = 0x28;
inline constexpr u32 kListScanLimit = 150;

// Whether the tester stopped taking part during a response.
bool tester_left(Guest& g, const ContactRecord& p) {
    const GuestAddr body = g.view<GameObject>(p.carrier()).body();
    if (body == 0 || g.view<CollisionBody>(p.carrier_body()).contact_countdown() != 0) return true;
    return record_of(g, body).in_list(0) == 0;
}

bool takes_part_while_paused(Guest& g, const GameObject& o) { return g.get(kPauseLevel) == 0 || o.update_level() != 0; }

// Counts the contact and calls the response: a status-104 tester hits a
// candidate by its box flags, any other tester calls its contact handler.
void respond(Guest& g, const ContactRecord& p, GuestAddr reversed) {
    const GameObject a = g.view<GameObject>(p.carrier());
    const CollisionRecord ra = record_of(g, p.carrier_body());
    const CollisionRecord rb = record_of(g, p.rider_body());
    ra.set_contact_count(ra.contact_count() + 1);
    rb.set_contact_count(rb.contact_count() + 1);
    p.set_capacity(p.capacity() - 1);
    if (a.status() == kStatusHitter && (rb.box_flags() & (kBoxFlagSpinFall | kBoxFlagTouched)) != 0) {
        if ((rb.box_flags() & kBoxFlagSpinFall) != 0) {
            g.call(gameplay2::fn::object_enter_spin_fall_state, p.rider());
        } else if (rb.touched_handler() != 0) {
            for (u32 i = 0; i < 3; ++i) g.write_f32(reversed + 4 * i, -p.delta(i));
            g.call_address<void(GuestAddr, GuestAddr, GuestAddr, GuestAddr)>(rb.touched_handler(), p.rider(), p.carrier(),
                                                                             reversed, p.half_sums_addr(0));
        }
        return;
    }
    if (ra.contact_handler() != 0)
        g.call_address<void(GuestAddr, GuestAddr, GuestAddr, GuestAddr)>(ra.contact_handler(), p.carrier(), p.rider(),
                                                                         p.delta_addr(0), p.half_sums_addr(0));
}

}  // namespace

static f32 box_centre_x_world(Guest& g, GuestAddr obj, GuestAddr body) {
    return g.view<GameObject>(obj).world_pos(0) +
           mirror_sign(g, obj) * scale_of(g, body, 0) * static_cast<f32>(record_of(g, body).box_offset(0));
}
GAME_ENTRY(8005FEBC, box_centre_x_world)

static f32 box_centre_x_local(Guest& g, GuestAddr obj, GuestAddr body) {
    return g.view<GameObject>(obj).pos(0) +
           mirror_sign(g, obj) * scale_of(g, body, 0) * static_cast<f32>(record_of(g, body).box_offset(0));
}
GAME_ENTRY(8005FF38, box_centre_x_local)

static f32 carrier_box_centre_x_world(Guest& g, GuestAddr obj, GuestAddr body) {
    return g.view<GameObject>(obj).world_pos(0) +
           mirror_sign(g, obj) * scale_of(g, body, 0) * static_cast<f32>(record_of(g, body).carry_offset(0));
}
GAME_ENTRY(8005FFB4, carrier_box_centre_x_world)

static f32 carrier_box_offset_x(Guest& g, GuestAddr obj, GuestAddr body) {
    return mirror_sign(g, obj) * scale_of(g, body, 0) * static_cast<f32>(record_of(g, body).carry_offset(0));
}
GAME_ENTRY(80060030, carrier_box_offset_x)

// Touching boxes (centres exactly the sum of the half sizes apart) are in contact.
static u32 contact_test_boxes(Guest& g, GuestAddr record) {
    const ContactRecord p = g.view<ContactRecord>(record);
    const GameObject b = rider_of(g, p);
    p.set_rider_box_pos(0, g.call(fn::box_centre_x_world, p.rider(), p.rider_body()));
    p.set_rider_box_half(0, half_size(g, p.rider_body(), 0));
    if (p.carrier_box_half(0) + p.rider_box_half(0) < std::fabs(p.rider_box_pos(0) - p.carrier_box_pos(0))) return 0;
    for (u32 axis = 1; axis < 3; ++axis) {
        rider_axis(g, p, axis, b.world_pos(axis));
        if (p.rider_box_half(axis) + p.carrier_box_half(axis) < std::fabs(p.rider_box_pos(axis) - p.carrier_box_pos(axis)))
            return 0;
    }
    for (u32 i = 0; i < 3; ++i) {
        p.set_delta(i, p.carrier_box_pos(i) - p.rider_box_pos(i));
        p.set_half_sums(i, p.carrier_box_half(i) + p.rider_box_half(i));
    }
    return 1;
}
GAME_ENTRY(8006009C, contact_test_boxes)

static u32 contact_test_land_box(Guest& g, GuestAddr record) { return land_box(g, record, false); }
GAME_ENTRY(80060274, contact_test_land_box)

// The candidate's position turned into the carrier's frame; the carrier's box
// centre is stored relative to the carrier, unrotated.
static u32 contact_test_land_rotated(Guest& g, GuestAddr record) {
    const ContactRecord p = g.view<ContactRecord>(record);
    const GameObject a = g.view<GameObject>(p.carrier());
    const GameObject b = rider_of(g, p);
    const f32 dx = b.world_pos(0) - a.world_pos(0), dy = b.world_pos(1) - a.world_pos(1);
    const f32 c = p.carrier_cos(), n = p.carrier_sin();
    const f32 rx = c * dx - n * dy, ry = c * dy + n * dx;
    const GuestAddr body = p.rider_body();
    p.set_rider_box_half(1, half_size(g, body, 1));
    p.set_rider_box_half(2, half_size(g, body, 2));
    p.set_rider_box_pos(
        0, rx + mirror_sign(g, p.rider()) * scale_of(g, body, 0) * static_cast<f32>(record_of(g, body).box_offset(0)));
    p.set_rider_box_pos(1, ry + centre_offset(g, body, 1));
    p.set_rider_box_pos(2, b.world_pos(2) + centre_offset(g, body, 2));
    p.set_overlap(0, p.carrier_box_half(0) - std::fabs(p.carrier_box_pos(0) - p.rider_box_pos(0)));
    p.set_overlap(1, (p.rider_box_half(1) + p.carrier_box_half(1)) - (p.carrier_box_pos(1) - p.rider_box_pos(1)));
    const bool depth = depth_overlaps(p);
    return p.overlap(0) >= 0.0f && p.overlap(1) >= 0.0f && p.overlap(1) < kLandDepthLimit && depth ? 1 : 0;
}
GAME_ENTRY(800603E8, contact_test_land_rotated)

// B's centre x from its local position and its centre y from its local y;
// the carrier's fields hold its box in the same frame.
static u32 contact_test_land_box_local(Guest& g, GuestAddr record) { return land_box(g, record, true); }
GAME_ENTRY(80060624, contact_test_land_box_local)

// The candidate's half width to use is in rider_box_half.x already.
static u32 contact_test_rotated_point(Guest& g, GuestAddr record) {
    const ContactRecord p = g.view<ContactRecord>(record);
    const GameObject b = rider_of(g, p);
    p.set_rider_box_pos(0, g.call(fn::box_centre_x_world, p.rider(), p.rider_body()));
    const f32 dx = p.rider_box_pos(0) - p.carrier_box_pos(0);
    const f32 dy = (b.world_pos(1) + centre_offset(g, p.rider_body(), 1)) - p.carrier_box_pos(1);
    const f32 c = p.carrier_cos(), n = p.carrier_sin();
    p.set_delta(0, c * dx - n * dy);
    p.set_delta(1, n * dx + c * dy);
    p.set_overlap(0, p.rider_box_half(0) - std::fabs(p.delta(0)));
    p.set_overlap(1, p.carrier_box_half(1) - std::fabs(p.delta(1)));
    p.set_overlap(2, p.carrier_box_half(2) - std::fabs(b.world_pos(2) - p.carrier_box_pos(2)));
    return p.overlap(0) >= 0.0f && p.overlap(1) >= 0.0f && p.overlap(2) >= 0.0f ? 1 : 0;
}
GAME_ENTRY(80060798, contact_test_rotated_point)

// A rider's local position is relative to its carrier; x is not tested.
static u32 contact_test_local_extent(Guest& g, GuestAddr record) {
    const ContactRecord p = g.view<ContactRecord>(record);
    const GameObject b = rider_of(g, p);
    p.set_overlap(1, p.carrier_box_half(1) - std::fabs(b.pos(1)));
    p.set_overlap(2, p.carrier_box_half(2) - std::fabs(b.pos(2)));
    return p.overlap(1) >= 0.0f && p.overlap(2) >= 0.0f ? 1 : 0;
}
GAME_ENTRY(800608D4, contact_test_local_extent)

// The candidate's box bottom centre within the radius whose square the
// caller put into carrier_box_half.x.
static u32 contact_test_round(Guest& g, GuestAddr record) {
    const ContactRecord p = g.view<ContactRecord>(record);
    const GameObject b = rider_of(g, p);
    const GuestAddr body = p.rider_body();
    p.set_rider_box_half(1, half_size(g, body, 1));
    p.set_rider_box_pos(0, g.call(fn::box_centre_x_world, p.rider(), body));
    p.set_rider_box_pos(1, b.world_pos(1) + centre_offset(g, body, 1));
    p.set_rider_box_pos(2, b.world_pos(2) + centre_offset(g, body, 2));
    const f32 dx = p.carrier_box_pos(0) - p.rider_box_pos(0);
    const f32 dy = p.carrier_box_pos(1) - (p.rider_box_pos(1) + p.rider_box_half(1));
    const f32 dz = p.carrier_box_pos(2) - p.rider_box_pos(2);
    p.set_overlap(0, dx * dx);
    p.set_overlap(1, dy * dy);
    p.set_overlap(2, dz * dz);
    return p.carrier_box_half(0) >= p.overlap(2) + (p.overlap(1) + p.overlap(0)) ? 1 : 0;
}
GAME_ENTRY(80060960, contact_test_round)

// Candidates in list order, until the tester has its 20 contacts or every
// non-empty entry was visited; 0 when the tester stopped taking part during a
// response. Entries a handler clears read 0 and are skipped.
static u32 object_collision_scan(Guest& g, GuestAddr record, GuestAddr list) {
    const ContactRecord p = g.view<ContactRecord>(record);
    const SlotList l = g.view<SlotList>(list);
    p.set_cursor(l.entries());
    p.set_remaining(l.count());
    if (p.capacity() == 0 || p.remaining() == 0) return 1;
    GuestFrame frame(g, kScanFrameSize);
    const GuestAddr reversed = frame.at(kScanReversedDeltaAt);
    for (u32 i = 0;; ++i) {
        const GuestAddr candidate = g.read_u32(p.cursor());
        if (candidate != 0) {
            p.set_remaining(static_cast<s16>(p.remaining() - 1));
            const GameObject b = g.view<GameObject>(candidate);
            const GuestAddr body = b.body();
            if (body != 0 && g.view<CollisionBody>(body).contact_countdown() == 0) {
                p.set_rider(candidate);
                p.set_rider_body(body);
                if (candidate != p.carrier() && b.list_state() != kPendingDelete && takes_part_while_paused(g, b) &&
                    g.call(fn::contact_test_boxes, record) != 0) {
                    respond(g, p, reversed);
                    if (tester_left(g, p)) return 0;
                }
            }
        }
        p.set_cursor(p.cursor() + 4);
        if (p.capacity() == 0 || p.remaining() == 0 || i + 1 >= kListScanLimit) return 1;
    }
}
GAME_ENTRY(80060A90, object_collision_scan)

// Testers in list order; a tester with a running contact_countdown sits out
// and counts it down. A tester without a body (dropped by an earlier
// response) is skipped, where the game read its body at address 0.
static void object_collision_pass(Guest& g, GuestAddr entries, s16 count) {
    const GuestAddr candidates = g.get(var::object_manager).collision(1);
    GuestFrame frame(g, kPassFrameSize);
    const ContactRecord p = g.view<ContactRecord>(frame.at(kPassRecordAt));
    s32 visited = 0;
    for (u32 i = 0; i < kListScanLimit && visited < count; ++i) {
        const GuestAddr tester = g.read_u32(entries + 4 * i);
        if (tester == 0) continue;
        ++visited;
        const GameObject a = g.view<GameObject>(tester);
        const GuestAddr body = a.body();
        if (body == 0) continue;
        const CollisionBody b = g.view<CollisionBody>(body);
        if (b.contact_countdown() != 0) {
            b.set_contact_countdown(b.contact_countdown() - 1);
            continue;
        }
        if (!takes_part_while_paused(g, a)) continue;
        p.set_carrier(tester);
        p.set_carrier_body(body);
        p.set_capacity(kContactsPerScan);
        for (u32 axis = 0; axis < 3; ++axis) p.set_carrier_box_half(axis, half_size(g, body, axis));
        p.set_carrier_box_pos(0, g.call(fn::box_centre_x_world, tester, body));
        for (u32 axis = 1; axis < 3; ++axis) p.set_carrier_box_pos(axis, a.world_pos(axis) + centre_offset(g, body, axis));
        if (g.call(fn::object_collision_scan, p.addr(), candidates) != 0)
            record_of(g, body).set_contact_count(kContactsPerScan - p.capacity());
    }
}
GAME_ENTRY(80060CF0, object_collision_pass)

}  // namespace game::objects
