#include "tidewright/events.h"

#include <array>
#include <atomic>

namespace tidewright {

namespace {

// Reconcile: shared with the event bridge and the SP Task and Gfx Threads.
struct EventTable {
    std::mutex mutex;
    // Rows for the events the runtime posts: SP, SI, AI and DP.
    std::array<EventMessage, 4> rows{};
    std::atomic<void (*)()> vi_callback{nullptr};
    std::atomic<void (*)()> gfx_init_callback{nullptr};
};

// Never destroyed: runtime threads may still use it while the process ends.
EventTable& table() {
    static EventTable* t = new EventTable();
    return *t;
}

int row_of(std::uint32_t event) {
    switch (event) {
    case kEventSp: return 0;
    case kEventSi: return 1;
    case kEventAi: return 2;
    case kEventDp: return 3;
    default: return -1;
    }
}

} // namespace

std::mutex& events_mutex() { return table().mutex; }

void set_event_message(std::uint32_t event, std::uint32_t queue, std::uint32_t message) {
    const int row = row_of(event);
    if (row < 0) return;
    std::lock_guard lock(table().mutex);
    table().rows[static_cast<std::size_t>(row)] = {queue, message};
}

EventMessage event_message_locked(std::uint32_t event) {
    const int row = row_of(event);
    if (row < 0) return {0, 0};
    return table().rows[static_cast<std::size_t>(row)];
}

void set_events_callbacks(const EventsCallbacks& callbacks) {
    table().vi_callback.store(callbacks.vi_callback);
    table().gfx_init_callback.store(callbacks.gfx_init_callback);
}

EventsCallbacks events_callbacks() { return {table().vi_callback.load(), table().gfx_init_callback.load()}; }

} // namespace tidewright
