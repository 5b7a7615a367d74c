#include "texture_pack_actions.h"

#include "platform/blocking_queue.h"

namespace kestroui::renderer {

namespace {

platform::BlockingQueue<TexturePackAction>& texture_pack_action_queue() {
    static platform::BlockingQueue<TexturePackAction> queue;
    return queue;
}

}  // namespace

void enqueue_texture_pack_action(const TexturePackAction& action) { texture_pack_action_queue().enqueue(action); }

bool try_dequeue_texture_pack_action(TexturePackAction& action) { return texture_pack_action_queue().try_dequeue(action); }

}  // namespace kestroui::renderer
