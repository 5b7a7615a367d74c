#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/boot.h"
#include "game/core/display.h"
#include "game/core/functions.h"
#include "game/core/graphics.h"
#include "game/core/scheduler.h"
#include "game/gfx/debug.h"
#include "game/gfx/frame.h"
#include "game/gfx/time.h"
#include "game/os_bridges.h"
#include "game/testing/fixture.h"
#include "game/testing/threaded_fixture.h"

namespace game::core {
namespace {

using testing::GuestFixture;
using testing::hex;
using testing::ThreadedFixture;
using Log = std::vector<std::string>;

constexpr GuestAddr kDescriptor = 0x800F7F80u;  // the game state's frame descriptor
constexpr GuestAddr kSecondBuffer = gfx::kGfxBuffers + gfx::GfxBuffer::kSize;
constexpr GuestAddr kCursor = 0x80300000u;

struct GraphicsTest : ::testing::Test {
    GuestFixture fx;
    Guest& g = fx.guest();
    Log log;
    GraphicsTest() {
        fx.enter(section0_functions());
        fx.enter_os_bridges();
        g.set(gfx::var::frame_desc, kDescriptor);
        g.call(os::fn::create_message_queue, kFreeFrameQueue, kFreeFrameQueue + os::GuestMessageQueue::kSize, 3);
        g.call(os::fn::create_message_queue, kFramesToShowQueue, kFramesToShowQueue + os::GuestMessageQueue::kSize, 1);
        for (u32 k = 0; k < 3; ++k) {
            const FrameRecord r = g.view<FrameRecord>(kFrameRecords, k);
            r.set_framebuffer(0x80380000 + 0x10000 * k);
            r.set_width(static_cast<u16>(320 + k));
            r.set_height(static_cast<u16>(240 + k));
        }
    }
    os::GuestMessageQueue free_frames() const { return g.view<os::GuestMessageQueue>(kFreeFrameQueue); }
    std::vector<GuestAddr> free_records() { return fx.queue_messages(kFreeFrameQueue); }
};

TEST_F(GraphicsTest, FramesAlternateBetweenTheTwoBuffersAndOpenEach) {
    fx.call(fn::gfx_frame_begin, kCursor);
    EXPECT_EQ(g.get(gfx::var::buffer_index), 1u);
    EXPECT_EQ(g.get(gfx::var::buffer_in_use), kSecondBuffer);
    const gfx::GfxBuffer second = g.view<gfx::GfxBuffer>(kSecondBuffer);
    EXPECT_EQ(second.busy(), 1u);
    EXPECT_EQ(second.index(), 1u);
    EXPECT_EQ(second.list_start(), kSecondBuffer + 480);
    EXPECT_EQ(second.data_top(), kSecondBuffer + 480 + 104856);
    EXPECT_EQ(second.data_top(), 0x801C77B0u) << "the second buffer's end";
    EXPECT_EQ(g.read_u32(kCursor), kSecondBuffer + 480);
    fx.call(fn::gfx_frame_begin, kCursor);
    EXPECT_EQ(g.get(gfx::var::buffer_index), 0u);
    EXPECT_EQ(g.read_u32(kCursor), gfx::kGfxBuffers + 480);
}

TEST_F(GraphicsTest, ABusyBufferIsWaitedForIn100MicrosecondSleeps) {
    g.set(gfx::kClockRate, 46875000ull);
    g.view<gfx::GfxBuffer>(kSecondBuffer).set_busy(1);
    std::vector<u64> sleeps;
    fx.fake(gfx::fn::sleep_ticks).will([&](Guest& c, u64 ticks) {
        sleeps.push_back(ticks);
        if (sleeps.size() == 3) c.view<gfx::GfxBuffer>(kSecondBuffer).set_busy(0);  // the frame-end task ran
    });
    fx.call(fn::gfx_frame_begin, kCursor);
    EXPECT_EQ(sleeps, (std::vector<u64>{4687, 4687, 4687}));  // 46,875,000 / 15,625 x 100 / 64
    EXPECT_EQ(g.view<gfx::GfxBuffer>(kSecondBuffer).busy(), 1u);
}

TEST_F(GraphicsTest, RegisteringFramesFillsThePoolAndCopiesTheFirstSize) {
    const struct {
        s32 count;
        std::vector<GuestAddr> pool;
    } cases[] = {{3, {kFrameRecords, kFrameRecords + 32, kFrameRecords + 64}}, {0, {}}, {-1, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        g.call(os::fn::create_message_queue, kFreeFrameQueue, kFreeFrameQueue + os::GuestMessageQueue::kSize, 3);
        g.set(var::frames_registered, 0);
        g.view<gfx::FrameDesc>(kDescriptor).set_width(0);
        fx.call(fn::frame_pool_init, c.count, kFrameRecords);
        EXPECT_EQ(free_records(), c.pool);
        EXPECT_EQ(g.get(var::frames_registered), static_cast<s32>(c.pool.size()));
        EXPECT_EQ(g.view<gfx::FrameDesc>(kDescriptor).width(), 320u) << "copied in every case";
        EXPECT_EQ(g.view<gfx::FrameDesc>(kDescriptor).height(), 240u);
    }
}

TEST_F(GraphicsTest, OnlyTheMainThreadCountsTheRecordsItHolds) {
    fx.call(fn::frame_pool_init, 3, kFrameRecords);
    const struct {
        s32 thread_id;
        s32 held_after_take;
    } cases[] = {{3, 1}, {4, 0}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.thread_id);
        fx.fake(os::fn::get_thread_id).returns(c.thread_id);
        const GuestAddr record = fx.call(fn::take_free_frame);
        EXPECT_EQ(g.get(var::frames_held_by_main), c.held_after_take);
        EXPECT_EQ(fx.call(fn::frames_not_held), 3 - c.held_after_take);
        fx.call(fn::return_free_frame, record);
        EXPECT_EQ(g.get(var::frames_held_by_main), 0);
    }
}

TEST_F(GraphicsTest, ARecordReturnedFirstIsTheNextTaken) {
    fx.call(fn::frame_pool_init, 3, kFrameRecords);
    const GuestAddr a = fx.call(fn::take_free_frame);
    const GuestAddr b = fx.call(fn::take_free_frame);
    fx.call(fn::return_free_frame, a);
    fx.call(fn::return_free_frame_first, b);
    EXPECT_EQ(fx.call(fn::take_free_frame), b);
    EXPECT_EQ(fx.call(fn::take_free_frame), kFrameRecords + 64);
    EXPECT_EQ(fx.call(fn::take_free_frame), a);
}

// With every record free, the drain takes them all and sends one null frame
// when one record is left (or first, when only one was registered).
TEST_F(GraphicsTest, TheDrainTakesEveryRecordBackAndSendsANullFrameForTheLast) {
    for (const s32 count : {3, 1}) {
        SCOPED_TRACE(count);
        g.call(os::fn::create_message_queue, kFreeFrameQueue, kFreeFrameQueue + os::GuestMessageQueue::kSize, 3);
        g.call(os::fn::create_message_queue, kFramesToShowQueue, kFramesToShowQueue + os::GuestMessageQueue::kSize, 1);
        g.set(var::frames_registered, 0);
        fx.call(fn::frame_pool_init, count, kFrameRecords);
        fx.call(fn::frame_pool_drain);
        EXPECT_EQ(g.get(var::frames_registered), 0);
        EXPECT_EQ(free_frames().valid_count(), 0);
        const os::GuestMessageQueue shown = g.view<os::GuestMessageQueue>(kFramesToShowQueue);
        EXPECT_EQ(shown.valid_count(), 1);
        EXPECT_EQ(g.read_u32(shown.messages()), 0u);
    }
    fx.call(fn::frame_pool_drain);  // nothing registered: nothing to do
    EXPECT_EQ(g.get(var::frames_registered), 0);
}

// The handshake on console threads: the main thread asks, the graphics thread
// builds and answers.
TEST(GraphicsThreadTest, ARequestedFrameIsBuiltWithFreshTimesAndAnswered) {
    ThreadedFixture fx;
    Guest& g = fx.guest();
    Log log;
    fx.enter(section0_functions());
    fx.fake(gfx::fn::debug_register_queue);
    g.set(gfx::var::frame_desc, kDescriptor);
    g.view<gfx::FrameDesc>(kDescriptor).set_color_image(0x80380000);
    const FrameTiming timing = g.get(var::frame_timing);
    timing.set_audio_sp(0x100000001ull);
    timing.set_gfx_sp(2);
    timing.set_gfx_dp(3);
    fx.fake(gfx::fn::gfx_build_frame).will([&](Guest& c) {
        log.push_back("build, state " + hex(c.get(gfx::var::frame_state)) + " framebuffer " +
                      hex(c.view<gfx::FrameDesc>(kDescriptor).color_image()) + " times " +
                      hex(static_cast<u32>(timing.audio_sp_last() >> 32)) + hex(static_cast<u32>(timing.audio_sp_last())) +
                      " " + hex(static_cast<u32>(timing.gfx_sp_last())) + " " + hex(static_cast<u32>(timing.gfx_dp_last())) +
                      " now " + hex(static_cast<u32>(timing.audio_sp() + timing.gfx_sp() + timing.gfx_dp())));
    });
    fx.fake_raw(0x80380000, [&](Guest& c) {  // the main thread
        c.call(fn::start_gfx_thread);
        log.push_back("started");
        c.call(fn::gfx_request_frame);
        c.call(fn::gfx_wait_frame);
        log.push_back("answered, state " + hex(c.get(gfx::var::frame_state)));
        fx.park();
    });
    fx.start_thread(0x80300000, 3, 0x80380000, 0, 0x80320000, 10);
    ASSERT_TRUE(fx.wait_parked());
    EXPECT_EQ(log, (Log{"started", "build, state 1 framebuffer 0 times 11 2 3 now 0", "answered, state 2"}));
    EXPECT_EQ(g.view<os::GuestThread>(kGfxThread).id(), 4);
    EXPECT_EQ(g.view<os::GuestThread>(kGfxThread).priority(), 12);
    EXPECT_EQ(g.view<gfx::StackRecord>(kGfxStackRecord).warning(), 1024);
    EXPECT_TRUE(fx.end());
}

}  // namespace
}  // namespace game::core
