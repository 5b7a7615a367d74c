// The sequence tick: the player and layer steps in their order (the channel
// step is the channel script's), with the player's tempo pacing the player's
// sequence script.
#include "game/audio/sequence_tick.h"

#include "game/audio/channel_script.h"
#include "game/audio/driver.h"
#include "game/audio/fades.h"
#include "game/audio/layers.h"
#include "game/audio/notes.h"
#include "game/audio/players.h"
#include "game/audio/scripts.h"
#include "game/audio/slow_loads.h"

namespace game::audio {

namespace {

// The sequence level's 0xC6: the player's step ends before its channels run.
constexpr s32 kPlayerStepStopped = -2;

// The sequence level's commands below 0xC0: the high nibble the operation,
// the low nibble a channel or variable number.
void run_player_numbered_command(Guest& g, const SequencePlayer& p, u32 command) {
    const SeqScriptState s = p.script();
    const u32 n = command & 0x0Fu;
    const GuestAddr base = p.sequence_data();
    switch (command & 0xF0u) {
    case 0x00:
        s.set_value((g.view<SequenceChannel>(p.channel(n)).flags() & kChannelEnabled) == 0 ? 1 : 0);
        break;
    case 0x40: g.call(fn::seq_channel_disable, p.channel(n)); break;
    case 0x50: s.set_value(static_cast<s8>(s.value() - read_script_variable(g, p.variable_addr(0), n))); break;
    case 0x70: write_script_variable(g, p.variable_addr(0), n, s.value()); break;
    case 0x80:
        s.set_value(read_script_variable(g, p.variable_addr(0), n));
        if (n < 2) write_script_variable(g, p.variable_addr(0), n, -1);
        break;
    case 0x90: {
        const u32 offset = static_cast<u32>(g.call(fn::seq_script_read_s16, s.addr())) & 0xFFFFu;
        g.call(fn::seq_channel_start, p.addr(), n, base + offset);
        break;
    }
    case 0xA0: {
        const s32 relative = g.call(fn::seq_script_read_s16, s.addr());
        g.call(fn::seq_channel_start, p.addr(), n, s.pc() + static_cast<u32>(relative));
        break;
    }
    case 0xB0: {
        const u32 sequence = g.call(fn::seq_script_read_u8, s.addr());
        const u32 offset = static_cast<u32>(g.call(fn::seq_script_read_s16, s.addr())) & 0xFFFFu;
        // Its done byte would lie past the variables.
        if (n < kScriptVariables) g.call(fn::audio_slow_load_sequence, sequence, base + offset, p.variable_addr(n));
        break;
    }
    default: break;  // 0x10, 0x20, 0x30, 0x60: nothing
    }
}

// The fade a sequence starts: 0 or 1 store a fade-in's time for the volume
// command, 2 fades out to silence and then stops the player.
void set_up_player_fade(const SequencePlayer& p, u32 mode, s16 time) {
    switch (mode) {
    case kFadeNone:
    case kFadeInWaiting:
        if (p.fade_state() == kFadeOutStop) return;
        p.set_fade_time(static_cast<u16>(time));
        p.set_fade_state(static_cast<u8>(mode));
        return;
    case kFadeOutStop:
        p.set_fade_timer(static_cast<u16>(time));
        p.set_fade_state(kFadeOutStop);
        // With no time the timer runs no fade, so the step is never used.
        p.set_fade_step(time == 0 ? 0.0f : (0.0f - p.fade_volume()) / static_cast<f32>(time));
        return;
    default: return;
    }
}

void fade_player_to(const SequencePlayer& p, u32 level) {
    const u8 state = p.fade_state();
    if (state != kFadeNone && state != kFadeInWaiting) return;
    if (state == kFadeInWaiting) {
        p.set_fade_state(kFadeNone);
        p.set_fade_volume(0.0f);
    }
    const u16 time = p.fade_time();
    const f32 target = static_cast<f32>(level) / 127.0f;
    if (time != 0) {
        p.set_fade_timer(time);
        p.set_fade_step((target - p.fade_volume()) / static_cast<f32>(time));
    } else {
        p.set_fade_timer(0);
        p.set_fade_volume(target);
    }
}

// The sequence level's commands 0xC0 to 0xF1 (those not handled do nothing
// and take no operand); kScriptEnded or kPlayerStepStopped end the step, 0
// goes on.
s32 run_player_single_command(Guest& g, const SequencePlayer& p, u32 command) {
    const SeqScriptState s = p.script();
    const GuestAddr state = s.addr();
    const GuestAddr base = p.sequence_data();
    const auto byte = [&] { return g.call(fn::seq_script_read_u8, state); };
    const auto signed_byte = [&] { return static_cast<s8>(g.call(fn::seq_script_read_u8, state)); };
    const auto word = [&] { return static_cast<u32>(g.call(fn::seq_script_read_s16, state)) & 0xFFFFu; };
    switch (command) {
    case 0xC5: p.set_script_counter(static_cast<u32>(g.call(fn::seq_script_read_s16, state))); break;
    case 0xC6: p.set_flags(p.flags() | kPlayerScriptStopped); return kPlayerStepStopped;
    case 0xC7: {
        const u32 a = byte();
        g.write_u8(base + word(), static_cast<u8>(s.value() + static_cast<s32>(a)));
        break;
    }
    case 0xC8: s.set_value(static_cast<s8>(s.value() - static_cast<s32>(byte()))); break;
    case 0xC9: s.set_value(static_cast<s8>(s.value() & static_cast<s32>(byte()))); break;
    case 0xCC: s.set_value(static_cast<s8>(byte())); break;
    case 0xCD: {
        const GuestAddr table = base + word();
        const s8 value = s.value();
        const u32 depth = s.depth();
        if (value == -1 || depth == kScriptStackDepth - 1) break;
        // A fifth level would lie past the return stack: the script ends as
        // the flow control's calls end it.
        if (depth >= kScriptStackDepth) return kScriptEnded;
        s.set_return_stack(depth, s.pc());
        s.set_depth(static_cast<u8>(depth + 1));
        s.set_pc(base + g.read_u16(table + static_cast<u32>(2 * value)));
        break;
    }
    case 0xCE: {
        const u32 m = byte();
        const u32 random = g.get(var::random_value) >> 2;
        s.set_value(static_cast<s8>(m != 0 ? random % m : random & 0xFFu));
        break;
    }
    case 0xD0: p.set_allocation_policy(static_cast<u8>(byte())); break;
    case 0xD1: p.set_gate_table(base + word()); break;
    case 0xD2: p.set_velocity_table(base + word()); break;
    case 0xD3: p.set_mute_behaviour(static_cast<u8>(byte())); break;
    case 0xD4: p.set_flags(p.flags() | kPlayerMuted); break;
    case 0xD5: p.set_mute_volume_scale(static_cast<f32>(signed_byte()) / 127.0f); break;
    case 0xD6: word(); break;
    case 0xD7: g.call(fn::seq_player_setup_channels, p.addr(), word()); break;
    case 0xD9: p.set_volume(static_cast<f32>(signed_byte()) / 127.0f); break;
    case 0xDA: {
        const u32 mode = byte();
        set_up_player_fade(p, mode, static_cast<s16>(g.call(fn::seq_script_read_s16, state)));
        break;
    }
    case 0xDB: fade_player_to(p, byte()); break;
    case 0xDC: p.set_tempo_change(static_cast<s16>(signed_byte() * 48)); break;
    case 0xDD: {
        s32 tempo = static_cast<s32>(byte()) * 48;
        const s32 divisor = static_cast<s16>(g.get(var::tempo_divisor));
        if (tempo > divisor) tempo = divisor;
        if (tempo < 1) tempo = 1;
        p.set_tempo(static_cast<u16>(tempo));
        break;
    }
    case 0xDE: p.set_transposition(static_cast<s16>(p.transposition() + signed_byte())); break;
    case 0xDF: p.set_transposition(signed_byte()); break;
    case 0xF0: g.call(fn::audio_note_pool_release, p.note_pool_addr()); break;
    case 0xF1: {
        const s32 voices = static_cast<s32>(byte());
        g.call(fn::audio_note_pool_release, p.note_pool_addr());
        g.call(fn::audio_note_pool_fill, p.note_pool_addr(), voices);
        break;
    }
    default: break;
    }
    return 0;
}

// Runs the player's script until a command ends the step: a delay,
// kScriptEnded or kPlayerStepStopped.
s32 run_player_script(Guest& g, const SequencePlayer& p) {
    const GuestAddr state = p.script().addr();
    for (;;) {
        const u32 command = g.call(fn::seq_script_read_u8, state);
        s32 result = 0;
        if (command >= kFirstFlowCommand) {
            const u32 operand = g.call(fn::seq_script_read_flow_operand, state, command);
            result = g.call(fn::seq_script_flow_control, p.addr(), state, command, operand);
        } else if (command >= 0xC0) {
            result = run_player_single_command(g, p, command);
        } else {
            run_player_numbered_command(g, p, command);
        }
        if (result != 0) return result;
    }
}

}  // namespace

// A layer's note is released once its delay falls to its duration; at a
// delay of 1 or less the layer takes its next step through its four stages.
static void seq_layer_tick(Guest& g, GuestAddr layer) {
    const SequenceLayer l = g.view<SequenceLayer>(layer);
    if ((l.flags() & kLayerEnabled) == 0) return;
    if (l.delay() > 1) {
        l.set_delay(static_cast<s16>(l.delay() - 1));
        if ((l.flags() & kLayerNoteStopped) == 0 && l.duration() >= l.delay()) {
            g.call(fn::audio_note_release, layer);
            l.set_flags(l.flags() | kLayerNoteStopped);
        }
        return;
    }
    g.call(fn::seq_layer_step_begin, layer);
    const s32 command = g.call(fn::seq_layer_run_script, layer);
    if (command == -1) return;
    const s32 note = g.call(fn::seq_layer_note_timing, layer, command);
    if (note != -1) {
        const s32 same = g.call(fn::seq_layer_note_pitch, layer, note);
        if (same != -1) g.call(fn::seq_layer_note_start, layer, same);
    }
    if ((l.flags() & kLayerNoteStopped) != 0 && (l.note() != 0 || (l.flags() & kLayerLegato) != 0))
        g.call(fn::audio_note_release, layer);
}
GAME_ENTRY(8000DD40, seq_layer_tick)

static void seq_player_run_script(Guest& g, GuestAddr player) {
    const SequencePlayer p = g.view<SequencePlayer>(player);
    if ((p.flags() & kPlayerEnabled) == 0) return;
    const u32 sequence = p.sequence_id(), font = p.default_font();
    if (g.call(fn::audio_sequence_loaded, sequence) == 0 || g.call(fn::audio_font_loaded, font) == 0) {
        g.call(fn::seq_player_disable, player);
        return;
    }
    g.call(fn::audio_sequence_status_set, sequence, u32{kLoadStatusLoaded});
    g.call(fn::audio_font_status_set, font, u32{kLoadStatusLoaded});
    if ((p.flags() & kPlayerMuted) != 0 && (p.mute_behaviour() & kMuteFreezes) != 0) return;
    p.set_script_counter(p.script_counter() + 1);

    const s32 divisor = g.get(var::tempo_divisor);
    const u16 accumulated = static_cast<u16>(p.tempo_accumulator() + p.tempo() + p.tempo_change());
    p.set_tempo_accumulator(accumulated);
    if (static_cast<s32>(accumulated) < divisor) return;
    p.set_tempo_accumulator(static_cast<u16>(accumulated - divisor));

    if ((p.flags() & kPlayerScriptStopped) != 0) return;
    if (p.delay() > 1) {
        p.set_delay(static_cast<u16>(p.delay() - 1));
    } else {
        p.set_flags(p.flags() | kPlayerVolumePending);
        const s32 result = run_player_script(g, p);
        if (result == kPlayerStepStopped) return;
        if (result == kScriptEnded) g.call(fn::seq_player_disable, player);
        else p.set_delay(static_cast<u16>(result));
    }
    for (u32 slot = 0; slot < kChannelsPerPlayer; ++slot) {
        const GuestAddr channel = p.channel(slot);
        if ((g.view<SequenceChannel>(channel).flags() & kChannelEnabled) != 0) g.call(fn::seq_channel_run_script, channel);
    }
}
GAME_ENTRY(8000F984, seq_player_run_script)

static void seq_players_tick(Guest& g, s32 updates_left) {
    const s32 updates = static_cast<u16>(g.get(var::updates_per_task));
    g.set(var::update_record_base, static_cast<u32>(g.get(var::note_count) * (updates - updates_left - 1)));
    for (s32 i = 0; i < g.get(var::player_count); ++i) {
        const GuestAddr player = sequence_player(static_cast<u32>(i));
        if ((g.view<SequencePlayer>(player).flags() & kPlayerEnabled) == 0) continue;
        g.call(fn::seq_player_run_script, player);
        g.call(fn::seq_player_sound_update, player);
    }
    g.call(fn::audio_notes_process);
}
GAME_ENTRY(8001012C, seq_players_tick)

static void seq_player_skip_ticks(Guest& g, GuestAddr player) {
    const SequencePlayer p = g.view<SequencePlayer>(player);
    while (p.skip_ticks() > 0) {
        g.call(fn::seq_player_run_script, player);
        g.call(fn::seq_player_sound_update, player);
        p.set_skip_ticks(p.skip_ticks() - 1);
    }
}
GAME_ENTRY(800101E0, seq_player_skip_ticks)

}  // namespace game::audio
