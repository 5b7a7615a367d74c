#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "kestro/guest_memory.h"
#include "kestro/runtime_state.h"
#include "platform/threads.h"
#include "tidewright/run_queue.h"
#include "tidewright/testing/test_game.h"
#include "tidewright/thread_entry.h"
#include "tidewright/threads.h"

using testgame::Guest;
using testgame::TestGame;
using testgame::thread_record;
using Log = std::vector<std::string>;

namespace {

// A scenario builds its bodies, boots its first thread (index 0) and expects
// the game's log to read exactly so once a thread has parked.
struct Scenario {
    const char* name;
    std::function<void(TestGame&)> run;
    Log expected;
};

// One body that logs its name and ends its entry.
int logs_and_returns(TestGame& g, const char* name) {
    return g.body([name](Guest& t) { t.log(name); });
}
int logs_and_parks(TestGame& g, const char* name) {
    return g.body([name](Guest& t) {
        t.log(name);
        t.park();
    });
}

const std::vector<Scenario>& scenarios() {
    static const std::vector<Scenario> table = {
        {"equal priorities run in reverse order of insertion",
         [](TestGame& g) {
             const int b = logs_and_returns(g, "B"), c = logs_and_returns(g, "C");
             g.boot(0, 1, 10, g.body([=](Guest& t) {
                 t.create(1, 2, 5, b);
                 t.create(2, 3, 5, c);
                 t.start(1);
                 t.start(2);
                 t.log("A started both");
                 t.set_priority(0, 1);
                 t.log("A again");
                 t.park();
             }));
         },
         {"A started both", "C", "B", "A again"}},

        {"a higher-priority start preempts and the starter runs again before its equals",
         [](TestGame& g) {
             const int b = logs_and_returns(g, "B"), c = logs_and_returns(g, "C");
             g.boot(0, 1, 10, g.body([=](Guest& t) {
                 t.create(1, 2, 10, b);
                 t.start(1);
                 t.log("A after equal start");
                 t.create(2, 3, 20, c);
                 t.start(2);
                 t.log("A after C");
                 t.set_priority(0, 5);
                 t.log("A last");
                 t.park();
             }));
         },
         {"A after equal start", "C", "A after C", "B", "A last"}},

        {"the idle thread starts main at equal priority and hands over by lowering itself to 0",
         [](TestGame& g) {
             const int main_body = g.body([](Guest& t) {
                 t.log("main");
                 t.log("main id " + std::to_string(t.get_id(0)) + " priority " + std::to_string(t.get_priority(0)));
                 t.park();
             });
             g.boot(0, 1, 10, g.body([=](Guest& t) {
                 t.log("idle");
                 t.create(1, 3, 10, main_body);
                 t.start(1);
                 t.log("main started");
                 t.set_priority(0, 0);
                 t.log("idle again");  // only once main waits, which it never does here
             }));
         },
         {"idle", "main started", "main", "main id 3 priority 10"}},

        {"destroying a runnable and a never-started thread keeps the turn",
         [](TestGame& g) {
             const int b = logs_and_returns(g, "B"), c = logs_and_returns(g, "C");
             g.boot(0, 1, 10, g.body([=](Guest& t) {
                 t.create(1, 2, 5, b);
                 t.start(1);
                 t.create(2, 3, 7, c);
                 t.destroy(thread_record(1));
                 t.destroy(thread_record(2));
                 t.destroy(thread_record(2));  // a second time changes nothing
                 const bool gone = !tidewright::thread_context(t.rdram(), thread_record(1)) &&
                                   !tidewright::thread_context(t.rdram(), thread_record(2));
                 t.log(gone ? "both gone" : "context left");
                 t.set_priority(0, 1);  // nothing left to preempt
                 t.log("A alone");
                 t.park();
             }));
         },
         {"both gone", "A alone"}},

        {"a thread destroying itself (0) hands the turn to the next runnable",
         [](TestGame& g) {
             const int b = logs_and_parks(g, "B");
             g.boot(0, 1, 10, g.body([=](Guest& t) {
                 t.create(1, 2, 5, b);
                 t.start(1);
                 t.log("A");
                 t.destroy(0);
                 t.log("A not reached");
             }));
         },
         {"A", "B"}},

        {"a thread destroying itself by address hands the turn on",
         [](TestGame& g) {
             const int b = logs_and_parks(g, "B");
             g.boot(0, 1, 10, g.body([=](Guest& t) {
                 t.create(1, 2, 5, b);
                 t.start(1);
                 t.destroy(t.self());
                 t.log("A not reached");
             }));
         },
         {"B"}},

        {"an entry that returns hands the turn to the first runnable",
         [](TestGame& g) {
             const int b = logs_and_parks(g, "B"), c = logs_and_returns(g, "C");
             g.boot(0, 1, 10, g.body([=](Guest& t) {
                 t.create(1, 2, 5, b);
                 t.create(2, 3, 6, c);
                 t.start(1);
                 t.start(2);
                 t.log("A returns");
             }));
         },
         {"A returns", "C", "B"}},

        {"changing another thread's priority re-sorts the run queue and may switch",
         [](TestGame& g) {
             const int b = logs_and_returns(g, "B"), c = logs_and_returns(g, "C"), d = logs_and_returns(g, "D");
             g.boot(0, 1, 10, g.body([=](Guest& t) {
                 t.create(1, 2, 5, b);
                 t.create(2, 3, 6, c);
                 t.create(3, 4, 4, d);
                 t.start(1);
                 t.start(2);
                 t.start(3);
                 t.set_priority(thread_record(1), 7);  // B now before C, still below A
                 t.log("A");
                 t.set_priority(thread_record(3), 20);  // D above A: runs at once
                 t.log("A after D");
                 t.set_priority(0, 1);
                 t.log("A last");
                 t.park();
             }));
         },
         {"A", "D", "A after D", "B", "C", "A last"}},
    };
    return table;
}

}  // namespace

