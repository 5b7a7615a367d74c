#pragma once
// The external message queue: how native threads (VI, timer, Gfx, SP task, PI
// DMA, controllers) send console messages. They must not touch guest queues or
// thread lists, so they post here; game threads copy the posted messages into
// the guest queues at every send, jam and receive, and the idle loop does so
// whenever nothing else can run.
#include <array>
#include <cstdint>

namespace tidewright {

// What raised a message; each kind has its own requeue flag.
enum class MessageKind : std::uint8_t { Timer = 0, SP = 1, SI = 2, AI = 3, VI = 4, PI = 5, DP = 6 };
inline constexpr std::size_t kMessageKindCount = 7;

struct QueuedMessage {
    std::uint32_t queue;  // guest address of the destination queue
    std::uint32_t message;
    bool jam;      // store at the front
    bool requeue;  // try again later while the queue is full (else drop)
};

// One flag per kind, in kind order; a set flag keeps that kind's messages until
// their queue has room, a clear one drops them when it is full. Call once before
// any thread posts.
void set_message_requeue_flags(const std::array<std::uint8_t, kMessageKindCount>& flags);

// Posts a message from any thread; never blocks.
void post_external_message(std::uint32_t queue, std::uint32_t message, bool jam, MessageKind kind);

// Game thread only: waits for one posted message and delivers it. A message
// whose queue is full is posted again at the back when it may be requeued.
void deliver_external_message(std::uint8_t* rdram);
// Game thread only: delivers every message already posted, without waiting.
// Messages kept for a full queue are posted again once, in the order taken.
void drain_external_messages(std::uint8_t* rdram);

}  // namespace tidewright
