#include <gtest/gtest.h>

#include <thread>

#include "kestro/runtime_state.h"

using namespace kestro;

namespace {

// The runtime state's mod context runs its save thread from the start, so a
// child must be a fresh start of the program, not a fork of a threaded one.
class ThreadsafeDeathTests : public testing::Environment {
public:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};
const testing::Environment* const kThreadsafeDeathTests = testing::AddGlobalTestEnvironment(new ThreadsafeDeathTests);

}  // namespace

// Each test runs in a child process because the state is process-wide and one-way.
TEST(RuntimeStateDeathTest, QuitBeforeStartReleasesTheWaiter) {
    EXPECT_EXIT(
        {
            std::thread waiter([] { std::_Exit(wait_for_start() == StartState::QuitBeforeStart ? 7 : 1); });
            request_quit();
            waiter.join();
        },
        testing::ExitedWithCode(7), "");
}

TEST(RuntimeStateDeathTest, QuitAfterStartKeepsTheStartState) {
    EXPECT_EXIT(
        {
            start_game("marrowind", "");
            bool ok = get_current_game_id() == "marrowind" && is_game_started();
            request_quit();
            ok = ok && exit_requested() && runtime_state().start_state.load() == 1;
            bool threw = false;
            try {
                get_current_game_id();
            } catch (const std::runtime_error&) {
                threw = true;
            }
            std::_Exit(ok && threw ? 7 : 1);
        },
        testing::ExitedWithCode(7), "");
}

TEST(RuntimeStateDeathTest, StartWakesTheWaiterAndRecordsTheGameMode) {
    EXPECT_EXIT(
        {
            std::thread waiter([] {
                if (wait_for_start() != StartState::StartRequested) std::_Exit(1);
            });
            start_game("marrowind.n64.us", "boss-rush");
            waiter.join();
            bool ok = get_current_game_id() == "marrowind.n64.us";
            {
                std::lock_guard lock(runtime_state().current_game_mutex);
                ok = ok && runtime_state().current_game_mode_id == "boss-rush";
            }
            {
                std::lock_guard lock(runtime_state().mod_context_mutex);
                ok = ok && runtime_state().mod_context.get_latest_game_mode() == "boss-rush";
            }
            std::_Exit(ok ? 7 : 1);
        },
        testing::ExitedWithCode(7), "");
}

TEST(RuntimeStateDeathTest, FailedStartCanBeRetried) {
    EXPECT_EXIT(
        {
            start_game("first", "");
            bool ok = wait_for_start() == StartState::StartRequested;
            // The boot failed (a mod did not load): back to waiting.
            reset_start_state();
            ok = ok && !is_game_started();
            if (!ok) std::_Exit(1);
            std::thread waiter([] {
                if (wait_for_start() != StartState::StartRequested) std::_Exit(1);
            });
            start_game("second", "mode");
            waiter.join();
            std::_Exit(get_current_game_id() == "second" ? 7 : 1);
        },
        testing::ExitedWithCode(7), "");
}
