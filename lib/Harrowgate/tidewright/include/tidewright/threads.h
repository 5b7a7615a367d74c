#pragma once
// Console threads on native threads.
//
// Every console thread the game creates gets a native thread of its own, but a
// native thread runs game code only while it holds the turn. A thread gives the
// turn by signalling exactly one other thread's run semaphore and then waits on
// its own, so exactly one game thread runs game code at any time. The turn
// changes only inside thread start, priority change, message send, jam and
// receive, the idle loop, and when a thread's entry returns; there is no time
// slicing. The runnable threads wait in the run queue (see run_queue.h), ordered
// by priority.
//
// Guest thread records and the run queue are touched only by the thread holding
// the turn, so they need no lock. Native runtime threads never touch them: they
// reach game threads through the external message queue.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <thread>

#include "kestro/cpu_context.h"
#include "platform/semaphore_handle.h"
#include "tidewright/os_records.h"

namespace tidewright {

// The host-side block of one console thread: created by create_thread, freed by
// the thread cleaner once the native thread has ended.
struct TideThreadContext {
    std::thread native;
    // The semaphores are held by handle so that this header, included nearly
    // everywhere, does not pull in the semaphore's own.
    // Gives the thread its turn.
    platform::SemaphoreHandle run{0};
    // Signalled once by the new native thread after it has named itself.
    platform::SemaphoreHandle ready{0};
    // Set by destroy_thread before it wakes the thread. A destroyed thread does
    // not hold the turn, so it must find out without reading guest memory.
    std::atomic<bool> destroyed{false};
};

// Thrown to unwind a game thread that was destroyed; caught around the thread's
// entry, so it never escapes a game thread.
struct thread_terminated : std::exception {
    const char* what() const noexcept override { return "game thread terminated"; }
};

struct ThreadCallbacks {
    // Writes the native name for a game thread, given its record.
    void (*get_game_thread_name)(std::string& out, GuestThread thread);
};

void set_thread_callbacks(const ThreadCallbacks& callbacks);

// --- typed operations (a thread is named by the guest address of its record) ---

// Fills the record, makes the native thread and returns once that thread has
// named itself. The new thread runs no game code until it is started and given
// the turn. Throws std::system_error when the native thread cannot be made.
void create_thread(std::uint8_t* rdram, std::uint32_t thread, std::int32_t id, std::uint32_t entry, std::uint32_t argument,
                   std::uint32_t stack_pointer, std::int32_t priority);
// On a game thread: makes the thread runnable and gives it the turn at once when
// it outranks the caller. On any other thread (the boot starting the game's
// first thread): hands that thread the turn directly, without the run queue.
void start_thread(std::uint8_t* rdram, std::uint32_t thread);
// Thread 0 or the calling thread: unwinds the caller (throws thread_terminated).
// Any other thread is taken off its list and ends; the caller keeps the turn.
void destroy_thread(std::uint8_t* rdram, std::uint32_t thread);
// Thread 0 means the calling thread. May give the turn away.
void set_thread_priority(std::uint8_t* rdram, std::uint32_t thread, std::int32_t priority);
std::int32_t get_thread_priority(std::uint8_t* rdram, std::uint32_t thread);
std::int32_t get_thread_id(std::uint8_t* rdram, std::uint32_t thread);

// --- turn hand-over ---

// Inserts the thread into the run queue and marks it started.
void make_thread_runnable(std::uint8_t* rdram, std::uint32_t thread);
// Gives the turn away when the run queue holds a thread of higher priority than
// the caller (never to one of equal priority).
void check_preemption(std::uint8_t* rdram);
// The caller has put itself on a waiting list: hands the turn to the first
// runnable thread and waits for its own turn. Throws std::runtime_error
// ("No threads left to run!\n") when nothing can run.
void yield_to_next_thread(std::uint8_t* rdram);
// Hands the turn to that thread and waits for the caller's own turn.
void switch_to_thread(std::uint8_t* rdram, std::uint32_t thread);
// Waits for the turn; throws thread_terminated when the thread was destroyed
// while it waited.
void wait_for_turn(TideThreadContext& context);

// The context of a thread record, or nullptr once the thread has ended.
TideThreadContext* thread_context(std::uint8_t* rdram, std::uint32_t thread);

// Guest address of the console thread the calling native thread runs; 0 on
// every native thread that is not a game thread.
std::uint32_t get_current_game_thread();
// True on game threads and on the thread marked by mark_game_thread: there the
// message services store directly instead of posting.
bool is_game_thread();
void mark_game_thread();

// --- native threads ---

// Starts the thread that joins finished game threads and frees their contexts;
// it runs until the exit flag is set. A second call does nothing.
void start_thread_cleaner();
void join_thread_cleaner();
// Native game threads made and not yet joined by the cleaner (for diagnostics).
std::size_t native_game_thread_count();

// The native name for a game thread: the thread callback's answer, or else
// "Game Thread " followed by the id.
std::string make_game_thread_name(std::uint8_t* rdram, std::uint32_t thread);
// Names the calling native thread (the system keeps 15 bytes; the full name
// stays readable for diagnostics).
void set_native_thread_name(const std::string& name);
// Runtime threads declare a priority class 0 to 4; anything above throws
// std::runtime_error("Invalid thread priority!"). No system priority is set.
void check_thread_priority(std::uint32_t priority_class);

// --- bridges: translated-code signature, arguments in a0..a3 and on the stack ---

inline constexpr std::uint32_t kOsCreateThreadVram = 0x80085B10;
inline constexpr std::uint32_t kOsStartThreadVram = 0x80090CC0;
inline constexpr std::uint32_t kOsDestroyThreadVram = 0x80084720;
inline constexpr std::uint32_t kOsSetThreadPriorityVram = 0x8008B130;
inline constexpr std::uint32_t kOsGetThreadPriorityVram = 0x8008B210;
inline constexpr std::uint32_t kOsGetThreadIdVram = 0x80086880;

// osCreateThread(record, id, entry, argument, stack pointer, priority).
void os_create_thread_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// a0 thread.
void os_start_thread_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// a0 thread or 0.
void os_destroy_thread_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// a0 thread or 0, a1 priority.
void os_set_thread_priority_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// a0 thread or 0; v0 = priority.
void os_get_thread_priority_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// a0 thread or 0; v0 = id.
void os_get_thread_id_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);

}  // namespace tidewright
