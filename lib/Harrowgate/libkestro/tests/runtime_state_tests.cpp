#include <gtest/gtest.h>

#include <thread>

#include "kestro/runtime_state.h"

using namespace kestro;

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
            try { get_current_game_id(); } catch (const std::runtime_error&) { threw = true; }
            std::_Exit(ok && threw ? 7 : 1);
        },
        testing::ExitedWithCode(7), "");
}