TEST(ConsoleThreads, ScenarioTable) {
    for (const Scenario& s : scenarios()) {
        SCOPED_TRACE(s.name);
        TestGame game;
        s.run(game);
        ASSERT_TRUE(game.wait_parked()) << "no thread parked";
        EXPECT_EQ(game.log, s.expected);
        EXPECT_EQ(game.max_inside(), 1);
        EXPECT_TRUE(game.end()) << "run queue left non-empty";
    }
}

TEST(ConsoleThreads, AParkedThreadGetsItsTurnBackAndKeepsItsRecord) {
    TestGame game;
    game.boot(0, 9, 10, game.body([](Guest& t) {
        t.log("first");
        t.park();
        t.log("resumed");
        t.park();
    }));
    ASSERT_TRUE(game.wait_parked());
    const tidewright::GuestThread rec(game.rdram(), thread_record(0));
    EXPECT_EQ(rec.id(), 9);
    EXPECT_EQ(rec.state(), tidewright::kStateStarted);
    EXPECT_EQ(tidewright::thread_initial_sp(rec), testgame::kStackBase + 0x1000 - 16);
    EXPECT_EQ(kestro::read_u32(game.rdram(), rec.gpr_addr(tidewright::kInitialSpSlot)), testgame::kStackBase + 0x1000 - 16)
        << "the first word of the slot";
    game.resume(0);
    ASSERT_TRUE(game.wait_parked());
    EXPECT_EQ(game.log, (Log{"first", "resumed"}));
    EXPECT_TRUE(game.end());
}

TEST(ConsoleThreads, CreateFillsTheRecordAndLeavesTheThreadWaiting) {
    TestGame game;
    game.create_from_test(0, 42, -3, game.body([](Guest& t) { t.log("ran"); }));
    std::uint8_t* rdram = game.rdram();
    const std::uint32_t rec = thread_record(0);
    const tidewright::GuestThread record(rdram, rec);
    EXPECT_EQ(record.priority(), -3);
    EXPECT_EQ(record.state(), tidewright::kStateCreated);
    EXPECT_EQ(record.queue(), 0u);
    EXPECT_EQ(tidewright::get_thread_id(rdram, rec), 42);
    EXPECT_NE(tidewright::thread_context(rdram, rec), nullptr);
    EXPECT_TRUE(game.end());  // destroyed before its first turn: it never enters
    EXPECT_TRUE(game.log.empty());
    EXPECT_EQ(tidewright::thread_context(rdram, rec), nullptr);
}

TEST(RunQueue, InsertPutsAThreadBeforeItsEqualsAndRemoveUnlinksAnywhere) {
    std::uint8_t* rdram = kestro::reserve_guest_memory();
    const std::uint32_t head = testgame::kDataBase;
    kestro::fill_guest(rdram, testgame::kRecordBase, 0, 5 * tidewright::GuestThread::kSize);
    kestro::write_u32(rdram, head, 0);
    const std::int32_t priorities[] = {5, 9, 5, 1, 9};
    for (int i = 0; i < 5; ++i) {
        const tidewright::GuestThread record(rdram, thread_record(i));
        record.set_priority(priorities[i]);
        tidewright::thread_queue_insert(rdram, head, thread_record(i));
        EXPECT_EQ(record.queue(), head);
    }
    auto order = [&] {
        std::vector<int> out;
        for (std::uint32_t t = tidewright::thread_queue_peek(rdram, head); t != 0;
             t = tidewright::GuestThread(rdram, t).next()) {
            out.push_back(static_cast<int>((t - testgame::kRecordBase) / tidewright::GuestThread::kSize));
        }
        return out;
    };
    EXPECT_EQ(order(), (std::vector<int>{4, 1, 2, 0, 3}));
    EXPECT_TRUE(tidewright::thread_queue_remove(rdram, head, thread_record(2)));
    EXPECT_FALSE(tidewright::thread_queue_remove(rdram, head, thread_record(2)));
    EXPECT_FALSE(tidewright::thread_queue_remove(rdram, 0, thread_record(0)));
    EXPECT_EQ(order(), (std::vector<int>{4, 1, 0, 3}));
    EXPECT_EQ(tidewright::thread_queue_pop(rdram, head), thread_record(4));
    EXPECT_EQ(tidewright::GuestThread(rdram, thread_record(4)).queue(), 0u);
    EXPECT_TRUE(tidewright::thread_queue_remove(rdram, head, thread_record(3)));  // the last one
    EXPECT_EQ(order(), (std::vector<int>{1, 0}));
    tidewright::thread_queue_pop(rdram, head);
    tidewright::thread_queue_pop(rdram, head);
    EXPECT_TRUE(tidewright::thread_queue_empty(rdram, head));
}

