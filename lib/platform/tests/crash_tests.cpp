#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/crash.h"
#include "platform/threads.h"

namespace {

const char* kind_name(platform::FaultKind k) {
    switch (k) {
    case platform::FaultKind::AccessViolation: return "AccessViolation";
    case platform::FaultKind::BusError: return "BusError";
    case platform::FaultKind::IllegalInstruction: return "IllegalInstruction";
    case platform::FaultKind::IntegerDivideByZero: return "IntegerDivideByZero";
    case platform::FaultKind::StackOverflow: return "StackOverflow";
    case platform::FaultKind::Other: return "Other";
    }
    return "?";
}

// Prints what the handler was told, for the death tests' expectations.
void describe_fault(const platform::FaultInfo& info) {
    std::fprintf(stderr, "fault %s", kind_name(info.kind));
    if (info.data_address_known)
        std::fprintf(stderr, " %s 0x%llx", info.data_write ? "write" : "read",
                     static_cast<unsigned long long>(info.data_address));
    std::fprintf(stderr, " stack %s\n",
                 info.stack_high > info.stack_pointer && info.stack_pointer != 0 ? "known" : "unknown");
    std::fflush(stderr);
}

// The address goes through a volatile so the compiler cannot see the bad access.
volatile std::uintptr_t g_address = 0;

__attribute__((noinline, no_sanitize("address", "undefined"))) int read_at(std::uintptr_t address) {
    g_address = address;
    return *reinterpret_cast<volatile int*>(g_address);
}

__attribute__((noinline, no_sanitize("address", "undefined"))) void write_at(std::uintptr_t address) {
    g_address = address;
    *reinterpret_cast<volatile int*>(g_address) = 1;
}

__attribute__((noinline, no_sanitize("undefined"))) int divide(int a, int b) { return a / b; }

volatile int g_sink = 0;
volatile bool g_keep_going = true;

__attribute__((noinline, no_sanitize("address"))) void recurse_forever(int depth) {
    volatile char pad[512];
    pad[0] = static_cast<char>(depth);
    if (g_keep_going) recurse_forever(depth + 1);
    g_sink = pad[0];  // keeps the recursion from becoming a loop
}

}  // namespace

TEST(FaultHandler, ReadAndWriteFaultsCarryTheDataAddressAndDirection) {
    EXPECT_EXIT(
        {
            platform::install_fault_handler(describe_fault);
            g_sink = read_at(0x10);
        },
        testing::KilledBySignal(SIGSEGV), "fault AccessViolation read 0x10 stack known");
    EXPECT_EXIT(
        {
            platform::install_fault_handler(describe_fault);
            write_at(0);
        },
        testing::KilledBySignal(SIGSEGV), "fault AccessViolation write 0x0 stack known");
}

TEST(FaultHandler, ArithmeticAndInstructionFaultsAreNamed) {
    EXPECT_EXIT(
        {
            platform::install_fault_handler(describe_fault);
            volatile int zero = 0;
            g_sink = divide(7, zero);
        },
        testing::KilledBySignal(SIGFPE), "fault IntegerDivideByZero stack");
    EXPECT_EXIT(
        {
            platform::install_fault_handler(describe_fault);
            __builtin_trap();
        },
        testing::KilledBySignal(SIGILL), "fault IllegalInstruction stack");
}

TEST(FaultHandler, SignalSentByHandHasNoDataAddress) {
    EXPECT_EXIT(
        {
            platform::install_fault_handler(describe_fault);
            raise(SIGSEGV);
        },
        testing::KilledBySignal(SIGSEGV), "fault AccessViolation stack known\n");
}

// The handler must still run after the thread has used up its own stack.
TEST(FaultHandler, StackOverflowOnANamedThreadIsReported) {
    EXPECT_EXIT(
        {
            platform::install_fault_handler(describe_fault);
            std::thread t([] {
                platform::set_current_thread_name("Deep Recursion Thread");
                recurse_forever(0);
            });
            t.join();
        },
        testing::KilledBySignal(SIGSEGV), "fault StackOverflow");
}

TEST(FaultHandler, ModulesAreFoundByAddress) {
    platform::ModuleInfo own{}, libc{};
    ASSERT_TRUE(platform::find_module(reinterpret_cast<std::uintptr_t>(&describe_fault), &own));
    EXPECT_EQ(std::filesystem::path(own.path).filename(), "platform_crash_tests");
    EXPECT_LE(own.base, reinterpret_cast<std::uintptr_t>(&describe_fault));
    ASSERT_TRUE(platform::find_module(reinterpret_cast<std::uintptr_t>(&getpid), &libc));
    EXPECT_NE(std::strstr(libc.path, "libc"), nullptr);
    platform::ModuleInfo none{};
    EXPECT_FALSE(platform::find_module(0x10, &none));
}
