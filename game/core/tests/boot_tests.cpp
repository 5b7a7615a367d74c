#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/boot.h"
#include "game/core/display.h"
#include "game/core/events.h"
#include "game/core/functions.h"
#include "game/core/graphics.h"
#include "game/core/loader.h"
#include "game/core/main_loop.h"
#include "game/core/scheduler.h"
#include "game/gfx/frame.h"
#include "game/gfx/memory.h"
#include "game/native_hooks.h"
#include "game/os_bridges.h"
#include "game/testing/fixture.h"
#include "game/testing/threaded_fixture.h"
#include "tidewright/run_queue.h"
#include "tidewright/threads.h"
#include "tidewright/video.h"

namespace game::core {
namespace {

using testing::GuestFixture;
using testing::hex;
using testing::ThreadedFixture;
using Log = std::vector<std::string>;

// The stack list from its head, as record addresses.
std::vector<GuestAddr> stack_list(const Guest& g) {
    std::vector<GuestAddr> out;
    for (GuestAddr r = g.get(gfx::var::stack_list_head); r != 0 && out.size() < 64; r = g.view<gfx::StackRecord>(r).next())
        out.push_back(r);
    return out;
}

struct BootTest : ::testing::Test {
    GuestFixture fx;
    Guest& g = fx.guest();
    Log log;
    BootTest() { fx.enter(section0_functions()); }
};

TEST_F(BootTest, TheEntryClearsTheUninitialisedDataExactlyAndJumpsToTheBootRoutineOnTheBootStack) {
    fx.plant_bytes(kBssStart - 4, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
    fx.plant_bytes(kBssEnd - 4, {0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xF1, 0xF2});
    g.write_u32(0x800F0000, 0xDEADBEEF);
    GuestAddr sp_at_boot = 0;
    int boots = 0;
    fx.fake_raw(fn::game_boot.vram, [&](Guest& c) {
        sp_at_boot = c.sp();
        ++boots;
    });
    fx.call(fn::game_entry);
    EXPECT_EQ(fx.bytes(kBssStart - 4, 8), (std::vector<u8>{0x11, 0x22, 0x33, 0x44, 0, 0, 0, 0}));
    EXPECT_EQ(fx.bytes(kBssEnd - 4, 8), (std::vector<u8>{0, 0, 0, 0, 0xDD, 0xEE, 0xF1, 0xF2}));
    EXPECT_EQ(g.read_u32(0x800F0000), 0u);
    EXPECT_EQ(boots, 1);
    EXPECT_EQ(sp_at_boot, kBootStackRecord);
}

TEST_F(BootTest, TheBootRoutineRegistersTwoStacksClearsRamAndStartsTheIdleThread) {
    g.set(kMemorySize, 0x00800000u);
    g.write_u32(kBootStackStart, 0xAAAAAAAA);  // the boot stack is in use: never filled
    g.write_u32(kIdleStackStart, 0xBBBBBBBB);  // the idle stack is filled with 0
    fx.fake(os::fn::noop_boot_init).will([&](Guest&) { log.push_back("boot_init"); });
    fx.fake(gfx::fn::zero_bytes).will([&](Guest&, GuestAddr a, u32 n) { log.push_back("zero " + hex(a) + " " + hex(n)); });
    fx.fake(os::fn::create_thread).will([&](Guest&, GuestAddr t, s32 id, GuestAddr entry, u32 arg, GuestAddr sp, s32 pri) {
        log.push_back("create " + hex(t) + " " + std::to_string(id) + " " + hex(entry) + " " + hex(arg) + " " + hex(sp) +
                      " " + std::to_string(pri) + " stacks " + std::to_string(stack_list(g).size()));
    });
    fx.fake(os::fn::start_thread).will([&](Guest&, GuestAddr t) { log.push_back("start " + hex(t)); });
    fx.call(fn::game_boot);
    EXPECT_EQ(log, (Log{"boot_init", "zero 80112CA0 6ED360", "create 800FD038 1 80067284 0 800FD3E8 10 stacks 2",
                        "start 800FD038"}));
    EXPECT_EQ(stack_list(g), (std::vector<GuestAddr>{kBootStackRecord, kIdleStackRecord}));
    const gfx::StackRecord boot = g.view<gfx::StackRecord>(kBootStackRecord);
    EXPECT_EQ(boot.start(), kBootStackStart);
    EXPECT_EQ(boot.end(), kBootStackRecord);
    EXPECT_EQ(boot.warning(), -1);
    EXPECT_EQ(boot.name(), 0x800B0DE4u);
    const gfx::StackRecord idle = g.view<gfx::StackRecord>(kIdleStackRecord);
    EXPECT_EQ(idle.warning(), 256);
    EXPECT_EQ(idle.name(), 0x800B0DECu);
    EXPECT_EQ(g.read_u32(kBootStackStart), 0xAAAAAAAAu);
    EXPECT_EQ(g.read_u32(kIdleStackStart), 0u);
}

TEST_F(BootTest, TheVideoModeFollowsTheTvType) {
    const struct {
        u32 tv_type;
        std::vector<std::tuple<GuestAddr>> modes;
    } cases[] = {{0, {{0x800AB160}}}, {1, {{0x800AAD00}}}, {2, {{0x800AB5C0}}}, {5, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tv_type);
        auto& set_mode = fx.fake(os::fn::vi_set_mode);
        g.set(kTvType, c.tv_type);
        fx.call(fn::set_vi_mode_for_tv);
        EXPECT_EQ(set_mode.calls(), c.modes);
    }
}

struct StackRegisterTest : BootTest {
    void reg(GuestAddr record, GuestAddr start, GuestAddr end, u32 fill, s32 warning) {
        fx.call(fn::stack_register, record, start, end, fill, warning, 0x800B0000u + (record & 0xFFu));
    }
};

TEST_F(StackRegisterTest, RecordsAreAppendedInOrderAndLinkedBothWays) {
    reg(0x80200100, 0x80200000, 0x80200100, 0, 256);
    reg(0x80200300, 0x80200200, 0x80200300, 0, 256);
    reg(0x80200500, 0x80200400, 0x80200500, 0, 256);
    EXPECT_EQ(stack_list(g), (std::vector<GuestAddr>{0x80200100, 0x80200300, 0x80200500}));
    EXPECT_EQ(g.view<gfx::StackRecord>(0x80200100).prev(), 0u);
    EXPECT_EQ(g.view<gfx::StackRecord>(0x80200300).prev(), 0x80200100u);
    EXPECT_EQ(g.view<gfx::StackRecord>(0x80200500).prev(), 0x80200300u);
    EXPECT_EQ(g.view<gfx::StackRecord>(0x80200500).next(), 0u);
    EXPECT_EQ(g.get(gfx::var::stack_list_tail), 0x80200500u);
    EXPECT_EQ(g.view<gfx::StackRecord>(0x80200300).name(), 0x800B0000u);
}

TEST_F(StackRegisterTest, ARecordOfZeroClearsOnlyTheHead) {
    reg(0x80200100, 0x80200000, 0x80200100, 0, 256);
    fx.call(fn::stack_register, 0u, 0u, 0u, 0u, 0, 0u);
    EXPECT_EQ(g.get(gfx::var::stack_list_head), 0u);
    EXPECT_EQ(g.get(gfx::var::stack_list_tail), 0x80200100u);
}

// Which words a registration fills, with the words around them planted.
TEST_F(StackRegisterTest, TheStackIsFilledOnlyWhenCheckedNonEmptyAndInsideTheGamesMemory) {
    const struct {
        const char* what;
        GuestAddr start, end;
        s32 warning;
        GuestAddr first_filled, end_filled;  // end_filled == first_filled: nothing
    } cases[] = {
        {"a checked stack", 0x80200000, 0x80200040, 256, 0x80200000, 0x80200040},
        {"warning -1", 0x80200000, 0x80200040, -1, 0, 0},
        {"start above end", 0x80200040, 0x80200000, 256, 0, 0},
        {"start at end", 0x80200040, 0x80200040, 256, 0, 0},
        {"reaching past the 8 MB", 0x807FFFE0, 0x80800020, 256, 0x807FFFE0, 0x80800000},
        {"starting below them", 0x7FFFFFE0, 0x80000020, 256, 0x80000000, 0x80000020},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const GuestAddr lo = c.start < kRdramStart ? kRdramStart : c.start - 8;
        const GuestAddr hi = c.end > kRdramEnd ? kRdramEnd : c.end + 8;
        for (GuestAddr a = lo; a < hi; a += 4) g.write_u32(a, 0x5A5A5A5A);
        g.set(gfx::var::stack_list_head, 0u);
        g.set(gfx::var::stack_list_tail, 0u);
        reg(0x80300000, c.start, c.end, 0xC0FFEE00, c.warning);
        EXPECT_EQ(stack_list(g), (std::vector<GuestAddr>{0x80300000})) << "linked in every case";
        for (GuestAddr a = lo; a < hi; a += 4) {
            const bool filled = a >= c.first_filled && a < c.end_filled;
            ASSERT_EQ(g.read_u32(a), filled ? 0xC0FFEE00u : 0x5A5A5A5Au) << std::hex << a;
        }
    }
}

TEST_F(BootTest, SystemStartStartsTheSystemThreadsInOrder) {
    const GuestAddr s = var::game_state.addr;
    fx.fake(os::fn::create_message_queue).will([&](Guest&, GuestAddr q, GuestAddr m, s32 n) {
        log.push_back("queue " + hex(q) + " " + hex(m) + " " + std::to_string(n));
    });
    fx.fake(os::fn::set_event_message).will([&](Guest&, u32 e, GuestAddr q, u32 m) {
        log.push_back("event " + std::to_string(e) + " " + hex(q) + " " + hex(m));
    });
    fx.fake(fn::start_loader_thread).will([&](Guest& c) {
        log.push_back("loader, segments " + hex(c.get(gfx::var::cpu_segment_table).base(0)) + " " +
                      hex(c.get(gfx::var::cpu_segment_table).base(1)));
    });
    fx.fake(fn::start_event_manager).will([&](Guest& c, GuestAddr r, GuestAddr sp, s32 pri, u32 n) {
        log.push_back("events " + hex(r) + " " + hex(sp) + " " + std::to_string(pri) + " " + std::to_string(n) + " stacks " +
                      std::to_string(stack_list(c).size()));
    });
    fx.fake(fn::start_display_thread).will([&](Guest&, GuestAddr r) { log.push_back("display " + hex(r)); });
    fx.fake(fn::frame_pool_init).will([&](Guest&, s32 n, GuestAddr r) {
        log.push_back("frames " + std::to_string(n) + " " + hex(r));
    });
    fx.fake(fn::start_system_threads).will([&](Guest&, GuestAddr r) { log.push_back("scheduler " + hex(r)); });
    fx.fake(fn::start_gfx_thread).will([&](Guest&) { log.push_back("graphics"); });
    fx.fake(gfx::fn::gfx_init).will([&](Guest& c, GuestAddr d) {
        log.push_back("gfx_init " + hex(d) + " draw buffer " + hex(c.get(gfx::var::draw_list)));
    });
    g.get(gfx::var::cpu_segment_table).set_base(0, 0x12345678u);
    fx.call(fn::system_start, s);
    EXPECT_EQ(log, (Log{"queue 801004C8 801004E0 1", "queue 801004B0 801004A8 1", "event 5 801004B0 1",
                        "loader, segments 0 2078B0", "events 801001F8 801001D8 24 1 stacks 1", "display 801001F8",
                        "frames 3 800A6E34", "scheduler 801001F8", "graphics", "gfx_init 800F7F80 draw buffer 0"}));
    EXPECT_EQ(g.get(gfx::var::draw_list), 0x800FAB28u);
    EXPECT_EQ(g.get(gfx::var::draw_list_count), 150u);
    const gfx::StackRecord events = g.view<gfx::StackRecord>(kEventStackRecord);
    EXPECT_EQ(events.start(), 0x800FFCD8u);
    EXPECT_EQ(events.warning(), 256);
    EXPECT_EQ(events.name(), 0x800B0DF4u);
}

// The boot on real console threads: the entry runs on the test's thread as on
// the runtime's Game Start Thread; the main thread parks at once.
struct ThreadedBootTest : ::testing::Test {
    ThreadedFixture fx;
    Guest& g = fx.guest();
    static inline std::uint8_t* hooked_rdram = nullptr;
    static void remember(std::uint8_t* rdram, kestro::GuestCpuContext*) { hooked_rdram = rdram; }

    ThreadedBootTest() {
        fx.enter(section0_functions());
        fx.fake(gfx::fn::zero_bytes);
        fx.park_at(fn::main_thread.vram);
        hooked_rdram = nullptr;
        NativeHooks hooks;
        hooks.remember_rdram_base = &remember;
        set_native_hooks(hooks);
    }
    ~ThreadedBootTest() override {
        set_native_hooks({});
        tidewright::reset_video_state();
    }
};

TEST_F(ThreadedBootTest, TheIdleThreadSetsTheVideoUpStartsTheMainThreadAndDropsToPriorityZero) {
    g.set(kTvType, 1u);
    g.set(kMemorySize, 0x00800000u);
    fx.call(fn::game_boot);
    ASSERT_TRUE(fx.wait_parked());

    EXPECT_EQ(fx.threads(), (std::vector<GuestAddr>{kIdleThread, kMainThread}));
    const os::GuestThread idle = g.view<os::GuestThread>(kIdleThread);
    const os::GuestThread main = g.view<os::GuestThread>(kMainThread);
    EXPECT_EQ(idle.id(), 1);
    EXPECT_EQ(idle.priority(), 0);
    EXPECT_EQ(idle.queue(), tidewright::kRunQueue) << "waiting for the main thread to give the turn back";
    EXPECT_EQ(main.id(), 3);
    EXPECT_EQ(main.priority(), 10);
    EXPECT_EQ(stack_list(g), (std::vector<GuestAddr>{kBootStackRecord, kIdleStackRecord, kMainStackRecord}));
    EXPECT_EQ(g.view<gfx::StackRecord>(kMainStackRecord).warning(), 4096);
    EXPECT_EQ(hooked_rdram, fx.rdram()) << "the crash handler's hook got guest memory";

    const tidewright::ViState vi = tidewright::vi_pending_state();
    EXPECT_EQ(vi.flags & tidewright::kViFlagBlanked, tidewright::kViFlagBlanked);
    EXPECT_TRUE(vi.mode.has_value()) << "the TV type 1 mode record was set";
    EXPECT_TRUE(fx.end());
}

}  // namespace
}  // namespace game::core
