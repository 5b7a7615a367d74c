#pragma once
// Thread lists: the run queue and the waiting lists of message queues.
//
// A list is named by a 32-bit queue id: kRunQueue is the run queue, whose head
// the runtime keeps itself; any other id is the guest address of a u32 list-head
// word in guest memory. Threads are chained through their `next` field and kept
// in priority order, highest first. A thread that enters a list goes after every
// thread of strictly higher priority and before its equals, so among equals the
// one that entered last comes out first.
//
// Only the thread holding the turn may call these.
#include <cstdint>

namespace tidewright {

inline constexpr std::uint32_t kRunQueue = 0xFFFFFFFFu;

void thread_queue_insert(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t thread);
// Takes the first thread; the list must not be empty. Its queue field becomes 0.
std::uint32_t thread_queue_pop(std::uint8_t* rdram, std::uint32_t queue);
// Unlinks the thread wherever it stands; false when the id is 0 or the thread
// is not in the list.
bool thread_queue_remove(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t thread);
bool thread_queue_empty(std::uint8_t* rdram, std::uint32_t queue);
// The first thread, or 0 for an empty list.
std::uint32_t thread_queue_peek(std::uint8_t* rdram, std::uint32_t queue);

}  // namespace tidewright
