#pragma once
// Shared between the message sources; not part of the library's interface.
#include <cstdint>
#include <vector>

#include "tidewright/external_messages.h"

namespace tidewright::detail {

// Stores the message when its queue has room (waking one waiting receiver) and
// returns true; returns false and leaves the queue alone when it is full.
bool store_message_if_room(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t message, bool jam);

void enqueue_external(const QueuedMessage& message);

// Waits for the next posted message and delivers it. One whose queue is full is
// dropped, or, when it may be requeued, appended to `kept`.
void deliver_next_external(std::uint8_t* rdram, std::vector<QueuedMessage>& kept);

// Posts kept messages again, in order.
void repost_external(const std::vector<QueuedMessage>& kept);

}  // namespace tidewright::detail
