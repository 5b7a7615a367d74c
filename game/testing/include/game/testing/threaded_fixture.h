#pragma once
// Testing translated game code that runs as console threads: entries run on
// the runtime's real threads, run queue, message queues and events, with the
// runtime's OS bridges at their vrams and stand-ins wherever the test puts
// them. A scenario ends with a stand-in that parks its thread; the test then
// holds the turn alone, reads guest memory and ends the game, which destroys
// every console thread it made.
//
//   ThreadedFixture fx;
//   fx.enter(game::core::section0_functions());
//   fx.fake_raw(fn::main_loop.vram, [&](Guest&) { fx.park(); });
//   fx.call(fn::game_boot);            // as the runtime's Game Start Thread does
//   ASSERT_TRUE(fx.wait_parked());
//   ... check guest memory ...
//   EXPECT_TRUE(fx.end());
#include <atomic>
#include <vector>

#include "game/testing/fixture.h"
#include "platform/semaphore_handle.h"

namespace game::testing {

class ThreadedFixture : public GuestFixture {
public:
    // A GuestFixture with the OS bridges entered (thread creation recorded, so
    // the fixture can end every thread) and the runtime's thread cleaner running.
    ThreadedFixture();
    // Ends the game when the test did not; a game that is not parked then
    // fails the test and ends the program, since its threads still run.
    ~ThreadedFixture();

    // Creates a console thread from the test's own thread and starts it, as
    // the runtime's boot does: it takes the turn at once.
    void start_thread(GuestAddr record, s32 id, GuestAddr entry, u32 argument, GuestAddr stack_pointer, s32 priority);

    // Starts the game's threads as its boot does, in short: an idle thread
    // (id 1) creates and starts the main thread (id 3, priority 10), then drops
    // to priority 0 and runs the runtime's idle loop, which delivers the native
    // threads' messages whenever no game thread can run. The main thread's
    // entry is usually a stand-in of the test that ends with park().
    struct IdleAndMain {
        GuestAddr idle, idle_entry, idle_stack;
        GuestAddr main, main_entry, main_stack;
    };
    void start_idle_and_main(const IdleAndMain& threads);

    // On a game thread (inside a stand-in): tells the test that the game has
    // parked and waits for a turn that only resume() gives.
    void park();
    // Puts a stand-in at the vram that parks its caller.
    void park_at(u32 vram);
    // Waits until a thread parks; false after a generous time-out.
    bool wait_parked();
    // Gives the parked thread its turn back.
    void resume();

    // Only while the game is parked: destroys every console thread the game
    // created, waits until their native threads have ended and unbinds the
    // console events. True when no thread is left runnable or unjoined.
    bool end();

    // The console threads created so far, in creation order.
    const std::vector<GuestAddr>& threads() const { return threads_; }

private:
    std::vector<GuestAddr> threads_;  // written by the turn holder
    GuestAddr parked_ = 0;            // written by the parking thread before it signals
    std::atomic<bool> is_parked_{false};
    platform::SemaphoreHandle parked_signal_{0};  // by handle: the tests need not include the semaphore
    bool ended_ = false;
};

}  // namespace game::testing
