// The sequence tick: player, channel and layer steps in their order, with
// the player's tempo pacing its own script.
#include "game/audio/sequence_tick.h"

#include "game/audio/driver.h"
#include "game/audio/fades.h"
#include "game/audio/layers.h"
#include "game/audio/notes.h"
#include "game/audio/players.h"
#include "game/audio/scripts.h"

namespace game::audio {

namespace {

// Runs a script until a command ends the step: v0 of the flow control that
// ended it (a delay, or -1 when the script has ended). Only the flow-control
// commands act here; every other command byte is passed over.
s32 run_script(Guest& g, GuestAddr player, GuestAddr state) {
    for (;;) {
        const u32 command = g.call(fn::seq_script_read_u8, state);
        if (command < kFirstFlowCommand) continue;
        const u32 operand = g.call(fn::seq_script_read_flow_operand, state, command);
        const s32 result = g.call(fn::seq_script_flow_control, player, state, command, operand);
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

static void seq_channel_run_script(Guest& g, GuestAddr channel) {
    const SequenceChannel c = g.view<SequenceChannel>(channel);
    if ((c.flags() & kChannelScriptStopped) == 0) {
        const SequencePlayer p = g.view<SequencePlayer>(c.player());
        if ((p.flags() & kPlayerMuted) != 0 && (c.mute_behaviour() & kMuteFreezes) != 0) return;
        if (c.delay() > 1) {
            c.set_delay(static_cast<u16>(c.delay() - 1));
        } else {
            const s32 result = run_script(g, p.addr(), c.script_addr());
            if (result == -1) g.call(fn::seq_channel_disable, channel);
            else c.set_delay(static_cast<u16>(result));
        }
    }
    for (u32 slot = 0; slot < kLayersPerChannel; ++slot) {
        const GuestAddr layer = c.layer(slot);
        if (layer != 0) g.call(fn::seq_layer_tick, layer);
    }
}
GAME_ENTRY(8000ED6C, seq_channel_run_script)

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
        const s32 result = run_script(g, player, p.script_addr());
        if (result == -1) g.call(fn::seq_player_disable, player);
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
