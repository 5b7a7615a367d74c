// Entering and leaving the four collision lists through an object's collision
// record, with the manager's real lists.
#include <gtest/gtest.h>

#include "game/engine/collision_bodies.h"
#include "manager_fixture.h"

namespace {

using namespace objects_test;
namespace fn = game::objects::fn;
using engine::CollisionBody;
using engine::CollisionRecord;

inline constexpr GuestAddr kBodies = 0x80300000;  // one body and record per object
inline constexpr GuestAddr kRecords = 0x80310000;

struct CollisionListsTest : ::testing::Test, ManagerFixture {
    // The fixture records the enable and disable; here they run for real.
    CollisionListsTest() { fx.enter(objects::section0_functions()); }

    SlotList list(u32 n) { return manager().collision_lists(n); }
    u32 entry(u32 n, u32 i) { return g.read_u32(list(n).entries() + 4 * i); }
    // The entries of list n that hold obj.
    u32 entries_of(u32 n, GuestAddr obj) {
        u32 found = 0;
        for (u32 i = 0; i < 150; ++i) found += entry(n, i) == obj ? 1 : 0;
        return found;
    }

    struct Requests {
        s16 list0, list1, list3;
        u8 box_active, is_carrier;
    };
    // Object i with a body whose record asks for the given lists.
    GameObject collider(u32 i, Requests q) {
        const GameObject o = object(i, 0x40050000 + i);
        const CollisionBody b = g.view<CollisionBody>(kBodies + 32 * i);
        const CollisionRecord r = g.view<CollisionRecord>(kRecords + 128 * i);
        o.set_body(b.addr());
        b.set_record(r.addr());
        r.set_list0_request(q.list0);
        r.set_list1_request(q.list1);
        r.set_list3_request(q.list3);
        r.set_box_active(q.box_active);
        r.set_is_carrier(q.is_carrier);
        return o;
    }
    CollisionRecord record(const GameObject& o) { return g.view<CollisionRecord>(g.view<CollisionBody>(o.body()).record()); }
};

TEST_F(CollisionListsTest, EnablingTwiceEntersOncePerRequest) {
    const struct {
        const char* what;
        Requests q;
        u32 in[4];  // entries per list afterwards
    } cases[] = {
        {"every request and a carrier", {1, 2, -1, 1, 1}, {1, 1, 1, 1}},
        {"list 1 only", {0, 5, 0, 1, 0}, {0, 1, 0, 0}},
        {"requests without box data count for nothing", {1, 1, 1, 0, 1}, {0, 0, 1, 0}},
        {"no request and no carrier", {0, 0, 0, 1, 0}, {0, 0, 0, 0}},
    };
    u32 i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const GameObject o = collider(i++, c.q);
        fx.call(fn::object_collision_enable, o.addr());
        fx.call(fn::object_collision_enable, o.addr());
        for (u32 n = 0; n < 4; ++n) {
            EXPECT_EQ(entries_of(n, o.addr()), c.in[n]) << "list " << n;
            EXPECT_EQ(record(o).in_list(n), c.in[n]) << "list " << n;
        }
        fx.call(fn::object_collision_disable, o.addr());
        for (u32 n = 0; n < 4; ++n) {
            EXPECT_EQ(entries_of(n, o.addr()), 0u) << "list " << n;
            EXPECT_EQ(record(o).in_list(n), 0u) << "list " << n;
            EXPECT_EQ(list(n).count(), 0) << "list " << n;
        }
    }
}

TEST_F(CollisionListsTest, DisableLeavesTheCarrierListEvenWithoutBoxData) {
    const GameObject o = collider(0, {1, 1, 1, 1, 1});
    fx.call(fn::object_collision_enable, o.addr());
    ASSERT_EQ(list(0).count(), 1);
    // The object stops being a carrier and loses its box data while listed.
    record(o).set_box_active(0);
    record(o).set_is_carrier(0);
    fx.call(fn::object_collision_disable, o.addr());
    EXPECT_EQ(entries_of(2, o.addr()), 0u);
    EXPECT_EQ(record(o).in_list(2), 0u);
    EXPECT_EQ(list(2).count(), 0);
    // Lists 0, 1 and 3 are left only with box data.
    EXPECT_EQ(entries_of(0, o.addr()), 1u);
    EXPECT_EQ(record(o).in_list(0), 1u);
}

TEST_F(CollisionListsTest, RequestsAreReadOnlyOnEntering) {
    const GameObject o = collider(0, {1, 0, 0, 1, 0});
    fx.call(fn::object_collision_enable, o.addr());
    record(o).set_list0_request(0);
    record(o).set_list1_request(1);
    fx.call(fn::object_collision_enable, o.addr());
    EXPECT_EQ(entries_of(0, o.addr()), 1u);
    EXPECT_EQ(entries_of(1, o.addr()), 1u);
    fx.call(fn::object_collision_lists_remove, o.addr());
    EXPECT_EQ(list(0).count() + list(1).count(), 0);
}

