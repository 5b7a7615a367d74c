#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "crash_handler.h"
#include "kestro/runtime_state.h"
#include "kestro/sections.h"
#include "platform/message_box.h"
#include "platform/threads.h"
#include "platform/virtual_memory.h"
#include "restart.h"
#include "velmoran_test/files.h"

using namespace velmoran;
namespace fs = std::filesystem;

namespace {

// ---- Report text, from made-up addresses -------------------------------------

std::string report(const CrashDetails& details, const CrashFunctionTable& table) {
    char* buf = nullptr;
    std::size_t len = 0;
    std::FILE* f = open_memstream(&buf, &len);
    write_crash_report(f, details, table);
    std::fclose(f);
    std::string text(buf, len);
    std::free(buf);
    return text;
}

const CrashFunctionTable kTable = {
    {0x10000, 0x80001234, 0x40},
    {0x40000, 0x80002000, 0x10},
    {0x90000, 0x80003000, 0},
};

CrashDetails base_details() {
    CrashDetails d{};
    d.exception_name = "access violation";
    d.exception_address = 0x10040;
    d.module_base = 0x8000;
    d.module_name = "velmoran";
    d.thread_name = "Game 3";
    return d;
}

}  // namespace

TEST(CrashReport, ListsWhatHappenedWhereAndInWhichGameFunction) {
    CrashDetails d = base_details();
    d.data_address_known = true;
    d.data_address = 0;
    EXPECT_EQ(report(d, kTable),
              "Velmoran crashed.\n"
              "Exception: access violation\n"
              "Fault offset: 0x8040 in velmoran\n"
              "Thread: Game 3\n"
              "In game function: func_80001234 (+0x40 host bytes)\n"
              "Reading host address 0x0 (outside N64 memory)\n"
              "Game functions on the stack (most recent first, best effort):\n");
}

TEST(CrashReport, UnknownModuleThreadAndFunctionHaveTheirOwnWords) {
    CrashDetails d = base_details();
    d.exception_address = 0x5;
    d.module_base = 0;
    d.module_name = "";
    d.thread_name = nullptr;
    EXPECT_EQ(report(d, kTable),
              "Velmoran crashed.\n"
              "Exception: access violation\n"
              "Fault offset: 0x5 in (unknown module)\n"
              "Thread: (unnamed)\n"
              "Not in a kestroiled game function.\n"
              "Game functions on the stack (most recent first, best effort):\n");
}

TEST(CrashReport, DataAddressesInsideGuestMemoryAreShownAsConsoleAddresses) {
    alignas(16) static std::uint8_t guest[16];
    const auto base = reinterpret_cast<std::uintptr_t>(guest);
    struct Case {
        const std::uint8_t* rdram;
        std::uintptr_t address;
        bool write;
        std::string expected;
    };
    const Case cases[] = {
        {guest, base + 0x100, false, "Reading N64 address 0x80000100\n"},
        {guest, base + 0x1F000000, true, "Writing N64 address 0x9F000000\n"},
        {guest, base + 0xFFFFFFFC, false, "Reading N64 address 0x7FFFFFFC\n"},  // the reservation's end wraps
        {guest, base + 0x100000000, false,
         "Reading host address 0x" + (std::stringstream() << std::hex << base + 0x100000000).str() +
             " (outside N64 memory)\n"},
        {guest, 0, true, "Writing host address 0x0 (outside N64 memory)\n"},
        {nullptr, base + 0x100, false,
         "Reading host address 0x" + (std::stringstream() << std::hex << base + 0x100).str() + " (outside N64 memory)\n"},
    };
    for (const Case& c : cases) {
        CrashDetails d = base_details();
        d.rdram_base = c.rdram;
        d.data_address_known = true;
        d.data_address = c.address;
        d.data_write = c.write;
        const std::string text = report(d, kTable);
        EXPECT_NE(text.find("host bytes)\n" + c.expected + "Game functions"), std::string::npos) << text;
    }
}

TEST(CrashReport, StackListsEachRunOfOneFunctionOnce) {
    const std::uintptr_t stack[] = {0x10010, 0x10020, 0x5, 0x10030, 0x40004, 0x40008, 0x10000, 0x90100, 0x1};
    CrashDetails d = base_details();
    d.stack_slots = stack;
    d.stack_slot_count = std::size(stack);
    const std::string text = report(d, kTable);
    EXPECT_NE(text.find("best effort):\n  func_80001234\n  func_80002000\n  func_80001234\n  func_80003000\n"),
              std::string::npos)
        << text;
}

