#pragma once
// Reads what native threads posted, for tests that run no game thread: the
// test thread is then the only one touching guest queues, so it may deliver
// the posted messages itself and read them back.
#include <cstdint>
#include <vector>

#include "kestro/guest_memory.h"
#include "tidewright/external_messages.h"
#include "tidewright/message_queue.h"

namespace testmessages {

// A guest queue with room for `capacity` messages; its slots follow the record.
inline void make_queue(std::uint8_t* rdram, std::uint32_t queue, std::int32_t capacity) {
    tidewright::create_message_queue(rdram, queue, queue + 0x20, capacity);
}

// Delivers everything posted so far and takes the messages that reached `queue`.
inline std::vector<std::uint32_t> take_messages(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t scratch) {
    tidewright::drain_external_messages(rdram);
    std::vector<std::uint32_t> out;
    while (tidewright::message_queue_receive(rdram, queue, scratch, false)) out.push_back(kestro::read_u32(rdram, scratch));
    return out;
}

}  // namespace testmessages
