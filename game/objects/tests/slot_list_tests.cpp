// Slot lists as table, ring and stack, the cursor routines, the walks with
// their global iterator, and the section rows of the object system.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "game/core/functions.h"
#include "game/objects/functions.h"
#include "game/testing/fixture.h"

namespace {

using namespace game;
using namespace game::objects;
namespace fn = game::objects::fn;

constexpr GuestAddr kHeader = 0x80200000;
constexpr GuestAddr kEntries = 0x80200100;
constexpr GuestAddr kVisitor = 0x80400000;  // where the tests put the walked function
constexpr GuestAddr kA = 0x80210000, kB = 0x80210400, kC = 0x80210800;

struct SlotListTest : ::testing::Test {
    game::testing::GuestFixture fx;
    Guest& g = fx.guest();
    std::vector<std::pair<u32, u32>> visits;  // (entry, argument) of each call of the visitor

    SlotListTest() {
        fx.enter(core::section0_functions());
        fx.enter(section0_functions());
        fx.fake_raw(kVisitor, [this](Guest& guest) {
            visits.emplace_back(static_cast<u32>(guest.ctx->r[kestro::kA0]), static_cast<u32>(guest.ctx->r[kestro::kA1]));
        });
    }
    SlotList list() { return g.view<SlotList>(kHeader); }
    // A list of the capacity with the entries given, the count of the non-empty
    // ones, and the indices given.
    void plant(s16 capacity, std::vector<u32> entries, s16 read = 0, s16 write = 0) {
        fx.call(fn::slot_list_init, kHeader, kEntries, static_cast<s32>(capacity));
        s16 count = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            g.write_u32(kEntries + 4 * static_cast<u32>(i), entries[i]);
            if (entries[i] != 0) ++count;
        }
        list().set_count(count);
        list().set_read_index(read);
        list().set_write_index(write);
    }
    std::vector<u32> entries() {
        std::vector<u32> out;
        for (s16 i = 0; i < list().capacity(); ++i) out.push_back(g.read_u32(kEntries + 4 * static_cast<u32>(i)));
        return out;
    }
};

TEST_F(SlotListTest, InitClearsTheOldArrayAndDescribesTheNewOne) {
    constexpr GuestAddr kOld = 0x80201000;
    g.write_u32(kOld, kA);
    g.write_u32(kOld + 4, kB);
    list().set_entries(kOld);
    list().set_capacity(2);
    list().set_count(2);
    list().set_counter_ptr(0x800A055C);
    g.write_u32(kEntries + 8, 0xFFFFFFFF);
    fx.call(fn::slot_list_init, kHeader, kEntries, 3);
    EXPECT_EQ(g.read_u32(kOld), 0u);
    EXPECT_EQ(g.read_u32(kOld + 4), 0u);
    EXPECT_EQ(entries(), (std::vector<u32>{0, 0, 0}));
    EXPECT_EQ(list().entries(), kEntries);
    EXPECT_EQ(list().count(), 0);
    EXPECT_EQ(list().counter_ptr(), 0u);
}

