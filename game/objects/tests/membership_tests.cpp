// Entering and leaving the object lists, places in the active list, freezing,
// suspending, and the searches over the object trees.
#include <gtest/gtest.h>

#include <functional>

#include "game/engine/object_types.h"
#include "manager_fixture.h"

namespace {

using namespace objects_test;
namespace fn = game::objects::fn;
using game::testing::AssertCall;

struct MembershipTest : ::testing::Test, ManagerFixture {
    SlotList active() { return manager().active_list(); }
    u32 active_entry(u32 i) { return g.read_u32(active().entries() + 4 * i); }
    std::vector<s32> assert_lines() {
        std::vector<s32> lines;
        for (const AssertCall& a : fx.take_asserts()) lines.push_back(a.line);
        return lines;
    }
};

TEST_F(MembershipTest, ActivePlaceDependsOnTheId) {
    for (u32 i = 6; i < 9; ++i) g.write_u32(active().entries() + 4 * i, i == 7 ? 0 : 0x80210000u);
    const struct {
        const char* what;
        u32 id;
        s32 index;
    } cases[] = {
        {"the player takes entry 5", 0x40010203, 5},
        {"a fixed-place object takes its low id byte", 0x800001A0, 0xA0},
        {"a fixed-place object with bit 8 set", 0x80000102, 2},
        {"others take the first empty entry from 6", 0x40050000, 7},
        {"top bits 11 count as ordinary places", 0xC0000005, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fx.call(fn::object_list_entry_index, active().addr(), c.id), c.index);
    }
}

TEST_F(MembershipTest, EnteringAFullActiveListAsserts) {
    for (u32 i = 6; i <= 123; ++i) g.write_u32(active().entries() + 4 * i, 0x80210000u);
    const GameObject o = object(0, 0x40050000);
    activate(o);
    EXPECT_EQ(assert_lines(), (std::vector<s32>{585}));
    // Entries 124..149 are never chosen for ordinary objects.
    EXPECT_EQ(active_entry(124), 0u);
}

TEST_F(MembershipTest, PlayerReusesItsReservedEntryWithoutCountingIt) {
    const GameObject player = object(0, 0x40010000);
    activate(player);
    ASSERT_EQ(active().count(), 1);
    fx.call(fn::object_list_leave_active, player.addr());
    EXPECT_EQ(active_entry(5), kReservedEntry);
    EXPECT_EQ(active().count(), 1);
    g.set(var::draw_order_dirty, u8{0});
    activate(player);
    EXPECT_EQ(active_entry(5), player.addr());
    EXPECT_EQ(active().count(), 1);
    EXPECT_EQ(g.get(var::draw_order_dirty), 1);
    EXPECT_EQ(player.list_state(), kActive);
}

TEST_F(MembershipTest, FixedPlaceObjectCannotReenterInTheFrameItLeft) {
    const GameObject o = object(0, 0x80000020);
    activate(o);
    EXPECT_EQ(o.list_index(), 0x20);
    fx.call(fn::object_remove_from_active, o.addr());
    EXPECT_EQ(o.list_state(), kUnlisted);
    activate(o);
    EXPECT_EQ(assert_lines(), (std::vector<s32>{528, 585}));
    EXPECT_EQ(active_entry(0x20), kReservedEntry);
}

TEST_F(MembershipTest, ListMisuseAsserts) {
    const struct {
        const char* what;
        std::function<void(MembershipTest&, const GameObject&)> run;
        std::vector<s32> lines;
    } cases[] = {
        {"pending twice",
         [](MembershipTest& t, const GameObject& o) {
             t.fx.call(fn::object_list_enter_pending, o.addr());
             t.fx.call(fn::object_list_enter_pending, o.addr());
         },
         {957}},
        {"detached while pending",
         [](MembershipTest& t, const GameObject& o) {
             t.fx.call(fn::object_list_enter_pending, o.addr());
             t.fx.call(fn::object_list_enter_detached, o.addr());
         },
         {1104}},
        {"leaving the active list unlisted",
         [](MembershipTest& t, const GameObject& o) { t.fx.call(fn::object_list_leave_active, o.addr()); },
         {1186}},
        {"a block without the magic",
         [](MembershipTest& t, const GameObject& o) {
             o.set_magic(0);
             EXPECT_EQ(t.fx.call(fn::object_is_unlisted, o.addr()), 0u);
             t.activate(o);
         },
         {274, 922}},
        {"suspending address 1",
         [](MembershipTest& t, const GameObject&) { EXPECT_EQ(t.fx.call(fn::object_suspend, 1u), 150); },
         {1726}},
    };
    u32 block_index = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const GameObject o = object(block_index++, 0x40050000);
        c.run(*this, o);
        EXPECT_EQ(assert_lines(), c.lines);
    }
}

TEST_F(MembershipTest, TakingAnEmptyEntryMarksNothing) {
    fx.call(fn::object_list_take_at, manager().pending_addr(), s16{3});
    EXPECT_EQ(assert_lines(), (std::vector<s32>{}));
}

