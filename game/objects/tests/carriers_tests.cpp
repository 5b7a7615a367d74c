// Riders and carriers over the manager's real lists and hierarchy: the
// carrier pass, attaching and detaching, the landing handlers with their
// conditions and placements, the keep handlers, and the loading of the
// carrier box and handlers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "collider_fixture.h"
#include "game/core/angles.h"
#include "game/engine/collision_bodies.h"
#include "game/objects/render_records.h"
#include "game/objects/type_data.h"
#include "game/objects/walks.h"

namespace {

using namespace objects_test;
namespace fn = game::objects::fn;
using engine::CollisionBody;
using engine::CollisionRecord;

constexpr GuestAddr kWorks = 0x80340000;  // work areas, 0x100 apart

using RecordSig = void(GuestAddr);
constinit game::Callee<0x80410000u, void(GuestAddr, GuestAddr)> landing{};
constinit game::Callee<0x80410010u, RecordSig> keeping{};

struct CarrierTest : ::testing::Test, ColliderFixture {
    std::vector<std::string> kept;  // what the keep stand-in saw
    game::testing::Fake<void(GuestAddr, GuestAddr)>& landed = fx.fake(landing);
    GameObject carrier = collider(0, 100.0f, 100.0f);
    GuestAddr player = 0;

    CarrierTest() {
        fx.fake(fn::object_get_player).will([this](Guest&) { return player; });
        fx.fake(keeping).will([this](Guest& guest, GuestAddr p) {
            kept.push_back(std::to_string(guest.view<ContactRecord>(p).carrier_box_half(0)));
        });
        // The carrier box: centre 4 above the position, half sizes (10, 4, 5).
        const CollisionRecord r = record(carrier);
        r.set_carry_offset(1, -4);
        r.set_carry_half(0, 10);
        r.set_carry_half(1, 4);
        r.set_carry_half(2, 5);
        r.set_carry_keep(keeping.vram);
        fx.call(fn::collision_list_add, 2u, carrier.addr());
    }

    GuestAddr riders() { return manager().collision_lists_addr(3); }

