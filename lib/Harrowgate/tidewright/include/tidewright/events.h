#pragma once
// The console's hardware events: which game queue receives which completion
// (RSP task, serial bus, audio, RDP), and the callbacks the port runs on them.
//
// Reconcile: this is the minimal table the VI Thread needs (the AI row and the
// VI callback); the event bridge and the SP Task and Gfx Threads share the same
// table, mutex and callbacks, and merge into this header.
#include <cstdint>
#include <mutex>

namespace tidewright {

inline constexpr std::uint32_t kEventSp = 4;
inline constexpr std::uint32_t kEventSi = 5;
inline constexpr std::uint32_t kEventAi = 6;
inline constexpr std::uint32_t kEventDp = 9;

// The binding of one event: the guest queue (0 = none) and the message.
struct EventMessage {
    std::uint32_t queue;
    std::uint32_t message;
};

// Guards the event table and the video state; no other lock is taken while it
// is held.
std::mutex& events_mutex();

// Binds an event to a queue and message. Events other than 4, 5, 6 and 9 are
// accepted and ignored.
void set_event_message(std::uint32_t event, std::uint32_t queue, std::uint32_t message);
// The binding of an event ({0, 0} for unknown events); the caller holds events_mutex.
EventMessage event_message_locked(std::uint32_t event);

struct EventsCallbacks {
    void (*vi_callback)();        // on every video interrupt, on the VI Thread
    void (*gfx_init_callback)();  // once the renderer has started
};

// Null entries are skipped by the threads that call them.
void set_events_callbacks(const EventsCallbacks& callbacks);
EventsCallbacks events_callbacks();

} // namespace tidewright
