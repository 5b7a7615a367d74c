#include "tidewright/idle_loop.h"

#include <vector>

#include "message_internal.h"
#include "tidewright/run_queue.h"
#include "tidewright/threads.h"

namespace tidewright {

void run_idle_thread_loop(std::uint8_t* rdram) {
    // Messages for a full queue that may be requeued. Posting them straight
    // back would have this loop take them again at once, for ever: while it
    // holds the turn no game thread runs, so no queue can gain room. They are
    // posted again, in the order taken, just before the turn goes elsewhere.
    std::vector<QueuedMessage> kept;
    const std::uint32_t self = get_current_game_thread();
    for (;;) {
        detail::deliver_next_external(rdram, kept);
        if (thread_queue_empty(rdram, kRunQueue)) continue;
        const std::uint32_t first = thread_queue_peek(rdram, kRunQueue);
        if (GuestThread(rdram, first).priority() <= GuestThread(rdram, self).priority()) continue;
        detail::repost_external(kept);
        kept.clear();
        thread_queue_pop(rdram, kRunQueue);
        make_thread_runnable(rdram, self);
        switch_to_thread(rdram, first);
    }
}

}  // namespace tidewright
