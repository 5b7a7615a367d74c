#include <gtest/gtest.h>

#include <thread>

#include "kestro/guest_memory.h"
#include "kestro/sections.h"
#include "platform/clock.h"
#include "tidewright/external_messages.h"
#include "tidewright/message_queue.h"
#include "tidewright/run_queue.h"
#include "tidewright/testing/test_game.h"
#include "tidewright/threads.h"

using testgame::Guest;
using testgame::TestGame;
using testgame::thread_record;
using tidewright::MessageKind;
using Log = std::vector<std::string>;
using tidewright::GuestMessageQueue;

namespace {

constexpr std::uint32_t queue_at(int k) { return testgame::kDataBase + 0x100u * static_cast<std::uint32_t>(k); }
constexpr std::uint32_t slots_at(int k) { return testgame::kDataBase + 0x8000u + 0x100u * static_cast<std::uint32_t>(k); }

std::string hex(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", v);
    return buf;
}

// The port's flags: timer, SP, SI and DP messages are kept for a full queue;
// AI, VI and PI messages are dropped.
void set_port_requeue_flags() { tidewright::set_message_requeue_flags({1, 1, 1, 0, 0, 0, 1}); }

GuestMessageQueue record(TestGame& g, std::uint32_t queue) { return GuestMessageQueue(g.rdram(), queue); }

}  // namespace

TEST(MessageQueues, AJamIsReceivedBeforeEarlierSends) {
    TestGame game;
    game.boot(0, 1, 10, game.body([](Guest& t) {
        const std::uint32_t q = queue_at(0), slots = slots_at(0);
        t.create_queue(q, slots, 8);
        t.send(q, 1, false);
        t.send(q, 2, false);
        t.jam(q, 9, false);
        t.log("first " + std::to_string(GuestMessageQueue(t.rdram(), q).first()) + " slot 7 holds " +
              std::to_string(kestro::read_u32(t.rdram(), slots + 7 * 4)));
        for (int i = 0; i < 3; ++i) t.log(std::to_string(t.receive_value(q)));
        t.park();
    }));
    ASSERT_TRUE(game.wait_parked());
    EXPECT_EQ(game.log, (Log{"first 7 slot 7 holds 9", "9", "1", "2"}));
    EXPECT_TRUE(game.end());
}

TEST(MessageQueues, NonBlockingCallsOnAFullOrEmptyQueueFailAndChangeNothing) {
    TestGame game;
    const std::uint32_t q = queue_at(0), slots = slots_at(0), out = queue_at(1);
    game.boot(0, 1, 10, game.body([=](Guest& t) {
        t.create_queue(q, slots, 2);
        kestro::write_u32(t.rdram(), out, 0x5555);
        t.log("empty receive " + std::to_string(t.receive(q, out, false)));
        const std::int32_t first = t.send(q, 10, false), second = t.send(q, 11, false);
        t.log("send " + std::to_string(first) + " " + std::to_string(second));
        const std::int32_t full_send = t.send(q, 12, false), full_jam = t.jam(q, 13, false);
        t.log("full send " + std::to_string(full_send) + " full jam " + std::to_string(full_jam));
        t.log("discarding receive " + std::to_string(t.receive(q, 0, false)));
        t.log("then " + std::to_string(t.receive_value(q)));
        t.park();
    }));
    ASSERT_TRUE(game.wait_parked());
    EXPECT_EQ(game.log,
              (Log{"empty receive -1", "send 0 0", "full send -1 full jam -1", "discarding receive 0", "then 11"}));
    EXPECT_EQ(kestro::read_u32(game.rdram(), out), 0x5555u);  // never written
    EXPECT_EQ(record(game, q).valid_count(), 0);
    EXPECT_EQ(record(game, q).first(), 0);  // two sends, two receives: wrapped to slot 0
    EXPECT_EQ(game.max_inside(), 1);
    EXPECT_TRUE(game.end());
}

TEST(MessageQueues, ABlockedSenderWakesOnAReceive) {
    TestGame game;
    const std::uint32_t q = queue_at(0);
    const int receiver = game.body([=](Guest& t) {
        t.log("R starts");
        t.log("R received " + std::to_string(t.receive_value(q)));  // wakes S, which outranks R
        t.log("R received " + std::to_string(t.receive_value(q)));
        t.park();
    });
    game.boot(0, 1, 10, game.body([=](Guest& t) {
        t.create_queue(q, slots_at(0), 1);
        t.send(q, 1, true);
        t.log("S sent 1");
        t.create(1, 2, 5, receiver);
        t.start(1);
        t.send(q, 2, true);  // full: waits until R receives
        t.log("S sent 2, send list empty " + std::to_string(tidewright::thread_queue_empty(
                                                 t.rdram(), GuestMessageQueue(t.rdram(), q).send_waiters_addr())));
        t.set_priority(0, 1);
    }));
    ASSERT_TRUE(game.wait_parked());
    EXPECT_EQ(game.log, (Log{"S sent 1", "R starts", "S sent 2, send list empty 1", "R received 1", "R received 2"}));
    EXPECT_EQ(game.max_inside(), 1);
    EXPECT_TRUE(game.end());
}

