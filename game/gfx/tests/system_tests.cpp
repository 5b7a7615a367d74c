// System utilities: stack checks, controller detection, sleeping, the PI
// handle, vector normalisation and the background object's TMEM values.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/gfx/functions.h"
#include "game/os_bridges.h"
#include "game/testing/fixture.h"
#include "tidewright/inert_bridges.h"
#include "tidewright/message_queue.h"

namespace {

using namespace game;
using namespace game::gfx;

struct SystemTest : ::testing::Test {
    game::testing::GuestFixture fx;
    Guest& g = fx.guest();
    SystemTest() { fx.enter(section0_functions()); }

    // Puts one of the runtime's own bridges at its vram.
    void enter_bridge(u32 vram, kestro::TranslatedFunc* func) {
        const kestro::SectionFunc row{func, vram, 0};
        fx.enter({&row, 1}, 0);
    }
};

// --- stack_check ---------------------------------------------------------------------

constexpr GuestAddr kStack = 0x80230000;
constexpr u32 kFill = 0xDEADBEEF;

GuestAddr plant_stack(Guest& g, GuestAddr record, GuestAddr start, GuestAddr end, u32 untouched_words, s32 warning) {
    for (GuestAddr p = start; p < end; p += 4) g.write_u32(p, p < start + 4 * untouched_words ? kFill : 0x12345678);
    const StackRecord r = g.view<StackRecord>(record);
    r.set_start(start);
    r.set_end(end);
    r.set_fill(kFill);
    r.set_warning(warning);
    r.set_next(0);
    return record;
}

TEST_F(SystemTest, StackCheckReportsOverflowedAndNearlyFullStacks) {
    const struct {
        const char* what;
        GuestAddr end;
        u32 untouched_words;
        s32 warning;
        u32 result;
    } cases[] = {
        {"first word overwritten", kStack + 0x400, 0, 128, 2},
        {"100 bytes untouched, warning at 128", kStack + 0x400, 25, 128, 1},
        {"128 bytes untouched, warning at 128", kStack + 0x400, 32, 128, 0},
        {"no warning however little is left", kStack + 0x400, 1, -1, 0},
        {"start = end", kStack, 0, 128, 2},
        {"start above end", kStack - 8, 0, 128, 2},
        {"never touched", kStack + 0x400, 0x100, 128, 0},
    };
    for (const auto& c : cases) {
        const GuestAddr r = plant_stack(g, 0x80220000, kStack, c.end, c.untouched_words, c.warning);
        EXPECT_EQ(fx.call(fn::stack_check, r), c.result) << c.what;
    }
}

TEST_F(SystemTest, StackCheckOfEveryStackWalksTheRegisteredList) {
    EXPECT_EQ(fx.call(fn::stack_check, 0u), 0u);  // empty list
    const GuestAddr a = plant_stack(g, 0x80220000, kStack, kStack + 0x100, 0x40, 16);
    const GuestAddr b = plant_stack(g, 0x80220040, kStack + 0x100, kStack + 0x200, 0x40, 16);
    g.view<StackRecord>(a).set_next(b);
    g.set(var::stack_list_head, a);
    EXPECT_EQ(fx.call(fn::stack_check, 0u), 0u);
    g.write_u32(kStack + 0x100, 0);  // the second stack overflowed
    EXPECT_EQ(fx.call(fn::stack_check, 0u), 1u);
    g.view<StackRecord>(a).set_next(0);  // the list ends where its links end
    EXPECT_EQ(fx.call(fn::stack_check, 0u), 0u);
}

// --- controllers -----------------------------------------------------------------------

constexpr GuestAddr kQueue = 0x80240000;
constexpr GuestAddr kPattern = 0x80240100;
constexpr GuestAddr kStatuses = 0x80240200;

TEST_F(SystemTest, ControllersLeftUndetectedAreFoundByQuery) {
    auto& init = fx.fake(os::fn::cont_init);
    auto& start = fx.fake(os::fn::cont_start_query);
    auto& recv = fx.fake(os::fn::recv_message);
    auto& get = fx.fake(os::fn::cont_get_query).will([](Guest& g, GuestAddr statuses) {
        const u16 types[] = {0x0005, 0x0005, 0x0005, 0x0000};
        const u8 errors[] = {0, 4, 0, 8};
        for (u32 i = 0; i < 4; ++i) {
            g.view<os::ContStatus>(statuses, i).set_type(types[i]);
            g.view<os::ContStatus>(statuses, i).set_error(errors[i]);
        }
    });
    g.write_u8(kPattern, 0x42);
    EXPECT_EQ(fx.call(fn::controller_init_detect, kQueue, kPattern, kStatuses), 0);
    EXPECT_EQ(g.read_u8(kPattern), 0x05);  // channels 0 and 2; channel 1 reports an error
    EXPECT_EQ(init.calls(), (std::vector<std::tuple<GuestAddr, GuestAddr, GuestAddr>>{{kQueue, kPattern, kStatuses}}));
    EXPECT_EQ(start.calls(), (std::vector<std::tuple<GuestAddr>>{{kQueue}}));
    EXPECT_EQ(recv.calls(), (std::vector<std::tuple<GuestAddr, GuestAddr, u32>>{{kQueue, 0, os::kBlock}}));
    EXPECT_EQ(get.calls(), (std::vector<std::tuple<GuestAddr>>{{kStatuses}}));
}

TEST_F(SystemTest, ControllerBridgeResultsPassThrough) {
    auto& init = fx.fake(os::fn::cont_init);
    auto& start = fx.fake(os::fn::cont_start_query);
    fx.fake(os::fn::recv_message);
    fx.fake(os::fn::cont_get_query);

    init.returns(4);
    EXPECT_EQ(fx.call(fn::controller_init_detect, kQueue, kPattern, kStatuses), 4);
    EXPECT_EQ(g.read_u8(kPattern), 0xFF);
    EXPECT_EQ(start.call_count(), 0u);

    // The init found controllers itself: no query.
    init.will([](Guest& g, GuestAddr, GuestAddr pattern, GuestAddr) {
        g.write_u8(pattern, 0x03);
        return 0;
    });
    EXPECT_EQ(fx.call(fn::controller_init_detect, kQueue, kPattern, kStatuses), 0);
    EXPECT_EQ(g.read_u8(kPattern), 0x03);
    EXPECT_EQ(start.call_count(), 0u);

    init.returns(0);
    start.returns(2);
    EXPECT_EQ(fx.call(fn::controller_init_detect, kQueue, kPattern, kStatuses), 1);
    EXPECT_EQ(g.read_u8(kPattern), 0xFF);
}

// --- sleeping ------------------------------------------------------------------------

TEST_F(SystemTest, SleepArmsAOneShotTimerOnItsOwnQueueAndWaitsForIt) {
    enter_bridge(tidewright::kOsCreateMessageQueueVram, tidewright::os_create_message_queue_bridge);
    GuestAddr seen_queue = 0;
    auto& timer = fx.fake(os::fn::set_timer).will([&](Guest& g, GuestAddr, u64, u64, GuestAddr queue, u32) {
        seen_queue = queue;
        EXPECT_EQ(g.view<os::GuestMessageQueue>(queue).capacity(), 1);  // the real bridge made a one-entry queue
        return 0;
    });
    auto& recv = fx.fake(os::fn::recv_message);
    fx.call(fn::sleep_ticks, u64{0x0000000123456789});
    ASSERT_EQ(timer.call_count(), 1u);
    const auto [record, count, interval, queue, message] = timer.calls()[0];
    EXPECT_EQ(count, 0x0000000123456789u);
    EXPECT_EQ(interval, 0u);
    EXPECT_EQ(message, 0u);
    // Queue and timer live on the 104-byte frame below the caller's stack pointer.
    const GuestAddr sp = game::testing::GuestFixture::kStackPointer;
    EXPECT_GE(queue, sp - 0x68);
    EXPECT_LT(queue + os::GuestMessageQueue::kSize, sp);
    EXPECT_GE(record, sp - 0x68);
    EXPECT_LT(record + os::GuestTimer::kSize, sp);
    EXPECT_TRUE(record + os::GuestTimer::kSize <= queue || queue + os::GuestMessageQueue::kSize <= record);
    EXPECT_EQ(recv.calls(), (std::vector<std::tuple<GuestAddr, GuestAddr, u32>>{{queue, 0, os::kBlock}}));
    EXPECT_EQ(static_cast<u32>(fx.ctx().r[kestro::kSp]), sp);
}

// --- the PI handle ---------------------------------------------------------------------

TEST_F(SystemTest, ThePiHandleIsSetUpAndLinkedOnce) {
    enter_bridge(tidewright::kOsNoopDisableInterruptsVram, tidewright::os_noop_disable_interrupts);
    enter_bridge(tidewright::kOsNoopRestoreInterruptsVram, tidewright::os_noop_restore_interrupts);
    fx.plant_bytes(kPiHandleA6000000, std::vector<u8>(os::PiHandle::kSize, 0xAB));
    g.set(var::pi_handle_list, 0x80110000);
    EXPECT_EQ(fx.call(fn::pi_handle_init_a6000000), 0x801101D0u);
    const std::vector<u8> expected_head = {0x80, 0x11, 0x00, 0x00, 1, 0x40, 7, 2, 7, 0,
                                           0xAB, 0xAB, 0xA6, 0,    0, 0,    0, 0, 0, 0};
    EXPECT_EQ(fx.bytes(kPiHandleA6000000, 20), expected_head);
    EXPECT_EQ(fx.bytes(kPiHandleA6000000 + 0x14, 96), std::vector<u8>(96, 0));
    EXPECT_EQ(g.get(var::pi_handle_list), 0x801101D0u);

    const std::vector<u8> before = fx.bytes(kPiHandleA6000000, os::PiHandle::kSize);
    g.set(var::pi_handle_list, 0x80110100);
    auto& zero = fx.fake(fn::zero_bytes);
    EXPECT_EQ(fx.call(fn::pi_handle_init_a6000000), 0x801101D0u);
    EXPECT_EQ(fx.bytes(kPiHandleA6000000, os::PiHandle::kSize), before);
    EXPECT_EQ(g.get(var::pi_handle_list), 0x80110100u);
    EXPECT_EQ(zero.call_count(), 0u);
}

TEST_F(SystemTest, TheFaultThreadWordsAreReadAsTheRomLeftThem) {
    g.set(kActiveThreadListHead, 0x800B0010);
    g.set(kFaultedThread, 0x800B0020);
    EXPECT_EQ(fx.call(fn::get_word_800aac0c), 0x800B0010u);
    EXPECT_EQ(fx.call(fn::get_word_800aac14), 0x800B0020u);
}

// --- vectors -------------------------------------------------------------------------------

TEST_F(SystemTest, NormalisationScalesInPlaceAndReturnsTheLength) {
    const GuestAddr x = 0x80240000, y = 0x80240010, z = 0x80240004;
    g.write_f32(x, 3.0f);
    g.write_f32(y, 0.0f);
    g.write_f32(z, 4.0f);
    EXPECT_EQ(fx.call(fn::vec3f_normalize, x, y, z), 5.0f);
    EXPECT_FLOAT_EQ(g.read_f32(x), 0.6f);
    EXPECT_EQ(g.read_f32(y), 0.0f);
    EXPECT_FLOAT_EQ(g.read_f32(z), 0.8f);
    g.write_f32(x, 0.0f);
    g.write_f32(z, 0.0f);
    EXPECT_EQ(fx.call(fn::vec3f_normalize, x, y, z), 0.0f);
    EXPECT_TRUE(std::isnan(g.read_f32(x)));
}

// --- background TMEM values ---------------------------------------------------------------

TEST_F(SystemTest, BackgroundTmemValuesFollowTheLoadMethod) {
    const struct {
        u16 method;
        u8 format, size;
        u16 image_width, frame_width;
        std::vector<u16> values;  // +0x1C .. +0x26
    } cases[] = {
        {0x0033, 2, 1, 1280, 0, {40, 24, 959, 52, 80, 1920}},
        {0x0000, 0, 2, 1280, 2560, {161, 12, 2575, 11, 160, 1920}},
    };
    const GuestAddr block = 0x80240000;
    for (const auto& c : cases) {
        const BgBlock b = g.view<BgBlock>(block);
        b.set_load_method(c.method);
        b.set_format(c.format);
        b.set_size(c.size);
        b.set_image_width(c.image_width);
        b.set_frame_width(c.frame_width);
        fx.call(fn::bg_tmem_init, block);
        std::vector<u16> values;
        for (u32 off = 0x1C; off <= 0x26; off += 2) values.push_back(g.read_u16(block + off));
        EXPECT_EQ(values, c.values) << c.method;
    }
}

TEST_F(SystemTest, ABackgroundNarrowerThanATmemWordStopsAtTheFirstValue) {
    const GuestAddr block = 0x80240000;
    fx.plant_bytes(block + 0x1C, std::vector<u8>(12, 0xAA));
    const BgBlock b = g.view<BgBlock>(block);
    b.set_load_method(0x0033);
    b.set_size(0);  // 4-bit: 64 texels per TMEM word
    b.set_image_width(63);
    fx.call(fn::bg_tmem_init, block);  // the console ended the program here
    EXPECT_EQ(g.read_u16(block + 0x1C), 0u);
    EXPECT_EQ(fx.bytes(block + 0x1E, 10), std::vector<u8>(10, 0xAA));
}

}  // namespace
