#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "kestro/cpu_context.h"
#include "kestro/errors.h"
#include "kestro/hook_context.h"

using namespace kestro;

TEST(CpuContext, FreshContextPairsOddSinglesWithEvenSlots) {
    GuestCpuContext ctx;
    init_context(ctx);
    EXPECT_EQ(ctx.f_odd, reinterpret_cast<std::uint8_t*>(&ctx) + 260);
    EXPECT_EQ(ctx.mips3_float_mode, 0);
    set_fpr_double(ctx, 0, 1.0);  // 0x3FF00000_00000000
    EXPECT_EQ(fpr_single(ctx, 0), 0.0f);
    std::uint32_t hi;
    std::memcpy(&hi, fpr_single_ptr(ctx, 1), 4);
    EXPECT_EQ(hi, 0x3FF00000u);
}

TEST(CpuContext, StatusWriteOfFrSwitchesTheOddRegisterBase) {
    GuestCpuContext ctx;
    init_context(ctx);
    cop0_status_write(&ctx, kStatusFR);
    EXPECT_EQ(ctx.f_odd, reinterpret_cast<std::uint8_t*>(&ctx) + 264);
    EXPECT_EQ(ctx.mips3_float_mode, 1);
    EXPECT_EQ(ctx.status_reg, kStatusFR);
    set_fpr_single(ctx, 1, 2.5f);
    EXPECT_EQ(fpr_single_ptr(ctx, 1), reinterpret_cast<float*>(&ctx.f[1]));
    cop0_status_write(&ctx, kStatusFR);  // same value: nothing changes
    EXPECT_EQ(ctx.mips3_float_mode, 1);
    EXPECT_EQ(fpr_single(ctx, 1), 2.5f);
    cop0_status_write(&ctx, 0);
    EXPECT_EQ(ctx.f_odd, reinterpret_cast<std::uint8_t*>(&ctx) + 260);
}

TEST(CpuContext, StatusReadSignExtends) {
    GuestCpuContext ctx;
    init_context(ctx);
    ctx.status_reg = 0x80000000u;
    EXPECT_EQ(cop0_status_read(&ctx), 0xFFFFFFFF80000000ull);
}

TEST(TrapsDeathTest, BreakAndSwitchErrorReportAndExitWithOne) {
    // Traps print to stdout; redirect it to stderr inside the child so the matcher sees it.
    auto to_stderr = [] {
        std::fflush(stdout);
        dup2(2, 1);
    };
    EXPECT_EXIT(
        {
            to_stderr();
            do_break(0x80012344);
        },
        testing::ExitedWithCode(1), "Encountered break at original vram 0x80012344\n");
    EXPECT_EXIT(
        {
            to_stderr();
            switch_error("func_80001000", 0x80001010, 0x800A0000);
        },
        testing::ExitedWithCode(1),
        "Switch-case out of bounds in func_80001000 at 0x80001010 for jump table at 0x800A0000\n");
    EXPECT_EXIT(
        {
            to_stderr();
            GuestCpuContext c;
            init_context(c);
            cop0_status_write(&c, kStatusFR | 1u);
        },
        testing::ExitedWithCode(1), "Unhandled status register bits changed: 0x00000001\n");
}

TEST(ErrorsDeathTest, FatalExitNamesTheCallerAndEndsWithItsStatus) {
    EXPECT_EXIT(fatal_exit("boot.cpp", 42, "load_rom", 1), testing::ExitedWithCode(1),
                "Exiting with exit status '1'. Function load_rom, at file boot.cpp:42\n");
}

namespace {
std::string g_last_box;
void record_box(const char* text) { g_last_box = text; }
}  // namespace

TEST(Errors, ShowErrorMessagePrintsAndCallsTheBoxOnceRegistered) {
    testing::internal::CaptureStderr();
    show_error_message("No callback yet");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "No callback yet\n");
    EXPECT_TRUE(g_last_box.empty());

    set_error_callbacks({record_box});
    testing::internal::CaptureStderr();
    show_error_message("The ROM is missing");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "The ROM is missing\n");
    EXPECT_EQ(g_last_box, "The ROM is missing");
}

TEST(HookContextStack, EachThreadStartsWithOneZeroedContextOfItsOwn) {
    kestro::GuestCpuContext zero;
    std::memset(&zero, 0, sizeof zero);
    auto& mine = kestro::hook_context_stack();
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(std::memcmp(&mine[0], &zero, sizeof zero), 0);
    mine.push_back(zero);
    std::size_t other_size = 0;
    std::thread([&] { other_size = kestro::hook_context_stack().size(); }).join();
    EXPECT_EQ(other_size, 1u);
    mine.pop_back();
}
