// The fixture: checked mode turns stray guest accesses into failures, fakes
// record what callers pass, and the assertion stand-in keeps file and line.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "game/core/fault.h"
#include "game/entry.h"
#include "game/testing/fixture.h"

namespace fixture_test {

using namespace game;

#define FIXTURE_TEST_FUNCTIONS(X)                       \
    X(80003000, 0x10, read_word, u32(GuestAddr))        \
    X(80003010, 0x10, write_word, void(GuestAddr, u32)) \
    X(80003020, 0x10, assert_twice, void(GuestAddr))    \
    X(80003030, 0x10, pass_on, u32(u32, f32))
FIXTURE_TEST_FUNCTIONS(GAME_DECLARE_FUNCTION)
GAME_CALLEE(80003040, not_written, u32(u32, f32))

static u32 read_word(Guest& g, GuestAddr a) { return g.read_u32(a); }
GAME_ENTRY(80003000, read_word)

static void write_word(Guest& g, GuestAddr a, u32 v) { g.write_u32(a, v); }
GAME_ENTRY(80003010, write_word)

static void assert_twice(Guest& g, GuestAddr file) {
    g.call(core::fn::game_assert_fail, file, 10);
    g.call(core::fn::game_assert_fail, file, 20);
}
GAME_ENTRY(80003020, assert_twice)

static u32 pass_on(Guest& g, u32 a, f32 b) { return g.call(fn::not_written, a + 1, b * 2.0f); }
GAME_ENTRY(80003030, pass_on)

static void enter(game::testing::GuestFixture&) {
    kestro::set_function_at_vram(0x80003000, func_80003000);
    kestro::set_function_at_vram(0x80003010, func_80003010);
    kestro::set_function_at_vram(0x80003020, func_80003020);
    kestro::set_function_at_vram(0x80003030, func_80003030);
}

}  // namespace fixture_test

namespace {

using namespace game;
using namespace fixture_test;
using game::testing::GuestFault;

struct FixtureTest : ::testing::Test {
    game::testing::GuestFixture fx;
    FixtureTest() { enter(fx); }
};

TEST_F(FixtureTest, AccessesInsideTheWindowPass) {
    fx.call(fn::write_word, 0x807FFFFCu, 0x12345678u);
    EXPECT_EQ(fx.call(fn::read_word, 0x807FFFFCu), 0x12345678u);
    EXPECT_EQ(fx.call(fn::read_word, 0x80000000u), 0u);
    EXPECT_FALSE(fx.last_fault());
}

TEST_F(FixtureTest, NullAndOutOfWindowAccessesAreCaught) {
    const struct {
        GuestAddr addr;
        bool write;
    } cases[] = {{0x00000000, false}, {0x00000010, true},  {0x80800000, false},
                 {0x81000010, true},  {0x7FFFFFFC, false}, {0xA0000000, true}};
    for (const auto& c : cases) {
        std::optional<GuestFault> fault =
            c.write ? fx.call_expecting_fault(fn::write_word, c.addr, 1u) : fx.call_expecting_fault(fn::read_word, c.addr);
        ASSERT_TRUE(fault) << std::hex << c.addr;
        EXPECT_EQ(fault->addr, c.addr);
        EXPECT_EQ(fault->write, c.write);
    }
    // The fixture goes on working after a caught fault.
    EXPECT_EQ(fx.call(fn::read_word, 0x80001000u), 0u);
}

TEST_F(FixtureTest, AStrayAccessFailsTheTestWithTheAddress) {
    EXPECT_NONFATAL_FAILURE(fx.call(fn::read_word, 0u), "read of guest address 0x00000000");
}

TEST_F(FixtureTest, FakesRecordTheArgumentsTheCallerPassed) {
    auto& fake = fx.fake(fn::not_written).returns(99);
    EXPECT_EQ(fx.call(fn::pass_on, 4u, 1.5f), 99u);
    ASSERT_EQ(fake.call_count(), 1u);
    EXPECT_EQ(fake.calls()[0], std::make_tuple(5u, 3.0f));
    fake.will([](Guest&, u32 a, f32 b) { return a * static_cast<u32>(b); });
    EXPECT_EQ(fx.call(fn::pass_on, 4u, 1.5f), 15u);
}

TEST_F(FixtureTest, CallingAVramWithoutAFunctionFails) {
    EXPECT_NONFATAL_FAILURE(fx.call(fn::not_written, 1u, 1.0f), "no function is entered at vram 0x80003040");
}

TEST_F(FixtureTest, TheAssertionStandInKeepsFileAndLine) {
    fx.call(fn::assert_twice, 0x800B0DA0u);
    EXPECT_EQ(fx.take_asserts(), (std::vector<game::testing::AssertCall>{{0x800B0DA0u, 10}, {0x800B0DA0u, 20}}));
    EXPECT_TRUE(fx.take_asserts().empty());
}

TEST(FixtureAsserts, AnAssertionTheTestNeverLooksAtFailsIt) {
    EXPECT_NONFATAL_FAILURE(
        {
            game::testing::GuestFixture fx;
            enter(fx);
            fx.call(fixture_test::fn::assert_twice, 0x800B0DA0u);
        },
        "the game asserted and the test did not check it: {file 0x800B0DA0, line 10}");
}

TEST_F(FixtureTest, PlantedBytesAreInTheConsolesOrder) {
    fx.plant_bytes(0x80001001, {0xAA, 0xBB, 0xCC});
    EXPECT_EQ(fx.call(fn::read_word, 0x80001000u), 0x00AABBCCu);
    fx.plant_string(0x80001004, "abc");
    EXPECT_EQ(fx.call(fn::read_word, 0x80001004u), 0x61626300u);
    EXPECT_EQ(fx.bytes(0x80001000, 4), (std::vector<u8>{0x00, 0xAA, 0xBB, 0xCC}));
}

}  // namespace
