// The command ring's start-up: empty ring, the three queues.
#include "game/audio/command_ring.h"

#include "game/os_bridges.h"

namespace game::audio {

static void audio_cmd_queues_init(Guest& g) {
    g.set(kRingWriteIndex, 0);
    g.set(kRingFirstUnsent, 0);
    g.set(kRingBatchInterrupted, 0);
    g.set(kReplyQueuePtr, kReplyQueue);
    g.set(kFrameQueuePtr, kFrameQueue);
    g.set(kCommandQueuePtr, kCommandQueue);
    g.call(game::os::fn::create_message_queue, kFrameQueue, kFrameQueueSlot, 1);
    g.call(game::os::fn::create_message_queue, kCommandQueue, kCommandQueueSlots, kCommandQueueCapacity);
    g.call(game::os::fn::create_message_queue, kReplyQueue, kReplyQueueSlot, 1);
}
GAME_ENTRY(8000AC70, audio_cmd_queues_init)

} // namespace game::audio
