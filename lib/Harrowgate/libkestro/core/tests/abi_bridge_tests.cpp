// Console OS bridges entered through the guest calling convention: a typed
// native service sees the arguments a caller placed in registers and on the
// stack, and its result lands where the caller reads it.
#include <gtest/gtest.h>

#include <vector>

#include "kestro/abi.h"

namespace kestro {
namespace {

constexpr std::uint32_t kStackTop = 0x80001000u;

struct Seen {
    float first = 0;
    std::uint64_t pair = 0;
    std::uint32_t third = 0, fourth = 0;
    std::int32_t fifth = 0;
};
Seen seen;

// Slots: f12 (slot 0), a2:a3 (slots 2-3), sp + 0x10, 0x14 and 0x18.
std::uint64_t service(std::uint8_t*, float first, std::uint64_t pair, std::uint32_t third, std::uint32_t fourth,
                      std::int32_t fifth) {
    seen = {first, pair, third, fourth, fifth};
    return pair + 1;
}

std::int32_t negative(std::uint8_t*, std::uint32_t value) { return -static_cast<std::int32_t>(value); }

class AbiBridge : public testing::Test {
protected:
    void SetUp() override {
        init_context(ctx);
        set_reg_u32(ctx, kSp, kStackTop);
    }
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(0x2000, 0);
    std::uint8_t* rdram = memory.data();
    GuestCpuContext ctx{};
};

TEST_F(AbiBridge, ServiceSeesRegisterAndStackArgumentsAndReturnsAPair) {
    const std::uint64_t result = abi::call_function<std::uint64_t>(
        &abi::bridge<&service>, rdram, &ctx, 1.5f, std::uint64_t{0x1122334455667788ull}, 0xAABBCCDDu, 7u, -3);
    EXPECT_EQ(seen.first, 1.5f);
    EXPECT_EQ(seen.pair, 0x1122334455667788ull);
    EXPECT_EQ(seen.third, 0xAABBCCDDu);
    EXPECT_EQ(seen.fourth, 7u);
    EXPECT_EQ(seen.fifth, -3);
    EXPECT_EQ(result, 0x1122334455667789ull);
    EXPECT_EQ(reg_u32(ctx, kV0), 0x11223344u);
    EXPECT_EQ(reg_u32(ctx, kV1), 0x55667789u);
    EXPECT_EQ(reg_u32(ctx, kSp), kStackTop) << "the call frame is gone after the call";
}

TEST_F(AbiBridge, StackArgumentsLieFromSixteenBytesAboveTheCalleesStackPointer) {
    // Placed by hand, as the game's own code does before a jal.
    set_fpr_single(ctx, 12, 2.0f);
    set_reg_u32(ctx, kA2, 0x01020304u);
    set_reg_u32(ctx, kA3, 0x05060708u);
    write_u32(rdram, kStackTop + 0x10, 11);
    write_u32(rdram, kStackTop + 0x14, 12);
    write_u32(rdram, kStackTop + 0x18, 0xFFFFFFFFu);
    abi::bridge<&service>(rdram, &ctx);
    EXPECT_EQ(seen.first, 2.0f);
    EXPECT_EQ(seen.pair, 0x0102030405060708ull);
    EXPECT_EQ(seen.third, 11u);
    EXPECT_EQ(seen.fourth, 12u);
    EXPECT_EQ(seen.fifth, -1);
}

TEST_F(AbiBridge, WordResultsAreSignExtendedInV0) {
    set_reg_u32(ctx, kA0, 5);
    abi::bridge<&negative>(rdram, &ctx);
    EXPECT_EQ(ctx.r[kV0], 0xFFFFFFFFFFFFFFFBull);
}

}  // namespace
}  // namespace kestro
