// The object collision pass over the manager's real collision lists: box
// centres and mirroring, the box tests, the tester's scan with its limits,
// pausing, the responses of a status-104 tester, handlers that change the
// lists, and agreement with a host all-pairs box test.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <tuple>
#include <vector>

#include "collider_fixture.h"
#include "game/engine/collision_bodies.h"
#include "game/gameplay2/states.h"
#include "game/objects/render_records.h"

namespace {

using namespace objects_test;
namespace fn = game::objects::fn;
using engine::CollisionBody;
using engine::CollisionRecord;

using HandlerSig = void(GuestAddr, GuestAddr, GuestAddr, GuestAddr);
constinit game::Callee<0x80410000u, HandlerSig> contact_handler{};
constinit game::Callee<0x80410010u, HandlerSig> touched_handler{};

struct Box {
    f32 x, y, z;     // the object's world position
    s16 ox, oy, oz;  // box offset
    s16 hx, hy, hz;  // half sizes
    f32 sx = 1.0f, sy = 1.0f, sz = 1.0f;
};

// One handler call as the handler saw it.
struct Call {
    char which;  // 'c' contact, 't' touched, 's' spin fall
    GuestAddr first, second;
    std::vector<f32> vector, half_sums;
    bool operator==(const Call&) const = default;
};

struct CollisionPassTest : ::testing::Test, ColliderFixture {
    std::vector<Call> calls;
    std::function<void(GuestAddr, GuestAddr)> on_contact;  // runs inside the contact handler

    CollisionPassTest() {
        const auto vec = [](Guest& guest, GuestAddr at) {
            return std::vector<f32>{guest.read_f32(at), guest.read_f32(at + 4), guest.read_f32(at + 8)};
        };
        fx.fake(contact_handler).will([this, vec](Guest& guest, GuestAddr a, GuestAddr b, GuestAddr d, GuestAddr h) {
            calls.push_back({'c', a, b, vec(guest, d), vec(guest, h)});
            if (on_contact) on_contact(a, b);
        });
        fx.fake(touched_handler).will([this, vec](Guest& guest, GuestAddr b, GuestAddr a, GuestAddr d, GuestAddr h) {
            EXPECT_LT(d, game::testing::GuestFixture::kStackPointer);
            EXPECT_GE(d, game::testing::GuestFixture::kStackPointer - 0x200);
            calls.push_back({'t', b, a, vec(guest, d), vec(guest, h)});
        });
        fx.fake(gameplay2::fn::object_enter_spin_fall_state).will([this](Guest&, GuestAddr b) {
            calls.push_back({'s', b, 0, {}, {}});
        });
    }

    GameObject collider(u32 i, const Box& b) {
        const GameObject o = with_body(i, 0x40050000 + i);
        record(o).set_contact_handler(contact_handler.vram);
        place(o, b);
        return o;
    }
    void place(const GameObject& o, const Box& b) {
        const CollisionRecord r = record(o);
        o.set_world_pos(0, b.x);
        o.set_world_pos(1, b.y);
        o.set_world_pos(2, b.z);
        o.set_scale(0, b.sx);
        o.set_scale(1, b.sy);
        o.set_scale(2, b.sz);
        const s16 offsets[] = {b.ox, b.oy, b.oz}, halves[] = {b.hx, b.hy, b.hz};
        for (u32 k = 0; k < 3; ++k) {
            r.set_box_offset(k, offsets[k]);
            r.set_box_half(k, halves[k]);
        }
    }
    void enter(u32 n, const GameObject& o) {
        fx.call(fn::collision_list_add, n, o.addr());
        record(o).set_in_list(n, 1);
    }
    void run_pass() {
        const SlotList l = manager().collision_lists(0);
        fx.call(fn::object_collision_pass, l.entries(), l.count());
    }
    // The contact record with A's box as the pass fills it and B named.
    void prepare(const GameObject& a, const GameObject& b) {
        const ContactRecord p = contact();
        p.set_carrier(a.addr());
        p.set_carrier_body(a.body());
        p.set_rider(b.addr());
        p.set_rider_body(b.body());
        const CollisionRecord r = record(a);
        for (u32 k = 0; k < 3; ++k) {
            p.set_carrier_box_half(k, a.scale(k) * static_cast<f32>(r.box_half(k)));
            p.set_carrier_box_pos(k, a.world_pos(k) + a.scale(k) * static_cast<f32>(r.box_offset(k)));
        }
    }
};

TEST_F(CollisionPassTest, BoxCentresNegateTheXOffsetOfAMirroredObject) {
    const GameObject o = collider(0, {100.0f, 0.0f, 0.0f, 10, 0, 0, 1, 1, 1, 2.0f});
    o.set_pos(0, 40.0f);
    record(o).set_carry_offset(0, -3);
    for (const bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored);
        mirror(o, mirrored);
        const f32 m = mirrored ? -1.0f : 1.0f;
        EXPECT_EQ(fx.call(fn::box_centre_x_world, o.addr(), o.body()), 100.0f + m * 20.0f);
        EXPECT_EQ(fx.call(fn::box_centre_x_local, o.addr(), o.body()), 40.0f + m * 20.0f);
        EXPECT_EQ(fx.call(fn::carrier_box_centre_x_world, o.addr(), o.body()), 100.0f - m * 6.0f);
        EXPECT_EQ(fx.call(fn::carrier_box_offset_x, o.addr(), o.body()), -m * 6.0f);
    }
}