    // An object with a body at (x, y): box half sizes (2, 4, 1), scale 1.
    GameObject collider(u32 i, f32 x, f32 y, u32 type = 0x4005) {
        const GameObject o = with_body(i, type << 16 | i);
        const CollisionRecord r = record(o);
        o.set_work(kWorks + 0x100 * i);
        r.set_box_half(0, 2);
        r.set_box_half(1, 4);
        r.set_box_half(2, 1);
        for (const GameObject* w : {&o}) {
            w->set_pos(0, x);
            w->set_pos(1, y);
            w->set_world_pos(0, x);
            w->set_world_pos(1, y);
        }
        list_active(o);
        return o;
    }
    void list_active(const GameObject& o) { fx.call(fn::object_list_enter_active, o.addr()); }
    GameObject rider(u32 i, f32 x, f32 y) {
        const GameObject o = collider(i, x, y);
        fx.call(fn::collision_list_add, 3u, o.addr());
        record(o).set_in_list(3, 1);
        return o;
    }
    // The contact record as the carrier pass fills it.
    void prepare(f32 angle = 0.0f) {
        const ContactRecord p = contact();
        p.set_carrier(carrier.addr());
        p.set_carrier_body(carrier.body());
        p.set_capacity(20 - carrier.child_count());
        p.set_keep_handler(keeping.vram);
        p.set_carrier_sin(host_sin(angle));
        p.set_carrier_cos(host_cos(angle));
        p.set_carrier_vx(carrier.motion().vel(0));
        p.set_carrier_vy(carrier.motion().vel(1));
    }
    template <class F>
    void land(F& handler, f32 angle = 0.0f) {
        prepare(angle);
        fx.call(handler, kContact, riders());
    }
};

// --- the carrier pass -------------------------------------------------------------

TEST_F(CarrierTest, ThePassHandsEachCarrierItsRecordOnTheFrame) {
    const GameObject top = collider(5, 0.0f, 0.0f), middle = collider(6, 0.0f, 0.0f);
    top.motion().set_vel(0, 5.0f);
    top.motion().set_vel(1, -6.0f);
    carrier.motion().set_vel(0, 1.0f);
    fx.call(fn::object_move_to_parent, top.addr(), middle.addr());
    fx.call(fn::object_move_to_parent, middle.addr(), carrier.addr());
    carrier.set_rot(2, 30.0f);
    record(carrier).set_carry_land(landing.vram);
    std::vector<ContactRecord> seen;
    landed.will([&](Guest& guest, GuestAddr p, GuestAddr) {
        EXPECT_EQ(p, static_cast<u32>(guest.ctx->r[kestro::kSp]) + kCarrierPassRecordAt);
        const ContactRecord r = guest.view<ContactRecord>(p);
        EXPECT_EQ(r.carrier(), carrier.addr());
        EXPECT_EQ(r.carrier_body(), carrier.body());
        EXPECT_EQ(r.capacity(), 20);
        EXPECT_EQ(r.keep_handler(), keeping.vram);
        EXPECT_EQ(r.carrier_sin(), host_sin(30.0f));
        EXPECT_EQ(r.carrier_cos(), host_cos(30.0f));
        EXPECT_EQ(r.carrier_vx(), 5.0f);  // the topmost ancestor's
        EXPECT_EQ(r.carrier_vy(), -6.0f);
    });
    // Empty slots before and between do not count.
    const SlotList list = manager().collision_lists(2);
    g.write_u32(list.entries(), 0);
    g.write_u32(list.entries() + 8, carrier.addr());
    fx.call(fn::carrier_pass, list.entries(), s16{1});
    ASSERT_EQ(landed.call_count(), 1u);
    EXPECT_EQ(std::get<1>(landed.calls()[0]), riders());
}

TEST_F(CarrierTest, APausedCarrierIsSkippedWholeAndCooldownsTick) {
    record(carrier).set_carry_land(landing.vram);
    const GameObject r = rider(1, 0.0f, 0.0f);
    body(r).set_ride_cooldown(2);
    g.set(kPauseLevel, 1);
    const SlotList list = manager().collision_lists(2);
    fx.call(fn::carrier_pass, list.entries(), list.count());
    EXPECT_EQ(landed.call_count(), 0u);
    EXPECT_EQ(body(r).ride_cooldown(), 1);
    carrier.set_update_level(1);
    fx.call(fn::carrier_pass, list.entries(), list.count());
    EXPECT_EQ(landed.call_count(), 1u);
    EXPECT_EQ(body(r).ride_cooldown(), 0);
    fx.call(fn::carrier_pass, list.entries(), list.count());
    EXPECT_EQ(body(r).ride_cooldown(), 0);
}

// --- attaching and detaching -----------------------------------------------------------

TEST_F(CarrierTest, ALandingRiderBecomesAChildRelativeToTheCarrier) {
    const GameObject r = rider(1, 105.0f, 90.0f);
    r.motion().set_ground_angle(12.0f);
    land(fn::carrier_land_box);
    EXPECT_EQ(r.parent(), carrier.addr());
    EXPECT_EQ(body(r).carrier(), carrier.addr());
    EXPECT_EQ(record(r).in_list(3), 0u);
    EXPECT_EQ(std::make_pair(r.pos(0), r.pos(1)), std::make_pair(5.0f, -10.0f));
    EXPECT_EQ(r.motion().ground_angle(), 0.0f);
    EXPECT_EQ(contact().capacity(), 19);
    EXPECT_EQ(kept, (std::vector<std::string>{std::to_string(14.0f)}));  // widened by 4.0
}

TEST_F(CarrierTest, ADetachedRiderStandsWhereItWasAndThePlayerLosesItsRidingByte) {
    for (const auto& [i, type] : {std::pair{1u, 0x4005u}, std::pair{2u, 0x4001u}}) {
        SCOPED_TRACE(type);
        const GameObject r = collider(i, 105.0f, 90.0f, type);
        fx.call(fn::collision_list_add, 3u, r.addr());
        record(r).set_in_list(3, 1);
        g.write_u8(r.work() + kPlayerWorkRiding, 1);
        land(fn::carrier_land_box);
        ASSERT_EQ(r.parent(), carrier.addr());
        carrier.set_pos(0, 200.0f);  // the carrier moved on
        r.set_pos(0, 7.0f);
        const ContactRecord p = contact();
        p.set_rider(r.addr());
        p.set_rider_body(r.body());
        fx.call(fn::rider_detach, kContact);
        EXPECT_EQ(r.parent(), 0u);
        EXPECT_EQ(r.list_state(), kDetached);
        EXPECT_EQ(body(r).carrier(), 0u);
        EXPECT_EQ(std::make_pair(r.pos(0), r.pos(1)), std::make_pair(207.0f, 90.0f));
        EXPECT_EQ(g.read_u8(r.work() + kPlayerWorkRiding), type == 0x4001 ? 0u : 1u);
        carrier.set_pos(0, 100.0f);
    }
}

TEST_F(CarrierTest, ReleasingLetsGoOfTheCarriersOwnRidersOnly) {
    const GameObject a = rider(1, 105.0f, 90.0f), b = rider(2, 95.0f, 90.0f);
    land(fn::carrier_land_box);
    const GameObject other = collider(3, 0.0f, 0.0f), bodiless = collider(4, 0.0f, 0.0f);
    fx.call(fn::object_move_to_parent, carrier.addr(), other.addr());
    fx.call(fn::object_move_to_parent, carrier.addr(), bodiless.addr());
    body(other).set_carrier(0x80399999);
    bodiless.set_body(0);
    a.set_rot(2, 1.0f);
    a.set_world_rot(2, 33.0f);
    fx.call(fn::platform_release_riders_keep_angle, carrier.addr());
    EXPECT_EQ(a.parent(), 0u);
    EXPECT_EQ(b.parent(), 0u);
    EXPECT_EQ(a.rot(2), 33.0f);
    EXPECT_EQ(other.parent(), carrier.addr());
    EXPECT_EQ(bodiless.parent(), carrier.addr());
}

// --- landing handlers ----------------------------------------------------------------

TEST_F(CarrierTest, TheBoxLandingTakesRidersFallingAtLeastAsFastAsTheCarrier) {
    carrier.motion().set_vel(1, 2.0f);
    fx.call(fn::collision_list_add, 3u, carrier.addr());  // the carrier in its own list is skipped
    const GameObject equal = rider(1, 105.0f, 90.0f), rising = rider(2, 95.0f, 90.0f), blocked = rider(3, 100.0f, 90.0f);
    equal.motion().set_vel(1, 2.0f);
    rising.motion().set_vel(1, 1.5f);
    blocked.motion().set_vel(1, 3.0f);
    body(blocked).set_contact_flags(0x0100);
    const GameObject late = rider(4, 100.0f, 90.0f);  // beyond the count
    late.motion().set_vel(1, 3.0f);
    manager().collision_lists(3).set_count(4);
    land(fn::carrier_land_box);
    EXPECT_EQ(equal.parent(), carrier.addr());
    EXPECT_EQ(rising.parent(), 0u);
    EXPECT_EQ(blocked.parent(), 0u);
    EXPECT_EQ(late.parent(), 0u);  // the carrier's entry counted
}

TEST_F(CarrierTest, AFullCarrierAttachesNobodyButStillKeeps) {
    for (u32 i = 0; i < 20; ++i) fx.call(fn::object_move_to_parent, carrier.addr(), collider(10 + i, 0.0f, 0.0f).addr());
    const GameObject r = rider(1, 105.0f, 90.0f);
    land(fn::carrier_land_box);
    EXPECT_EQ(r.parent(), 0u);
    EXPECT_EQ(kept.size(), 1u);
    // Without children the keep handler is not asked.
    const GameObject lonely = collider(40, 0.0f, 0.0f);
    ContactRecord p = contact();
    p.set_carrier(lonely.addr());
    record(lonely).set_carry_half(0, 1);
    p.set_carrier_body(lonely.body());
    p.set_capacity(20);
    kept.clear();
    fx.call(fn::carrier_land_circular, kContact, riders());
    EXPECT_TRUE(kept.empty());
}

TEST_F(CarrierTest, ARotatedLandingTurnsTheRidersOffsetIntoTheCarriersFrame) {
    const GameObject r = rider(1, 102.0f, 103.0f);
    r.motion().set_vel(0, 1.0f);
    record(carrier).set_carry_offset(1, 0);
    land(fn::carrier_land_rotated, 90.0f);
    ASSERT_EQ(r.parent(), carrier.addr());
    EXPECT_EQ(r.link_mode(), kLinkRotate);
    EXPECT_NEAR(r.pos(0), -3.0f, 1e-6f);  // cos dx - sin dy
    EXPECT_NEAR(r.pos(1), 2.0f, 1e-6f);   // sin dx + cos dy
}

TEST_F(CarrierTest, ThePlayerLandsOnARotatedCarrierOnlyWithoutAnyContact) {
    const GameObject p = rider(1, 102.0f, 103.0f);
    player = p.addr();
    p.motion().set_vel(0, 1.0f);
    record(carrier).set_carry_offset(1, 0);
    record(carrier).set_carry_flags(1);
    body(p).set_contact_flags(0x0001);
    land(fn::carrier_land_player_rotated, 90.0f);
    EXPECT_EQ(p.parent(), 0u);
    body(p).set_contact_flags(0);
    land(fn::carrier_land_player_rotated, 90.0f);
    EXPECT_EQ(p.parent(), carrier.addr());
    EXPECT_EQ(g.read_u8(p.work() + kPlayerWorkRiding), 1u);
}

TEST_F(CarrierTest, ThePlayerBoxLandingMarksAPlayerTouchingAFloor) {
    const GameObject p = rider(1, 105.0f, 90.0f);
    player = p.addr();
    body(p).set_contact_flags(0x0100);
    land(fn::carrier_land_player_box);
    EXPECT_EQ(p.parent(), 0u);
    EXPECT_EQ(g.read_u32(p.work() + kPlayerWorkMarks), kPlayerMarkRefusedLanding);
    body(p).set_contact_flags(0);
    land(fn::carrier_land_player_box);
    EXPECT_EQ(p.parent(), carrier.addr());
}

TEST_F(CarrierTest, ASnappedRiderTakesItsSideFromTheTableAndItsHeightFromTheTest) {
    g.write_f32(kSnapSideX, -1.5f);
    g.write_f32(kSnapSideX + 4, 1.5f);
    record(carrier).set_carry_offset(1, 0);
    const GameObject r = rider(1, 103.0f, 98.0f);
    record(r).set_box_half(0, 4);
    r.motion().set_vel(0, 3.0f);
    mirror(r, true);
    body(r).set_ride_cooldown(kRideCooldownFrames);
    for (s32 frame = 0; frame < kRideCooldownFrames; ++frame) {
        land(fn::carrier_land_snap);
        ASSERT_EQ(r.parent(), 0u) << frame;
        fx.call(fn::rider_cooldowns_tick, riders());
    }
    land(fn::carrier_land_snap);
    ASSERT_EQ(r.parent(), carrier.addr());
    EXPECT_EQ(std::make_pair(r.pos(0), r.pos(1)), std::make_pair(6.0f, -2.0f));
    EXPECT_EQ(r.motion().vel(0), 0.0f);
    EXPECT_EQ(r.link_mode(), kLinkRotate);
}

TEST_F(CarrierTest, ACircularTopKeepsAPartOfTheRidersSpeed) {
    g.set(kCircularSpeedFactor, 0.5f);
    record(carrier).set_carry_offset(1, 0);
    const GameObject r = rider(1, 103.0f, 96.0f);
    r.motion().set_vel(0, 3.0f);
    r.motion().set_vel(1, 5.0f);
    land(fn::carrier_land_circular);
    ASSERT_EQ(r.parent(), carrier.addr());
    EXPECT_EQ(std::make_pair(r.motion().vel(0), r.motion().vel(1)), std::make_pair(1.5f, 0.0f));
    EXPECT_EQ(kept, (std::vector<std::string>{std::to_string(100.0f)}));  // the squared radius, not widened
}

// --- keep handlers --------------------------------------------------------------------

TEST_F(CarrierTest, KeepHandlersLetGoOfRidersThatLeft) {
    const GameObject stays = rider(1, 105.0f, 90.0f), rises = rider(2, 95.0f, 90.0f), touches = rider(3, 100.0f, 90.0f);
    land(fn::carrier_land_box);
    ASSERT_EQ(carrier.child_count(), 3);
    for (const GameObject& o : {stays, rises, touches}) fx.call(fn::object_update_world_transform, o.addr());
    rises.motion().set_vel(1, -1.0f);
    body(touches).set_contact_flags(0x0200);
    prepare();
    fx.call(fn::carrier_keep_box, kContact);
    EXPECT_EQ(stays.parent(), carrier.addr());
    EXPECT_EQ(rises.parent(), 0u);
    EXPECT_EQ(touches.parent(), 0u);
    // The circular keep widens its radius by 16 before testing.
    prepare();
    contact().set_carrier_box_pos(0, 100.0f);
    contact().set_carrier_box_pos(1, 100.0f);
    contact().set_carrier_box_half(0, 0.0f);
    fx.call(fn::carrier_keep_circular, kContact);
    EXPECT_EQ(contact().carrier_box_half(0), 16.0f);
}

// The turned keep lets go of riders moving off the top (leaving keeps their
// angle); the window keep of riders too fast (leaving starts their cooldown).
TEST_F(CarrierTest, TheTurnedAndWindowKeepsLetGoOfRidersByTheirVelocity) {
    g.set(kKeepWindowLow, -2.0f);
    g.set(kKeepWindowHigh, 2.0f);
    struct Case {
        bool window;
        f32 vx, vy;
        bool stays;
    };
    u32 block = 1;
    for (const Case& c : {Case{false, 0.0f, 1.0f, true}, Case{false, 0.0f, -1.0f, false}, Case{true, 2.0f, -2.0f, true},
                          Case{true, 2.5f, 0.0f, false}, Case{true, 0.0f, -2.01f, false}}) {
        SCOPED_TRACE(::testing::Message() << c.window << " " << c.vx << "," << c.vy);
        const GameObject r = rider(block++, 105.0f, 90.0f);
        land(fn::carrier_land_box);
        ASSERT_EQ(r.parent(), carrier.addr());
        r.set_world_rot(2, 9.0f);
        r.motion().set_vel(0, c.vx);
        r.motion().set_vel(1, c.vy);
        prepare();
        // A box around the rider's local position, in the carrier's frame.
        contact().set_carrier_box_pos(0, r.pos(0));
        contact().set_carrier_box_pos(1, r.pos(1) + 4.0f);
        contact().set_carrier_box_half(1, 12.0f);
        if (c.window) fx.call(fn::carrier_keep_velocity_window, kContact);
        else fx.call(fn::carrier_keep_rotated, kContact);
        EXPECT_EQ(r.parent(), c.stays ? carrier.addr() : 0u);
        if (!c.stays) {
            EXPECT_EQ(r.rot(2), 9.0f);
            EXPECT_EQ(body(r).ride_cooldown(), c.window ? kRideCooldownFrames : 0);
        }
        fx.call(fn::platform_release_riders, carrier.addr());
    }
}

// --- carrier box and handlers ---------------------------------------------------------------

TEST_F(CarrierTest, TheHandlerFlagPicksTheLandingHandlerByGroup) {
    constexpr GuestAddr kSecond = 0x80350000;
    fx.fake(fn::type_data_get_second).returns(kSecond);
    for (u32 i = 0; i < 7; ++i) g.write_u16(kSecond + 2 * i, static_cast<u16>(i + 1));
    for (u32 n = 0; n < 12; ++n) g.write_u32(kLandHandlersByGroup + 4 * n, 0x80420000 + n);  // the keep table follows
    for (u32 n = 0; n < 16; ++n) g.write_u32(kKeepHandlersByGroup + 4 * n, 0x80430000 + n);
    struct Case {
        u32 group;
        bool flag;
        GuestAddr land;
    };
    const GuestAddr kept_land = 0x8044DEAD;
    const Case cases[] = {
        {3, false, 0x80420003},
        {0, true, fn::carrier_land_player_box.vram},
        {1, true, fn::carrier_land_player_box.vram},
        {2, true, fn::carrier_land_player_rotated.vram},
        {3, true, fn::carrier_land_snap.vram},
        {4, true, kept_land},
        {5, true, kept_land},
        {6, true, fn::carrier_land_player_box.vram},
        {10, true, fn::carrier_land_player_box.vram},
        {11, true, kept_land},
        {15, true, kept_land},
    };
    const GameObject o = collider(1, 0.0f, 0.0f);
    o.set_world_rot(2, 45.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.group << " " << c.flag);
        o.set_id(0x40050000u | c.group << 10 | (c.flag ? 0x4000u : 0u) | 1u);
        record(o).set_carry_land(kept_land);
        fx.call(fn::collision_record_load_carrier_box, o.addr(), body(o).record_addr());
        EXPECT_EQ(record(o).carry_land(), c.land);
        EXPECT_EQ(record(o).carry_keep(), 0x80430000 + c.group);
    }
    EXPECT_EQ(record(o).carry_data(), kSecond);
    EXPECT_EQ(record(o).carry_offset(0), 1);
    EXPECT_EQ(record(o).carry_half(2), 6);
    EXPECT_EQ(record(o).carry_flags(), 7u);
    EXPECT_EQ(record(o).carry_angle(), 45.0f);
}

