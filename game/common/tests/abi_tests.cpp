// The calling convention, seen from both sides: entries read their arguments
// where the console's callers put them, and g.call puts them where the
// console's callees look; results come back in v0 (sign-extended) or f0.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "game/entry.h"
#include "game/section_rows.h"
#include "game/testing/fixture.h"

namespace abi_test {

using namespace game;

#define ABI_TEST_FUNCTIONS(X)                                       \
    X(80001000, 0x10, five_ints, s32(s32, u16, s8, u32, s32))       \
    X(80001010, 0x10, float_then_int, f32(f32, s32))                \
    X(80001020, 0x10, two_floats, f32(f32, f32))                    \
    X(80001030, 0x10, int_then_float, u32(u32, f32))                \
    X(80001040, 0x10, double_then_int, f64(f64, s32))               \
    X(80001050, 0x10, six_words, u32(u32, u32, u32, u32, u32, u32)) \
    X(80001060, 0x10, word_then_pair, u64(u32, u64))                \
    X(80001070, 0x10, negative_half, s16(u32))                      \
    X(80001080, 0x10, high_half, u16(u32))                          \
    X(80001090, 0x10, float_on_stack, f32(u32, u32, u32, u32, f32)) \
    X(800010A0, 0x10, calls_six_words, u32(u32))
ABI_TEST_FUNCTIONS(GAME_DECLARE_FUNCTION)

// What the last entry received.
std::tuple<s32, u16, s8, u32, s32> g_five_ints;

static s32 five_ints(Guest&, s32 a, u16 b, s8 c, u32 d, s32 e) {
    g_five_ints = {a, b, c, d, e};
    return a + b + c + static_cast<s32>(d) + e;
}
GAME_ENTRY(80001000, five_ints)

static f32 float_then_int(Guest&, f32 x, s32 n) { return x * static_cast<f32>(n); }
GAME_ENTRY(80001010, float_then_int)

static f32 two_floats(Guest&, f32 a, f32 b) { return a - b; }
GAME_ENTRY(80001020, two_floats)

static u32 int_then_float(Guest&, u32 a, f32 b) { return a + static_cast<u32>(b); }
GAME_ENTRY(80001030, int_then_float)

static f64 double_then_int(Guest&, f64 x, s32 n) { return x * n; }
GAME_ENTRY(80001040, double_then_int)

static u32 six_words(Guest&, u32 a, u32 b, u32 c, u32 d, u32 e, u32 f) { return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f; }
GAME_ENTRY(80001050, six_words)

static u64 word_then_pair(Guest&, u32 a, u64 b) { return b + a; }
GAME_ENTRY(80001060, word_then_pair)

static s16 negative_half(Guest&, u32 a) { return static_cast<s16>(-static_cast<s32>(a)); }
GAME_ENTRY(80001070, negative_half)

static u16 high_half(Guest&, u32 a) { return static_cast<u16>(a); }
GAME_ENTRY(80001080, high_half)

static f32 float_on_stack(Guest&, u32, u32, u32, u32, f32 x) { return x; }
GAME_ENTRY(80001090, float_on_stack)

static u32 calls_six_words(Guest& g, u32 base) { return g.call(fn::six_words, base, base, base, base, base, base); }
GAME_ENTRY(800010A0, calls_six_words)

}  // namespace abi_test

namespace {

using namespace game;
using namespace abi_test;
using kestro::GuestCpuContext;

const kestro::SectionFunc kRows[] = {ABI_TEST_FUNCTIONS(GAME_SECTION0_ROW)};

struct AbiTest : ::testing::Test {
    game::testing::GuestFixture fx;
    Guest& g = fx.guest();
    GuestCpuContext& ctx = fx.ctx();
    AbiTest() { fx.enter(kRows); }

    void set(unsigned reg, u32 v) { kestro::set_reg_u32(ctx, reg, v); }
    u32 sp() { return static_cast<u32>(ctx.r[kestro::kSp]); }
};

}  // namespace

TEST_F(AbiTest, EntriesReadIntegersFromA0ToA3AndTheCallersStack) {
    set(kestro::kA0, 0xFFFFFFFE);  // -2
    set(kestro::kA1, 0x12345678);  // a u16 parameter sees the low half
    set(kestro::kA2, 0x000001FF);  // an s8 parameter sees the low byte, signed
    set(kestro::kA3, 0x80000000);
    kestro::write_u32(fx.rdram(), sp() + 0x10, 100);  // the 5th argument
    kestro::get_function(0x80001000)(fx.rdram(), &ctx);
    EXPECT_EQ(g_five_ints, std::make_tuple(s32{-2}, u16{0x5678}, s8{-1}, u32{0x80000000}, s32{100}));
    EXPECT_EQ(ctx.r[kestro::kV0], static_cast<u64>(static_cast<s64>(static_cast<s32>(-2 + 0x5678 - 1 + 0x80000000u + 100))));
}

