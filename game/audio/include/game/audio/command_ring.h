#pragma once
// The ring through which the game's threads hand commands to the engine, and
// the engine's three message queues (commands, reset replies, frames).
#include "game/entry.h"
#include "game/record.h"

namespace game::audio {

// One command: the first word op << 24 | param1 << 16 | param2 << 8 | param3,
// then a value whose form the operation fixes (an integer, a float's bits, a
// byte in bits 31-24 or a halfword in bits 31-16).
#define GAME_AUDIO_COMMAND_FIELDS(FIELD, ARRAY)         \
    FIELD(op, u8, 0x00)                                 \
    FIELD(param1, u8, 0x01) /* as a rule the player */  \
    FIELD(param2, u8, 0x02) /* as a rule the channel */ \
    FIELD(param3, u8, 0x03)                             \
    FIELD(value, u32, 0x04)
KESTRO_RECORD(AudioCommand, 8, GAME_AUDIO_COMMAND_FIELDS);

inline constexpr GuestAddr kRing = 0x800B9D04u;
inline constexpr u32 kRingSlots = 256;
inline constexpr GuestAddr ring_slot(u32 index) { return kRing + 8 * (index & 0xFF); }

namespace var {
inline constexpr Global<u8> ring_write_index{0x800B9C8Cu};
inline constexpr Global<u8> ring_first_unsent{0x800B9C8Du};
inline constexpr Global<u8> ring_batch_interrupted{0x800B9C8Eu};

// Per player, the channels that a channel command sent to channel 0xFF reaches.
#define GAME_AUDIO_CHANNEL_MASKS_FIELDS(FIELD, ARRAY) ARRAY(mask, u16, 0x0, 4)
KESTRO_RECORD(ChannelMasks, 8, GAME_AUDIO_CHANNEL_MASKS_FIELDS);
inline constexpr Global<ChannelMasks> channel_masks{0x800B9C90u};

inline constexpr Global<GuestAddr> reply_queue_ptr{0x800B9C98u};
inline constexpr Global<GuestAddr> frame_queue_ptr{0x800B9C9Cu};
inline constexpr Global<GuestAddr> command_queue_ptr{0x800B9CA0u};
}  // namespace var

inline constexpr GuestAddr kFrameQueue = 0x800B9CA4u;
inline constexpr GuestAddr kCommandQueue = 0x800B9CBCu;
inline constexpr GuestAddr kReplyQueue = 0x800B9CD4u;
inline constexpr GuestAddr kFrameQueueSlot = 0x800B9CECu;
inline constexpr GuestAddr kReplyQueueSlot = 0x800B9CF0u;
inline constexpr GuestAddr kCommandQueueSlots = 0x800B9CF4u;
inline constexpr s32 kCommandQueueCapacity = 4;

namespace var {
// The vram of a game function that the frame build calls every audio tick (0: none).
inline constexpr Global<GuestAddr> frame_callback{0x800BA508u};
}  // namespace var

// Operations of the ring that its own functions send.
inline constexpr u32 kOpResetRequest = 0xF9000000u;
inline constexpr u32 kOpNothing = 0xFA000000u;

// The pushes append one command (a0 = its first word); the flush announces the
// pending ones (0 posted, -1 with the command queue full). The sound layer
// polls for the answer to a reset request, which the frame build posts.
#define GAME_AUDIO_COMMAND_RING_FUNCTIONS(X)                               \
    X(8000A2F4, 0x4C, audio_cmd_push, void(u32, GuestAddr))                \
    X(8000A340, 0x24, audio_cmd_push_word_copy, void(u32, u32))            \
    X(8000A364, 0x24, audio_cmd_push_word, void(u32, u32))                 \
    X(8000A388, 0x30, audio_cmd_push_byte, void(u32, u32))                 \
    X(8000A3B8, 0x30, audio_cmd_push_half, void(u32, u32))                 \
    X(8000A3E8, 0x80, audio_cmd_flush, s32())                              \
    X(8000A468, 0x18, audio_cmd_reset, void())                             \
    X(8000A7C8, 0x64, audio_poll_load_message, u32(GuestAddr))             \
    X(8000A82C, 0x20, audio_sequence_font_list, GuestAddr(u32, GuestAddr)) \
    X(8000A84C, 0x58, audio_poll_reply, s32())                             \
    X(8000A8A4, 0x54, audio_drain_replies, void())                         \
    X(8000A8F8, 0x98, audio_send_sync_command, s32(u32))                   \
    X(8000A990, 0x3C, audio_engine_stop, void())                           \
    X(8000A9CC, 0x54, audio_read_channel_var, s32(u32, u32, u32))          \
    X(8000AA20, 0x28, audio_read_player_var, s32(u32, u32))                \
    X(8000ABEC, 0x48, audio_cmd_push_nothing, void(u8, u8, u8))            \
    X(8000AC34, 0x24, audio_cmd_push_nothing_zero, void())                 \
    X(8000AC58, 0x0C, audio_set_frame_callback, void(GuestAddr))           \
    X(8000AC64, 0x0C, audio_clear_frame_callback, void())                  \
    X(8000AC70, 0x20, audio_cmd_queues_init, void())
GAME_AUDIO_COMMAND_RING_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::audio
