#include "tidewright/external_messages.h"

#include <atomic>

#include "message_internal.h"
#include "platform/blocking_queue.h"

namespace tidewright {

namespace {

constexpr std::size_t kInitialCapacity = 192;

struct ExternalQueue {
    platform::BlockingQueue<QueuedMessage> queue{kInitialCapacity};
    std::atomic<std::uint8_t> requeue_mask{0};
};

// Never destroyed: native threads may still post while the process ends.
ExternalQueue& external() {
    static ExternalQueue* q = new ExternalQueue();
    return *q;
}

// Stores the message, or tells whether it is to be kept for later.
bool deliver(std::uint8_t* rdram, const QueuedMessage& m, std::vector<QueuedMessage>& kept) {
    if (detail::store_message_if_room(rdram, m.queue, m.message, m.jam)) return true;
    if (m.requeue) kept.push_back(m);
    return false;
}

}  // namespace

namespace detail {

void enqueue_external(const QueuedMessage& message) { external().queue.enqueue(message); }

void deliver_next_external(std::uint8_t* rdram, std::vector<QueuedMessage>& kept) {
    QueuedMessage m;
    external().queue.wait_dequeue(m);
    deliver(rdram, m, kept);
}

void repost_external(const std::vector<QueuedMessage>& kept) {
    for (const QueuedMessage& m : kept) enqueue_external(m);
}

}  // namespace detail

void set_message_requeue_flags(const std::array<std::uint8_t, kMessageKindCount>& flags) {
    std::uint8_t mask = 0;
    for (std::size_t kind = 0; kind < kMessageKindCount; ++kind) {
        if (flags[kind] != 0) mask = static_cast<std::uint8_t>(mask | (1u << kind));
    }
    external().requeue_mask.store(mask);
}

void post_external_message(std::uint32_t queue, std::uint32_t message, bool jam, MessageKind kind) {
    const bool requeue = (external().requeue_mask.load() >> static_cast<unsigned>(kind)) & 1u;
    detail::enqueue_external({queue, message, jam, requeue});
}

void deliver_external_message(std::uint8_t* rdram) {
    std::vector<QueuedMessage> kept;
    detail::deliver_next_external(rdram, kept);
    detail::repost_external(kept);
}

void drain_external_messages(std::uint8_t* rdram) {
    // Kept messages go back only once the queue is empty, so none of them is
    // taken twice in one drain.
    std::vector<QueuedMessage> kept;
    QueuedMessage m;
    while (external().queue.try_dequeue(m)) deliver(rdram, m, kept);
    detail::repost_external(kept);
}

}  // namespace tidewright
