#include "tidewright/graphics_actions.h"

#include "platform/blocking_queue.h"

namespace tidewright {

namespace {
platform::BlockingQueue<GraphicsAction>& queue() {
    static auto* q = new platform::BlockingQueue<GraphicsAction>(192);
    return *q;
}
}  // namespace

void post_graphics_action(GraphicsAction action) { queue().enqueue(std::move(action)); }

void queue_config_update() { post_graphics_action(UpdateConfigAction{}); }

bool wait_graphics_action(GraphicsAction& out, std::chrono::microseconds timeout) {
    return queue().wait_dequeue_timed(out, timeout.count());
}

}  // namespace tidewright
