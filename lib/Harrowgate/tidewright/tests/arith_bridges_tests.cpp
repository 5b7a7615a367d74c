#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "tidewright/arith_bridges.h"

using namespace kestro;
using namespace tidewright;

namespace {

struct PairCase {
    const char* name;
    kestro::TranslatedFunc* bridge;
    std::uint64_t a0, a1, a2, a3;  // whole registers: only the low words count
    std::uint64_t want_v0, want_v1;
};

// Sign-extends a 32-bit word as the result registers hold it.
constexpr std::uint64_t sx(std::uint32_t w) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(w)));
}

class PairTest : public testing::TestWithParam<PairCase> {};

}  // namespace

TEST_P(PairTest, ComputesOnTheRegisterPairs) {
    const PairCase c = GetParam();
    GuestCpuContext ctx;
    init_context(ctx);
    ctx.r[kA0] = c.a0;
    ctx.r[kA1] = c.a1;
    ctx.r[kA2] = c.a2;
    ctx.r[kA3] = c.a3;
    c.bridge(nullptr, &ctx);
    EXPECT_EQ(ctx.r[kV0], c.want_v0) << std::hex << ctx.r[kV0];
    EXPECT_EQ(ctx.r[kV1], c.want_v1) << std::hex << ctx.r[kV1];
}

INSTANTIATE_TEST_SUITE_P(
    Routines, PairTest,
    testing::Values(
        PairCase{"DivU64Carry", os_div_u64_bridge, 1, 0, 0, 2, 0, sx(0x80000000)},
        PairCase{"DivU64Large", os_div_u64_bridge, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0x10, 0x0FFFFFFF, sx(0xFFFFFFFF)},
        PairCase{"DivU64IgnoresUpperHalves", os_div_u64_bridge, 0xDEADBEEF00000000, 0x1234567800000064, 0xFFFFFFFF00000000,
                 0x0000000100000007, 0, 14},
        PairCase{"DivS64TruncatesTowardZero", os_div_s64_bridge, 0xFFFFFFFF, 0xFFFFFFF9, 0, 2, sx(0xFFFFFFFF),
                 sx(0xFFFFFFFD)},
        PairCase{"DivS64NegativeDivisor", os_div_s64_bridge, 0, 7, 0xFFFFFFFF, 0xFFFFFFFE, sx(0xFFFFFFFF), sx(0xFFFFFFFD)},
        PairCase{"DivS64BothNegative", os_div_s64_bridge, 0xFFFFFFFF, 0xFFFFFFF9, 0xFFFFFFFF, 0xFFFFFFFE, 0, 3},
        PairCase{"RemU64", os_rem_u64_bridge, 0x00000001, 0x00000005, 0, 0x10, 0, 5},
        PairCase{"RemU64TopBit", os_rem_u64_bridge, 0x80000000, 0x00000003, 0, 10, 0, 1},
        PairCase{"Mul64KeepsLowHalf", os_mul_64_bridge, 0x00000001, 0x00000001, 0x00000001, 0x00000001, 2, 1},
        PairCase{"Mul64Wraps", os_mul_64_bridge, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0, 1},
        PairCase{"Mul64Negative", os_mul_64_bridge, 0xFFFFFFFF, 0xFFFFFFFD, 0, 7, sx(0xFFFFFFFF), sx(0xFFFFFFEB)},
        // A zero divisor or the one overflowing quotient must not trap the host.
        PairCase{"DivU64ByZero", os_div_u64_bridge, 0x12345678, 0x9ABCDEF0, 0, 0, sx(0xFFFFFFFF), sx(0xFFFFFFFF)},
        PairCase{"RemU64ByZero", os_rem_u64_bridge, 0x12345678, 0x9ABCDEF0, 0, 0, sx(0x12345678), sx(0x9ABCDEF0)},
        PairCase{"DivS64ByZero", os_div_s64_bridge, 0xFFFFFFFF, 0xFFFFFFF9, 0, 0, sx(0xFFFFFFFF), sx(0xFFFFFFFF)},
        PairCase{"DivS64MinByMinusOne", os_div_s64_bridge, 0x80000000, 0, 0xFFFFFFFF, 0xFFFFFFFF, sx(0x80000000), 0},
        PairCase{"DivS64ByMinusOne", os_div_s64_bridge, 0, 5, 0xFFFFFFFF, 0xFFFFFFFF, sx(0xFFFFFFFF), sx(0xFFFFFFFB)}),
    [](const testing::TestParamInfo<PairCase>& info) { return std::string(info.param.name); });

