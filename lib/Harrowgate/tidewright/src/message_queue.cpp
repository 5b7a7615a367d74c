#include "tidewright/message_queue.h"

#include <stdexcept>

#include "kestro/guest_memory.h"
#include "message_internal.h"
#include "tidewright/external_messages.h"
#include "tidewright/os_records.h"
#include "tidewright/run_queue.h"
#include "tidewright/threads.h"

namespace tidewright {

using kestro::read_u32;
using kestro::write_u32;

namespace {

// The queue's counters are computed wide and stored back as the guest's words.
std::int32_t word(std::int64_t value) { return static_cast<std::int32_t>(value); }

bool is_full(const GuestMessageQueue& q) { return q.valid_count() >= q.capacity(); }

// Puts the calling thread on one of the queue's waiting lists and lets the
// next runnable thread run until someone makes this one runnable again.
void wait_in_list(std::uint8_t* rdram, std::uint32_t list) {
    const std::uint32_t self = get_current_game_thread();
    if (self == 0) throw std::runtime_error("Only a game thread can wait on a message queue.");
    thread_queue_insert(rdram, list, self);
    yield_to_next_thread(rdram);
}

std::int32_t send_or_post(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t message, bool jam, bool block) {
    if (!is_game_thread()) {
        // A native thread may not touch guest queues: deliver it later, and drop
        // it then if the queue is full.
        detail::enqueue_external({queue, message, jam, false});
        return 0;
    }
    drain_external_messages(rdram);
    const bool sent = message_queue_send(rdram, queue, message, jam, block);
    check_preemption(rdram);
    return sent ? 0 : -1;
}

}  // namespace

namespace detail {

bool store_message_if_room(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t message, bool jam) {
    const GuestMessageQueue q(rdram, queue);
    if (is_full(q)) return false;
    const std::int64_t capacity = q.capacity();
    const std::int64_t valid = q.valid_count();
    std::int64_t first = q.first();
    std::int64_t slot;
    if (jam) {
        first = (first + capacity - 1) % capacity;
        q.set_first(word(first));
        slot = first;
    } else {
        slot = (first + valid) % capacity;
    }
    write_u32(rdram, q.messages() + static_cast<std::uint32_t>(slot) * 4u, message);
    q.set_valid_count(word(valid + 1));
    if (!thread_queue_empty(rdram, q.receive_waiters_addr())) {
        make_thread_runnable(rdram, thread_queue_pop(rdram, q.receive_waiters_addr()));
    }
    return true;
}

}  // namespace detail

void create_message_queue(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t messages, std::int32_t capacity) {
    const GuestMessageQueue q(rdram, queue);
    q.set_receive_waiters(0);
    q.set_send_waiters(0);
    q.set_valid_count(0);
    q.set_first(0);
    q.set_capacity(capacity);
    q.set_messages(messages);
}

bool message_queue_send(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t message, bool jam, bool block) {
    const GuestMessageQueue q(rdram, queue);
    while (is_full(q)) {
        if (!block) return false;
        wait_in_list(rdram, q.send_waiters_addr());
    }
    detail::store_message_if_room(rdram, queue, message, jam);
    return true;
}

bool message_queue_receive(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t message_address, bool block) {
    const GuestMessageQueue q(rdram, queue);
    while (q.valid_count() == 0) {
        if (!block) return false;
        wait_in_list(rdram, q.receive_waiters_addr());
    }
    const std::int64_t first = q.first();
    if (message_address != 0)
        write_u32(rdram, message_address, read_u32(rdram, q.messages() + static_cast<std::uint32_t>(first) * 4u));
    const std::int64_t capacity = q.capacity();
    q.set_first(capacity > 0 ? word((first + 1) % capacity) : 0);
    q.set_valid_count(word(std::int64_t{q.valid_count()} - 1));
    if (!thread_queue_empty(rdram, q.send_waiters_addr())) {
        make_thread_runnable(rdram, thread_queue_pop(rdram, q.send_waiters_addr()));
    }
    return true;
}

std::int32_t send_message(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t message, bool block) {
    return send_or_post(rdram, queue, message, false, block);
}

std::int32_t jam_message(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t message, bool block) {
    return send_or_post(rdram, queue, message, true, block);
}

std::int32_t receive_message(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t message_address, bool block) {
    drain_external_messages(rdram);
    const bool received = message_queue_receive(rdram, queue, message_address, block);
    check_preemption(rdram);
    return received ? 0 : -1;
}

// --- bridges ---

namespace {
using kestro::GuestCpuContext;
using kestro::reg_u32;
bool blocks(const GuestCpuContext* ctx) { return reg_u32(*ctx, kestro::kA2) == 1; }
}  // namespace

void os_create_message_queue_bridge(std::uint8_t* rdram, GuestCpuContext* ctx) {
    create_message_queue(rdram, reg_u32(*ctx, kestro::kA0), reg_u32(*ctx, kestro::kA1),
                         static_cast<std::int32_t>(reg_u32(*ctx, kestro::kA2)));
}

void os_send_message_bridge(std::uint8_t* rdram, GuestCpuContext* ctx) {
    kestro::set_reg_s32(*ctx, kestro::kV0,
                        send_message(rdram, reg_u32(*ctx, kestro::kA0), reg_u32(*ctx, kestro::kA1), blocks(ctx)));
}

void os_jam_message_bridge(std::uint8_t* rdram, GuestCpuContext* ctx) {
    kestro::set_reg_s32(*ctx, kestro::kV0,
                        jam_message(rdram, reg_u32(*ctx, kestro::kA0), reg_u32(*ctx, kestro::kA1), blocks(ctx)));
}

void os_recv_message_bridge(std::uint8_t* rdram, GuestCpuContext* ctx) {
    kestro::set_reg_s32(*ctx, kestro::kV0,
                        receive_message(rdram, reg_u32(*ctx, kestro::kA0), reg_u32(*ctx, kestro::kA1), blocks(ctx)));
}

}  // namespace tidewright
