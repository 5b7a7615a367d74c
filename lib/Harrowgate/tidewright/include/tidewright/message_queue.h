#pragma once
// Console message queues: rings of u32 messages in guest memory through which
// the game's threads talk to each other and the hardware's completion signals
// reach the game.
//
// Only the game thread holding the turn touches a guest queue. A blocked sender
// or receiver waits in one of the queue's two thread lists (see run_queue.h).
// The queue record is GuestMessageQueue (os_records.h).
#include <cstdint>

#include "kestro/cpu_context.h"
#include "tidewright/os_records.h"

namespace tidewright {

// Writes empty lists, no messages, first slot 0, the capacity and the slots.
void create_message_queue(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t messages, std::int32_t capacity);

// The cores behind the bridges, on the turn-holding game thread. Send stores the
// message at the back (or, jammed, at the front); when the queue is full it
// returns false unless `block`, in which case the thread waits in the send list
// until there is room. Receive takes the oldest message, writing it to
// `message_address` unless that is 0; when the queue is empty it returns false
// unless `block`. Each store wakes at most one waiting receiver and each receive
// at most one waiting sender; neither hands the turn to the woken thread.
bool message_queue_send(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t message, bool jam, bool block);
bool message_queue_receive(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t message_address, bool block);

// What the bridges do, for callers in C++. On a game thread they first deliver
// the messages that native threads posted, then send, jam or receive, then give
// the turn to a woken thread that outranks the caller; they answer 0 on success
// and -1 when the queue was full (empty) and the call was not to block. Sending
// or jamming from any other thread posts the message for later delivery (it is
// dropped if its queue is full then) and answers 0.
std::int32_t send_message(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t message, bool block);
std::int32_t jam_message(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t message, bool block);
std::int32_t receive_message(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t message_address, bool block);

// --- bridges: a flag argument blocks when it equals 1 ---

inline constexpr std::uint32_t kOsCreateMessageQueueVram = 0x8008AE20;
inline constexpr std::uint32_t kOsSendMessageVram = 0x80082210;
inline constexpr std::uint32_t kOsJamMessageVram = 0x8008AFE0;
inline constexpr std::uint32_t kOsRecvMessageVram = 0x800824B0;

// a0 queue, a1 message array, a2 capacity.
void os_create_message_queue_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// a0 queue, a1 message, a2 flag; v0 = 0 sent, -1 full and not blocking.
void os_send_message_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// As send, storing at the front.
void os_jam_message_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// a0 queue, a1 address for the message (0 discards it), a2 flag; v0 = 0 received, -1 empty and not blocking.
void os_recv_message_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);

}  // namespace tidewright