TEST_F(CollisionListsTest, ARemovedEntryIsReusedFirst) {
    const GameObject a = collider(0, {1, 0, 0, 1, 0}), b = collider(1, {1, 0, 0, 1, 0}), c = collider(2, {1, 0, 0, 1, 0});
    for (const GameObject& o : {a, b}) fx.call(fn::object_collision_list0_add, o.addr());
    fx.call(fn::object_collision_list0_remove, a.addr());
    EXPECT_EQ(entry(0, 0), 0u);
    EXPECT_EQ(entry(0, 1), b.addr());  // removal leaves the other entries in place
    fx.call(fn::object_collision_list0_add, c.addr());
    EXPECT_EQ(entry(0, 0), c.addr());
    EXPECT_EQ(list(0).count(), 2);
    // Removing an object that is not listed changes nothing.
    fx.call(fn::collision_list_remove, 0u, a.addr());
    EXPECT_EQ(list(0).count(), 2);
}

TEST_F(CollisionListsTest, EachListFunctionKeepsItsOwnList) {
    const struct {
        GuestAddr add, remove;
        u32 n;
    } cases[] = {
        {fn::object_collision_list0_add.vram, fn::object_collision_list0_remove.vram, 0},
        {fn::object_collision_list1_add.vram, fn::object_collision_list1_remove.vram, 1},
        {fn::object_collision_list2_add.vram, fn::object_collision_list2_remove.vram, 2},
        {fn::object_collision_list3_add.vram, fn::object_collision_list3_remove.vram, 3},
    };
    const GameObject o = collider(0, {0, 0, 0, 0, 0});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        fx.call_vram<void(GuestAddr)>(c.add, o.addr());
        fx.call_vram<void(GuestAddr)>(c.add, o.addr());
        for (u32 n = 0; n < 4; ++n) EXPECT_EQ(list(n).count(), n == c.n ? 1 : 0) << "list " << n;
        EXPECT_EQ(record(o).in_list(c.n), 1u);
        fx.call_vram<void(GuestAddr)>(c.remove, o.addr());
        fx.call_vram<void(GuestAddr)>(c.remove, o.addr());
        EXPECT_EQ(list(c.n).count(), 0);
        EXPECT_EQ(record(o).in_list(c.n), 0u);
    }
}

TEST_F(CollisionListsTest, AFullListRefusesWithoutAWrite) {
    for (u32 i = 0; i < 150; ++i) g.write_u32(list(0).entries() + 4 * i, 0x80250000u + 0x280 * i);
    list(0).set_count(150);
    const GameObject o = collider(0, {1, 0, 0, 1, 0});
    // Checked mode fails the test on any write near address 0.
    fx.call(fn::object_collision_enable, o.addr());
    EXPECT_EQ(list(0).count(), 150);
    EXPECT_EQ(entries_of(0, o.addr()), 0u);
    fx.call(fn::object_collision_disable, o.addr());
    EXPECT_EQ(list(0).count(), 150);
    EXPECT_EQ(entry(0, 0), 0x80250000u);
}

// A refused entry leaves the object unmarked, so enabling it again once the
// list has room enters it.
TEST_F(CollisionListsTest, AnObjectAFullListRefusedEntersOnceTheListHasRoom) {
    const struct {
        const char* what;
        u32 n;
        Requests q;
    } cases[] = {
        {"a requested list", 1, {0, 1, 0, 1, 0}},
        {"the carrier list", 2, {0, 0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (u32 i = 0; i < 150; ++i) g.write_u32(list(c.n).entries() + 4 * i, 0x80250000u + 0x280 * i);
        list(c.n).set_count(150);
        const GameObject o = collider(0, c.q);
        fx.call(fn::object_collision_enable, o.addr());
        EXPECT_EQ(record(o).in_list(c.n), 0u);
        g.write_u32(list(c.n).entries() + 4 * 7, kEmptyEntry);
        list(c.n).set_count(149);
        fx.call(fn::object_collision_enable, o.addr());
        EXPECT_EQ(entry(c.n, 7), o.addr());
        EXPECT_EQ(list(c.n).count(), 150);
        EXPECT_EQ(record(o).in_list(c.n), 1u);
    }
}

TEST_F(CollisionListsTest, ObjectsWithoutABodyOrRecordAreLeftAlone) {
    const GameObject bare = object(0, 0x40050000);
    fx.call(fn::object_collision_enable, bare.addr());
    fx.call(fn::object_collision_disable, bare.addr());
    const GameObject dropped = collider(1, {1, 1, 1, 1, 1});
    g.view<CollisionBody>(dropped.body()).set_record(0);
    fx.call(fn::object_collision_enable, dropped.addr());
    for (u32 n = 0; n < 4; ++n) EXPECT_EQ(list(n).count(), 0);
}

}  // namespace
