#pragma once
// Asynchronous loads: an entry is given memory at once and read over several
// frames, one chunk per frame, in one of 16 slots; a message on the
// requester's queue announces the end. And the loads' work of each frame.
#include "game/os_bridges.h"
#include "game/record.h"

namespace game::audio {

#define GAME_AUDIO_ASYNC_LOAD_FIELDS(FIELD, ARRAY)                      \
    FIELD(state, u8, 0x00) /* 0 free, 1 in use */                       \
    FIELD(delay, u8, 0x01) /* frames before the first chunk */          \
    FIELD(medium, u8, 0x02)                                             \
    FIELD(ram, GuestAddr, 0x04)                                         \
    FIELD(device, u32, 0x08) /* of the next chunk */                    \
    FIELD(next_ram, GuestAddr, 0x0C)                                    \
    FIELD(remaining, u32, 0x10)                                         \
    FIELD(chunk, u32, 0x14)                                             \
    FIELD(encoded, u32, 0x18) /* kAsyncEncoded: what completion does */ \
    FIELD(reply_queue, GuestAddr, 0x1C)                                 \
    FIELD(queue, os::GuestMessageQueue, 0x20)                           \
    FIELD(queue_slot, u32, 0x38)                                        \
    FIELD(request, os::PiIoMessage, 0x3C)
KESTRO_RECORD(AsyncLoad, 84, GAME_AUDIO_ASYNC_LOAD_FIELDS);

inline constexpr GuestAddr kAsyncLoads = 0x800B5A98u;
inline constexpr u32 kAsyncLoadCount = 16;
inline constexpr u8 kAsyncLoadDelay = 3;
inline constexpr u32 kAsyncDefaultChunk = 4096;

// The word a load's completion posts: the caller's message byte, the table
// type, the id and the final load status, a byte each from the top. Sample
// preloads use type 0xFF, which sets no status.
constexpr u32 async_encoded(u32 message_byte, u32 type, u32 id, u32 status) {
    return (message_byte << 24) | ((type & 0xFF) << 16) | ((id & 0xFF) << 8) | (status & 0xFF);
}

// - audio_load_bank_async (bank, chunk count, message byte, reply queue), and
//   audio_load_sequence_fonts_async (sequence, ...) for every font of it.
// - audio_load_entry_async (type, real id, chunk count, message byte, reply
//   queue): v0 = the data (also from a cache), 0 while the entry is loading,
//   without memory or without a free slot.
// - audio_load_step (reset state): the loads' work of one frame.
// - audio_async_slot_claim (device address, RAM, size, medium, chunk count,
//   reply queue, encoded word): v0 = the slot, 0 when all are in use.
#define GAME_AUDIO_ASYNC_LOADS_FUNCTIONS(X)                                                              \
    X(80006B14, 0x64, audio_load_bank_async, void(u32, u32, u32, GuestAddr))                             \
    X(80006B78, 0xC8, audio_load_sequence_fonts_async, void(u32, u32, u32, GuestAddr))                   \
    X(800078B4, 0x290, audio_load_entry_async, GuestAddr(u32, u32, u32, u32, GuestAddr))                 \
    X(80007B44, 0x30, audio_load_step, void(u32))                                                        \
    X(80008668, 0x114, audio_async_slot_claim, GuestAddr(u32, GuestAddr, u32, u32, u32, GuestAddr, u32)) \
    X(8000877C, 0x84, audio_async_slots_process, void(u32))                                              \
    X(80008800, 0x258, audio_async_slot_process, void(GuestAddr, u32))                                   \
    X(80008A58, 0x90, audio_async_chunk_transfer, void(GuestAddr, u32))                                  \
    X(80008AE8, 0x14, audio_async_chunk_medium1, void(GuestAddr, u32))
GAME_AUDIO_ASYNC_LOADS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::audio
