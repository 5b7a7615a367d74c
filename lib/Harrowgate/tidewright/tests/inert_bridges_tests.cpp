#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kestro/guest_memory.h"
#include "tidewright/inert_bridges.h"

using namespace kestro;
using namespace tidewright;

namespace {

struct InertCase {
    const char* name;
    kestro::TranslatedFunc* bridge;
    bool sets_v0;
    std::int32_t v0;
};

class InertTest : public testing::TestWithParam<InertCase> {};

constexpr std::uint64_t kSentinel = 0xDEADBEEFCAFEF00Dull;

}  // namespace

TEST_P(InertTest, ChangesOnlyWhatItAnswers) {
    const InertCase c = GetParam();
    std::uint8_t* rdram = reserve_guest_memory();
    ASSERT_NE(rdram, nullptr);
    constexpr std::uint32_t kArea = 0x80210000;
    fill_guest(rdram, kArea, 0x5A, 0x100);

    GuestCpuContext ctx;
    init_context(ctx);
    for (auto& r : ctx.r) r = kSentinel;
    ctx.r[kA0] = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(kArea)));
    ctx.r[kA1] = 0x100;
    GuestCpuContext before = ctx;
    c.bridge(rdram, &ctx);

    if (c.sets_v0) {
        EXPECT_EQ(ctx.r[kV0], static_cast<std::uint64_t>(static_cast<std::int64_t>(c.v0)));
        before.r[kV0] = ctx.r[kV0];
    }
    EXPECT_EQ(std::memcmp(&before, &ctx, sizeof ctx), 0) << "no other register changes";
    for (std::uint32_t off = 0; off < 0x100; ++off) ASSERT_EQ(read_u8(rdram, kArea + off), 0x5A) << off;
}

INSTANTIATE_TEST_SUITE_P(
    Bridges, InertTest,
    testing::Values(InertCase{"BootInit", os_noop_boot_init, false, 0},
                    InertCase{"CreateViManager", os_noop_create_vi_manager, false, 0},
                    InertCase{"CacheRangeA", os_noop_cache_range_a, false, 0},
                    InertCase{"CacheRangeB", os_noop_cache_range_b, false, 0},
                    InertCase{"CacheRangeC", os_noop_cache_range_c, false, 0}, InertCase{"StubD", os_noop_stub_d, false, 0},
                    InertCase{"StubE", os_noop_stub_e, false, 0}, InertCase{"StubF", os_noop_stub_f, false, 0},
                    InertCase{"InterruptMask", os_noop_interrupt_mask, false, 0},
                    InertCase{"DisableInterrupts", os_noop_disable_interrupts, false, 0},
                    InertCase{"RestoreInterrupts", os_noop_restore_interrupts, false, 0},
                    InertCase{"ZeroResultA", os_zero_result_stub_a, true, 0},
                    InertCase{"ZeroResultB", os_zero_result_stub_b, true, 0}, InertCase{"StubG", os_noop_stub_g, false, 0},
                    InertCase{"PakA", os_pak_stub_a, true, 1}, InertCase{"PakB", os_pak_stub_b, true, 1},
                    InertCase{"PakC", os_pak_stub_c, true, 1}, InertCase{"PakD", os_pak_stub_d, true, 1},
                    InertCase{"PakE", os_pak_stub_e, true, 1}, InertCase{"PakF", os_pak_stub_f, true, 1},
                    InertCase{"PakG", os_pak_stub_g, true, 1}),
    [](const testing::TestParamInfo<InertCase>& info) { return std::string(info.param.name); });

TEST(InertNativesTest, PakFileCountClearsBothWordsAndAnswersNoPak) {
    std::uint8_t* rdram = reserve_guest_memory();
    ASSERT_NE(rdram, nullptr);
    constexpr std::uint32_t kWords = 0x80220000;
    for (std::uint32_t i = 0; i < 4; ++i) write_u32(rdram, kWords + 4 * i, 0xFFFFFFFF);
    GuestCpuContext ctx;
    init_context(ctx);
    set_reg_u32(ctx, kA0, 0x80001000);
    set_reg_u32(ctx, kA1, kWords + 4);
    set_reg_u32(ctx, kA2, kWords + 8);
    os_pak_file_count_stub(rdram, &ctx);
    EXPECT_EQ(ctx.r[kV0], 1u);
    EXPECT_EQ(read_u32(rdram, kWords), 0xFFFFFFFFu);
    EXPECT_EQ(read_u32(rdram, kWords + 4), 0u);
    EXPECT_EQ(read_u32(rdram, kWords + 8), 0u);
    EXPECT_EQ(read_u32(rdram, kWords + 12), 0xFFFFFFFFu);

    // A null or wild pointer is not written through.
    set_reg_u32(ctx, kA1, 0);
    set_reg_u32(ctx, kA2, 0x7FFFFFFE);
    ctx.r[kV0] = 0;
    os_pak_file_count_stub(rdram, &ctx);
    EXPECT_EQ(ctx.r[kV0], 1u);
}

TEST(InertNativesTest, FeatureFlagPairsSetStatusBitsFromDifferingPairs) {
    struct Step {
        std::uint32_t a0, want;
    };
    // One sequence: the word carries over from step to step.
    const Step steps[] = {
        {960, 0x80},         // the game's only call: no pair bit set
        {0b000010, 0x81},    // pair (1, 0) high: bit 0 set
        {0b000011, 0x81},    // equal bits: unchanged
        {0b000001, 0x80},    // pair (1, 0) low: bit 0 cleared
        {0b101000, 0x86},    // pairs (3, 2) and (5, 4) high: bits 1 and 2
        {0b010100, 0x80},    // both low again
        {0b011010, 0x83},    // (1,0) high, (3,2) high, (5,4) low
        {0xFFFFFFC0, 0x83},  // bits above the pairs do nothing
    };
    EXPECT_EQ(rdp_status_word(), 0x80u);
    GuestCpuContext ctx;
    init_context(ctx);
    for (const Step s : steps) {
        set_reg_u32(ctx, kA0, s.a0);
        ctx.r[kV0] = kSentinel;
        hook_feature_flag_pairs(nullptr, &ctx);
        EXPECT_EQ(rdp_status_word(), s.want) << std::hex << s.a0;
        EXPECT_EQ(ctx.r[kV0], kSentinel);
    }
}