TEST(MessageQueues, OfTwoBlockedReceiversOnlyOneWakesPerMessage) {
    TestGame game;
    const std::uint32_t q = queue_at(0);
    auto receiver = [=](const char* name) {
        return [=](Guest& t) {
            t.log(std::string(name) + " waits");
            t.log(std::string(name) + " got " + std::to_string(t.receive_value(q)));
        };
    };
    const int r1 = game.body(receiver("R1")), r2 = game.body(receiver("R2"));
    game.boot(0, 1, 5, game.body([=](Guest& t) {
        t.create_queue(q, slots_at(0), 4);
        t.create(1, 2, 8, r1);
        t.start(1);
        t.create(2, 3, 8, r2);
        t.start(2);
        t.send(q, 100, true);  // the one that waited last comes first among equals
        t.log(tidewright::thread_queue_peek(t.rdram(), GuestMessageQueue(t.rdram(), q).receive_waiters_addr()) ==
                      thread_record(1)
                  ? "R1 still waits"
                  : "R1 not waiting");
        t.send(q, 200, true);
        t.log("D done");
        t.park();
    }));
    ASSERT_TRUE(game.wait_parked());
    EXPECT_EQ(game.log, (Log{"R1 waits", "R2 waits", "R2 got 100", "R1 still waits", "R1 got 200", "D done"}));
    EXPECT_EQ(game.max_inside(), 1);
    EXPECT_TRUE(game.end());
}

TEST(MessageQueues, DestroyingAReceiverThatIsNotFirstInTheWaitingListRemovesIt) {
    TestGame game;
    const std::uint32_t q = queue_at(0);
    const int receiver = game.body([=](Guest& t) { t.log("got " + std::to_string(t.receive_value(q))); });
    game.boot(0, 1, 5, game.body([=](Guest& t) {
        t.create_queue(q, slots_at(0), 4);
        t.create(1, 2, 8, receiver);
        t.start(1);
        t.create(2, 3, 8, receiver);
        t.start(2);  // waiting list: thread 2, then thread 1
        t.destroy(thread_record(1));
        const std::uint32_t head =
            tidewright::thread_queue_peek(t.rdram(), GuestMessageQueue(t.rdram(), q).receive_waiters_addr());
        t.log(head == thread_record(2) && kestro::read_u32(t.rdram(), head) == 0 ? "only thread 2 waits" : "list wrong");
        t.send(q, 1, true);  // wakes thread 2
        t.send(q, 2, true);  // nobody waits: it stays queued
        t.log("held " + std::to_string(GuestMessageQueue(t.rdram(), q).valid_count()));
        t.park();
    }));
    ASSERT_TRUE(game.wait_parked());
    EXPECT_EQ(game.log, (Log{"only thread 2 waits", "got 1", "held 1"}));
    EXPECT_EQ(tidewright::thread_context(game.rdram(), thread_record(1)), nullptr);
    EXPECT_TRUE(game.end());  // also checks the cleaner joined the destroyed thread
}

// A game as the real one is set up around its idle thread: the idle thread
// (priority 0 in the loop) and one game thread G (priority 10) that waits on
// queue W for a wake-up and then on queue Q, which starts full.
struct IdleGame {
    static constexpr std::uint32_t kW = queue_at(0), kQ = queue_at(1), kLowQ = queue_at(2);
    static constexpr std::uint32_t kFill = 0xAA;

    TestGame game;

    // `g` runs on G; `low`, if given, on a thread of priority 0 waiting on kLowQ.
    IdleGame(std::function<void(Guest&)> g, bool with_low_thread = false) {
        const int g_body = game.body(std::move(g));
        const int low_body = game.body([](Guest& t) { t.log("low thread ran " + hex(t.receive_value(kLowQ))); });
        game.boot(0, 1, 10, game.body([=](Guest& t) {
            t.create_queue(kW, slots_at(0), 1);
            t.create_queue(kQ, slots_at(1), 1);
            t.create_queue(kLowQ, slots_at(2), 1);
            t.send(kQ, kFill, false);
            t.create(1, 3, 10, g_body);
            t.start(1);
            if (with_low_thread) {
                t.create(2, 4, 0, low_body);
                t.start(2);
            }
            t.set_priority(0, 0);  // G runs now and waits on W
            t.enter_idle_loop();
        }));
    }
};