TEST_F(CollisionPassTest, TouchingBoxesCollideAndTheHandlerGetsDeltaAndHalfSums) {
    const GameObject a = collider(0, {0.0f, 0.0f, 0.0f, 0, 0, 0, 5, 4, 3});
    const GameObject b = collider(1, {6.0f, 2.0f, 1.0f, 4, 0, 0, 5, 2, 1, 1.0f});
    enter(0, a);
    enter(1, b);
    for (const f32 x : {6.0f, 6.01f}) {  // box centres 10 and 10.01 apart
        SCOPED_TRACE(x);
        calls.clear();
        b.set_world_pos(0, x);
        run_pass();
        if (x == 6.0f) {
            EXPECT_EQ(calls, (std::vector<Call>{{'c', a.addr(), b.addr(), {-10.0f, -2.0f, -1.0f}, {10.0f, 6.0f, 4.0f}}}));
            EXPECT_EQ(record(a).contact_count(), 1);
            EXPECT_EQ(record(b).contact_count(), 1);
        } else {
            EXPECT_TRUE(calls.empty());
            EXPECT_EQ(record(a).contact_count(), 0);  // replaced by this frame's count
        }
    }
    // A candidate's offset +4 at x 14 puts its centre at 18, out of reach;
    // mirrored, the offset lies to the left and the centre at 10, touching.
    b.set_world_pos(0, 14.0f);
    for (const bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored);
        mirror(b, mirrored);
        calls.clear();
        run_pass();
        EXPECT_EQ(calls.size(), mirrored ? 1u : 0u);
    }
}

TEST_F(CollisionPassTest, ATesterHandlesAtMost20ContactsInListOrder) {
    const GameObject a = collider(0, {0.0f, 0.0f, 0.0f, 0, 0, 0, 50, 50, 50});
    enter(0, a);
    std::vector<GuestAddr> candidates;
    for (u32 i = 1; i <= 25; ++i) {
        const GameObject b = collider(i, {static_cast<f32>(i), 0.0f, 0.0f, 0, 0, 0, 1, 1, 1});
        enter(1, b);
        candidates.push_back(b.addr());
    }
    run_pass();
    ASSERT_EQ(calls.size(), 20u);
    for (u32 i = 0; i < 20; ++i) EXPECT_EQ(calls[i].second, candidates[i]);
    EXPECT_EQ(record(a).contact_count(), 20);
    EXPECT_EQ(g.view<CollisionRecord>(kRecords + 128 * 21).contact_count(), 0);
}

TEST_F(CollisionPassTest, ACountingDownCandidateIsSkippedButCountsAsVisited) {
    const GameObject a = collider(0, {0.0f, 0.0f, 0.0f, 0, 0, 0, 50, 50, 50});
    enter(0, a);
    const SlotList l1 = manager().collision_lists(1);
    const GameObject b1 = collider(1, {0.0f, 0.0f, 0.0f, 0, 0, 0, 1, 1, 1});
    const GameObject b2 = collider(2, {0.0f, 0.0f, 0.0f, 0, 0, 0, 1, 1, 1});
    const GameObject b3 = collider(3, {0.0f, 0.0f, 0.0f, 0, 0, 0, 1, 1, 1});
    const GameObject late = collider(4, {0.0f, 0.0f, 0.0f, 0, 0, 0, 1, 1, 1});
    body(b1).set_contact_countdown(5);
    for (const auto& [i, o] : {std::pair{0u, b1}, std::pair{2u, b2}, std::pair{3u, b3}, std::pair{4u, late}})
        g.write_u32(l1.entries() + 4 * i, o.addr());
    l1.set_count(3);  // the scan visits three non-empty entries
    run_pass();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].second, b2.addr());
    EXPECT_EQ(calls[1].second, b3.addr());
    EXPECT_EQ(body(b1).contact_countdown(), 5);
    // A counting-down tester sits out and counts down.
    body(a).set_contact_countdown(2);
    calls.clear();
    run_pass();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(body(a).contact_countdown(), 1);
}