TEST_F(AbiTest, LeadingFloatsTravelInF12AndF14AndTheRestInTheirSlots) {
    kestro::set_fpr_single(ctx, 12, 2.5f);
    set(kestro::kA1, 4);
    kestro::get_function(0x80001010)(fx.rdram(), &ctx);
    EXPECT_EQ(kestro::fpr_single(ctx, 0), 10.0f);

    kestro::set_fpr_single(ctx, 12, 7.0f);
    kestro::set_fpr_single(ctx, 14, 0.5f);
    kestro::get_function(0x80001020)(fx.rdram(), &ctx);
    EXPECT_EQ(kestro::fpr_single(ctx, 0), 6.5f);

    // A float after an integer travels as its bits in a1.
    set(kestro::kA0, 3);
    set(kestro::kA1, 0x40400000);  // 3.0f
    kestro::get_function(0x80001030)(fx.rdram(), &ctx);
    EXPECT_EQ(ctx.r[kestro::kV0], 6u);

    // A leading double takes f12/f13 and two slots, so the integer is in a2.
    kestro::set_fpr_double(ctx, 12, 1.25);
    set(kestro::kA2, 3);
    kestro::get_function(0x80001040)(fx.rdram(), &ctx);
    EXPECT_EQ(kestro::fpr_double(ctx, 0), 3.75);

    // A float past the fourth slot lives on the stack.
    kestro::write_f32(fx.rdram(), sp() + 0x10, -1.5f);
    kestro::get_function(0x80001090)(fx.rdram(), &ctx);
    EXPECT_EQ(kestro::fpr_single(ctx, 0), -1.5f);
}

TEST_F(AbiTest, SixtyFourBitValuesUseEvenAlignedPairsHighWordFirst) {
    set(kestro::kA0, 1);
    set(kestro::kA1, 0xDEADBEEF);  // skipped: the pair starts at an even slot
    set(kestro::kA2, 0x00000001);
    set(kestro::kA3, 0xFFFFFFFF);
    kestro::get_function(0x80001060)(fx.rdram(), &ctx);
    EXPECT_EQ(static_cast<u32>(ctx.r[kestro::kV0]), 0x00000002u);
    EXPECT_EQ(static_cast<u32>(ctx.r[kestro::kV1]), 0x00000000u);
}

TEST_F(AbiTest, IntegerResultsAreSignExtendedFromTheir32BitValue) {
    set(kestro::kA0, 1);
    kestro::get_function(0x80001070)(fx.rdram(), &ctx);
    EXPECT_EQ(ctx.r[kestro::kV0], 0xFFFFFFFFFFFFFFFFull);  // s16 -1
    set(kestro::kA0, 0xFFFF);
    kestro::get_function(0x80001080)(fx.rdram(), &ctx);
    EXPECT_EQ(ctx.r[kestro::kV0], 0x000000000000FFFFull);  // u16 0xFFFF
    set(kestro::kA0, 0x80000000);
    set(kestro::kA1, 0);  // 0.0f
    kestro::get_function(0x80001030)(fx.rdram(), &ctx);
    EXPECT_EQ(ctx.r[kestro::kV0], 0xFFFFFFFF80000000ull);
}

