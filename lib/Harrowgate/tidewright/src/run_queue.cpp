#include "tidewright/run_queue.h"

#include "kestro/guest_memory.h"
#include "tidewright/os_records.h"

namespace tidewright {

namespace {

// The run queue's head lives here, not in guest memory. Only the turn holder
// touches it; the semaphores of the hand-over order the accesses.
std::uint32_t g_run_queue_head = 0;

std::uint32_t& head_ref(std::uint8_t* rdram, std::uint32_t queue) {
    if (queue == kRunQueue) return g_run_queue_head;
    return kestro::mem_u32_ref(rdram, queue);
}

std::uint32_t next_of(std::uint8_t* rdram, std::uint32_t thread) { return GuestThread(rdram, thread).next(); }
std::int32_t priority_of(std::uint8_t* rdram, std::uint32_t thread) { return GuestThread(rdram, thread).priority(); }
std::uint32_t& next_ref(std::uint8_t* rdram, std::uint32_t thread) {
    return kestro::mem_u32_ref(rdram, GuestThread(rdram, thread).next_addr());
}

}  // namespace

void thread_queue_insert(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t thread) {
    const std::int32_t priority = priority_of(rdram, thread);
    std::uint32_t* link = &head_ref(rdram, queue);
    while (*link != 0 && priority_of(rdram, *link) > priority) {
        link = &next_ref(rdram, *link);
    }
    const GuestThread record(rdram, thread);
    record.set_next(*link);
    *link = thread;
    record.set_queue(queue);
}

std::uint32_t thread_queue_pop(std::uint8_t* rdram, std::uint32_t queue) {
    std::uint32_t& head = head_ref(rdram, queue);
    const std::uint32_t thread = head;
    head = next_of(rdram, thread);
    GuestThread(rdram, thread).set_queue(0);
    return thread;
}

bool thread_queue_remove(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t thread) {
    if (queue == 0) return false;
    std::uint32_t* link = &head_ref(rdram, queue);
    while (*link != 0) {
        if (*link == thread) {
            *link = next_of(rdram, thread);
            return true;
        }
        link = &next_ref(rdram, *link);
    }
    return false;
}

bool thread_queue_empty(std::uint8_t* rdram, std::uint32_t queue) { return head_ref(rdram, queue) == 0; }

std::uint32_t thread_queue_peek(std::uint8_t* rdram, std::uint32_t queue) { return head_ref(rdram, queue); }

}  // namespace tidewright