TEST(CrashReport, StackListStopsAfterTwentyFourFunctions) {
    std::vector<std::uintptr_t> stack;
    for (int i = 0; i < 40; ++i) stack.push_back(i % 2 ? 0x10000 : 0x40000);
    CrashDetails d = base_details();
    d.stack_slots = stack.data();
    d.stack_slot_count = stack.size();
    const std::string text = report(d, kTable);
    const std::string list = text.substr(text.find("best effort):\n") + 14);
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 24) << text;
}

TEST(CrashReport, TooSmallABufferCutsTheReportShort) {
    char buf[21];
    std::memset(buf, 'x', sizeof buf);
    const CrashDetails d = base_details();
    EXPECT_EQ(format_crash_report(buf, sizeof buf, d, kTable), 20u);
    EXPECT_STREQ(buf, "Velmoran crashed.\nEx");
    EXPECT_EQ(format_crash_report(buf, 0, d, kTable), 0u);
}

TEST(CrashFunctionLookup, NearestFunctionBelowWithinItsReach) {
    struct Case {
        std::uintptr_t address;
        bool found;
        std::uint32_t vram;
        std::uintptr_t offset;
    };
    const Case cases[] = {
        {0xFFFF, false, 0, 0},
        {0x10000, true, 0x80001234, 0},
        {0x10000 + 0x40 * 64 + 0x10000, true, 0x80001234, 0x11000},  // 64 host bytes per ROM byte + 64 KiB
        {0x10000 + 0x40 * 64 + 0x10001, false, 0, 0},
        {0x40001, true, 0x80002000, 1},
        {0x90000 + 0x10000, true, 0x80003000, 0x10000},  // native replacements reach 64 KiB
        {0x90000 + 0x10001, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.address);
        GameFunctionHit hit{};
        ASSERT_EQ(find_crash_function(kTable, c.address, &hit), c.found);
        if (!c.found) continue;
        EXPECT_EQ(hit.vram, c.vram);
        EXPECT_EQ(hit.offset, c.offset);
    }
}

namespace {

// ---- A small section table of real functions ---------------------------------

volatile std::uintptr_t g_fault_address = 0;
volatile int g_divisor = 0;
kestro::TranslatedFunc* volatile g_callee = nullptr;

__attribute__((noinline, no_sanitize("address", "undefined"))) void func_read_fault(std::uint8_t*,
                                                                                    kestro::GuestCpuContext* ctx) {
    ctx->r[kestro::kV0] = static_cast<std::uint64_t>(*reinterpret_cast<volatile int*>(g_fault_address));
}

__attribute__((noinline, no_sanitize("address", "undefined"))) void func_write_fault(std::uint8_t*,
                                                                                     kestro::GuestCpuContext* ctx) {
    *reinterpret_cast<volatile std::uint64_t*>(g_fault_address) = ctx->r[kestro::kA0];
}

__attribute__((noinline, no_sanitize("undefined"))) void func_divide(std::uint8_t*, kestro::GuestCpuContext* ctx) {
    ctx->r[kestro::kV0] = static_cast<std::uint64_t>(100 / g_divisor);
}

__attribute__((noinline)) void func_trap(std::uint8_t*, kestro::GuestCpuContext*) { __builtin_trap(); }

// Calls the game function in g_callee and uses its result, so its return
// address stays on the stack.
__attribute__((noinline)) void func_caller(std::uint8_t* rdram, kestro::GuestCpuContext* ctx) {
    g_callee(rdram, ctx);
    ctx->r[kestro::kV1] = ctx->r[kestro::kV0] + 1;
}

// A jump thunk standing in for an entry that only leads to the real code.
alignas(16) std::uint8_t g_thunk[16];

kestro::SectionFunc g_main_funcs[] = {
    {func_caller, 0x000, 0x40},
    {func_read_fault, 0x234, 0x40},
    {func_write_fault, 0x300, 0x40},
};
kestro::SectionFunc g_overlay_funcs[] = {
    {func_divide, 0x00, 0x20},
    {func_trap, 0x20, 0},
};
kestro::SectionInfo g_sections[] = {
    {0x1000, 0x80001000, 0x400, g_main_funcs, 3, nullptr, 0, 0},
    {0x2000, 0x80400000, 0x40, g_overlay_funcs, 2, nullptr, 0, 1},
};

void print_box(const char* title, const char* text) { std::fprintf(stderr, "[box] %s: %s\n", title, text); }

// Everything a crashing child needs, as main would set it up.
void install_for_test() {
    kestro::register_overlay_sections({g_sections, 2, 2}, {nullptr, 0});
    const kestro::SectionTableSpan& sections = kestro::registered_sections();
    install_crash_handler(sections.table, sections.count);
    platform::set_message_box_func(print_box);
}

void run_game_function(kestro::TranslatedFunc* f) {
    kestro::GuestCpuContext ctx;
    kestro::init_context(ctx);
    g_callee = f;
    func_caller(nullptr, &ctx);
}

using velmoran_test::read_file;

// Each crash test runs in a fresh current folder, where the log lands.
struct CrashTest : testing::Test {
    velmoran_test::TempFolder folder{"velmoran-crash", true};
    const fs::path& dir = folder.path();
};

constexpr const char* kBoxLine =
    "\\[box\\] Velmoran: The game crashed\\. Details were saved to crash_log\\.txt in the game's folder -- please "
    "include that file when reporting the problem\\.\n";

}  // namespace