TEST_F(CarrierTest, TheGroupsNotifyHandlerGetsARecordNamingTheRider) {
    const GameObject r = rider(1, 105.0f, 90.0f);
    land(fn::carrier_land_box);
    carrier.set_id(0x40050000u | 6u << 10);
    constinit static game::Callee<0x80410020u, RecordSig> notify{};
    auto& notified = fx.fake(notify);
    std::vector<std::pair<GuestAddr, GuestAddr>> named;
    notified.will([&](Guest& guest, GuestAddr p) {
        named.emplace_back(guest.view<ContactRecord>(p).rider(), guest.view<ContactRecord>(p).rider_body());
    });
    g.write_u32(kRiderNotifyByGroup + 4 * 6, notify.vram);
    fx.call(fn::rider_notify_carrier_group, r.addr());
    EXPECT_EQ(named, (std::vector<std::pair<GuestAddr, GuestAddr>>{{r.addr(), r.body()}}));
}

// --- rider placement ---------------------------------------------------------------------

struct PlacementTest : CarrierTest {
    // Two riders of the carrier (box offset y 2, half y 4, scale y 0.5 and 1)
    // and a child riding something else.
    GameObject a = collider(1, 0.0f, 0.0f), b = collider(2, 0.0f, 0.0f, 0x4001), other = collider(3, 0.0f, 0.0f);
    PlacementTest() {
        for (const GameObject& o : {a, b, other}) {
            fx.call(fn::object_move_to_parent, carrier.addr(), o.addr());
            body(o).set_carrier(carrier.addr());
            record(o).set_box_offset(1, 2);
        }
        body(other).set_carrier(0x80399999);
        other.set_pos(1, 77.0f);
        a.set_scale(1, 0.5f);
        carrier.set_scale(1, 2.0f);
    }
};