// The edge cases of each operation, one row per case.
TEST_F(SlotListTest, EdgeCases) {
    struct Case {
        const char* what;
        s16 capacity;
        std::vector<u32> before;
        s16 read, write;
        std::function<u32(SlotListTest&)> op;
        u32 result;
        std::vector<u32> after;
        s16 count, read_after, write_after;
    };
    const Case cases[] = {
        {"push onto an occupied write entry fails though entries are free",
         4,
         {0, kA, 0, 0},
         0,
         1,
         [](SlotListTest& t) { return static_cast<u32>(t.fx.call(fn::slot_list_push, kHeader, kB)); },
         150,
         {0, kA, 0, 0},
         1,
         0,
         1},
        {"push stores, counts and wraps the write index",
         3,
         {kA, kB, 0},
         0,
         2,
         [](SlotListTest& t) { return static_cast<u32>(t.fx.call(fn::slot_list_push, kHeader, kC)); },
         2,
         {kA, kB, kC},
         3,
         0,
         0},
        {"pop on a reserved entry gives 0 and stays",
         3,
         {1, kA, 0},
         0,
         2,
         [](SlotListTest& t) { return t.fx.call(fn::slot_list_pop, kHeader); },
         0,
         {1, kA, 0},
         2,
         0,
         2},
        {"pop takes the head and advances",
         3,
         {kA, kB, 0},
         0,
         2,
         [](SlotListTest& t) { return t.fx.call(fn::slot_list_pop, kHeader); },
         kA,
         {0, kB, 0},
         1,
         1,
         2},
        {"unpush after the write index wrapped takes entry 0",
         3,
         {kC, kA, kB},
         1,
         0,
         [](SlotListTest& t) { return t.fx.call(fn::slot_list_unpush, kHeader); },
         kC,
         {0, kA, kB},
         2,
         1,
         0},
        {"unpush counts down even when the entry is reserved",
         3,
         {kA, 1, 0},
         0,
         2,
         [](SlotListTest& t) { return t.fx.call(fn::slot_list_unpush, kHeader); },
         0,
         {kA, 1, 0},
         1,
         0,
         1},
        {"set on a reserved entry keeps the count",
         3,
         {1, 0, 0},
         0,
         0,
         [](SlotListTest& t) { return t.fx.call(fn::slot_list_set, kHeader, s16{0}, kA); },
         1,
         {kA, 0, 0},
         1,
         0,
         0},
        {"set on an empty entry counts it",
         3,
         {1, 0, 0},
         0,
         0,
         [](SlotListTest& t) { return t.fx.call(fn::slot_list_set, kHeader, s16{2}, kA); },
         1,
         {1, 0, kA},
         2,
         0,
         0},
        {"set refuses an occupied entry",
         3,
         {kB, 0, 0},
         0,
         0,
         [](SlotListTest& t) { return t.fx.call(fn::slot_list_set, kHeader, s16{0}, kA); },
         0,
         {kB, 0, 0},
         1,
         0,
         0},
        {"set refuses an address beyond 16 MB",
         3,
         {0, 0, 0},
         0,
         0,
         [](SlotListTest& t) { return t.fx.call(fn::slot_list_set, kHeader, s16{0}, 0x81000000u); },
         0,
         {0, 0, 0},
         0,
         0,
         0},
        {"set refuses an index past the capacity",
         3,
         {0, 0, 0},
         0,
         0,
         [](SlotListTest& t) { return t.fx.call(fn::slot_list_set, kHeader, s16{3}, kA); },
         0,
         {0, 0, 0},
         0,
         0,
         0},
        {"take leaves the reserved entry and the count",
         3,
         {1, kA, 0},
         0,
         0,
         [](SlotListTest& t) { return t.fx.call(fn::slot_list_take, kHeader, s16{0}); },
         0,
         {1, kA, 0},
         2,
         0,
         0},
        {"take empties the entry and leaves the count",
         3,
         {1, kA, 0},
         0,
         0,
         [](SlotListTest& t) { return t.fx.call(fn::slot_list_take, kHeader, s16{1}); },
         kA,
         {1, 0, 0},
         2,
         0,
         0},
        {"drop reserved clears the reserved entries",
         5,
         {kA, 1, 0, 1, kB},
         0,
         0,
         [](SlotListTest& t) { return (t.fx.call(fn::slot_list_drop_reserved, kHeader), 0u); },
         0,
         {kA, 0, 0, 0, kB},
         2,
         0,
         0},
        {"first empty index skips reserved entries",
         3,
         {1, kA, 0},
         0,
         0,
         [](SlotListTest& t) { return static_cast<u32>(t.fx.call(fn::slot_list_first_empty_index, kHeader)); },
         2,
         {1, kA, 0},
         2,
         0,
         0},
        {"first empty entry of a full list is 0",
         2,
         {1, kA},
         0,
         0,
         [](SlotListTest& t) { return t.fx.call(fn::slot_list_first_empty_entry, kHeader); },
         0,
         {1, kA},
         2,
         0,
         0},
        {"index of an address",
         3,
         {1, kA, kB},
         0,
         0,
         [](SlotListTest& t) { return static_cast<u32>(t.fx.call(fn::slot_list_index_of, kHeader, kB)); },
         2,
         {1, kA, kB},
         3,
         0,
         0},
        {"index of a missing address is 150",
         3,
         {1, kA, 0},
         0,
         0,
         [](SlotListTest& t) { return static_cast<u32>(t.fx.call(fn::slot_list_index_of, kHeader, kB)); },
         150,
         {1, kA, 0},
         2,
         0,
         0},
        {"read and advance holds at the last entry",
         2,
         {kA, kB},
         0,
         1,
         [](SlotListTest& t) { return t.fx.call(fn::slot_list_read_and_advance, kHeader); },
         kB,
         {kA, kB},
         2,
         0,
         1},
        {"peek last holds at entry 0",
         2,
         {kA, kB},
         0,
         0,
         [](SlotListTest& t) { return t.fx.call(fn::slot_list_peek_last, kHeader); },
         kA,
         {kA, kB},
         2,
         0,
         0},
        {"reset keeps the entries",
         2,
         {kA, kB},
         1,
         1,
         [](SlotListTest& t) { return (t.fx.call(fn::slot_list_reset, kHeader), 0u); },
         0,
         {kA, kB},
         0,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plant(c.capacity, c.before, c.read, c.write);
        EXPECT_EQ(c.op(*this), c.result);
        EXPECT_EQ(entries(), c.after);
        EXPECT_EQ(list().count(), c.count);
        EXPECT_EQ(list().read_index(), c.read_after);
        EXPECT_EQ(list().write_index(), c.write_after);
    }
}

TEST_F(SlotListTest, PushOfAnAddressBeyond16MegabytesAsserts) {
    plant(3, {});
    EXPECT_EQ(fx.call(fn::slot_list_push, kHeader, 0x81000000u), 150);
    EXPECT_EQ(fx.take_asserts(), (std::vector<game::testing::AssertCall>{{kObjectsAssertFile, 214}}));
    EXPECT_EQ(list().count(), 0);
}

TEST_F(SlotListTest, ZeroEntriesReadsTheHeaderThroughAWordAndKeepsTheCount) {
    plant(3, {kA, 1, kB});
    g.write_u32(0x80202000, kHeader);
    fx.call(fn::slot_list_zero_entries, 0x80202000u);
    EXPECT_EQ(entries(), (std::vector<u32>{0, 0, 0}));
    EXPECT_EQ(list().count(), 3);
}

TEST_F(SlotListTest, ApplyCountsReservedEntriesAndSkipsEmptyOnes) {
    plant(4, {kA, 1, 0, kB});
    fx.call(fn::slot_list_apply, kEntries, s16{2}, kVisitor, 77u);
    EXPECT_EQ(visits, (std::vector<std::pair<u32, u32>>{{kA, 77}}));
    visits.clear();
    fx.call(fn::slot_list_apply, kEntries, s16{3}, kVisitor, 5u);
    EXPECT_EQ(visits, (std::vector<std::pair<u32, u32>>{{kA, 5}, {kB, 5}}));
    visits.clear();
    fx.call(fn::slot_list_apply, kEntries, s16{0}, kVisitor, 5u);
    EXPECT_TRUE(visits.empty());
}

TEST_F(SlotListTest, QueuedWalkVisitsTheRingInQueueOrder) {
    const struct {
        const char* what;
        std::vector<u32> entries;
        s16 read, write;
        std::vector<u32> visited;
    } cases[] = {
        {"full ring starts at the read index", {kA, kB, kC}, 1, 1, {kB, kC, kA}},
        {"unwrapped range", {0, kA, kB}, 1, 0, {kA, kB}},
        {"plain range below the write index", {kA, kB, 0}, 0, 2, {kA, kB}},
        {"wrapped range", {kC, 0, kA}, 2, 1, {kA, kC}},
        {"empty ring", {0, 0, 0}, 1, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        plant(3, c.entries, c.read, c.write);
        visits.clear();
        fx.call(fn::slot_list_for_each_queued, kHeader, kVisitor, 9u);
        std::vector<u32> seen;
        for (const auto& v : visits) seen.push_back(v.first);
        EXPECT_EQ(seen, c.visited);
    }
}

TEST_F(SlotListTest, ForEachVisitsEveryAddressOnceAndNextReportsTheEnd) {
    plant(5, {0, kA, 1, kB, 0});
    fx.call(fn::slot_list_for_each, kHeader, kVisitor);
    std::vector<u32> seen;
    for (const auto& v : visits) seen.push_back(v.first);
    EXPECT_EQ(seen, (std::vector<u32>{kA, kB}));
    EXPECT_EQ(g.get(var::iter_position), 0);
    EXPECT_EQ(g.get(var::iter_list), kHeader);

    constexpr GuestAddr kOut = 0x80202000;
    fx.call(fn::slot_list_next, 0u, 0u);
    EXPECT_EQ(fx.call(fn::slot_list_next, kOut, kHeader), 0u);
    EXPECT_EQ(g.read_u32(kOut), kA);
    EXPECT_EQ(fx.call(fn::slot_list_next, kOut, kHeader), 0u);
    EXPECT_EQ(g.read_u32(kOut), kB);
    EXPECT_EQ(fx.call(fn::slot_list_next, kOut, kHeader), 1u);
    EXPECT_EQ(g.read_u32(kOut), 0u);  // the last entry examined
}

TEST_F(SlotListTest, FindPassesTheArgumentAndReturnsTheFirstMatch) {
    plant(4, {0, kA, kB, kC});
    fx.fake_raw(kVisitor + 0x100, [](Guest& guest) {
        const u32 e = static_cast<u32>(guest.ctx->r[kestro::kA0]);
        guest.ctx->r[kestro::kV0] = e == static_cast<u32>(guest.ctx->r[kestro::kA1]) ? 1 : 0;
    });
    EXPECT_EQ(fx.call(fn::slot_list_find, kHeader, kVisitor + 0x100, kB), kB);
    EXPECT_EQ(fx.call(fn::slot_list_find, kHeader, kVisitor + 0x100, 0x80300000u), 0u);
}

// A count above the filled entries ends at the capacity instead of walking past the array.
TEST_F(SlotListTest, DropReservedStopsAtTheCapacity) {
    plant(3, {1, 0, kA});
    g.write_u32(kEntries + 12, 1);  // the word behind the array looks reserved
    list().set_count(5);
    fx.call(fn::slot_list_drop_reserved, kHeader);
    EXPECT_EQ(entries(), (std::vector<u32>{0, 0, kA}));
    EXPECT_EQ(g.read_u32(kEntries + 12), 1u);
    EXPECT_EQ(list().count(), 4);
}

TEST_F(SlotListTest, RandomRingAndStackRunsMatchADeque) {
    std::mt19937 rng(46);
    for (const bool stack : {false, true}) {
        SCOPED_TRACE(stack ? "push and unpush" : "push and pop");
        constexpr s16 kCapacity = 7;
        plant(kCapacity, {});
        std::deque<u32> model;
        for (int step = 0; step < 2000; ++step) {
            // The last place of a stack wraps its write index to 0, where an
            // unpush holds: a stack run stays one short of the capacity.
            const std::size_t limit = stack ? kCapacity - 1 : kCapacity;
            if (rng() % 2 == 0 && !(stack && model.size() == limit)) {
                const u32 addr = 0x80220000u + 16u * static_cast<u32>(step);
                const s32 index = fx.call(fn::slot_list_push, kHeader, addr);
                if (model.size() < limit) {
                    ASSERT_NE(index, 150);
                    model.push_back(addr);
                } else {
                    ASSERT_EQ(index, 150);
                }
            } else {
                const u32 got = stack ? fx.call(fn::slot_list_unpush, kHeader) : fx.call(fn::slot_list_pop, kHeader);
                if (model.empty()) {
                    ASSERT_EQ(got, 0u);
                } else if (stack) {
                    ASSERT_EQ(got, model.back());
                    model.pop_back();
                } else {
                    ASSERT_EQ(got, model.front());
                    model.pop_front();
                }
            }
            ASSERT_EQ(list().count(), static_cast<s16>(model.size()));
        }
    }
}

// Every row's MIPS size is the distance to the next function of the main
// segment's object and engine code.
TEST(ObjectsSectionRows, SizesAreTheGapsToTheNextFunction) {
    std::ifstream in(GAME_OBJECTS_VRAMS_FILE);
    ASSERT_TRUE(in) << GAME_OBJECTS_VRAMS_FILE;
    std::vector<u32> vrams;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) vrams.push_back(static_cast<u32>(std::stoul(line, nullptr, 16)));
    ASSERT_TRUE(std::is_sorted(vrams.begin(), vrams.end()));
    for (const kestro::SectionFunc& row : section0_functions()) {
        const u32 vram = kMainSegmentVram + row.offset;
        SCOPED_TRACE(game::testing::hex(vram));
        const auto it = std::lower_bound(vrams.begin(), vrams.end(), vram);
        ASSERT_TRUE(it != vrams.end() && *it == vram && it + 1 != vrams.end());
        EXPECT_EQ(row.size, *(it + 1) - vram);
    }
}

}  // namespace
