#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/events.h"
#include "game/core/functions.h"
#include "game/gfx/debug.h"
#include "game/gfx/time.h"
#include "game/os_bridges.h"
#include "game/testing/fixture.h"
#include "game/testing/threaded_fixture.h"
#include "tidewright/threads.h"

namespace game::core {
namespace {

using testing::GuestFixture;
using testing::hex;
using testing::ThreadedFixture;
using Log = std::vector<std::string>;

constexpr GuestAddr kClientQueues = 0x80300000u;  // 0x40 apart, one slot each
constexpr GuestAddr kClientNodes = 0x80300400u;

struct EventsTest : ::testing::Test {
    GuestFixture fx;
    Guest& g = fx.guest();
    EventManager m = g.view<EventManager>(kEventManager);
    Log log;
    EventsTest() {
        fx.enter(section0_functions());
        fx.enter_os_bridges();
        m.set_retrace_type(kEventRetrace);
        m.set_prenmi_type(kEventPreNmi);
        m.set_reset_type(kEventReset);
    }
    GuestAddr client_queue(u32 k) const { return kClientQueues + 0x40 * k; }
    void add_clients(u32 count) {
        for (u32 k = 0; k < count; ++k) {
            g.call(os::fn::create_message_queue, client_queue(k), client_queue(k) + os::GuestMessageQueue::kSize, 1);
            fx.call(fn::event_add_client, kEventManager, kClientNodes + 8 * k, client_queue(k));
        }
    }
    s32 held(u32 k) const { return g.view<os::GuestMessageQueue>(client_queue(k)).valid_count(); }
};

TEST_F(EventsTest, StartingTheManagerSetsItsRecordArmsItsEventsAndStartsItsThread) {
    fx.fake(os::fn::set_event_message).will([&](Guest&, u32 e, GuestAddr q, u32 msg) {
        log.push_back("event " + std::to_string(e) + " " + hex(q) + " " + std::to_string(msg));
    });
    fx.fake(os::fn::vi_set_event).will([&](Guest&, GuestAddr q, u32 msg, u32 n) {
        log.push_back("vi " + hex(q) + " " + std::to_string(msg) + " every " + std::to_string(n));
    });
    fx.fake(os::fn::create_thread).will([&](Guest&, GuestAddr t, s32 id, GuestAddr entry, u32 arg, GuestAddr sp, s32 pri) {
        log.push_back("create " + hex(t) + " " + std::to_string(id) + " " + hex(entry) + " " + hex(arg) + " " + hex(sp) +
                      " " + std::to_string(pri));
    });
    fx.fake(os::fn::start_thread).will([&](Guest&, GuestAddr t) { log.push_back("start " + hex(t)); });
    m.set_clients(0x80300400);
    m.set_reset_state(1);
    m.set_retrace_type(0);
    fx.call(fn::start_event_manager, kEventManager, 0x801001D8u, 24, 0x101u);
    EXPECT_EQ(log, (Log{"event 14 80100258 669", "vi 80100258 666 every 1",
                        "create 80100290 19 80075468 801001F8 801001D8 24", "start 80100290"}));
    EXPECT_EQ(m.clients(), 0u);
    EXPECT_EQ(m.reset_state(), 0u);
    EXPECT_EQ(m.retrace_type(), 1u);
    EXPECT_EQ(m.prenmi_type(), 4u);
    EXPECT_EQ(m.reset_type(), 3u);
    EXPECT_EQ(m.queue().capacity(), 8);
    EXPECT_EQ(m.queue().messages(), 0x80100270u);
}

TEST_F(EventsTest, ABroadcastReachesEveryClientLastAddedFirstAndAFullClientMissesIt) {
    add_clients(3);
    EXPECT_EQ(m.clients(), kClientNodes + 16) << "nodes are pushed at the head";
    g.call(os::fn::send_message, client_queue(1), 0x1234u, os::kNoBlock);  // still holds the last one
    fx.call(fn::event_broadcast, kEventManager, m.retrace_type_addr());
    EXPECT_EQ(held(0), 1);
    EXPECT_EQ(held(2), 1);
    EXPECT_EQ(g.read_u32(g.view<os::GuestMessageQueue>(client_queue(1)).messages()), 0x1234u);
    EXPECT_EQ(g.read_u32(g.view<os::GuestMessageQueue>(client_queue(2)).messages()), kEventManager);
}

TEST_F(EventsTest, ThePeriodIsMeasuredOnceAtTheSecondRetraceAndEveryRetraceIsCountedAndBroadcast) {
    const u64 times[] = {0x00000001FFFFFF00ull, 0x0000000200000100ull, 0x0000000200000900ull};
    int reads = 0;
    fx.fake(os::fn::get_time).will([&](Guest&) { return times[reads++]; });
    add_clients(1);
    std::vector<u64> periods;
    for (int retrace = 0; retrace < 3; ++retrace) {
        fx.call(fn::event_on_retrace, kEventManager);
        periods.push_back(g.get(var::retrace_period));
        g.call(os::fn::recv_message, client_queue(0), 0u, os::kNoBlock);
    }
    EXPECT_EQ(periods, (std::vector<u64>{0, 0x200, 0x200}));
    EXPECT_EQ(reads, 2) << "the clock is read only until the period is known";
    EXPECT_EQ(g.get(var::first_retrace_at), times[0]);
    EXPECT_EQ(g.get(var::retrace_period_copy), 0x200u);
    EXPECT_EQ(g.get(var::retrace_count), 3u);
}

TEST_F(EventsTest, TheResetButtonGoesPendingThenImminentHalfASecondLater) {
    g.set(gfx::kClockRate, 46875000ull);
    fx.fake(os::fn::get_time).returns(0x0000000500000007ull);
    auto& timer = fx.fake(os::fn::set_timer);
    auto& check = fx.fake(gfx::fn::stack_check).returns(1u);
    add_clients(1);
    fx.call(fn::event_on_prenmi, kEventManager);
    EXPECT_EQ(g.get(var::reset_state), 1u);
    EXPECT_EQ(m.reset_state(), 1u);
    EXPECT_EQ(m.reset_pressed_at(), 0x0000000500000007ull);
    EXPECT_EQ(g.get(var::reset_pressed_at), 0x0000000500000007ull);
    ASSERT_EQ(timer.calls().size(), 1u);
    EXPECT_EQ(timer.calls()[0], std::make_tuple(kEventManager + 0x258, u64{23437500}, u64{0}, kEventManager + 0x60, 670u));
    GuestFrame frame(g, 0x10);
    g.call(os::fn::recv_message, client_queue(0), frame.at(0), os::kNoBlock);
    EXPECT_EQ(g.read_u32(frame.at(0)), kEventManager + 0x20) << "the pre-NMI record";

    fx.call(fn::event_on_reset_timer, kEventManager);
    EXPECT_EQ(g.get(var::reset_state), 2u);
    EXPECT_EQ(m.reset_state(), 2u);
    g.call(os::fn::recv_message, client_queue(0), frame.at(0), os::kNoBlock);
    EXPECT_EQ(g.read_u32(frame.at(0)), kEventManager + 0x40) << "the reset record";
    EXPECT_EQ(check.calls(), (std::vector<std::tuple<GuestAddr>>{{0}}));
}

TEST_F(EventsTest, WaitingForATypeDropsMessagesOfOtherTypes) {
    const GuestAddr q = client_queue(0);
    g.call(os::fn::create_message_queue, q, q + os::GuestMessageQueue::kSize, 8);
    for (const GuestAddr rec : {kEventManager + 0x40, kEventManager + 0x20, kEventManager, kEventManager + 0x20})
        g.call(os::fn::send_message, q, rec, os::kNoBlock);
    fx.call(fn::wait_event_type, q, u32{kEventRetrace});
    EXPECT_EQ(g.view<os::GuestMessageQueue>(q).valid_count(), 1) << "stopped at the retrace";
}

// The manager's thread on console threads: it ends after the reset timer.
TEST(EventThreadTest, TheThreadHandlesItsMessagesAndEndsAfterTheResetTimer) {
    ThreadedFixture fx;
    Guest& g = fx.guest();
    fx.enter(section0_functions());
    fx.fake(os::fn::get_time).returns(0x100u);
    fx.fake(os::fn::set_timer);
    fx.fake(gfx::fn::stack_check);
    fx.fake(os::fn::set_event_message);
    fx.fake(os::fn::vi_set_event);
    std::string seen;
    fx.fake_raw(0x80380000, [&](Guest& c) {  // a lower thread that starts the manager
        const EventManager m = c.view<EventManager>(kEventManager);
        c.call(fn::start_event_manager, kEventManager, 0x801001D8u, 24, 1u);
        // The manager waits on its queue; these wake it one by one.
        for (const u32 msg : {kRetraceMessage, 12345u, kPreNmiMessage, kResetTimerMessage, kRetraceMessage})
            c.call(os::fn::send_message, m.queue_addr(), msg, os::kNoBlock);
        seen = "state " + std::to_string(c.get(var::reset_state)) + " retraces " +
               std::to_string(c.get(var::retrace_count)) + " left " + std::to_string(m.queue().valid_count());
        fx.park();
    });
    fx.start_thread(0x80300000, 3, 0x80380000, 0, 0x80320000, 10);
    ASSERT_TRUE(fx.wait_parked());
    EXPECT_EQ(seen, "state 2 retraces 1 left 1");
    EXPECT_EQ(tidewright::thread_context(g.rdram, kEventManager + 0x98), nullptr) << "the manager's thread has ended";
    EXPECT_TRUE(fx.end());
}

}  // namespace
}  // namespace game::core