TEST_F(CollisionPassTest, WhilePausedOnlyObjectsWithAnUpdateLevelTakePart) {
    const GameObject a = collider(0, {0.0f, 0.0f, 0.0f, 0, 0, 0, 5, 5, 5});
    const GameObject b = collider(1, {0.0f, 0.0f, 0.0f, 0, 0, 0, 5, 5, 5});
    enter(0, a);
    enter(1, b);
    struct Case {
        u8 pause, a_level, b_level;
        std::size_t calls;
    };
    for (const Case& c : {Case{0, 0, 0, 1}, Case{1, 0, 1, 0}, Case{1, 1, 0, 0}, Case{1, 1, 1, 1}, Case{2, 1, 1, 1}}) {
        SCOPED_TRACE(::testing::Message() << int{c.pause} << int{c.a_level} << int{c.b_level});
        g.set(kPauseLevel, c.pause);
        a.set_update_level(c.a_level);
        b.set_update_level(c.b_level);
        calls.clear();
        run_pass();
        EXPECT_EQ(calls.size(), c.calls);
    }
}

TEST_F(CollisionPassTest, AStatus104TesterHitsCandidatesByTheirBoxFlags) {
    const GameObject a = collider(0, {0.0f, 0.0f, 0.0f, 0, 0, 0, 5, 5, 5});
    const GameObject b = collider(1, {3.0f, 1.0f, 0.0f, 0, 0, 0, 5, 5, 5});
    enter(0, a);
    enter(1, b);
    record(b).set_touched_handler(touched_handler.vram);
    struct Case {
        u8 status;
        u16 flags;
        GuestAddr touched;
        std::vector<Call> calls;
    };
    const Call contact{'c', a.addr(), b.addr(), {-3.0f, -1.0f, 0.0f}, {10.0f, 10.0f, 10.0f}};
    const Call touched{'t', b.addr(), a.addr(), {3.0f, 1.0f, -0.0f}, {10.0f, 10.0f, 10.0f}};
    const Call spin{'s', b.addr(), 0, {}, {}};
    const Case cases[] = {
        {104, 0x0000, touched_handler.vram, {contact}},
        {104, 0x4000, touched_handler.vram, {spin}},
        {104, 0xC000, touched_handler.vram, {spin}},
        {104, 0x8000, touched_handler.vram, {touched}},
        {104, 0x8000, 0, {}},
        {103, 0xC000, touched_handler.vram, {contact}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int{c.status} << " " << c.flags);
        a.set_status(c.status);
        record(b).set_box_flags(c.flags);
        record(b).set_touched_handler(c.touched);
        calls.clear();
        run_pass();
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(record(a).contact_count(), 1);
    }
}

TEST_F(CollisionPassTest, HandlersMayRemoveEntriesAndAddBehindTheCursor) {
    const GameObject a = collider(0, {0.0f, 0.0f, 0.0f, 0, 0, 0, 50, 50, 50});
    enter(0, a);
    std::vector<GameObject> bs;
    for (u32 i = 1; i <= 4; ++i) {
        bs.push_back(collider(i, {0.0f, 0.0f, 0.0f, 0, 0, 0, 1, 1, 1}));
        enter(1, bs.back());
    }
    const GameObject added = collider(5, {0.0f, 0.0f, 0.0f, 0, 0, 0, 1, 1, 1});
    // On the second contact: B1 (behind) and B3 (ahead) leave, a new one takes B1's place.
    on_contact = [&](GuestAddr, GuestAddr b) {
        if (b != bs[1].addr()) return;
        fx.call(fn::collision_list_remove, 1u, bs[0].addr());
        fx.call(fn::collision_list_remove, 1u, bs[2].addr());
        fx.call(fn::collision_list_add, 1u, added.addr());
    };
    run_pass();
    std::vector<GuestAddr> seen;
    for (const Call& c : calls) seen.push_back(c.second);
    EXPECT_EQ(seen, (std::vector<GuestAddr>{bs[0].addr(), bs[1].addr(), bs[3].addr()}));
    EXPECT_EQ(g.read_u32(manager().collision_lists(1).entries()), added.addr());
}