TEST(CrashFunctionTable, HoldsEveryFunctionByHostAddressAndFollowsEntryJumps) {
    const auto target = reinterpret_cast<std::uintptr_t>(&func_trap);
    const auto thunk = reinterpret_cast<std::uintptr_t>(g_thunk);
    const auto displacement = static_cast<std::int32_t>(target - (thunk + 5));
    g_thunk[0] = 0xE9;
    std::memcpy(g_thunk + 1, &displacement, 4);
    kestro::SectionFunc funcs[] = {
        {func_divide, 0x10, 0x20},
        {reinterpret_cast<kestro::TranslatedFunc*>(g_thunk), 0x80, 0},
    };
    const kestro::SectionInfo section{0x1000, 0x80200000, 0x100, funcs, 2, nullptr, 0, 0};
    const CrashFunctionTable table = build_crash_function_table(&section, 1);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_LT(table[0].code, table[1].code);
    for (const CrashFunctionRecord& r : table) {
        if (r.vram == 0x80200010) {
            EXPECT_EQ(r.code, reinterpret_cast<std::uintptr_t>(&func_divide));
            EXPECT_EQ(r.size, 0x20u);
        } else {
            EXPECT_EQ(r.vram, 0x80200080u);
            EXPECT_EQ(r.code, target);
            EXPECT_EQ(r.size, 0u);
        }
    }
}

// A fault inside a registered game function, called by another one.
TEST_F(CrashTest, FaultInAGameFunctionIsReportedAndLogged) {
    EXPECT_EXIT(
        {
            install_for_test();
            platform::set_current_thread_name("Game 3");
            g_fault_address = 0;
            run_game_function(func_read_fault);
        },
        testing::KilledBySignal(SIGSEGV),
        "^Velmoran crashed\\.\n"
        "Exception: access violation\n"
        "Fault offset: 0x[0-9a-f]+ in shell_crash_tests\n"
        "Thread: Game 3\n"
        "In game function: func_80001234 \\(\\+0x[0-9a-f]+ host bytes\\)\n"
        "Reading host address 0x0 \\(outside N64 memory\\)\n"
        "Game functions on the stack \\(most recent first, best effort\\):\n"
        "(  func_[0-9A-F]{8}\n)*"
        "  func_80001000\n"
        "(  func_[0-9A-F]{8}\n)*" +
            std::string(kBoxLine) + "$");

    const std::string log = read_file(dir / "crash_log.txt");
    EXPECT_EQ(log.rfind("Velmoran crashed.\nException: access violation\n", 0), 0u) << log;
    EXPECT_NE(log.find("Thread: Game 3\nIn game function: func_80001234 (+0x"), std::string::npos) << log;
    EXPECT_NE(log.find("  func_80001000\n"), std::string::npos) << log;
}

