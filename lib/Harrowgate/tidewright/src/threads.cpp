#include "tidewright/threads.h"

#include <cstdint>
#include <stdexcept>

#include "platform/semaphore.h"
#include "thread_internal.h"
#include "tidewright/os_records.h"
#include "tidewright/run_queue.h"
#include "tidewright/thread_entry.h"

namespace tidewright {

namespace {

thread_local bool t_is_game_thread = false;
thread_local std::uint32_t t_current_thread = 0;

const char kNoThreadsLeft[] = "No threads left to run!\n";

void set_context_pointer(std::uint8_t* rdram, std::uint32_t thread, TideThreadContext* context) {
    set_thread_context_word(GuestThread(rdram, thread), kestro::HostU64{reinterpret_cast<std::uintptr_t>(context)});
}

std::int32_t priority_of(std::uint8_t* rdram, std::uint32_t thread) { return GuestThread(rdram, thread).priority(); }

std::uint16_t state_of(std::uint8_t* rdram, std::uint32_t thread) { return GuestThread(rdram, thread).state(); }

// Thread 0 names the calling game thread.
std::uint32_t resolve(std::uint32_t thread) { return thread != 0 ? thread : t_current_thread; }

std::int64_t sign_extend(std::uint32_t v) { return static_cast<std::int32_t>(v); }

// Gives the turn to the first runnable thread; the caller then waits or ends.
void hand_turn_on(std::uint8_t* rdram) {
    if (thread_queue_empty(rdram, kRunQueue)) throw std::runtime_error(kNoThreadsLeft);
    const std::uint32_t next = thread_queue_pop(rdram, kRunQueue);
    thread_context(rdram, next)->run->signal();
}

// The body of every native game thread.
void game_thread_func(std::uint8_t* rdram, std::uint32_t thread, std::uint32_t entry, std::uint32_t argument,
                      TideThreadContext* context) {
    t_current_thread = thread;
    t_is_game_thread = true;
    set_native_thread_name(make_game_thread_name(rdram, thread));
    context->ready->signal();

    bool holds_turn = true;
    try {
        wait_for_turn(*context);
    } catch (const thread_terminated&) {
        holds_turn = false;  // destroyed before its first turn
    }

    if (holds_turn) {
        if (thread_context(rdram, thread) == context) {
            const std::uint32_t sp = thread_initial_sp(GuestThread(rdram, thread));
            try {
                run_thread_entry(rdram, entry, static_cast<std::uint64_t>(sign_extend(sp)),
                                 static_cast<std::uint64_t>(sign_extend(argument)));
            } catch (const thread_terminated&) {
                // Destroyed: by itself (it still holds the turn) or by another
                // thread while it waited (the destroyer kept the turn).
            }
        }
        if (!context->destroyed.load(std::memory_order_acquire) && thread_context(rdram, thread) == context) {
            set_context_pointer(rdram, thread, nullptr);
            hand_turn_on(rdram);
        }
    }
    detail::hand_to_thread_cleaner(context);
}

}  // namespace

TideThreadContext* thread_context(std::uint8_t* rdram, std::uint32_t thread) {
    return reinterpret_cast<TideThreadContext*>(
        static_cast<std::uintptr_t>(thread_context_word(GuestThread(rdram, thread)).value));
}

std::uint32_t get_current_game_thread() { return t_current_thread; }
bool is_game_thread() { return t_is_game_thread; }
void mark_game_thread() { t_is_game_thread = true; }

void create_thread(std::uint8_t* rdram, std::uint32_t thread, std::int32_t id, std::uint32_t entry, std::uint32_t argument,
                   std::uint32_t stack_pointer, std::int32_t priority) {
    const GuestThread record(rdram, thread);
    record.set_next(0);
    record.set_queue(0);
    record.set_priority(priority);
    record.set_id(id);
    record.set_state(kStateCreated);
    set_thread_initial_sp(record, stack_pointer - 16);

    auto* context = new TideThreadContext();
    set_context_pointer(rdram, thread, context);
    detail::count_native_game_thread(1);
    try {
        context->native = std::thread(game_thread_func, rdram, thread, entry, argument, context);
    } catch (...) {
        detail::count_native_game_thread(-1);
        set_context_pointer(rdram, thread, nullptr);
        delete context;
        throw;
    }
    // Return only once the new thread has named itself; it runs no game code yet.
    context->ready->wait();
}

void start_thread(std::uint8_t* rdram, std::uint32_t thread) {
    if (t_current_thread != 0) {
        make_thread_runnable(rdram, thread);
        check_preemption(rdram);
        return;
    }
    // The boot starting the game's first thread: no game thread holds the turn
    // yet, so this one takes it at once.
    GuestThread(rdram, thread).set_state(kStateStarted);
    if (TideThreadContext* context = thread_context(rdram, thread)) context->run->signal();
}

void destroy_thread(std::uint8_t* rdram, std::uint32_t thread) {
    if (thread == 0 || thread == t_current_thread) throw thread_terminated();
    if (state_of(rdram, thread) != kStateCreated) {
        thread_queue_remove(rdram, GuestThread(rdram, thread).queue(), thread);
    }
    TideThreadContext* context = thread_context(rdram, thread);
    if (!context) return;
    set_context_pointer(rdram, thread, nullptr);
    // The woken thread only ends; the caller keeps the turn.
    context->destroyed.store(true, std::memory_order_release);
    context->run->signal();
}

void set_thread_priority(std::uint8_t* rdram, std::uint32_t thread, std::int32_t priority) {
    thread = resolve(thread);
    if (thread == 0) return;  // no game thread to change
    if (priority_of(rdram, thread) == priority) return;
    GuestThread(rdram, thread).set_priority(priority);
    if (thread != t_current_thread && state_of(rdram, thread) != kStateCreated) {
        // Re-sort it in the list it waits in. A started thread in no list (one
        // that has ended) has nothing to re-sort.
        const std::uint32_t queue = GuestThread(rdram, thread).queue();
        if (thread_queue_remove(rdram, queue, thread)) thread_queue_insert(rdram, queue, thread);
    }
    check_preemption(rdram);
}

std::int32_t get_thread_priority(std::uint8_t* rdram, std::uint32_t thread) {
    thread = resolve(thread);
    return thread != 0 ? priority_of(rdram, thread) : 0;
}

std::int32_t get_thread_id(std::uint8_t* rdram, std::uint32_t thread) {
    thread = resolve(thread);
    return thread != 0 ? GuestThread(rdram, thread).id() : 0;
}

void make_thread_runnable(std::uint8_t* rdram, std::uint32_t thread) {
    thread_queue_insert(rdram, kRunQueue, thread);
    GuestThread(rdram, thread).set_state(kStateStarted);
}

void check_preemption(std::uint8_t* rdram) {
    const std::uint32_t self = t_current_thread;
    // Only a game thread holding the turn can give it away.
    if (self == 0 || thread_queue_empty(rdram, kRunQueue)) return;
    if (priority_of(rdram, self) >= priority_of(rdram, thread_queue_peek(rdram, kRunQueue))) return;
    const std::uint32_t next = thread_queue_pop(rdram, kRunQueue);
    make_thread_runnable(rdram, self);
    switch_to_thread(rdram, next);
}

void yield_to_next_thread(std::uint8_t* rdram) {
    // Read our own context before the turn leaves: from then on only the new
    // turn holder may touch guest memory.
    TideThreadContext* own = thread_context(rdram, t_current_thread);
    hand_turn_on(rdram);
    wait_for_turn(*own);
}

void switch_to_thread(std::uint8_t* rdram, std::uint32_t thread) {
    TideThreadContext* own = thread_context(rdram, t_current_thread);
    thread_context(rdram, thread)->run->signal();
    wait_for_turn(*own);
}

void wait_for_turn(TideThreadContext& context) {
    context.run->wait();
    if (context.destroyed.load(std::memory_order_acquire)) throw thread_terminated();
}

}  // namespace tidewright