TEST_F(CollisionPassTest, ATesterThatLeavesDuringAResponseEndsItsScan) {
    const GameObject a = collider(0, {0.0f, 0.0f, 0.0f, 0, 0, 0, 50, 50, 50});
    enter(0, a);
    for (u32 i = 1; i <= 3; ++i) enter(1, collider(i, {0.0f, 0.0f, 0.0f, 0, 0, 0, 1, 1, 1}));
    const std::function<void(GuestAddr)> leaves[] = {
        [&](GuestAddr) { record(a).set_in_list(0, 0); },
        [&](GuestAddr) { body(a).set_contact_countdown(1); },
        [&](GuestAddr) { a.set_body(0); },
    };
    for (const auto& leave : leaves) {
        const GuestAddr b = a.body() != 0 ? a.body() : kBodies;
        a.set_body(b);
        record(a).set_in_list(0, 1);
        body(a).set_contact_countdown(0);
        record(a).set_contact_count(7);
        calls.clear();
        on_contact = [&](GuestAddr, GuestAddr) { leave(0); };
        run_pass();
        EXPECT_EQ(calls.size(), 1u);
        EXPECT_EQ(g.view<CollisionRecord>(kRecords).contact_count(), 8);  // not replaced
    }
}

// A tester that lost its body while listed is passed over, where the game
// read the body at address 0; the testers after it still run.
TEST_F(CollisionPassTest, ATesterWithoutABodyIsPassedOver) {
    const GameObject lost = collider(0, {0.0f, 0.0f, 0.0f, 0, 0, 0, 5, 5, 5});
    const GameObject a = collider(1, {0.0f, 0.0f, 0.0f, 0, 0, 0, 5, 5, 5});
    const GameObject b = collider(2, {0.0f, 0.0f, 0.0f, 0, 0, 0, 5, 5, 5});
    enter(0, lost);
    enter(0, a);
    enter(1, b);
    lost.set_body(0);
    run_pass();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, a.addr());
}

TEST_F(CollisionPassTest, APairInBothListsIsHandledFromBothSides) {
    const GameObject a = collider(0, {0.0f, 0.0f, 0.0f, 0, 0, 0, 5, 5, 5});
    const GameObject b = collider(1, {2.0f, 0.0f, 0.0f, 0, 0, 0, 5, 5, 5});
    for (const GameObject& o : {a, b}) {
        enter(0, o);
        enter(1, o);
    }
    run_pass();
    EXPECT_EQ(calls, (std::vector<Call>{{'c', a.addr(), b.addr(), {-2.0f, 0.0f, 0.0f}, {10.0f, 10.0f, 10.0f}},
                                        {'c', b.addr(), a.addr(), {2.0f, 0.0f, 0.0f}, {10.0f, 10.0f, 10.0f}}}));
    EXPECT_EQ(record(a).contact_count(), 2);  // its own scan's 1, then B's contact
    EXPECT_EQ(record(b).contact_count(), 1);  // A's contact, replaced by its own scan
}