namespace {
void port_thread_name(std::string& out, tidewright::GuestThread thread) { out = "Game " + std::to_string(thread.id()); }
}  // namespace

TEST(ThreadNames, GameThreadsAreNamedFromTheCallbackOrByDefault) {
    struct Case {
        tidewright::ThreadCallbacks callbacks;
        const char* native;
        const char* full;
    };
    const Case cases[] = {
        {{port_thread_name}, "Game 7", "Game 7"},
        {{nullptr}, "Game Thread 7", "Game Thread 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.full);
        tidewright::set_thread_callbacks(c.callbacks);
        TestGame game;
        game.boot(0, 7, 10, game.body([](Guest& t) {
            t.log(platform::native_thread_name());
            t.log(platform::current_thread_name());
            t.park();
        }));
        ASSERT_TRUE(game.wait_parked());
        EXPECT_EQ(game.log, (Log{c.native, c.full}));
        EXPECT_TRUE(game.end());
    }
    tidewright::set_thread_callbacks({nullptr});
}

TEST(ThreadNames, LongRuntimeNamesAreCutNativelyButKeptInFull) {
    std::string native, full;
    std::thread t([&] {
        tidewright::set_native_thread_name("Game Start Thread");
        native = platform::native_thread_name();
        full = platform::current_thread_name();
    });
    t.join();
    EXPECT_EQ(native, "Game Start Thre");
    EXPECT_EQ(full, "Game Start Thread");
}

TEST(ThreadPriorityClass, ClassesZeroToFourAreAccepted) {
    for (std::uint32_t c = 0; c <= 4; ++c) EXPECT_NO_THROW(tidewright::check_thread_priority(c)) << c;
    for (std::uint32_t c : {5u, 0xFFFFFFFFu}) {
        try {
            tidewright::check_thread_priority(c);
            ADD_FAILURE() << "accepted " << c;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Invalid thread priority!");
        }
    }
}

// These run in a fresh process: they end the runtime or leave it broken.
class ConsoleThreadsDeathTest : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ConsoleThreadsDeathTest, TheLastThreadEndingLeavesNothingToRun) {
    EXPECT_DEATH(
        {
            TestGame game;
            game.boot(0, 1, 10, game.body([](Guest& t) { t.log("returns"); }));
            game.wait_parked();  // never: the process ends first
        },
        "No threads left to run!");
}

TEST_F(ConsoleThreadsDeathTest, TheCleanerEndsOnTheExitFlag) {
    EXPECT_EXIT(
        {
            tidewright::start_thread_cleaner();
            tidewright::start_thread_cleaner();  // a second start changes nothing
            kestro::request_quit();
            tidewright::join_thread_cleaner();
            std::_Exit(7);
        },
        testing::ExitedWithCode(7), "");
}

namespace {
std::uint64_t g_seen_sp = 0, g_seen_a0 = 0;
std::uint8_t g_seen_fr = 0xFF;
void record_thread_start(std::uint8_t*, kestro::GuestCpuContext* ctx) {
    g_seen_sp = ctx->r[kestro::kSp];
    g_seen_a0 = ctx->r[kestro::kA0];
    g_seen_fr = ctx->mips3_float_mode;
}
}  // namespace

TEST(ThreadEntry, TheGamesStartCallbackSeesTheFreshContextBeforeTheEntry) {
    kestro::GameEntry entry;
    entry.game_id = "threadtest";
    entry.display_name = "Thread test";
    entry.thread_start_callback = record_thread_start;
    kestro::runtime_state().games[entry.game_id] = entry;
    kestro::start_game(entry.game_id, "");
    TestGame game;
    const int body = game.body([](Guest& t) {
        t.log("entry");
        t.park();
    });
    game.boot(0, 1, 10, body);
    ASSERT_TRUE(game.wait_parked());
    // The stack pointer given at creation less 16, and the argument, both as
    // sign-extended 32-bit register values.
    EXPECT_EQ(g_seen_sp, 0xFFFFFFFF00000000ull | (testgame::kStackBase + 0x1000 - 16));
    EXPECT_EQ(g_seen_a0, static_cast<std::uint64_t>(body));
    EXPECT_EQ(g_seen_fr, 0);
    EXPECT_EQ(game.log, Log{"entry"});
    EXPECT_TRUE(game.end());
}
