#include "tidewright/events.h"

#include <array>
#include <mutex>

#include "tidewright/external_messages.h"

namespace tidewright {

namespace {

struct EventRow {
    std::uint32_t queue = 0;
    std::uint32_t message = 0;
};

struct EventTable {
    std::mutex mutex;
    std::array<EventRow, 10> rows{};
};

// Never destroyed: runtime threads may still post while the process ends.
EventTable& events() {
    static EventTable* table = new EventTable();
    return *table;
}

bool is_bindable(std::uint32_t event) {
    return event == kEventSp || event == kEventSi || event == kEventAi || event == kEventDp;
}

void post_event_message(std::uint32_t event, MessageKind kind) {
    EventTable& t = events();
    std::lock_guard lock(t.mutex);
    const EventRow row = t.rows[event];
    if (row.queue == 0) return;
    post_external_message(row.queue, row.message, false, kind);
}

} // namespace

void set_event_message(std::uint32_t event, std::uint32_t queue, std::uint32_t message) {
    if (!is_bindable(event)) return;
    EventTable& t = events();
    std::lock_guard lock(t.mutex);
    t.rows[event] = {queue, message};
}

void post_si_message() { post_event_message(kEventSi, MessageKind::SI); }

} // namespace tidewright