TEST_F(AbiTest, CallsPlaceArgumentsInTheirRegistersAndAFrameForStackArguments) {
    const u32 caller_sp = sp();
    u32 seen_sp = 0;
    std::vector<u32> seen;
    fx.fake_raw(0x80001050, [&](Guest& callee) {
        seen_sp = callee.sp();
        for (unsigned r = kestro::kA0; r <= kestro::kA3; ++r) seen.push_back(kestro::reg_u32(*callee.ctx, r));
        seen.push_back(callee.read_u32(seen_sp + 0x10));
        seen.push_back(callee.read_u32(seen_sp + 0x14));
        kestro::set_reg_u32(*callee.ctx, kestro::kV0, 77);
    });
    EXPECT_EQ(g.call(fn::six_words, 1, 2, 3, 4, 5, 6), 77u);
    EXPECT_EQ(seen, (std::vector<u32>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(seen_sp, caller_sp - 0x18);  // home area and two stack slots, rounded to 8
    EXPECT_EQ(sp(), caller_sp);
}

TEST_F(AbiTest, CallsAndEntriesAgreeForEverySignature) {
    EXPECT_EQ(g.call(fn::five_ints, -2, 0x5678, -1, 10u, 100), -2 + 0x5678 - 1 + 10 + 100);
    EXPECT_EQ(g.call(fn::float_then_int, 1.5f, -2), -3.0f);
    EXPECT_EQ(g.call(fn::two_floats, 1.0f, 0.25f), 0.75f);
    EXPECT_EQ(g.call(fn::int_then_float, 1u, 2.0f), 3u);
    EXPECT_EQ(g.call(fn::double_then_int, 0.1, 3), 0.1 * 3);
    EXPECT_EQ(g.call(fn::six_words, 1, 1, 1, 1, 1, 1), 21u);
    EXPECT_EQ(g.call(fn::word_then_pair, 5u, 0x1FFFFFFFFull), 0x200000004ull);
    EXPECT_EQ(g.call(fn::negative_half, 2u), -2);
    EXPECT_EQ(g.call(fn::float_on_stack, 0u, 0u, 0u, 0u, 9.5f), 9.5f);
    EXPECT_EQ(fx.call(fn::calls_six_words, 2u), 42u);  // a call from inside a call, checked
}

TEST_F(AbiTest, CallsFollowAReplacedFunctionAtOnce) {
    EXPECT_EQ(g.call(fn::high_half, 0x10005u), 5u);  // fills the slot
    auto& fake = fx.fake(fn::high_half).returns(9);
    EXPECT_EQ(g.call(fn::high_half, 0x10005u), 9u);
    ASSERT_EQ(fake.call_count(), 1u);
    EXPECT_EQ(std::get<0>(fake.calls()[0]), 0x10005u);
    fx.enter(kRows);  // the original again
    EXPECT_EQ(g.call(fn::high_half, 0x10005u), 5u);
}

TEST_F(AbiTest, CallsThroughAGuestAddressUseTheLookup) {
    EXPECT_EQ(g.call_address<u32(u32, f32)>(0x80001030, 4u, 4.0f), 8u);
}

TEST_F(AbiTest, GuestFramesHoldLocalsBelowTheCallersStackPointer) {
    const u32 caller_sp = sp();
    {
        GuestFrame frame(g, 0x28);
        EXPECT_EQ(frame.sp(), caller_sp - 0x28);
        EXPECT_EQ(g.sp(), caller_sp - 0x28);
        EXPECT_EQ(frame.at(0x18), caller_sp - 0x10);
        // Calls made inside the frame push their argument frames below it.
        u32 seen_sp = 0;
        fx.fake_raw(0x80001050, [&](Guest& callee) { seen_sp = callee.sp(); });
        g.call(fn::six_words, 0, 0, 0, 0, 0, 0);
        EXPECT_EQ(seen_sp, caller_sp - 0x28 - 0x18);
    }
    EXPECT_EQ(sp(), caller_sp);
}

TEST_F(AbiTest, AVarargsPrologueHomesItsRegisterArgumentsInARowWithTheStackOnes) {
    for (unsigned i = 0; i < 4; ++i) set(kestro::kA0 + i, 0xA0 + i);
    g.write_u32(sp() + 0x10, 0xEE04);  // the first two stack arguments
    g.write_u32(sp() + 0x14, 0xEE05);
    for (unsigned first = 0; first < 4; ++first) {
        SCOPED_TRACE(first);
        for (u32 slot = 0; slot < 4; ++slot) g.write_u32(sp() + 4 * slot, 0xEE00 + slot);
        const GuestAddr row = game::abi::home_register_args(fx.rdram(), ctx, first);
        EXPECT_EQ(row, sp() + 4 * first);
        for (u32 slot = 0; slot < 6; ++slot) {
            const u32 expected = slot < first ? 0xEE00 + slot : slot < 4 ? 0xA0 + slot : 0xEE00 + slot;
            EXPECT_EQ(g.read_u32(sp() + 4 * slot), expected) << "slot " << slot;
        }
    }
}

TEST(AbiLayout, SlotsFollowTheConvention) {
    using game::abi::Layout;
    using game::abi::Place;
    static_assert(Layout<f32, f32>::loc(1).place == Place::Fpr && Layout<f32, f32>::loc(1).reg == 14);
    static_assert(Layout<f32, u32>::loc(1).place == Place::Gpr && Layout<f32, u32>::loc(1).reg == kestro::kA1);
    static_assert(Layout<u32, f32>::loc(1).place == Place::Gpr);  // floats after an integer use a-registers
    static_assert(Layout<f64, u32>::loc(1).reg == kestro::kA2);
    static_assert(Layout<u32, f64, u32>::loc(1).reg == kestro::kA2 && Layout<u32, f64, u32>::loc(2).offset == 0x10);
    static_assert(Layout<u32, u32, u32, u32>::frame == 0);
    static_assert(Layout<u32, u32, u32, u32, u32>::frame == 0x18);
    static_assert(Layout<u32, u32, u32, u32, u32, u32, u32>::frame == 0x20);
    SUCCEED();
}