TEST(ExternalMessages, TheIdleLoopDeliversAndHandsOverOnlyToAThreadThatOutranksIt) {
    IdleGame idle(
        [](Guest& t) {
            t.log("G got " + hex(t.receive_value(IdleGame::kW)));
            t.park();
        },
        true);
    ASSERT_TRUE(idle.game.wait_parked());  // the idle loop holds the turn
    // The low thread becomes runnable but, at the idle thread's priority, never runs.
    tidewright::post_external_message(IdleGame::kLowQ, 0x10, false, MessageKind::Timer);
    tidewright::post_external_message(IdleGame::kW, 0x77, false, MessageKind::Timer);
    ASSERT_TRUE(idle.game.wait_parked());
    EXPECT_EQ(idle.game.log, (Log{"G got 77"}));
    EXPECT_EQ(tidewright::GuestThread(idle.game.rdram(), thread_record(2)).queue(), tidewright::kRunQueue);
    EXPECT_EQ(idle.game.max_inside(), 1);
    EXPECT_TRUE(idle.game.end());
}

TEST(ExternalMessages, AFullQueueDropsAVIMessageAndKeepsAnSPMessageUntilThereIsRoom) {
    set_port_requeue_flags();
    IdleGame idle([](Guest& t) {
        t.log("G woke " + hex(t.receive_value(IdleGame::kW)));
        t.log("G got " + hex(t.receive_value(IdleGame::kQ)));
        t.log("G got " + hex(t.receive_value(IdleGame::kQ)));  // the kept SP message, delivered now there is room
        t.log("then " + std::to_string(t.receive(IdleGame::kQ, 0, false)));
        t.park();
    });
    ASSERT_TRUE(idle.game.wait_parked());
    std::thread native([] {
        tidewright::post_external_message(IdleGame::kQ, 0x44, false, MessageKind::VI);
        tidewright::post_external_message(IdleGame::kQ, 0x11, false, MessageKind::SP);
        tidewright::post_external_message(IdleGame::kW, 0x77, false, MessageKind::Timer);
    });
    native.join();
    ASSERT_TRUE(idle.game.wait_parked());
    EXPECT_EQ(idle.game.log, (Log{"G woke 77", "G got aa", "G got 11", "then -1"}));
    EXPECT_TRUE(idle.game.end());
}

TEST(ExternalMessages, RequeueFlagsFollowTheirKinds) {
    // Each kind alone is posted to the full queue Q; a kept one reaches G.
    const struct {
        MessageKind kind;
        bool kept;
    } cases[] = {{MessageKind::Timer, true}, {MessageKind::SP, true},  {MessageKind::SI, true}, {MessageKind::AI, false},
                 {MessageKind::VI, false},   {MessageKind::PI, false}, {MessageKind::DP, true}};
    set_port_requeue_flags();
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        IdleGame idle([](Guest& t) {
            t.receive_value(IdleGame::kW);
            t.receive_value(IdleGame::kQ);
            t.log(std::to_string(t.receive(IdleGame::kQ, 0, false)));
            t.park();
        });
        ASSERT_TRUE(idle.game.wait_parked());
        tidewright::post_external_message(IdleGame::kQ, 0x5, false, c.kind);
        tidewright::post_external_message(IdleGame::kW, 0x1, false, MessageKind::Timer);
        ASSERT_TRUE(idle.game.wait_parked());
        EXPECT_EQ(idle.game.log, Log{c.kept ? "0" : "-1"});
        EXPECT_TRUE(idle.game.end());
    }
}

TEST(ExternalMessages, ANativeThreadsSendIsPostedAnswersZeroAndIsDroppedWhenTheQueueIsFull) {
    TestGame game;
    const std::uint32_t full = queue_at(0), roomy = queue_at(1);
    game.boot(0, 1, 10, game.body([=](Guest& t) {
        t.create_queue(full, slots_at(0), 1);
        t.create_queue(roomy, slots_at(1), 4);
        t.send(full, 0xAA, false);
        t.send(roomy, 0x1, false);
        t.park();
        // Back after the native thread's calls: the next receive delivers them.
        const std::uint32_t held = t.receive_value(full);
        const std::int32_t then = t.receive(full, 0, false);
        t.log("full " + hex(held) + " then " + std::to_string(then));
        for (int i = 0; i < 3; ++i) t.log("roomy " + hex(t.receive_value(roomy)));
        t.park();
    }));
    ASSERT_TRUE(game.wait_parked());
    std::int32_t answers[3] = {-9, -9, -9};
    std::thread native([&] {
        kestro::GuestCpuContext ctx;
        kestro::init_context(ctx);
        auto call = [&](std::uint32_t vram, std::uint32_t queue, std::uint32_t message) {
            kestro::set_reg_u32(ctx, kestro::kA0, queue);
            kestro::set_reg_u32(ctx, kestro::kA1, message);
            kestro::set_reg_u32(ctx, kestro::kA2, 0);
            kestro::get_function(vram)(game.rdram(), &ctx);
            return static_cast<std::int32_t>(ctx.r[kestro::kV0]);
        };
        answers[0] = call(tidewright::kOsSendMessageVram, full, 0xBB);  // no requeue from a send: dropped
        answers[1] = call(tidewright::kOsSendMessageVram, roomy, 0x2);
        answers[2] = call(tidewright::kOsJamMessageVram, roomy, 0x9);
    });
    native.join();
    game.resume(0);
    ASSERT_TRUE(game.wait_parked());
    EXPECT_EQ(answers[0], 0);
    EXPECT_EQ(answers[1], 0);
    EXPECT_EQ(answers[2], 0);
    EXPECT_EQ(game.log, (Log{"full aa then -1", "roomy 9", "roomy 1", "roomy 2"}));
    EXPECT_TRUE(game.end());
}

