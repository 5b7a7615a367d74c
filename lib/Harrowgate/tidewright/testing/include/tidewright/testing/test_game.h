#pragma once
// A small test game: guest functions registered in a test section at the vrams
// where the game keeps them, whose bodies are C++ lambdas that call the
// runtime's bridges through the function lookup as translated code does.
//
// Each console thread runs a body picked by its argument (a0). The harness
// counts the threads inside game code (between runtime calls); a correct run
// queue never lets that count exceed 1. A scenario ends with one thread parked:
// it reports to the test and waits for a turn that never comes; the test, which
// then is the only one touching guest memory, destroys every thread it made.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kestro/cpu_context.h"
#include "platform/semaphore_handle.h"
#include "tidewright/os_records.h"

namespace testgame {

inline constexpr std::uint32_t kEntryVram = 0x80080000;   // the entry of every test thread
inline constexpr std::uint32_t kRecordBase = 0x80300000;  // thread records, side by side
inline constexpr std::uint32_t kStackBase = 0x80340000;   // thread stacks, 0x1000 apart
inline constexpr std::uint32_t kDataBase = 0x80380000;    // queues and other records of a test
inline constexpr std::uint32_t kDataSize = 0x10000;

inline constexpr std::uint32_t thread_record(int i) {
    return kRecordBase + tidewright::GuestThread::kSize * static_cast<std::uint32_t>(i);
}

class TestGame;
// The guest function at kEntryVram that runs a body.
void entry(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);

// What a body can do: the game-side view of one console thread.
class Guest {
public:
    Guest(TestGame& game, std::uint8_t* rdram, kestro::GuestCpuContext* ctx) : game_(game), rdram_(rdram), ctx_(ctx) {}

    std::uint8_t* rdram() const { return rdram_; }
    TestGame& game() const { return game_; }
    std::uint32_t self() const;

    void log(const std::string& entry);

    // Thread bridges.
    void create(int index, std::int32_t id, std::int32_t priority, int body);
    void start(int index);
    void destroy(std::uint32_t thread);  // 0 = the calling thread
    void set_priority(std::uint32_t thread, std::int32_t priority);
    std::int32_t get_priority(std::uint32_t thread);
    std::int32_t get_id(std::uint32_t thread);

    // Message queue bridges; the flag blocks when `block`.
    void create_queue(std::uint32_t queue, std::uint32_t messages, std::int32_t capacity);
    std::int32_t send(std::uint32_t queue, std::uint32_t message, bool block);
    std::int32_t jam(std::uint32_t queue, std::uint32_t message, bool block);
    std::int32_t receive(std::uint32_t queue, std::uint32_t message_address, bool block);
    // Blocking receive into a guest stack slot; returns the message.
    std::uint32_t receive_value(std::uint32_t queue);

    // Tells the test (as park does) and runs the idle loop for good: from here
    // on the test may post, and only this loop delivers.
    [[noreturn]] void enter_idle_loop();

    // Calls the translated function at vram with a0..a3 and returns v0; the
    // call counts as leaving game code, since it may hand the turn over.
    std::int32_t call(std::uint32_t vram, std::uint32_t a0 = 0, std::uint32_t a1 = 0, std::uint32_t a2 = 0,
                      std::uint32_t a3 = 0);

    // Ends the scenario: tells the test and waits for a turn that only comes
    // from the test's own resume.
    void park();

    bool in_game_code = true;

private:
    friend class TestGame;
    friend void entry(std::uint8_t*, kestro::GuestCpuContext*);
    void leave();
    void enter();

    TestGame& game_;
    std::uint8_t* rdram_;
    kestro::GuestCpuContext* ctx_;
};

using Body = std::function<void(Guest&)>;

class TestGame {
public:
    TestGame();
    ~TestGame();

    std::uint8_t* rdram() const { return rdram_; }

    // Registers a body; its index is the thread argument that runs it.
    int body(Body b);

    // Acts as the boot does from a non-game thread: creates the thread and
    // starts it, which hands it the turn at once.
    void boot(int index, std::int32_t id, std::int32_t priority, int body);
    // Creates a thread from the test's own (non-game) thread.
    void create_from_test(int index, std::int32_t id, std::int32_t priority, int body);

    // Waits until a thread parks; false after a generous time-out.
    bool wait_parked();
    // Gives the parked thread its turn back.
    void resume(int index);
    // Destroys every thread created so far and waits until none is inside a
    // body any more. Call only while every thread waits (after wait_parked).
    // Returns whether the run queue is left empty and the cleaner joined every
    // native thread.
    bool end();

    std::vector<std::string> log;  // touched only by the turn holder
    // Yield on every entry into game code, so that a second thread running at
    // the same time would be caught; benchmarks switch it off.
    bool widen_windows = true;
    int max_inside() const { return max_inside_.load(); }

private:
    friend class Guest;
    friend void entry(std::uint8_t*, kestro::GuestCpuContext*);

    std::uint8_t* rdram_;
    std::vector<Body> bodies_;
    std::vector<std::uint32_t> created_;
    std::atomic<int> inside_{0};
    std::atomic<int> max_inside_{0};
    std::atomic<int> live_{0};
    platform::SemaphoreHandle parked_{0};  // by handle: the tests need not include the semaphore
    bool ended_ = false;
};

}  // namespace testgame