TEST_F(CollisionPassTest, LandingTestsAcceptLessThan16UnitsOfDepth) {
    const GameObject a = collider(0, {0.0f, 0.0f, 0.0f, 0, 0, 0, 10, 5, 5});
    const GameObject b = collider(1, {3.0f, 5.9f, 2.0f, 0, 0, 0, 2, 5, 1});
    b.set_pos(0, 3.0f);
    struct Case {
        f32 x, y, z;
        u32 result;
    };
    for (const Case& c :
         {Case{3.0f, 5.9f, 2.0f, 1}, Case{3.0f, 6.0f, 2.0f, 0}, Case{3.0f, -10.0f, 2.0f, 1}, Case{3.0f, -10.01f, 2.0f, 0},
          Case{10.0f, 0.0f, 0.0f, 1}, Case{10.5f, 0.0f, 0.0f, 0}, Case{0.0f, 0.0f, 6.0f, 1}, Case{0.0f, 0.0f, 6.5f, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << "," << c.z);
        b.set_world_pos(0, c.x);
        b.set_world_pos(1, c.y);
        b.set_world_pos(2, c.z);
        prepare(a, b);
        EXPECT_EQ(fx.call(fn::contact_test_land_box, kContact), c.result);
        // The local form reads B's local x and y and its world z.
        b.set_pos(0, c.x);
        b.set_pos(1, c.y);
        b.set_world_pos(0, 99.0f);
        b.set_world_pos(1, 99.0f);
        EXPECT_EQ(fx.call(fn::contact_test_land_box_local, kContact), c.result);
    }
    b.set_world_pos(0, 3.0f);
    b.set_world_pos(1, 5.9f);
    b.set_world_pos(2, 2.0f);
    fx.call(fn::contact_test_land_box, kContact);
    EXPECT_EQ(contact().overlap(0), 7.0f);
    EXPECT_EQ(contact().overlap(1), 10.0f - (0.0f - 5.9f));
    EXPECT_EQ(contact().overlap(2), 4.0f);
}

TEST_F(CollisionPassTest, TheRoundTestComparesWithTheSquaredRadius) {
    const GameObject a = collider(0, {0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0, 0});
    const GameObject b = collider(1, {10.0f, -3.0f, 0.0f, 0, 0, 0, 0, 3, 0});  // its box bottom at y 0
    for (const auto& [x, result] : {std::pair{10.0f, 1u}, std::pair{10.01f, 0u}, std::pair{-10.0f, 1u}}) {
        SCOPED_TRACE(x);
        b.set_world_pos(0, x);
        prepare(a, b);
        contact().set_carrier_box_half(0, 100.0f);
        EXPECT_EQ(fx.call(fn::contact_test_round, kContact), result);
        EXPECT_EQ(contact().overlap(0), x * x);
        EXPECT_EQ(contact().overlap(1), 0.0f);
    }
}

TEST_F(CollisionPassTest, TheRotatedAndLocalTestsWorkInTheCarriersFrame) {
    const GameObject a = collider(0, {100.0f, 50.0f, 0.0f, 0, 0, 0, 10, 4, 5});
    const GameObject b = collider(1, {100.0f, 42.0f, 0.0f, 0, 0, 0, 2, 4, 1});
    prepare(a, b);
    // Turned by 90 degrees: B 8 units above A lies 8 units along -x of A's frame.
    contact().set_carrier_sin(1.0f);
    contact().set_carrier_cos(0.0f);
    for (u32 k = 0; k < 2; ++k) contact().set_carrier_box_pos(k, 0.0f);
    EXPECT_EQ(fx.call(fn::contact_test_land_rotated, kContact), 1u);
    EXPECT_EQ(contact().rider_box_pos(0), 8.0f);
    EXPECT_EQ(contact().rider_box_pos(1), 0.0f);
    b.set_world_pos(1, 30.0f);
    EXPECT_EQ(fx.call(fn::contact_test_land_rotated, kContact), 0u);
    // The rotated point test: B's centre relative to the carrier's box centre, turned.
    prepare(a, b);
    contact().set_carrier_sin(1.0f);
    contact().set_carrier_cos(0.0f);
    contact().set_rider_box_half(0, 25.0f);
    EXPECT_EQ(fx.call(fn::contact_test_rotated_point, kContact), 1u);
    EXPECT_EQ(contact().delta(0), 20.0f);
    EXPECT_EQ(contact().delta(1), 0.0f);
    contact().set_rider_box_half(0, 19.0f);
    EXPECT_EQ(fx.call(fn::contact_test_rotated_point, kContact), 0u);
    // The local extent: B's local y and z within A's half sizes.
    b.set_pos(1, -4.0f);
    b.set_pos(2, 5.0f);
    EXPECT_EQ(fx.call(fn::contact_test_local_extent, kContact), 1u);
    b.set_pos(2, 5.5f);
    EXPECT_EQ(fx.call(fn::contact_test_local_extent, kContact), 0u);
}

// The host's all-pairs test: per tester in list order, the candidates in list
// order whose boxes touch on every axis, up to 20.
TEST_F(CollisionPassTest, ContactsAgreeWithAHostAllPairsBoxTest) {
    std::mt19937 rng(1218);
    const auto pick = [&](s32 lo, s32 hi) { return std::uniform_int_distribution<s32>(lo, hi)(rng); };
    for (s32 round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        for (u32 n = 0; n < 2; ++n) {
            fx.call(fn::slot_list_init, manager().collision_lists_addr(n), 0x800D8540 + 600 * n, 150);
        }
        const u32 objects = static_cast<u32>(pick(5, 40));
        std::vector<GameObject> all;
        std::vector<Box> boxes;
        for (u32 i = 0; i < objects; ++i) {
            const f32 scales[] = {0.5f, 1.0f, 2.0f};
            const Box b{static_cast<f32>(pick(-60, 60)) * 0.5f,
                        static_cast<f32>(pick(-60, 60)) * 0.5f,
                        static_cast<f32>(pick(-4, 4)),
                        static_cast<s16>(pick(-6, 6)),
                        static_cast<s16>(pick(-6, 6)),
                        static_cast<s16>(pick(-2, 2)),
                        static_cast<s16>(pick(0, 12)),
                        static_cast<s16>(pick(0, 12)),
                        static_cast<s16>(pick(0, 4)),
                        scales[pick(0, 2)],
                        scales[pick(0, 2)],
                        scales[pick(0, 2)]};
            all.push_back(collider(i, b));
            boxes.push_back(b);
            record(all.back()).set_contact_count(0);
            const s32 lists = pick(1, 3);  // 1: list 0, 2: list 1, 3: both
            if (lists & 1) enter(0, all.back());
            if (lists & 2) enter(1, all.back());
        }
        // Host boxes and expected calls.
        const auto centre = [&](u32 i, u32 k) {
            const s16 off[] = {boxes[i].ox, boxes[i].oy, boxes[i].oz};
            const f32 s[] = {boxes[i].sx, boxes[i].sy, boxes[i].sz}, w[] = {boxes[i].x, boxes[i].y, boxes[i].z};
            return w[k] + s[k] * static_cast<f32>(off[k]);
        };
        const auto half = [&](u32 i, u32 k) {
            const s16 h[] = {boxes[i].hx, boxes[i].hy, boxes[i].hz};
            const f32 s[] = {boxes[i].sx, boxes[i].sy, boxes[i].sz};
            return s[k] * static_cast<f32>(h[k]);
        };
        const auto index_of = [&](GuestAddr o) { return (o - kStaticBlocks) / GameObject::kSize; };
        const auto list_objects = [&](u32 n) {
            std::vector<u32> v;
            const SlotList l = manager().collision_lists(n);
            for (u32 e = 0; e < 150; ++e)
                if (const GuestAddr o = g.read_u32(l.entries() + 4 * e); o != 0) v.push_back(index_of(o));
            return v;
        };
        std::vector<Call> expected;
        std::vector<s32> counts(objects, 0);
        for (const u32 t : list_objects(0)) {
            s32 found = 0;
            for (const u32 c : list_objects(1)) {
                if (c == t || found == 20) continue;
                bool touch = true;
                for (u32 k = 0; k < 3; ++k)
                    touch = touch && !(half(t, k) + half(c, k) < std::fabs(centre(c, k) - centre(t, k)));
                if (!touch) continue;
                ++found;
                ++counts[c];
                expected.push_back({'c',
                                    all[t].addr(),
                                    all[c].addr(),
                                    {centre(t, 0) - centre(c, 0), centre(t, 1) - centre(c, 1), centre(t, 2) - centre(c, 2)},
                                    {half(t, 0) + half(c, 0), half(t, 1) + half(c, 1), half(t, 2) + half(c, 2)}});
            }
            counts[t] = found;  // replaced at the end of its own scan
        }
        calls.clear();
        run_pass();
        ASSERT_EQ(calls, expected);
        for (u32 i = 0; i < objects; ++i) EXPECT_EQ(record(all[i]).contact_count(), counts[i]) << i;
    }
}

TEST(CollisionPassRows, EveryVramIsRegistered) {
    EXPECT_EQ(
        game::testing::unregistered(objects::section0_functions(),
                                    {0x8005FEBC, 0x8005FF38, 0x8005FFB4, 0x80060030, 0x8006009C, 0x80060274, 0x800603E8,
                                     0x80060624, 0x80060798, 0x800608D4, 0x80060960, 0x80060A90, 0x80060CF0}),
        std::vector<u32>{});
}

}  // namespace