TEST_F(MembershipTest, FreezingATreeMarksEveryObjectAndItsDescriptor) {
    constexpr GuestAddr kDescriptor = 0x80240000;
    const GameObject parent = object(0, 0x40050000), child = object(1, 0x40060000);
    add_child(parent, child);
    child.set_descriptor(kDescriptor);
    fx.call(fn::object_freeze_tree, parent.addr());
    EXPECT_EQ(parent.frozen(), 1);
    EXPECT_EQ(child.frozen(), 1);
    EXPECT_EQ(g.view<game::engine::TypeDescriptor>(kDescriptor).frozen(), 1);
    fx.call(fn::object_unfreeze_tree, parent.addr());
    EXPECT_EQ(child.frozen(), 0);
    EXPECT_EQ(g.view<game::engine::TypeDescriptor>(kDescriptor).frozen(), 0);
}

TEST_F(MembershipTest, SuspendedObjectsResumeLastFirst) {
    std::vector<GameObject> objects;
    for (u32 i = 0; i < 3; ++i) {
        objects.push_back(object(i, 0x40050000 + i));
        activate(objects.back());
    }
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(fx.call(fn::object_suspend, objects[i].addr()), static_cast<s32>(i));
    EXPECT_EQ(objects[1].frozen(), 1);
    EXPECT_EQ(objects[1].list_state(), kUnlisted);
    EXPECT_EQ(fx.call(fn::object_resume_last), objects[2].addr());
    EXPECT_EQ(objects[2].frozen(), 0);
    EXPECT_EQ(objects[2].list_state(), kActive);
    fx.call(fn::object_resume_all);
    EXPECT_EQ(objects[0].list_state(), kActive);
    EXPECT_EQ(objects[0].frozen(), 0);
    EXPECT_EQ(manager().suspended().count(), 0);
}

TEST_F(MembershipTest, AnEleventhSuspendIsLostToTheStack) {
    std::vector<GameObject> objects;
    for (u32 i = 0; i < 11; ++i) {
        objects.push_back(object(i, 0x40050000 + i));
        activate(objects.back());
    }
    for (u32 i = 0; i < 10; ++i) EXPECT_EQ(fx.call(fn::object_suspend, objects[i].addr()), static_cast<s32>(i));
    EXPECT_EQ(fx.call(fn::object_suspend, objects[10].addr()), 150);
    EXPECT_EQ(objects[10].frozen(), 1);
    EXPECT_EQ(objects[10].list_state(), kUnlisted);
    EXPECT_EQ(manager().suspended().count(), 10);
}

// --- searches ----------------------------------------------------------------

TEST_F(MembershipTest, SearchesFindActiveBeforeDetachedAndParentsBeforeChildren) {
    const GameObject detached = object(0, 0x40200001), parent = object(1, 0x40200002), child = object(2, 0x40200003);
    fx.call(fn::object_list_enter_detached, detached.addr());
    activate(parent);
    add_child(parent, child);
    EXPECT_EQ(fx.call(fn::object_find_by_type, u16{0x4020}), parent.addr());
    EXPECT_EQ(fx.call(fn::object_find_by_id_word, 0x40200003u), child.addr());
    EXPECT_EQ(fx.call(fn::object_find_by_id_word, 0x40200001u), detached.addr());
    EXPECT_EQ(fx.call(fn::object_find_descendant_by_type, parent.addr(), 0x4020u), child.addr());
    EXPECT_EQ(fx.call(fn::object_find_descendant_by_type, parent.addr(), 0xFFFFFFFFu), 0u);
    EXPECT_EQ(fx.call(fn::object_find_by_group, u16{0}), parent.addr());
    EXPECT_EQ(fx.call(fn::object_find_by_type_instance, u16{0x4020}, 0x7C03u), child.addr());
}

TEST_F(MembershipTest, IdWordMinusOneIsNeverSearched) {
    const GameObject o = object(0, 0xFFFFFFFF);
    g.write_u32(active().entries() + 4 * 6, o.addr());
    active().set_count(1);
    EXPECT_EQ(fx.call(fn::object_find_by_id_word, 0xFFFFFFFFu), 0u);
    EXPECT_EQ(fx.call(fn::object_find_by_type, u16{0xFFFF}), o.addr());
}

TEST_F(MembershipTest, FreeInstanceNumberSkipsListedInstancesOnly) {
    const GameObject a = object(0, 0x40300000 | 512), b = object(1, 0x40300400 | 513), p = object(2, 0x40300000 | 514);
    activate(a);
    activate(b);
    fx.call(fn::object_list_enter_pending, p.addr());
    EXPECT_EQ(fx.call(fn::object_find_free_instance_number, u16{0x4030}), 514u);
}

TEST_F(MembershipTest, PlayerIsEntryFiveOrFoundByType) {
    const GameObject holder = object(0, 0x40050000), player = object(1, 0x40010000);
    activate(holder);
    add_child(holder, player);
    EXPECT_EQ(fx.call(fn::object_get_player), player.addr());
    manager().set_player(holder.addr());
    EXPECT_EQ(fx.call(fn::object_get_player_cached), holder.addr());
}

}  // namespace