TEST(ExternalMessages, AKeptMessageForAFullQueueLeavesTheIdleLoopAsleep) {
    set_port_requeue_flags();
    IdleGame idle([](Guest& t) {
        t.receive_value(IdleGame::kW);
        t.log("G got " + hex(t.receive_value(IdleGame::kQ)));
        t.log("G got " + hex(t.receive_value(IdleGame::kQ)));
        t.park();
    });
    ASSERT_TRUE(idle.game.wait_parked());
    tidewright::post_external_message(IdleGame::kQ, 0x11, false, MessageKind::SP);

    // Half a second in which the idle loop holds a message it cannot deliver.
    // Waiting costs next to nothing; taking and re-posting it on every pass
    // would use a core for the whole interval.
    const std::uint64_t wall0 = platform::monotonic_ns(), cpu0 = platform::process_cpu_time_ns();
    platform::sleep_ms(500);
    const std::uint64_t wall = platform::monotonic_ns() - wall0, cpu = platform::process_cpu_time_ns() - cpu0;
    EXPECT_LT(cpu, wall / 5) << "cpu " << cpu << " ns over " << wall << " ns";

    tidewright::post_external_message(IdleGame::kW, 0x1, false, MessageKind::Timer);
    ASSERT_TRUE(idle.game.wait_parked());
    EXPECT_EQ(idle.game.log, (Log{"G got aa", "G got 11"}));  // kept, not lost
    EXPECT_TRUE(idle.game.end());
}

TEST(ExternalMessages, ADrainDeliversInOrderAndKeepsWhatDoesNotFit) {
    set_port_requeue_flags();
    TestGame game;
    const std::uint32_t q = queue_at(0);
    game.boot(0, 1, 10, game.body([=](Guest& t) {
        t.create_queue(q, slots_at(0), 2);
        t.park();
        tidewright::drain_external_messages(t.rdram());
        for (int i = 0; i < 2; ++i) t.log(hex(t.receive_value(q)));
        tidewright::drain_external_messages(t.rdram());  // the kept two, in their order
        for (int i = 0; i < 2; ++i) t.log(hex(t.receive_value(q)));
        t.log(std::to_string(t.receive(q, 0, false)));
        t.park();
    }));
    ASSERT_TRUE(game.wait_parked());
    for (std::uint32_t m = 1; m <= 4; ++m) tidewright::post_external_message(q, m, false, MessageKind::SI);
    tidewright::post_external_message(q, 5, false, MessageKind::PI);  // dropped
    game.resume(0);
    ASSERT_TRUE(game.wait_parked());
    EXPECT_EQ(game.log, (Log{"1", "2", "3", "4", "-1"}));
    EXPECT_TRUE(game.end());
}

TEST(MessageQueues, TheMarkedBootThreadStoresDirectlyWhileAnUnmarkedOnePosts) {
    TestGame game;
    const std::uint32_t q = queue_at(0);
    game.boot(0, 1, 10, game.body([=](Guest& t) {
        t.create_queue(q, slots_at(0), 4);
        t.park();
    }));
    ASSERT_TRUE(game.wait_parked());  // no game thread runs: the test may act for the boot
    std::int32_t valid_after[2] = {-1, -1};
    std::thread([&] {
        tidewright::send_message(game.rdram(), q, 1, false);  // posted for later
        valid_after[0] = record(game, q).valid_count();
        tidewright::mark_game_thread();
        tidewright::send_message(game.rdram(), q, 2, false);  // drains the posted one, then stores
        valid_after[1] = record(game, q).valid_count();
    }).join();
    EXPECT_EQ(valid_after[0], 0);
    EXPECT_EQ(valid_after[1], 2);
    EXPECT_EQ(kestro::read_u32(game.rdram(), slots_at(0)), 1u);
    EXPECT_EQ(kestro::read_u32(game.rdram(), slots_at(0) + 4), 2u);
    EXPECT_TRUE(game.end());
}