TEST_F(PlacementTest, RidersStandOnTheCarriersTop) {
    // base = ((4 x 2) - 1.5) - (2 x -4) = 14.5
    fx.call(fn::platform_place_riders, carrier.addr(), 1.5f);
    EXPECT_EQ(a.pos(1), -(((4.0f * 0.5f) + 14.5f) + (2.0f * 0.5f)));
    EXPECT_EQ(b.pos(1), -(((4.0f * 1.0f) + 14.5f) + (2.0f * 1.0f)));
    EXPECT_EQ(other.pos(1), 77.0f);
    fx.call(fn::platform_place_riders_and_angle, carrier.addr(), 1.5f);
    EXPECT_EQ(a.pos(1), -(((4.0f * 0.5f) + (2.0f * 0.5f)) + 14.5f));
    // Without riders the angle is still taken over.
    const GameObject lone = collider(9, 0.0f, 0.0f);
    lone.set_world_rot(2, 12.0f);
    fx.call(fn::platform_place_riders_and_angle, lone.addr(), 0.0f);
    EXPECT_EQ(record(lone).carry_angle(), 12.0f);
}

TEST_F(PlacementTest, SideRidersTakeTheirXFromTheTableByMirroring) {
    g.write_f32(kSnapSideX, -1.5f);
    g.write_f32(kSnapSideX + 4, 1.5f);
    mirror(b, true);
    fx.call(fn::platform_place_riders_at_side, carrier.addr());
    EXPECT_EQ(a.pos(0), -1.5f * (1.0f * 2.0f));
    EXPECT_EQ(b.pos(0), 1.5f * (1.0f * 2.0f));
}