TEST(ArithTest, DivisionEdgeCasesMatchTheRegisterForms) {
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(div_u64(42, 0), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(rem_u64(42, 0), 42u);
    EXPECT_EQ(div_s64(-42, 0), -1);
    EXPECT_EQ(div_s64(kMin, -1), kMin);
    EXPECT_EQ(div_s64(kMin, 1), kMin);
    EXPECT_EQ(div_s64(kMin, 2), kMin / 2);
}

TEST(ArithTest, UnsignedToDoubleFillsTheWholeSlot) {
    GuestCpuContext ctx;
    init_context(ctx);
    ctx.f[0] = 0x1111111111111111;
    ctx.r[kA0] = 0xFFFFFFFF;
    ctx.r[kA1] = 0xFFFFFFFF;
    os_u64_to_double_bridge(nullptr, &ctx);
    EXPECT_EQ(fpr_double(ctx, 0), 18446744073709551616.0);

    ctx.r[kA0] = 0;
    ctx.r[kA1] = 0x80000000;
    os_u64_to_double_bridge(nullptr, &ctx);
    EXPECT_EQ(fpr_double(ctx, 0), 2147483648.0) << "the low word is unsigned";
}

TEST(ArithTest, UnsignedToFloatFillsTheLowHalfOfTheSlot) {
    struct Case {
        std::uint32_t hi, lo;
        float want;
    };
    for (const Case c :
         {Case{0xFFFFFFFF, 0xFFFFFFFF, 18446744073709551616.0f}, Case{0x80000000, 0x00000001, 9223372036854775808.0f},
          Case{0, 3, 3.0f}, Case{0, 0, 0.0f}, Case{0x00000001, 0, 4294967296.0f},
          // Rounds to nearest: 2^24 + 1 lies between two floats and goes to the even one.
          Case{0, 0x01000001, 16777216.0f}}) {
        GuestCpuContext ctx;
        init_context(ctx);
        ctx.f[0] = 0x2222222233333333;
        set_reg_u32(ctx, kA0, c.hi);
        set_reg_u32(ctx, kA1, c.lo);
        os_u64_to_float_bridge(nullptr, &ctx);
        EXPECT_EQ(fpr_single(ctx, 0), c.want) << std::hex << c.hi << ":" << c.lo;
        EXPECT_EQ(ctx.f[0] >> 32, 0x22222222u) << "the high half of the slot is untouched";
    }
}

TEST(ArithTest, VirtualToPhysicalFoldsTheDirectMappedSegments) {
    struct Case {
        std::uint32_t in, want;
    };
    for (const Case c : {Case{0xA4000040, 0x04000040}, Case{0x00001000, 0x00001000}, Case{0xC0000000, 0xC0000000},
                         Case{0x80000000, 0x00000000}, Case{0x80123456, 0x00123456}, Case{0xBFFFFFFF, 0x1FFFFFFF},
                         Case{0x7FFFFFFF, 0x7FFFFFFF}, Case{0xFFFFFFFF, 0xFFFFFFFF}}) {
        GuestCpuContext ctx;
        init_context(ctx);
        ctx.r[kA0] = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(c.in)));
        os_virtual_to_physical_bridge(nullptr, &ctx);
        EXPECT_EQ(ctx.r[kV0], static_cast<std::uint64_t>(c.want)) << std::hex << c.in << ": zero-extended";
        EXPECT_EQ(virtual_to_physical(c.in), c.want);
    }
}
