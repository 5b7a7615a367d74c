// The command ring: the game's threads append commands and announce them to
// the engine with a flush message; the reply queue answers reset requests.
#include "game/audio/command_ring.h"

#include "game/audio/commands.h"
#include "game/audio/driver.h"
#include "game/audio/players.h"
#include "game/audio/reset.h"
#include "game/audio/tables.h"
#include "game/os_bridges.h"

namespace game::audio {

namespace {

// The frames of the pushes that hand their value on by address keep it in
// the caller's home slot, as the game's compiler placed it.
constexpr u32 kPushFrame = 0x18;
constexpr u32 kPushValueSlot = 0x1C;

void push_value(Guest& g, u32 word, u32 value) {
    GuestFrame frame(g, kPushFrame);
    const GuestAddr slot = frame.at(kPushValueSlot);
    g.write_u32(slot, value);
    g.call(fn::audio_cmd_push, word, slot);
}

// Whether the engine will still read `slot`. Replays what the engine does
// with the flush messages waiting on the command queue: a batch starts at its
// message's first index unless the previous one stopped at a batch stop, in
// which case it goes on where that one stopped. What is left of a stopped
// batch once the queue is empty runs with the next message, up to at least
// the last announced command. Exact for every number of waiting commands,
// 256 included, where the indices alone cannot tell a full ring from an
// empty one.
bool engine_will_read(Guest& g, u8 slot) {
    const os::GuestMessageQueue queue = g.view<os::GuestMessageQueue>(g.get(var::command_queue_ptr));
    u8 at = g.get(var::command_read_position);
    bool stopped = g.get(var::ring_batch_interrupted) != 0;
    // One batch from `at` to `end`; true when `slot` lies in it.
    const auto batch = [&](u8 end, bool stops) {
        while (at != end) {
            if (at == slot) return true;
            const bool stop = g.view<AudioCommand>(ring_slot(at)).op() == kOpBatchStop;
            at = static_cast<u8>(at + 1);
            if (stop && stops) {
                stopped = true;
                return false;
            }
        }
        stopped = false;
        return false;
    };
    const s32 capacity = queue.capacity();
    for (s32 i = 0; capacity > 0 && i < queue.valid_count(); ++i) {
        const u32 message = g.read_u32(queue.messages() + 4 * static_cast<u32>((queue.first() + i) % capacity));
        if (!stopped) at = static_cast<u8>(message >> 8);
        if (batch(static_cast<u8>(message), true)) return true;
    }
    return stopped && batch(g.get(var::ring_first_unsent), false);
}
constexpr u32 kReplyFrame = 0x20;
constexpr u32 kReplyLocal = 0x1C;

}  // namespace

static void audio_cmd_push(Guest& g, u32 word, GuestAddr value) {
    const u8 w = g.get(var::ring_write_index);
    const u8 first_unsent = g.get(var::ring_first_unsent);
    // A writer that laps the ring before the engine read what was announced
    // would overwrite those commands; its push is lost instead, as a push
    // into a full ring is.
    if (engine_will_read(g, w)) return;
    const AudioCommand slot = g.view<AudioCommand>(ring_slot(w));
    g.write_u32(slot.addr(), word);
    slot.set_value(g.read_u32(value));
    u8 next = static_cast<u8>(w + 1);
    // The slot just written lies past the pending stretch when the ring is
    // full: it is not announced, and the next push overwrites it.
    if (next == first_unsent) next = w;
    g.set(var::ring_write_index, next);
}
GAME_ENTRY(8000A2F4, audio_cmd_push)

static void audio_cmd_push_word_copy(Guest& g, u32 word, u32 value) { push_value(g, word, value); }
GAME_ENTRY(8000A340, audio_cmd_push_word_copy)

static void audio_cmd_push_word(Guest& g, u32 word, u32 value) { push_value(g, word, value); }
GAME_ENTRY(8000A364, audio_cmd_push_word)

static void audio_cmd_push_byte(Guest& g, u32 word, u32 value) { push_value(g, word, value << 24); }
GAME_ENTRY(8000A388, audio_cmd_push_byte)

static void audio_cmd_push_half(Guest& g, u32 word, u32 value) { push_value(g, word, value << 16); }
GAME_ENTRY(8000A3B8, audio_cmd_push_half)

static s32 audio_cmd_flush(Guest& g) {
    const u8 w = g.get(var::ring_write_index);
    const u8 first_unsent = g.get(var::ring_first_unsent);
    const s32 posted = g.call(game::os::fn::send_message, g.get(var::command_queue_ptr),
                              static_cast<u32>(w) | static_cast<u32>(first_unsent) << 8, os::kNoBlock);
    // With the queue full the stretch stays pending; the next flush
    // announces it together with what came since.
    if (posted != -1) g.set(var::ring_first_unsent, w);
    return posted;
}
GAME_ENTRY(8000A3E8, audio_cmd_flush)

static void audio_cmd_reset(Guest& g) {
    g.set(var::ring_first_unsent, g.get(var::ring_write_index));
    g.set(var::ring_batch_interrupted, 0);
}
GAME_ENTRY(8000A468, audio_cmd_reset)

static u32 audio_poll_load_message(Guest& g, GuestAddr out) {
    GuestFrame frame(g, kReplyFrame);
    const GuestAddr message = frame.at(kReplyLocal);
    if (g.call(game::os::fn::recv_message, kAsyncLoadQueue.queue, message, os::kNoBlock) == -1) {
        g.write_u32(out, 0);
        return 0;
    }
    const u32 m = g.read_u32(message);
    g.write_u32(out, m & 0xFFFFFFu);
    return m >> 24;
}
GAME_ENTRY(8000A7C8, audio_poll_load_message)

static GuestAddr audio_sequence_font_list(Guest& g, u32 sequence, GuestAddr count) {
    return g.call(fn::audio_sequence_fonts, sequence, count);
}
GAME_ENTRY(8000A82C, audio_sequence_font_list)

static s32 audio_poll_reply(Guest& g) {
    GuestFrame frame(g, kReplyFrame);
    const GuestAddr message = frame.at(kReplyLocal);
    if (g.call(game::os::fn::recv_message, g.get(var::reply_queue_ptr), message, os::kNoBlock) == -1) return 0;
    // A reply for another configuration is consumed and lost.
    return g.read_u32(message) == g.get(var::reset_preset) ? 1 : 0;
}
GAME_ENTRY(8000A84C, audio_poll_reply)

static void audio_drain_replies(Guest& g) {
    while (g.call(game::os::fn::recv_message, g.get(var::reply_queue_ptr), 0u, os::kNoBlock) != -1) {
    }
}
GAME_ENTRY(8000A8A4, audio_drain_replies)

static s32 audio_send_sync_command(Guest& g, u32 preset) {
    g.call(fn::audio_drain_replies);
    if (g.get(var::reset_state) != kResetNone) {
        g.call(fn::audio_cmd_reset);
        if (preset == g.get(var::reset_preset)) return 0;  // that reset is already under way
        if (g.get(var::reset_state) >= kResetFade) return 0;
        // Near its end: wait for the running reset to answer.
        g.call(game::os::fn::recv_message, g.get(var::reply_queue_ptr), 0u, os::kBlock);
    }
    g.call(fn::audio_drain_replies);
    g.call(fn::audio_cmd_push_word, kOpResetRequest, preset);
    return g.call(fn::audio_cmd_flush);
}
GAME_ENTRY(8000A8F8, audio_send_sync_command)

static void audio_engine_stop(Guest& g) {
    g.set(var::stop_counter, 1);
    g.call(fn::audio_send_sync_command, 0u);
    g.set(var::reset_state, kResetNone);
}
GAME_ENTRY(8000A990, audio_engine_stop)

// Out-of-range players, channels and variables read as -1 rather than
// whatever lies past the records.
static s32 audio_read_channel_var(Guest& g, u32 player, u32 channel, u32 variable) {
    if (player >= kMaxSequencePlayers || channel >= kChannelsPerPlayer || variable >= kScriptVariables) return -1;
    const SequencePlayer p = g.view<SequencePlayer>(sequence_player(player));
    if ((p.flags() & kPlayerEnabled) == 0) return -1;
    return g.view<SequenceChannel>(p.channel(channel)).variable(variable);
}
GAME_ENTRY(8000A9CC, audio_read_channel_var)

static s32 audio_read_player_var(Guest& g, u32 player, u32 variable) {
    if (player >= kMaxSequencePlayers || variable >= kScriptVariables) return -1;
    return g.view<SequencePlayer>(sequence_player(player)).variable(variable);
}
GAME_ENTRY(8000AA20, audio_read_player_var)

// Operation 0xFA, which the engine ignores.
static void audio_cmd_push_nothing(Guest& g, u8 a, u8 b, u8 c) {
    push_value(g, kOpNothing | static_cast<u32>(a) << 16 | static_cast<u32>(b) << 8 | c, 1);
}
GAME_ENTRY(8000ABEC, audio_cmd_push_nothing)

static void audio_cmd_push_nothing_zero(Guest& g) { push_value(g, kOpNothing, 0); }
GAME_ENTRY(8000AC34, audio_cmd_push_nothing_zero)

static void audio_set_frame_callback(Guest& g, GuestAddr vram) { g.set(var::frame_callback, vram); }
GAME_ENTRY(8000AC58, audio_set_frame_callback)

static void audio_clear_frame_callback(Guest& g) { g.set(var::frame_callback, 0); }
GAME_ENTRY(8000AC64, audio_clear_frame_callback)

static void audio_cmd_queues_init(Guest& g) {
    g.set(var::ring_write_index, 0);
    g.set(var::ring_first_unsent, 0);
    g.set(var::ring_batch_interrupted, 0);
    g.set(var::reply_queue_ptr, kReplyQueue);
    g.set(var::frame_queue_ptr, kFrameQueue);
    g.set(var::command_queue_ptr, kCommandQueue);
    g.call(game::os::fn::create_message_queue, kFrameQueue, kFrameQueueSlot, 1);
    g.call(game::os::fn::create_message_queue, kCommandQueue, kCommandQueueSlots, kCommandQueueCapacity);
    g.call(game::os::fn::create_message_queue, kReplyQueue, kReplyQueueSlot, 1);
}
GAME_ENTRY(8000AC70, audio_cmd_queues_init)

}  // namespace game::audio
