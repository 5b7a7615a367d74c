// The sound command queue: a pool of 256 commands linked in creation order,
// walked once per frame, each command sent to the engine's ring when it may be.
#include "game/sound/command_queue.h"

#include <atomic>
#include <bit>

#include "game/arith.h"
#include "game/audio/command_ring.h"
#include "game/audio/players.h"
#include "game/sound/handles.h"
#include "game/sound/music_slots.h"

namespace game::sound {

namespace {

// Engine operations (the first byte of a ring command).
constexpr u32 kOpChannelVolume = 0x01;
constexpr u32 kOpChannelPan = 0x03;
constexpr u32 kOpChannelFrequency = 0x04;
constexpr u32 kOpChannelEffect = 0x05;
constexpr u32 kOpChannelPort = 0x06;
constexpr u32 kOpChannelMute = 0x08;
constexpr u32 kOpPlayerVolume = 0x41;
constexpr u32 kOpPlayerPort = 0x46;
constexpr u32 kOpPlayerTempo = 0x49;
constexpr u32 kOpSeqStart = 0x82;
constexpr u32 kOpSeqStop = 0x83;
constexpr u32 kOpChannelSet = 0x90;
constexpr u32 kOpOutputMode = 0xF0;
constexpr u32 kOpMuteAll = 0xF1;
constexpr u32 kOpUnmuteAll = 0xF2;
// Channel "every channel of the player's channel set".
constexpr u32 kAllChannels = 0xFF;
// Output modes the engine knows.
constexpr s16 kLastOutputMode = 3;

u32 command_word(u32 op, s16 player, u32 channel = 0, s16 arg = 0) {
    return op << 24 | static_cast<u32>(static_cast<u8>(player)) << 16 | (channel & 0xFFu) << 8 |
           static_cast<u8>(arg);
}

u32 float_bits(f32 v) { return std::bit_cast<u32>(v); }
u32 truncated(f32 v) { return static_cast<u32>(trunc_to_s32(v)); }

SoundCmd entry_at(const Guest& g, GuestAddr e) { return g.view<SoundCmd>(e); }

// The entry the last allocation appended. The list holds exactly the entries
// in use, so the one in use without a successor is its tail: when this entry
// still is, the walk from the head would end on it, and the search is spared
// (each allocation would otherwise walk the whole queue).
std::atomic<GuestAddr> last_appended{0};

bool is_pool_entry(GuestAddr e) {
    return e >= kSoundCmdPool && e < kSoundCmdPool + kSoundCmdCount * SoundCmd::kSize &&
           (e - kSoundCmdPool) % SoundCmd::kSize == 0;
}

// A channel-port write may go out once its player and channel are enabled. A
// player or channel the engine does not have never is: reading its record
// would read past the players' records.
bool channel_enabled(const Guest& g, s16 player, s16 channel) {
    if (player < 0 || player >= audio::kMaxSequencePlayers || channel < 0 ||
        channel >= static_cast<s16>(audio::kChannelsPerPlayer))
        return false;
    const audio::SequencePlayer p = g.view<audio::SequencePlayer>(audio::sequence_player(static_cast<u32>(player)));
    if ((p.flags() & audio::kPlayerEnabled) == 0) return false;
    return (g.view<audio::SequenceChannel>(p.channel(static_cast<u32>(channel))).flags() & audio::kChannelEnabled) != 0;
}

void send_mask(const Guest& g, s16 player, u16 mask) {
    g.call(audio::fn::audio_cmd_push_half, command_word(kOpChannelSet, player), static_cast<u32>(mask));
}

// Sends a handle's command to the voice the handle owns now; held (false)
// until the handle sounds.
bool send_for_handle(const Guest& g, const SoundCmd c, u32 op, bool as_byte) {
    if (g.call(fn::sound_handle_is_sounding, c.handle()) == 0) return false;
    const u32 voice = static_cast<u32>(g.view<SoundHandle>(c.handle()).voice());
    const u32 word = command_word(op, c.player(), voice);
    if (as_byte) g.call(audio::fn::audio_cmd_push_byte, word, truncated(c.value()));
    else g.call(audio::fn::audio_cmd_push_word, word, float_bits(c.value()));
    return true;
}

// Sends one command when it may go; answers whether it is finished (leaves
// the queue).
bool send(const Guest& g, const SoundCmd c) {
    switch (c.type()) {
    case kCmdSeqStart:
        g.call(audio::fn::audio_cmd_push_word, command_word(kOpSeqStart, c.player(), static_cast<u16>(c.arg())),
               static_cast<u32>(c.count()));
        return true;
    case kCmdSeqStop:
        g.call(audio::fn::audio_cmd_push_word, command_word(kOpSeqStop, c.player()), static_cast<u32>(c.count()));
        return true;
    case kCmdMuteAll:
        g.call(audio::fn::audio_cmd_push_word, kOpMuteAll << 24, 0u);
        return true;
    case kCmdUnmuteAll:
        g.call(audio::fn::audio_cmd_push_word, kOpUnmuteAll << 24, 0u);
        return true;
    case kCmdUnmuteAllNotes:
        g.call(audio::fn::audio_cmd_push_word, kOpUnmuteAll << 24, 1u);
        return true;
    case kCmdOutputMode:
        if (c.arg() >= 0 && c.arg() <= kLastOutputMode)
            g.call(audio::fn::audio_cmd_push_word, kOpOutputMode << 24, static_cast<u32>(c.arg()));
        return true;
    case kCmdVolume:
        return send_for_handle(g, c, kOpChannelVolume, false);
    case kCmdPan:
        return send_for_handle(g, c, kOpChannelPan, true);
    case kCmdPitch:
        if (c.key_kind() != kKeySlot) return send_for_handle(g, c, kOpChannelFrequency, false);
        if (g.call(fn::music_slot_is_active, c.slot()) == 0) return false;
        send_mask(g, c.player(), g.read_u16(c.mask()));
        g.call(audio::fn::audio_cmd_push_word, command_word(kOpChannelFrequency, c.player(), kAllChannels),
               float_bits(c.value()));
        return true;
    case kCmdEffect:
        return send_for_handle(g, c, kOpChannelEffect, true);
    case kCmdChannelMute: {
        // The mask's channels are muted, every other channel of the player unmuted.
        const u16 mask = g.read_u16(c.mask());
        send_mask(g, c.player(), mask);
        g.call(audio::fn::audio_cmd_push_byte, command_word(kOpChannelMute, c.player(), kAllChannels), 1u);
        send_mask(g, c.player(), static_cast<u16>(~mask));
        g.call(audio::fn::audio_cmd_push_byte, command_word(kOpChannelMute, c.player(), kAllChannels), 0u);
        return true;
    }
    case kCmdChannelPort: {
        if (!channel_enabled(g, c.player(), c.channel())) return false;
        const s32 finished = g.call(fn::sound_cmd_ramp_advance, c.addr());
        g.call(audio::fn::audio_cmd_push_byte,
               command_word(kOpChannelPort, c.player(), static_cast<u16>(c.channel()), c.arg()),
               truncated(c.ramp_current()));
        return finished != 0;
    }
    case kCmdPlayerVolume:
        if (g.call(fn::music_slot_is_active, c.slot()) == 0) return false;
        g.call(audio::fn::audio_cmd_push_word, command_word(kOpPlayerVolume, c.player()), float_bits(c.value()));
        return true;
    case kCmdTempo:
        if (g.call(fn::music_slot_is_active, c.slot()) == 0) return false;
        g.call(audio::fn::audio_cmd_push_word, command_word(kOpPlayerTempo, c.player()), truncated(c.value()));
        return true;
    case kCmdPlayerPort: {
        const s32 finished = g.call(fn::sound_cmd_ramp_advance, c.addr());
        g.call(audio::fn::audio_cmd_push_byte, command_word(kOpPlayerPort, c.player(), 0, c.arg()),
               truncated(c.ramp_current()));
        return finished != 0;
    }
    case kCmdAwaitReset:
        if (g.call(audio::fn::audio_poll_reply) != 1) return false;
        g.set(var::sound_reset_pending, 0);
        return true;
    case kCmdReset:
        // Sent and flushed at once; from now on everything else waits for the
        // engine's answer, which this entry polls for.
        g.call(audio::fn::audio_send_sync_command, static_cast<u32>(static_cast<s32>(c.arg())));
        c.set_type(kCmdAwaitReset);
        g.set(var::sound_reset_pending, 1);
        return false;
    default:
        // No maker queues any other type: there is nothing to send.
        return true;
    }
}

// Fills the ramp of a port write and computes its step.
void make_port_ramp(const Guest& g, GuestAddr e, s32 type, s16 player, s16 port, s16 start, s16 target, s16 frames) {
    const SoundCmd c = entry_at(g, e);
    c.set_type(type);
    c.set_player(player);
    c.set_arg(port);
    c.set_ramp_start(static_cast<f32>(start));
    c.set_ramp_target(static_cast<f32>(target));
    c.set_count(frames);
    c.set_ramp_elapsed(0);
    g.call(fn::sound_cmd_ramp_prepare, e);
}

void queue_plain(const Guest& g, s32 type) {
    const GuestAddr e = g.call(fn::sound_cmd_alloc);
    if (e != 0) entry_at(g, e).set_type(type);
}

// Unlinks every entry of one owner.
void remove_keyed(const Guest& g, s32 key_kind, GuestAddr owner) {
    for (GuestAddr e = g.get(var::sound_cmd_head); e != 0;) {
        const SoundCmd c = entry_at(g, e);
        if (c.key_kind() == key_kind && (key_kind == kKeySlot ? c.slot() : c.handle()) == owner)
            g.call(fn::sound_cmd_unlink, e);
        e = c.next();  // an unlinked entry keeps its links
    }
}

}  // namespace

static void audio_preset_change(Guest& g, s16 preset) {
    const GuestAddr e = g.call(fn::sound_cmd_alloc);
    if (e == 0) return;
    entry_at(g, e).set_type(kCmdReset);
    entry_at(g, e).set_arg(preset);
    g.call(fn::sound_handles_stop_all);
    g.call(fn::music_slots_reset);
    // Every player stops at once, past the queue; what the two resets queued
    // waits behind the reset.
    for (s16 player = 0; player < audio::kMaxSequencePlayers; ++player)
        g.call(audio::fn::audio_cmd_push_word, command_word(kOpSeqStop, player), 0u);
}
GAME_ENTRY(80019040, audio_preset_change)

static void sound_cmd_queue_mute_all(Guest& g) { queue_plain(g, kCmdMuteAll); }
GAME_ENTRY(800190A4, sound_cmd_queue_mute_all)

static void sound_cmd_queue_unmute_all(Guest& g) { queue_plain(g, kCmdUnmuteAll); }
GAME_ENTRY(800190D0, sound_cmd_queue_unmute_all)

static void sound_cmd_queue_unmute_all_notes(Guest& g) { queue_plain(g, kCmdUnmuteAllNotes); }
GAME_ENTRY(800190FC, sound_cmd_queue_unmute_all_notes)

static void sound_cmd_queue_output_mode(Guest& g, s16 mode) {
    const GuestAddr e = g.call(fn::sound_cmd_alloc);
    if (e == 0) return;
    entry_at(g, e).set_type(kCmdOutputMode);
    entry_at(g, e).set_arg(mode);
}
GAME_ENTRY(80019128, sound_cmd_queue_output_mode)

static void sound_cmd_system_clear(Guest& g) {
    g.call(fn::sound_cmd_queue_clear);
    g.set(var::sound_reset_pending, 0);
}
GAME_ENTRY(80019160, sound_cmd_system_clear)

static void sound_cmd_process(Guest& g) {
    for (GuestAddr e = g.get(var::sound_cmd_head); e != 0;) {
        const SoundCmd c = entry_at(g, e);
        const bool held = g.get(var::sound_reset_pending) != 0 && c.type() != kCmdAwaitReset;
        if (!held && send(g, c)) g.call(fn::sound_cmd_unlink, e);
        e = c.next();  // an unlinked entry keeps its links
    }
}
GAME_ENTRY(80019184, sound_cmd_process)

static void sound_cmd_queue_clear(Guest& g) {
    for (u32 i = 0; i < kSoundCmdCount; ++i) g.view<SoundCmd>(kSoundCmdPool, i).set_in_use(0);
    g.set(var::sound_cmd_head, 0);
}
GAME_ENTRY(800199B0, sound_cmd_queue_clear)

static s32 sound_cmd_ramp_advance(Guest& g, GuestAddr e) {
    const SoundCmd c = entry_at(g, e);
    if (c.ramp_elapsed() == 0) g.call(fn::sound_cmd_ramp_prepare, e);
    if (c.ramp_elapsed() < c.count()) {
        c.set_ramp_current(c.ramp_start() + c.ramp_step() * static_cast<f32>(c.ramp_elapsed()));
        c.set_ramp_elapsed(c.ramp_elapsed() + 1);
        return 0;
    }
    c.set_ramp_current(c.ramp_target());
    return 1;
}
GAME_ENTRY(800199F0, sound_cmd_ramp_advance)

static void sound_cmd_unlink(Guest& g, GuestAddr e) {
    const SoundCmd c = entry_at(g, e);
    c.set_in_use(0);
    if (c.prev() != 0) entry_at(g, c.prev()).set_next(c.next());
    else g.set(var::sound_cmd_head, c.next());
    if (c.next() != 0) entry_at(g, c.next()).set_prev(c.prev());
}
GAME_ENTRY(80019A78, sound_cmd_unlink)

static GuestAddr sound_cmd_alloc(Guest& g) {
    for (u32 i = 0; i < kSoundCmdCount; ++i) {
        const SoundCmd c = g.view<SoundCmd>(kSoundCmdPool, i);
        if (c.in_use() != 0) continue;
        // The tail is looked for while the new entry is not yet in use: it
        // may still hold the links it had when it last was the tail.
        const GuestAddr tail = g.call(fn::sound_cmd_tail);
        c.set_in_use(1);
        c.set_key_kind(kKeyNone);
        c.set_ramp_elapsed(0);
        c.set_prev(tail);
        c.set_next(0);
        if (tail != 0) entry_at(g, tail).set_next(c.addr());
        else g.set(var::sound_cmd_head, c.addr());
        last_appended.store(c.addr(), std::memory_order_relaxed);
        return c.addr();
    }
    return 0;
}
GAME_ENTRY(80019AC4, sound_cmd_alloc)

static void sound_cmd_ramp_prepare(Guest& g, GuestAddr e) {
    const SoundCmd c = entry_at(g, e);
    if (c.count() != 0) c.set_ramp_step((c.ramp_target() - c.ramp_start()) / static_cast<f32>(c.count()));
}
GAME_ENTRY(80019B5C, sound_cmd_ramp_prepare)

static GuestAddr sound_cmd_first(Guest& g) { return g.get(var::sound_cmd_head); }
GAME_ENTRY(80019B94, sound_cmd_first)

static GuestAddr sound_cmd_tail(Guest& g) {
    GuestAddr e = g.get(var::sound_cmd_head);
    if (e == 0) return 0;
    const GuestAddr appended = last_appended.load(std::memory_order_relaxed);
    if (is_pool_entry(appended) && entry_at(g, appended).in_use() != 0 && entry_at(g, appended).next() == 0)
        return appended;
    while (entry_at(g, e).next() != 0) e = entry_at(g, e).next();
    return e;
}
GAME_ENTRY(80019BA0, sound_cmd_tail)

static void sound_cmd_remove_for_slot(Guest& g, GuestAddr slot) { remove_keyed(g, kKeySlot, slot); }
GAME_ENTRY(80019BE0, sound_cmd_remove_for_slot)

static void sound_cmd_remove_for_handle(Guest& g, GuestAddr handle) { remove_keyed(g, kKeyHandle, handle); }
GAME_ENTRY(80019C4C, sound_cmd_remove_for_handle)

static s32 sound_cmd_exists_for_slot(Guest& g, s32 type, GuestAddr slot) {
    for (GuestAddr e = g.get(var::sound_cmd_head); e != 0; e = entry_at(g, e).next()) {
        const SoundCmd c = entry_at(g, e);
        if (c.type() == type && c.key_kind() == kKeySlot && c.slot() == slot) return 1;
    }
    return 0;
}
GAME_ENTRY(80019CB8, sound_cmd_exists_for_slot)

static void sound_cmd_queue_seq_start(Guest& g, s16 player, s16 sequence, s16 fade) {
    const GuestAddr e = g.call(fn::sound_cmd_alloc);
    if (e == 0) return;
    const SoundCmd c = entry_at(g, e);
    c.set_type(kCmdSeqStart);
    c.set_player(player);
    c.set_arg(sequence);
    c.set_count(fade);
}
GAME_ENTRY(80019D30, sound_cmd_queue_seq_start)

static void sound_cmd_queue_seq_stop(Guest& g, s16 player, s16 fade) {
    const GuestAddr e = g.call(fn::sound_cmd_alloc);
    if (e == 0) return;
    const SoundCmd c = entry_at(g, e);
    c.set_type(kCmdSeqStop);
    c.set_player(player);
    c.set_count(fade);
}
GAME_ENTRY(80019D78, sound_cmd_queue_seq_stop)

static void sound_cmd_queue_player_port(Guest& g, s16 player, s16 port, s16 value) {
    g.call(fn::sound_cmd_queue_player_port_ramp, player, port, s16{0}, value, s16{0});
}
GAME_ENTRY(80019DB8, sound_cmd_queue_player_port)

static void sound_cmd_queue_player_port_ramp(Guest& g, s16 player, s16 port, s16 start, s16 target, s16 frames) {
    const GuestAddr e = g.call(fn::sound_cmd_alloc);
    if (e != 0) make_port_ramp(g, e, kCmdPlayerPort, player, port, start, target, frames);
}
GAME_ENTRY(80019E00, sound_cmd_queue_player_port_ramp)

static void sound_cmd_queue_channel_port(Guest& g, s16 player, s16 channel, s16 port, s16 value) {
    g.call(fn::sound_cmd_queue_channel_port_ramp, player, channel, port, s16{0}, value, s16{0});
}
GAME_ENTRY(80019E98, sound_cmd_queue_channel_port)

static void sound_cmd_queue_channel_port_ramp(Guest& g, s16 player, s16 channel, s16 port, s16 start, s16 target,
                                              s16 frames) {
    const GuestAddr e = g.call(fn::sound_cmd_alloc);
    if (e == 0) return;
    entry_at(g, e).set_channel(channel);
    make_port_ramp(g, e, kCmdChannelPort, player, port, start, target, frames);
}
GAME_ENTRY(80019EEC, sound_cmd_queue_channel_port_ramp)

static GuestAddr sound_cmd_queue_for_slot(Guest& g, GuestAddr slot) {
    const GuestAddr e = g.call(fn::sound_cmd_alloc);
    if (e == 0) return 0;
    const SoundCmd c = entry_at(g, e);
    c.set_key_kind(kKeySlot);
    c.set_slot(slot);
    c.set_player(g.view<MusicSlot>(slot).player());
    return e;
}
GAME_ENTRY(8001AB9C, sound_cmd_queue_for_slot)

}  // namespace game::sound