// A round top of radius 10 under the player rider b (the other rider is of another type).
TEST_F(PlacementTest, ThePlayerRidesTheRoundTopWithinItsRadius) {
    record(carrier).set_carry_half(0, 5);
    carrier.set_scale(0, 2.0f);
    struct Case {
        f32 x;  // the player's local x after its velocity is added back
        f32 vy;
        f32 y;
        f32 vy_after;
    };
    const f32 top = -1.0f * 4.0f;  // -(scale y x half y)
    const Case cases[] = {
        {10.0f, 3.0f, (top - 0.0f) - 1.0f * 2.0f, 0.0f},  // the rim
        {6.0f, 3.0f, (top - std::sqrt(100.0f - 36.0f)) - 2.0f, 0.0f},
        {10.5f, 3.0f, ((100.0f + (0.0f - 3.0f)) + 3.0f) - 100.0f, 3.0f},  // beyond: where it was
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        b.set_pos(0, c.x);  // vx 1 is taken off and added back
        b.set_pos(1, 0.0f);
        b.motion().set_vel(0, 1.0f);
        b.motion().set_vel(1, c.vy);
        a.set_pos(0, 50.0f);
        fx.call(fn::platform_carry_player, carrier.addr(), GuestAddr{0});
        EXPECT_EQ(b.pos(0), (1.0f + ((c.x - 1.0f) + 100.0f)) - 100.0f);
        EXPECT_EQ(b.pos(1), c.y);
        EXPECT_EQ(b.motion().vel(1), c.vy_after);
        EXPECT_EQ(a.pos(0), 50.0f);
    }
}