TEST_F(CrashTest, EachKindOfFaultIsNamed) {
    struct Case {
        const char* name;
        kestro::TranslatedFunc* func;
        int signal;
        std::string lines;  // from "Exception:" up to the stack header
    };
    const Case cases[] = {
        {"write", func_write_fault, SIGSEGV,
         "Exception: access violation\n.*In game function: func_80001300 .*\nWriting host address 0x10 \\(outside N64 "
         "memory\\)\nGame"},
        {"divide", func_divide, SIGFPE, "Exception: integer divide by zero\n.*In game function: func_80400000 .*\nGame"},
        {"trap", func_trap, SIGILL, "Exception: illegal instruction\n.*In game function: func_80400020 .*\nGame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                install_for_test();
                g_fault_address = 0x10;
                run_game_function(c.func);
            },
            testing::KilledBySignal(c.signal), c.lines);
        EXPECT_TRUE(fs::exists(dir / "crash_log.txt"));
        fs::remove(dir / "crash_log.txt");
    }
}

// Guest memory is a reservation without access; touching it is a fault there.
TEST_F(CrashTest, GuestMemoryFaultWhileShuttingDownEndsQuietly) {
    EXPECT_EXIT(
        {
            install_for_test();
            auto* rdram = static_cast<std::uint8_t*>(platform::reserve_address_space(1 << 20));
            remember_rdram_base(rdram, nullptr);
            kestro::request_quit();
            g_fault_address = reinterpret_cast<std::uintptr_t>(rdram) + 0x100;
            run_game_function(func_read_fault);
        },
        testing::ExitedWithCode(0), "^$");
    EXPECT_FALSE(fs::exists(dir / "crash_log.txt"));
}

TEST_F(CrashTest, GuestMemoryFaultWhileRunningIsACrash) {
    EXPECT_EXIT(
        {
            install_for_test();
            auto* rdram = static_cast<std::uint8_t*>(platform::reserve_address_space(1 << 20));
            remember_rdram_base(rdram, nullptr);
            g_fault_address = reinterpret_cast<std::uintptr_t>(rdram) + 0x100;
            run_game_function(func_read_fault);
        },
        testing::KilledBySignal(SIGSEGV), "In game function: func_80001234 .*\nReading N64 address 0x80000100\n");
    EXPECT_NE(read_file(dir / "crash_log.txt").find("Reading N64 address 0x80000100\n"), std::string::npos);
}

TEST_F(CrashTest, ReportStillReachesStandardErrorWhenTheLogCannotBeWritten) {
    fs::create_directory(dir / "crash_log.txt");  // in the way of the file
    EXPECT_EXIT(
        {
            install_for_test();
            g_fault_address = 0;
            run_game_function(func_read_fault);
        },
        testing::KilledBySignal(SIGSEGV), "^Velmoran crashed\\.\n(.*\n)*" + std::string(kBoxLine) + "$");
    EXPECT_TRUE(fs::is_directory(dir / "crash_log.txt"));
}

// Runs only as the program restarted by the test below: leaves a mark.
TEST(CrashRestartChild, DISABLED_RecordsItsStart) {
    const char* marker = std::getenv("VELMORAN_RESTART_MARKER");
    ASSERT_NE(marker, nullptr);
    std::ofstream(marker, std::ios::app) << "started\n";
}

namespace {

void crash_in_guest_memory_after_restart_request() {
    install_for_test();
    const char* argv[] = {"velmoran", "--gtest_filter=CrashRestartChild.DISABLED_RecordsItsStart",
                          "--gtest_also_run_disabled_tests", nullptr};
    restart::install(3, const_cast<char**>(argv));
    auto* rdram = static_cast<std::uint8_t*>(platform::reserve_address_space(1 << 20));
    remember_rdram_base(rdram, nullptr);
    restart::request();
    g_fault_address = reinterpret_cast<std::uintptr_t>(rdram) + 0x40;
    run_game_function(func_read_fault);
}

}  // namespace

// A restart was asked for, and shutting down touched guest memory: the new
// process still starts, exactly once.
TEST_F(CrashTest, RestartRequestSurvivesAGuestMemoryFaultDuringShutdown) {
    // Orphans of the crashing child come to this process, so the restarted
    // program can be waited for.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const fs::path marker = dir / "marker.txt";
    setenv("VELMORAN_RESTART_MARKER", marker.c_str(), 1);
    EXPECT_EXIT(crash_in_guest_memory_after_restart_request(), testing::ExitedWithCode(0), "^$");

    int status = -1;
    ASSERT_GT(waitpid(-1, &status, 0), 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD);
    EXPECT_EQ(read_file(marker), "started\n");
    EXPECT_FALSE(fs::exists(dir / "crash_log.txt"));
    unsetenv("VELMORAN_RESTART_MARKER");
}
