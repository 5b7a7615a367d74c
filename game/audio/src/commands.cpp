// Engine command processing: each flushed batch of the command ring is
// applied, in order, to the players, their channels and the engine's modes.
#include "game/audio/commands.h"

#include <bit>

#include "game/audio/async_loads.h"
#include "game/audio/command_ring.h"
#include "game/audio/driver.h"
#include "game/audio/loading.h"
#include "game/audio/notes.h"
#include "game/audio/players.h"
#include "game/audio/reset.h"

namespace game::audio {

namespace {

f32 value_as_float(const AudioCommand& c) { return std::bit_cast<f32>(c.value()); }
// The byte form of the value sits in bits 31-24, the byte at +4.
u8 value_byte(const AudioCommand& c) { return static_cast<u8>(c.value() >> 24); }

// An unordered pair (a NaN) counts as a change, as the game's compare has it.
bool differs(f32 a, f32 b) { return !(a == b); }

// Fades the player's fade volume to `target` over `ticks`; a player that
// fades out to stop ignores it.
void fade_to(const SequencePlayer& p, f32 target, s32 ticks) {
    if (p.fade_state() == kFadeOutStop) return;
    p.set_saved_fade_volume(p.fade_volume());
    if (ticks != 0) {
        p.set_fade_state(kFadeNone);
        p.set_fade_timer(static_cast<u16>(ticks));
        p.set_fade_step((target - p.fade_volume()) / static_cast<f32>(ticks));
    } else {
        p.set_fade_volume(target);
    }
}

void player_command(const SequencePlayer& p, const AudioCommand& c) {
    const s32 value = static_cast<s32>(c.value());
    switch (c.op()) {
    case 0x41: {
        const f32 v = value_as_float(c);
        if (differs(v, p.volume())) {
            p.set_volume(v);
            p.set_flags(static_cast<u8>(p.flags() | kPlayerVolumePending));
        }
        break;
    }
    case 0x46:
        // A player has eight variables; a larger index is ignored, as the
        // channel's variable command does.
        if (c.param3() < kScriptVariables) p.set_variable(c.param3(), static_cast<s8>(value_byte(c)));
        break;
    case 0x47: p.set_tempo(static_cast<u16>(value * 48)); break;
    case 0x48: p.set_transposition(static_cast<s8>(value_byte(c))); break;
    case 0x49: p.set_tempo_change(static_cast<s16>(value * 48)); break;
    case 0x4A: fade_to(p, static_cast<f32>(c.param2()) / 127.0f, value); break;
    case 0x4B: fade_to(p, p.fade_volume() * (static_cast<f32>(c.param2()) / 100.0f), value); break;
    case 0x4C:
        if (p.fade_state() == kFadeOutStop) break;
        if (value != 0) {
            p.set_fade_state(kFadeNone);
            p.set_fade_timer(static_cast<u16>(value));
            p.set_fade_step((p.saved_fade_volume() - p.fade_volume()) / static_cast<f32>(value));
        } else {
            p.set_fade_volume(p.saved_fade_volume());
        }
        break;
    default: break;
    }
}

// Every player n below the count: flags cleared of `clear`, then given `set`.
void for_every_player(Guest& g, u8 clear, u8 set) {
    for (s32 n = 0; n < g.get(var::player_count); ++n) {
        const SequencePlayer p = g.view<SequencePlayer>(sequence_player(static_cast<u32>(n)));
        p.set_flags(static_cast<u8>((p.flags() & ~clear) | set));
    }
}

// Marks finished the playing notes whose channel asks to end them on an unmute.
void end_muted_notes(Guest& g) {
    const GuestAddr notes = g.get(var::notes);
    for (s32 i = 0; i < g.get(var::note_count); ++i) {
        const AudioNote n = g.view<AudioNote>(notes, static_cast<u32>(i));
        const u32 word = n.sub_record().word();
        if ((word & kSubRecordEnabled) == 0 || n.release_state() != 0) continue;
        const SequenceLayer layer = g.view<SequenceLayer>(n.layer());
        if ((g.view<SequenceChannel>(layer.channel()).mute_behaviour() & kMuteEndsNotes) == 0) continue;
        n.sub_record().set_word(word | kSubRecordFinished);
    }
}

}  // namespace

static void audio_process_global_command(Guest& g, GuestAddr entry) {
    const AudioCommand c = g.view<AudioCommand>(entry);
    const u32 value = c.value();
    switch (c.op()) {
    case 0x81: g.call(fn::audio_load_sequence_assets, c.param2(), 3u); break;
    case 0x82:
    case 0x88:
        g.call(fn::seq_start, c.param1(), c.param2(), c.param3());
        g.call(fn::seq_player_fade_in, c.param1(), value);
        break;
    case 0x83: {
        const SequencePlayer p = g.view<SequencePlayer>(sequence_player(c.param1()));
        if ((p.flags() & kPlayerEnabled) == 0) break;
        if (value == 0) g.call(fn::seq_player_disable, p.addr());
        else g.call(fn::seq_player_fade_out_stop, c.param1(), value);
        break;
    }
    case 0x85: g.call(fn::seq_start_skip_ticks, c.param1(), c.param2(), value); break;
    case 0x90: g.get(var::channel_masks).set_mask(c.param1(), static_cast<u16>(value >> 16)); break;
    case 0xF0: g.set(var::sound_mode, static_cast<u8>(value)); break;
    case 0xF1: for_every_player(g, 0, kPlayerMuted | kPlayerVolumePending); break;
    case 0xF2:
        if (value == 1) end_muted_notes(g);
        for_every_player(g, kPlayerMuted, kPlayerVolumePending);
        break;
    case 0xF3: g.call(fn::audio_load_instrument_samples, c.param1(), c.param2(), c.param3()); break;
    case 0xF4: g.call(fn::audio_load_bank_async, c.param1(), c.param2(), c.param3(), kAsyncLoadQueue.queue); break;
    case 0xF5: g.call(fn::audio_load_sequence_fonts_async, c.param1(), c.param2(), c.param3(), kAsyncLoadQueue.queue); break;
    case 0xF6: g.call(fn::audio_discard_sequence_fonts, c.param2()); break;
    case 0xF9:
        g.set(var::reset_state, kResetStopPlayers);
        g.set(var::reset_preset, static_cast<u8>(value));
        break;
    case 0xFB: g.set(var::frame_callback, value); break;
    default: break;
    }
}
GAME_ENTRY(80009EAC, audio_process_global_command)

static void seq_player_fade_out_stop(Guest& g, u32 player, u32 ticks) {
    if (ticks == 0) ticks = 1;
    const SequencePlayer p = g.view<SequencePlayer>(sequence_player(player));
    p.set_fade_state(kFadeOutStop);
    p.set_fade_timer(static_cast<u16>(ticks));
    p.set_fade_step(-(p.fade_volume() / static_cast<f32>(static_cast<s32>(ticks))));
}
GAME_ENTRY(8000A1C0, seq_player_fade_out_stop)

// The player falls silent until the sequence's own volume command starts the
// fade from silence over the stored time.
static void seq_player_fade_in(Guest& g, u32 player, u32 ticks) {
    if (ticks == 0) return;
    const SequencePlayer p = g.view<SequencePlayer>(sequence_player(player));
    p.set_fade_state(kFadeInWaiting);
    p.set_fade_time(static_cast<u16>(ticks));
    p.set_fade_timer(static_cast<u16>(ticks));
    p.set_fade_volume(0.0f);
    p.set_fade_step(0.0f);
}
GAME_ENTRY(8000A214, seq_player_fade_in)

static void audio_process_command_batch(Guest& g, u32 message) {
    // A batch stopped at a batch stop goes on where it stopped; this message
    // only moves its end.
    if (g.get(var::ring_batch_interrupted) == 0) g.set(var::command_read_position, static_cast<u8>(message >> 8));
    const u8 end = static_cast<u8>(message);
    u8 interrupted = 0;
    for (;;) {
        const u8 at = g.get(var::command_read_position);
        if (at == end) break;
        const AudioCommand c = g.view<AudioCommand>(ring_slot(at));
        g.set(var::command_read_position, static_cast<u8>(at + 1));
        const u8 op = c.op();
        if (op == kOpBatchStop) {
            interrupted = 1;
            break;
        }
        if ((op & 0xF0) == 0xF0) {
            g.call(fn::audio_process_global_command, c.addr());
        } else if (static_cast<s32>(c.param1()) < g.get(var::player_count)) {
            const SequencePlayer p = g.view<SequencePlayer>(sequence_player(c.param1()));
            if (op >= 0x80) {
                g.call(fn::audio_process_global_command, c.addr());
            } else if (op >= 0x40) {
                player_command(p, c);
            } else if ((p.flags() & kPlayerEnabled) != 0) {
                const u8 channel = c.param2();
                if (channel < kChannelsPerPlayer) {
                    g.call(fn::audio_process_channel_command, p.channel(channel), c.addr());
                } else if (channel == 0xFF) {
                    const u16 mask = g.get(var::channel_masks).mask(c.param1());
                    for (u32 n = 0; n < kChannelsPerPlayer; ++n)
                        if ((mask >> n) & 1u) g.call(fn::audio_process_channel_command, p.channel(n), c.addr());
                }
            }
        }
        c.set_op(0);
    }
    g.set(var::ring_batch_interrupted, interrupted);
}
GAME_ENTRY(8000A480, audio_process_command_batch)

static void audio_process_channel_command(Guest& g, GuestAddr channel, GuestAddr entry) {
    const SequenceChannel ch = g.view<SequenceChannel>(channel);
    const AudioCommand c = g.view<AudioCommand>(entry);
    const auto mark = [&](u8 flag) { ch.set_change_flags(static_cast<u8>(ch.change_flags() | flag)); };
    switch (c.op()) {
    case 0x01:
        if (differs(value_as_float(c), ch.volume_scale())) {
            ch.set_volume_scale(value_as_float(c));
            mark(kChannelVolumeChanged);
        }
        break;
    case 0x02:
        if (differs(value_as_float(c), ch.volume())) {
            ch.set_volume(value_as_float(c));
            mark(kChannelVolumeChanged);
        }
        break;
    case 0x03:
        // The new pan is read signed and the stored one unsigned, so a
        // negative pan always counts as a change.
        if (static_cast<s32>(static_cast<s8>(value_byte(c))) != static_cast<s32>(ch.pan())) {
            ch.set_pan(value_byte(c));
            mark(kChannelPanChanged);
        }
        break;
    case 0x04:
        if (differs(value_as_float(c), ch.frequency_scale())) {
            ch.set_frequency_scale(value_as_float(c));
            mark(kChannelFrequencyChanged);
        }
        break;
    case 0x05:
        if (value_byte(c) != ch.reverb()) ch.set_reverb(value_byte(c));
        break;
    case 0x06:
        if (c.param3() < kScriptVariables) ch.set_variable(c.param3(), static_cast<s8>(value_byte(c)));
        break;
    case 0x08: ch.set_flags(static_cast<u8>((ch.flags() & ~kChannelFlag10) | ((value_byte(c) & 1u) << 4))); break;
    case 0x09: ch.set_mute_behaviour(value_byte(c)); break;
    case 0x0A:
        ch.set_vibrato_extent_delay(1);
        ch.set_vibrato_extent_target(static_cast<u16>(value_byte(c) * 8u));
        break;
    case 0x0B:
        ch.set_vibrato_rate_delay(1);
        ch.set_vibrato_rate_target(static_cast<u16>(value_byte(c) * 32u));
        break;
    default: break;
    }
}
GAME_ENTRY(8000AA84, audio_process_channel_command)

}  // namespace game::audio