TEST_F(PlacementTest, APositionCallbackGetsTheAddressOfTheRidersWorldPosition) {
    constinit static game::Callee<0x80410030u, void(GuestAddr, GuestAddr, GuestAddr)> place{};
    auto& placed = fx.fake(place);
    placed.will([&](Guest& guest, GuestAddr, GuestAddr, GuestAddr p) {
        EXPECT_LT(p, game::testing::GuestFixture::kStackPointer);
        EXPECT_EQ(guest.read_f32(p), 100.0f + 3.0f - 1.0f);  // the world position after the vx is taken off
        guest.write_f32(p, 40.0f);
    });
    record(carrier).set_carry_half(0, 5);
    b.set_pos(0, 3.0f);
    b.motion().set_vel(0, 1.0f);
    fx.call(fn::platform_carry_player, carrier.addr(), place.vram);
    EXPECT_EQ(placed.calls(), (std::vector<std::tuple<GuestAddr, GuestAddr, GuestAddr>>{
                                  {carrier.addr(), b.addr(), std::get<2>(placed.calls().at(0))}}));
    EXPECT_EQ(b.pos(0), 40.0f);
}

// The game copied from address 0 for a type without the element, and called
// address 0 for a group without a notify handler.
TEST_F(CarrierTest, MissingElementsAndHandlersLeaveEverythingAsItWas) {
    fx.fake(fn::type_data_get_first).returns(0u);
    fx.fake(fn::type_data_get_second).returns(0u);
    const GameObject o = collider(1, 0.0f, 0.0f);
    fx.call(fn::collision_record_load_box, o.addr(), body(o).record_addr());
    fx.call(fn::collision_record_load_carrier_box, o.addr(), body(o).record_addr());
    EXPECT_EQ(record(o).box_half(1), 4);
    EXPECT_EQ(record(o).box_source(), 0u);
    EXPECT_EQ(record(o).carry_data(), 0u);
    const GameObject r = rider(2, 105.0f, 90.0f);
    land(fn::carrier_land_box);
    ASSERT_EQ(r.parent(), carrier.addr());
    fx.call(fn::rider_notify_carrier_group, r.addr());
    EXPECT_EQ(r.parent(), carrier.addr());
}

TEST(CarrierRows, EveryVramIsRegistered) {
    EXPECT_EQ(
        game::testing::unregistered(
            objects::section0_functions(),
            {0x80060ED0, 0x80060F6C, 0x80060FE0, 0x8006106C, 0x800610A0, 0x8006112C, 0x80061170, 0x800611C0, 0x800612B4,
             0x800613B4, 0x800614CC, 0x800615D0, 0x800617DC, 0x800619BC, 0x80061C78, 0x80061EFC, 0x800621A8, 0x8006237C,
             0x800623C8, 0x80062518, 0x80062564, 0x80062684, 0x80062748, 0x80062818, 0x800628E4}),
        std::vector<u32>{});
}

}  // namespace
