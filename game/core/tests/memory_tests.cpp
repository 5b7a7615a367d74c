// The core library's small routines: fills and copies against host memset and
// memmove on a mirror of the console's bytes, their assertions, the counters,
// the random generators and the float rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "game/core/functions.h"
#include "game/testing/fixture.h"

namespace {

using namespace game;
using namespace game::core;
using game::testing::AssertCall;

constexpr GuestAddr kArea = 0x80200000;
constexpr u32 kAreaSize = 1024;

struct MemoryTest : ::testing::Test {
    game::testing::GuestFixture fx;
    Guest& g = fx.guest();
    std::vector<u8> mirror;  // kArea's bytes in the console's order

    MemoryTest() {
        fx.enter(section0_functions());
        std::mt19937 rng(99);
        mirror.resize(kAreaSize);
        for (auto& b : mirror) b = static_cast<u8>(rng());
        fx.plant_bytes(kArea, mirror);
    }

    bool area_matches_mirror() { return fx.bytes(kArea, kAreaSize) == mirror; }
};

// --- fills and copies --------------------------------------------------------

const u32 kLengths[] = {1, 2, 3, 4, 5, 6, 7, 8, 12, 15, 16, 17, 30, 63, 64, 65, 200};
const s32 kDistances[] = {-300, -64, -8, -4, 0, 4, 8, 64, 300};  // dst - src before alignment

TEST_F(MemoryTest, CopiesMatchMemmoveAndRepeatTheLeadWhenTheDestinationOverlapsAbove) {
    for (u32 unit : {1u, 2u}) {
        for (u32 src_align = 0; src_align < 4; ++src_align) {
            for (u32 dst_align = 0; dst_align < 4; ++dst_align) {
                for (u32 length : kLengths) {
                    if (length % unit) continue;
                    for (s32 distance : kDistances) {
                        const u32 src = 360 + src_align;
                        const u32 dst = static_cast<u32>(static_cast<s32>(360 + dst_align) + distance);
                        if (dst + length > kAreaSize) continue;
                        if (dst > src && dst < src + length) {
                            // The console's loop reads elements it has already written.
                            for (u32 i = 0; i < length; i += unit) {
                                u8 element[2];
                                std::memcpy(element, &mirror[src + i], unit);
                                std::memcpy(&mirror[dst + i], element, unit);
                            }
                        } else {
                            std::memmove(&mirror[dst], &mirror[src], length);
                        }
                        if (unit == 1) fx.call(fn::copy_bytes, kArea + dst, kArea + src, length);
                        else fx.call(fn::copy_u16, kArea + dst, kArea + src, length);
                        ASSERT_TRUE(area_matches_mirror()) << (unit == 1 ? "copy_bytes" : "copy_u16") << " of " << length
                                                           << " bytes from +" << src << " to +" << dst;
                    }
                }
            }
        }
    }
}

TEST_F(MemoryTest, FillsMatchMemsetAndLeaveTheirNeighboursAlone) {
    for (u32 align = 0; align < 4; ++align) {
        for (u32 length : kLengths) {
            const u32 dst = 100 + align;
            std::memset(&mirror[dst], 0xC3, length);
            fx.call(fn::fill_bytes, kArea + dst, length, 0x7AC3u);  // only the low byte counts
            ASSERT_TRUE(area_matches_mirror()) << "fill_bytes of " << length << " at +" << dst;

            if (length % 2) continue;
            for (u32 i = 0; i < length; i += 2) {
                mirror[dst + i] = 0xBE;
                mirror[dst + i + 1] = 0xEF;
            }
            fx.call(fn::fill_u16, kArea + dst, length, 0x1234BEEFu);  // only the low half counts
            ASSERT_TRUE(area_matches_mirror()) << "fill_u16 of " << length << " at +" << dst;
        }
    }
}

TEST_F(MemoryTest, FillU16S16PassesTheSignExtendedValueOn) {
    auto& fill = fx.fake(fn::fill_u16);
    fx.call(fn::fill_u16_s16, kArea, 4u, 0x00018000u);
    EXPECT_EQ(fill.calls(), (std::vector<std::tuple<GuestAddr, u32, u32>>{{kArea, 4, 0xFFFF8000u}}));
}

TEST_F(MemoryTest, BadArgumentsStopTheGameWithTheRoutinesLineAndTouchNothing) {
    const GuestAddr p = kArea + 16;
    const struct {
        const char* what;
        std::function<void()> call;
        AssertCall expected;
    } cases[] = {
        {"fill_u16 of an odd count", [&] { fx.call(fn::fill_u16, p, 1u, 0u); }, {0x800B0DC4, 583}},
        {"fill_u16 of nothing", [&] { fx.call(fn::fill_u16, p, 0u, 0u); }, {0x800B0DC4, 583}},
        {"fill_u16 at null", [&] { fx.call(fn::fill_u16, 0u, 2u, 0u); }, {0x800B0DC4, 583}},
        {"fill_bytes of nothing", [&] { fx.call(fn::fill_bytes, p, 0u, 0u); }, {0x800B0DD0, 612}},
        {"fill_bytes 16 MB into the segment", [&] { fx.call(fn::fill_bytes, 0x81000000u, 4u, 0u); }, {0x800B0DD0, 612}},
        {"copy_u16 of an odd count", [&] { fx.call(fn::copy_u16, p, p + 8, 3u); }, {0x800B0DAC, 456}},
        {"copy_u16 to null", [&] { fx.call(fn::copy_u16, 0u, p, 4u); }, {0x800B0DAC, 456}},
        {"copy_u16 from 16 MB into the segment", [&] { fx.call(fn::copy_u16, p, 0x81000000u, 4u); }, {0x800B0DAC, 456}},
        {"copy_bytes of nothing", [&] { fx.call(fn::copy_bytes, p, p + 8, 0u); }, {0x800B0DB8, 484}},
        {"copy_bytes from null", [&] { fx.call(fn::copy_bytes, p, 0u, 4u); }, {0x800B0DB8, 484}},
    };
    for (const auto& c : cases) {
        c.call();
        EXPECT_EQ(fx.take_asserts(), std::vector<AssertCall>{c.expected}) << c.what;
        EXPECT_TRUE(area_matches_mirror()) << c.what;
    }
}

TEST_F(MemoryTest, ArgumentTestsCheckTheWindowOfTheDestinationForFillsAndOfTheSourceForCopies) {
    const struct {
        GuestAddr dst, src;
        u32 count, unit, ok;
    } copies[] = {
        {0x80001000, 0x80002000, 4, 2, 1}, {0x90000000, 0x80002000, 4, 2, 1}, {0x81000000, 0x80002000, 4, 2, 1},
        {0x80001000, 0x81000000, 4, 2, 0}, {0x80001000, 0x80FFFFFE, 2, 2, 1}, {0x80001000, 0x80002000, 1, 2, 0},
        {0x80001000, 0x80002000, 5, 2, 0}, {0, 0x80002000, 4, 1, 0},          {0x80001000, 0x80002000, 5, 1, 1},
    };
    for (const auto& c : copies)
        EXPECT_EQ(fx.call(fn::copy_args_ok, c.dst, c.src, c.count, c.unit), c.ok) << std::hex << c.dst << " " << c.src;
    const struct {
        GuestAddr dst;
        u32 count, unit, ok;
    } fills[] = {{0x80001000, 2, 2, 1}, {0x81000000, 2, 2, 0}, {0x90000000, 2, 2, 1}, {0x8FFFFFF0, 2, 2, 0},
                 {0, 2, 2, 0},          {0x80001000, 3, 2, 0}, {0x80001000, 3, 1, 1}};
    for (const auto& c : fills) EXPECT_EQ(fx.call(fn::fill_args_ok, c.dst, c.count, c.unit), c.ok) << std::hex << c.dst;
}

TEST_F(MemoryTest, FillsAndCopiesTestTheirArgumentsThroughTheLookup) {
    fx.fake(fn::fill_args_ok).returns(0);
    fx.call(fn::fill_bytes, kArea, 4u, 0u);
    EXPECT_EQ(fx.take_asserts(), (std::vector<AssertCall>{{0x800B0DD0, 612}}));
}

TEST_F(MemoryTest, HalfwordRoutinesWorkByteByByteAtOddAddresses) {
    fx.call(fn::fill_u16, kArea + 1, 4u, 0xABCDu);
    mirror[1] = 0xAB, mirror[2] = 0xCD, mirror[3] = 0xAB, mirror[4] = 0xCD;
    EXPECT_TRUE(area_matches_mirror());
    fx.call(fn::copy_u16, kArea + 9, kArea + 1, 4u);
    std::memcpy(&mirror[9], &mirror[1], 4);
    EXPECT_TRUE(area_matches_mirror());
    fx.call(fn::check_fill_u16, kArea + 1, 4u, 0xABCDu);
    EXPECT_TRUE(fx.take_asserts().empty());
}

// Odd destinations of every length around the word and vector widths get the
// halfword's bytes in turn, and nothing past the last halfword.
TEST_F(MemoryTest, FillU16AtAnOddAddressRepeatsTheHalfwordsBytes) {
    for (u32 start : {1u, 3u, 5u}) {
        for (u32 length : kLengths) {
            if (length % 2) continue;
            for (u32 i = 0; i < length; ++i) mirror[start + i] = i % 2 ? 0xCD : 0xAB;
            fx.call(fn::fill_u16, kArea + start, length, 0xABCDu);
            ASSERT_TRUE(area_matches_mirror()) << "fill_u16 of " << length << " bytes at +" << start;
        }
    }
}

TEST_F(MemoryTest, CheckFillAssertsOnceForEveryHalfwordThatDiffers) {
    fx.plant_bytes(kArea, {0x00, 0x05, 0x00, 0x05, 0x00, 0x07, 0xFF, 0xFB, 0x00, 0x09});
    fx.call(fn::check_fill_u16, kArea, 9u, 5u);  // four halfwords
    EXPECT_EQ(fx.take_asserts(), (std::vector<AssertCall>{{0x800B0DA0, 53}, {0x800B0DA0, 53}}));
    fx.call(fn::check_fill_u16, kArea + 6, 2u, 0xFFFFFFFBu);  // -5 either way
    EXPECT_TRUE(fx.take_asserts().empty());
}

TEST_F(MemoryTest, VectorCopiesGoWordByWordUpward) {
    for (u32 i = 0; i < 4; ++i) g.write_u32(kArea + 4 * i, 10 + i);
    fx.call(fn::vec3_copy, kArea + 4, kArea);  // overlapping above: the first word repeats
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(g.read_u32(kArea + 4 * i), 10u);
    g.write_u32(kArea + 0x40, 1);
    g.write_u32(kArea + 0x44, 2);
    const u32 after = g.read_u32(kArea + 0x88);
    fx.call(fn::vec2_copy, kArea + 0x80, kArea + 0x40);
    EXPECT_EQ(g.read_u64(kArea + 0x80), 0x0000000100000002ull);
    EXPECT_EQ(g.read_u32(kArea + 0x88), after);
}

TEST_F(MemoryTest, BytesEqualStopsAtTheFirstDifference) {
    fx.plant_bytes(kArea, {1, 2, 3, 4});
    fx.plant_bytes(kArea + 8, {1, 2, 3, 5});
    EXPECT_EQ(fx.call(fn::bytes_equal, kArea, kArea + 8, 3), 1u);
    EXPECT_EQ(fx.call(fn::bytes_equal, kArea, kArea + 8, 4), 0u);
    EXPECT_EQ(fx.call(fn::bytes_equal, 0u, 0u, 0), 1u);
    EXPECT_EQ(fx.call(fn::bytes_equal, 0u, 0u, -1), 1u);
}

TEST_F(MemoryTest, SortOrdersHalfwordsAscendingUnsigned) {
    fx.plant_bytes(kArea, {0x00, 0x05, 0xFF, 0xFF, 0x00, 0x03, 0x00, 0x05, 0x00, 0x00, 0x12, 0x34});
    fx.call(fn::sort_u16, kArea, 5);
    EXPECT_EQ(fx.bytes(kArea, 12),
              (std::vector<u8>{0x00, 0x00, 0x00, 0x03, 0x00, 0x05, 0x00, 0x05, 0xFF, 0xFF, 0x12, 0x34}));
    for (s32 count : {1, 0, -4}) {
        fx.call(fn::sort_u16, kArea + 8, count);  // [0xFFFF, 0x1234] stays
        EXPECT_EQ(g.read_u16(kArea + 8), 0xFFFF);
    }
}

// --- counters ----------------------------------------------------------------

TEST_F(MemoryTest, WrappingCountersWrapOrHoldAtTheirLimits) {
    const GuestAddr c = kArea;
    const struct {
        bool up;
        s16 start;
        s32 limit;
        u32 hold;
        s16 after;
        u32 result;
    } cases[] = {
        {true, 3, 5, 0, 4, 0},
        {true, 4, 5, 0, 0, 1},
        {true, 4, 5, 1, 4, 1},
        {true, 7, 5, 0, 0, 1},
        {true, 32767, 100, 0, -32768, 0},
        {true, 4, 0x10005, 0, 0, 1},  // the limit is a halfword: 5
        {false, 3, 5, 0, 2, 0},
        {false, 0, 5, 0, 4, 1},
        {false, 0, 5, 1, 0, 1},
        {false, -32768, 5, 0, 32767, 0},
    };
    for (const auto& k : cases) {
        g.write_u16(c, static_cast<u16>(k.start));
        const u32 r =
            k.up ? fx.call(fn::counter_inc_wrap, c, k.limit, k.hold) : fx.call(fn::counter_dec_wrap, c, k.limit, k.hold);
        EXPECT_EQ(r, k.result) << (k.up ? "up" : "down") << " from " << k.start;
        EXPECT_EQ(g.read_s16(c), k.after) << (k.up ? "up" : "down") << " from " << k.start;
    }
}

TEST_F(MemoryTest, CountdownReloadsWhenStoppedAndSignalsReachingZero) {
    const struct {
        s32 start, reload, after;
        u32 result;
    } cases[] = {{0, 10, 10, 0}, {1, 10, 0, 1}, {5, 10, 4, 0}, {-3, 10, -4, 1}, {INT32_MIN, 10, INT32_MAX, 0}};
    for (const auto& k : cases) {
        g.write_u32(kArea, static_cast<u32>(k.start));
        EXPECT_EQ(fx.call(fn::countdown_step, kArea, k.reload), k.result) << k.start;
        EXPECT_EQ(g.read_s32(kArea), k.after) << k.start;
    }
}

// --- random numbers ----------------------------------------------------------------

TEST_F(MemoryTest, GameRandFromSeedOneRepeatsTheBootSequence) {
    fx.call(fn::game_rand_seed, 1u);
    EXPECT_EQ(fx.call(fn::game_rand), 16838u);
    EXPECT_EQ(fx.call(fn::game_rand), 5758u);
    EXPECT_EQ(fx.call(fn::game_rand), 10113u);
    EXPECT_EQ(g.get(var::rand_state), ((1u * 1103515245u + 12345u) * 1103515245u + 12345u) * 1103515245u + 12345u);
}

TEST_F(MemoryTest, RandUnitDoubleStaysBelowOne) {
    fx.call(fn::rand_unit_seed, 1u);
    EXPECT_EQ(fx.call(fn::rand_unit_double), 0.36463233223184943);
    EXPECT_EQ(g.get(var::rand_unit_state), 1566083942u);
    fx.call(fn::rand_unit_seed, 0x2B12A326u);  // the next state is 0xFFFFFFFF
    EXPECT_EQ(fx.call(fn::rand_unit_double), 0.99999999976716935634613037109375);
    EXPECT_EQ(g.get(var::rand_state), 0u);  // the other generator is untouched
}

// --- float helpers --------------------------------------------------------------

TEST_F(MemoryTest, RoundingGoesAwayFromZeroAfterASinglePrecisionAdd) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        f32 in;
        s32 out;
    } cases[] = {{2.5f, 3}, {-2.5f, -3}, {0.49999997f, 1}, {-0.49999997f, -1}, {2.4f, 2},          {-2.4f, -2},
                 {0.0f, 0}, {-0.0f, 0},  {nan, 0},         {1e10f, INT32_MAX}, {-1e10f, INT32_MIN}};
    for (const auto& c : cases) EXPECT_EQ(fx.call(fn::round_to_int, c.in), c.out) << c.in;

    g.set(kRoundOffsetPositive, 0.25f);
    g.set(kRoundOffsetNegative, 0.75f);
    EXPECT_EQ(fx.call(fn::round_to_int_rodata, 2.8f), 3);
    EXPECT_EQ(fx.call(fn::round_to_int_rodata, 2.7f), 2);
    EXPECT_EQ(fx.call(fn::round_to_int_rodata, -2.2f), -2);
    EXPECT_EQ(fx.call(fn::round_to_int_rodata, -2.3f), -3);
    EXPECT_EQ(fx.call(fn::round_to_int_rodata, -0.0f), 0);
}

