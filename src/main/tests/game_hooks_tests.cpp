// The native functions the game code calls in place of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "game_hooks.h"
#include "kestro/guest_memory.h"

namespace {

struct GameHooksTest : ::testing::Test {
    kestro::GuestCpuContext ctx{};
    std::uint8_t* rdram = kestro::reserve_guest_memory();
    GameHooksTest() { kestro::init_context(ctx); }
};

TEST_F(GameHooksTest, DoublesConvertToUnsigned64BitIntegersInTwoRegisters) {
    struct Case {
        double in;
        std::uint64_t out;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {0.0, 0},
        {1.5, 1},
        {9007199254740992.0, 1ull << 53},
        {9223372036854775808.0, 1ull << 63},
        {18446744073709549568.0, 0xFFFFFFFFFFFFF800ull},  // 2^64 - 2048, the largest below 2^64
        {4294967295.75, 0xFFFFFFFFull},
        // out of range: nothing below zero, everything from 2^64 up
        {-0.5, 0},
        {-1e30, 0},
        {nan, 0},
        {-inf, 0},
        {18446744073709551616.0, ~0ull},
        {inf, ~0ull},
    };
    for (const Case& c : cases) {
        kestro::set_fpr_double(ctx, 12, c.in);
        velmoran::hook_double_to_u64(rdram, &ctx);
        const auto hi = static_cast<std::uint32_t>(c.out >> 32), lo = static_cast<std::uint32_t>(c.out);
        EXPECT_EQ(ctx.r[kestro::kV0], static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(hi))))
            << c.in;
        EXPECT_EQ(ctx.r[kestro::kV1], static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(lo))))
            << c.in;
    }
}

TEST_F(GameHooksTest, SixteenBytesAreZeroedAndNoMore) {
    ASSERT_NE(rdram, nullptr);
    constexpr std::uint32_t kAt = 0x80300003;  // not word-aligned
    for (std::uint32_t i = 0; i < 24; ++i) kestro::mem_u8_ref(rdram, kAt - 4 + i) = 0xAB;
    kestro::set_reg_u32(ctx, kestro::kA0, kAt);
    velmoran::hook_zero_16_bytes(rdram, &ctx);
    for (std::uint32_t i = 0; i < 24; ++i)
        EXPECT_EQ(kestro::mem_u8_ref(rdram, kAt - 4 + i), i >= 4 && i < 20 ? 0 : 0xAB) << i;
    // An address outside guest memory is left alone instead of faulting.
    kestro::set_reg_u32(ctx, kestro::kA0, 0x40000000);
    velmoran::hook_zero_16_bytes(rdram, &ctx);
}

TEST_F(GameHooksTest, ThePakAccessoryIsNeverThere) {
    for (auto* stub : {velmoran::pak_access_stub_a, velmoran::pak_access_stub_b, velmoran::pak_access_stub_c}) {
        kestro::set_reg_u32(ctx, kestro::kV0, 0);
        stub(rdram, &ctx);
        EXPECT_EQ(ctx.r[kestro::kV0], 1u);
    }
}

}  // namespace