TEST_F(MemoryTest, ThousandthsAreTruncatedBeforeTheyAreAdded) {
    EXPECT_EQ(fx.call(fn::to_milli_trunc, 1.9999f), 1999);
    EXPECT_EQ(fx.call(fn::to_milli_trunc, -0.0015f), -1);
    EXPECT_EQ(fx.call(fn::add_truncated_milli, 0.0015f, 0.0015f), 0.002f);
    EXPECT_EQ(fx.call(fn::add_truncated_milli, 1.0009f, -0.0009f), 1.0f);
}

TEST_F(MemoryTest, SquareRepeatRaisesToAPowerOfTwo) {
    const struct {
        f32 x;
        s32 n;
        f32 out;
    } cases[] = {
        {3.0f, 1, 3.0f},  {3.0f, 0, 3.0f},  {3.0f, -5, 3.0f},       {3.0f, 2, 9.0f},
        {3.0f, 3, 81.0f}, {-2.0f, 2, 4.0f}, {0.5f, 4, 0.00390625f}, {1e20f, 2, std::numeric_limits<f32>::infinity()}};
    for (const auto& c : cases) EXPECT_EQ(fx.call(fn::square_repeat_f, c.x, c.n), c.out) << c.x << "^2^" << c.n - 1;
}

TEST_F(MemoryTest, SmallHelpers) {
    EXPECT_EQ(fx.call(fn::abs_int, -5), 5);
    EXPECT_EQ(fx.call(fn::abs_int, 5), 5);
    EXPECT_EQ(fx.call(fn::abs_int, INT32_MIN), INT32_MIN);
    EXPECT_EQ(fx.call(fn::return_zero), 0u);
    fx.call(fn::aux_pair_set, 7u, 0xFFFFFFFFu);
    EXPECT_EQ(g.get(var::aux_pair_first), 7u);
    EXPECT_EQ(g.get(var::aux_pair_second), 0xFFFFFFFFu);
}

}  // namespace
