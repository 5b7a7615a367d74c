// Music slots: each song's life on sequence player 0 or 1, the two player
// bindings, the request stack of songs waiting for a player, and the
// per-frame steps that start, follow and end the songs and push their
// settings as slot-keyed commands.
#include "game/sound/music_slots.h"

#include "game/audio/players.h"
#include "game/sound/command_queue.h"
#include "game/sound/handles.h"

namespace game::sound {

namespace {

constexpr s32 kNoPlayer = -1;

MusicSlot slot_at(const Guest& g, GuestAddr s) { return g.view<MusicSlot>(s); }
MusicSlot slot_index(const Guest& g, u32 i) { return g.view<MusicSlot>(kMusicSlots, i); }
MusicRequest node_at(const Guest& g, GuestAddr n) { return g.view<MusicRequest>(n); }
MusicBindings bindings(const Guest& g) { return g.get(var::music_player_binding); }

audio::SequencePlayer player_of(const Guest& g, s32 p) {
    return g.view<audio::SequencePlayer>(audio::sequence_player(static_cast<u32>(p)));
}
bool running(const Guest& g, s32 p) { return (player_of(g, p).flags() & audio::kPlayerEnabled) != 0; }

// A slot in a state whose song may be playing.
bool playing_states(s32 state) { return state == kSlotPlaying || state == kSlotStartSent || state == kSlotUnused5; }

// Stops the player of a displaced slot at once; held, it ends in state 6.
void displace(const Guest& g, GuestAddr s) {
    slot_at(g, s).set_held(1);
    g.call(fn::sound_cmd_queue_seq_stop, slot_at(g, s).player(), s16{0});
}

// A slot whose player stopped: freed with its commands, or kept when held;
// its binding goes in every case.
void player_stopped(const Guest& g, const MusicSlot s) {
    if (s.held() == 0) {
        s.set_state(kSlotFree);
        g.call(fn::sound_cmd_remove_for_slot, s.addr());
    } else if (s.held() == 1) {
        s.set_state(kSlotHeld);
    }
    g.call(fn::music_binding_clear, static_cast<s32>(s.player()));
}

// A setting's command: keyed to the slot, with its first step computed.
GuestAddr queue_setting(const Guest& g, const MusicSlot s, s32 type) {
    const GuestAddr e = g.call(fn::sound_cmd_queue_for_slot, s.addr());
    if (e != 0) g.view<SoundCmd>(e).set_type(type);
    return e;
}

void queue_ramp(const Guest& g, const MusicSlot s, s32 type, GuestAddr ramp) {
    const GuestAddr e = queue_setting(g, s, type);
    if (e == 0) return;  // the sent value did not move: the next frame tries again
    g.view<SoundCmd>(e).set_step_source(ramp);
    g.call(fn::sound_ramp_step, e);
}

// Stops an active slot at once and gives up its player, before it begins or
// waits again.
void release(const Guest& g, GuestAddr s) {
    if (g.call(fn::music_slot_is_active, s) == 0) return;
    g.call(fn::music_slot_stop, s, s16{0});
    g.call(fn::music_binding_clear, static_cast<s32>(slot_at(g, s).player()));
}

}  // namespace

static void music_slots_reset(Guest& g) {
    for (u32 i = 0; i < kMusicSlotCount; ++i)
        if (slot_index(g, i).state() != kSlotFree) g.call(fn::sound_cmd_remove_for_slot, slot_index(g, i).addr());
    g.call(fn::music_slots_clear_states);
    g.call(fn::music_bindings_clear);
    g.call(fn::music_requests_clear);
}
GAME_ENTRY(80019F90, music_slots_reset)

static void music_slots_update(Guest& g) {
    for (u32 i = 0; i < kMusicSlotCount; ++i) {
        const MusicSlot s = slot_index(g, i);
        g.call(fn::music_slot_push_params, s.addr());
        const s32 p = s.player();
        switch (s.state()) {
        case kSlotPlaying:
            if (running(g, p)) {
                // A background song gives way to a song on the other player.
                if (s.kind() == kSongBackground && running(g, g.call(fn::music_other_player, p)))
                    g.call(fn::music_slot_yield, s.addr(), s16{0}, kSongBackground);
            } else {
                player_stopped(g, s);
                g.set(var::music_current_slot, g.call(fn::music_slot_partner, s.addr()));
            }
            break;
        case kSlotBound:
            if (s.start_delay() > 0) {
                s.set_start_delay(static_cast<s16>(s.start_delay() - 1));
            } else if (!running(g, p)) {
                s.set_state(kSlotStartSent);
                g.call(fn::sound_cmd_queue_seq_start, s.player(), s.song(), s.fade_in());
                g.call(fn::music_slot_reset_sent, s.addr());
            }
            break;
        case kSlotStartSent:
            if (running(g, p)) {
                g.set(var::music_current_slot, s.addr());
                s.set_state(kSlotPlaying);
            }
            break;
        case kSlotFadingOut:
            if (!running(g, p)) player_stopped(g, s);
            break;
        case kSlotRequested: {
            if (g.call(fn::music_request_top) != s.addr()) break;
            const s32 free = g.call(fn::music_binding_free_index);
            const MusicBindings b = bindings(g);
            if (s.kind() == kSongBackground && (b.slot(0) != 0 || b.slot(1) != 0)) break;
            if (s.kind() == kSongForeground && free < 0) break;
            s.set_player(static_cast<s16>(g.call(fn::music_slot_bind, s.addr())));
            g.call(fn::music_request_remove, s.addr());
            s.set_state(kSlotBound);
            s.set_held(0);
            break;
        }
        default:
            break;
        }
    }
}
GAME_ENTRY(8001A028, music_slots_update)

static void music_slots_clear_states(Guest& g) {
    for (u32 i = 0; i < kMusicSlotCount; ++i) slot_index(g, i).set_state(kSlotFree);
    g.set(var::music_current_slot, 0);
}
GAME_ENTRY(8001A330, music_slots_clear_states)

static GuestAddr music_slot_alloc(Guest& g) {
    for (u32 i = 0; i < kMusicSlotCount; ++i) {
        const MusicSlot s = slot_index(g, i);
        if (s.state() != kSlotFree) continue;
        s.set_fade_in(0);
        s.set_mute_mask(0);
        s.set_pitch_mask(0);
        s.volume().set_target(1.0f);
        s.pitch().set_target(1.0f);
        s.tempo().set_target(0.0f);
        return s.addr();
    }
    return 0;
}
GAME_ENTRY(8001A374, music_slot_alloc)

static void music_slot_reset_sent(Guest& g, GuestAddr slot) {
    const MusicSlot s = slot_at(g, slot);
    s.volume().set_frames(0);
    s.tempo().set_frames(0);
    s.pitch().set_frames(0);
    s.set_observed_mute_mask(0);
    s.set_sent_pitch_mask(0);
    s.volume().set_sent(1.0f);
    s.pitch().set_sent(1.0f);
    s.tempo().set_sent(0.0f);
}
GAME_ENTRY(8001A3E8, music_slot_reset_sent)

static s32 music_binding_free_index(Guest& g) {
    if (bindings(g).slot(0) == 0) return 0;
    if (bindings(g).slot(1) == 0) return 1;
    return kNoPlayer;
}
GAME_ENTRY(8001A420, music_binding_free_index)

// Both players bound: the slot takes the player that the current song does
// not play on.
static s32 music_slot_bind(Guest& g, GuestAddr slot) {
    s32 p = g.call(fn::music_binding_free_index);
    if (p == kNoPlayer) {
        const GuestAddr current = g.get(var::music_current_slot);
        p = current != 0 ? g.call(fn::music_other_player, static_cast<s32>(slot_at(g, current).player())) : 0;
    }
    bindings(g).set_slot(static_cast<u32>(p), slot);
    return p;
}
GAME_ENTRY(8001A46C, music_slot_bind)

static void music_binding_clear(Guest& g, s32 player) {
    if (player == 0 || player == 1) bindings(g).set_slot(static_cast<u32>(player), 0);
}
GAME_ENTRY(8001A4D4, music_binding_clear)

static void music_slot_unbind(Guest& g, GuestAddr slot) {
    for (u32 p = 0; p < 2; ++p)
        if (bindings(g).slot(p) == slot) bindings(g).set_slot(p, 0);
}
GAME_ENTRY(8001A4F4, music_slot_unbind)

static void music_bindings_clear(Guest& g) {
    bindings(g).set_slot(0, 0);
    bindings(g).set_slot(1, 0);
}
GAME_ENTRY(8001A534, music_bindings_clear)

static GuestAddr music_slot_partner(Guest& g, GuestAddr slot) {
    if (slot == 0) return 0;
    return g.call(fn::music_binding_get, g.call(fn::music_other_player, static_cast<s32>(slot_at(g, slot).player())));
}
GAME_ENTRY(8001A568, music_slot_partner)

static GuestAddr music_binding_get(Guest& g, s32 player) {
    return player == 0 || player == 1 ? bindings(g).slot(static_cast<u32>(player)) : 0;
}
GAME_ENTRY(8001A5A4, music_binding_get)

static s32 music_other_player(Guest&, s32 player) { return player == 0 ? 1 : 0; }
GAME_ENTRY(8001A5C4, music_other_player)

static GuestAddr music_request_alloc(Guest& g) {
    for (u32 i = 0; i < kMusicRequestCount; ++i) {
        const MusicRequest n = g.view<MusicRequest>(kMusicRequests, i);
        if (n.in_use() != 0) continue;
        n.set_in_use(1);
        return n.addr();
    }
    return 0;
}
GAME_ENTRY(8001A600, music_request_alloc)

static void music_request_unlink(Guest& g, GuestAddr node) {
    const MusicRequest n = node_at(g, node);
    if (n.above() != 0) node_at(g, n.above()).set_below(n.below());
    else g.set(var::music_request_head, n.below());
    if (n.below() != 0) node_at(g, n.below()).set_above(n.above());
    n.set_in_use(0);
}
GAME_ENTRY(8001A64C, music_request_unlink)

// With no free node the request is not stacked: the slot is never served.
static void music_request_push(Guest& g, GuestAddr slot) {
    const GuestAddr node = g.call(fn::music_request_alloc);
    if (node == 0) return;
    const MusicRequest n = node_at(g, node);
    const GuestAddr top = g.get(var::music_request_head);
    n.set_slot(slot);
    n.set_above(0);
    n.set_below(top);
    if (top != 0) node_at(g, top).set_above(node);
    g.set(var::music_request_head, node);
}
GAME_ENTRY(8001A68C, music_request_push)

static void music_request_remove(Guest& g, GuestAddr slot) {
    for (GuestAddr n = g.get(var::music_request_head); n != 0; n = node_at(g, n).below()) {
        if (node_at(g, n).slot() != slot) continue;
        g.call(fn::music_request_unlink, n);
        return;
    }
}
GAME_ENTRY(8001A6EC, music_request_remove)

static GuestAddr music_request_top(Guest& g) {
    const GuestAddr top = g.get(var::music_request_head);
    return top != 0 ? node_at(g, top).slot() : 0;
}
GAME_ENTRY(8001A73C, music_request_top)

static void music_requests_clear(Guest& g) {
    for (u32 i = 0; i < kMusicRequestCount; ++i) g.view<MusicRequest>(kMusicRequests, i).set_in_use(0);
    g.set(var::music_request_head, 0);
}
GAME_ENTRY(8001A760, music_requests_clear)

static GuestAddr music_slot_play_now(Guest& g, s16 song, s16 fade, s32 kind) {
    const GuestAddr s = g.call(fn::music_slot_alloc);
    if (s == 0) return 0;
    slot_at(g, s).set_song(song);
    g.call(fn::music_slot_begin, s, fade, kind);
    return s;
}
GAME_ENTRY(8001A7A0, music_slot_play_now)

static void music_slot_restart(Guest& g, GuestAddr slot, s16 fade, s32 kind) {
    if (slot == 0) return;
    release(g, slot);
    g.call(fn::music_slot_begin, slot, fade, kind);
}
GAME_ENTRY(8001A7F0, music_slot_restart)

static GuestAddr music_slot_request(Guest& g, s16 song, s16 fade, s32 kind) {
    const GuestAddr s = g.call(fn::music_slot_alloc);
    if (s == 0) return 0;
    slot_at(g, s).set_song(song);
    g.call(fn::music_slot_enqueue, s, fade, kind);
    return s;
}
GAME_ENTRY(8001A850, music_slot_request)

static void music_slot_yield(Guest& g, GuestAddr slot, s16 fade, s32 kind) {
    if (slot == 0) return;
    release(g, slot);
    g.call(fn::music_slot_enqueue, slot, fade, kind);
}
GAME_ENTRY(8001A8A0, music_slot_yield)

static void music_slot_stop(Guest& g, GuestAddr slot, s16 fade) {
    if (slot == 0) return;
    const MusicSlot s = slot_at(g, slot);
    if (!playing_states(s.state())) {
        g.call(fn::music_slot_free, slot);
        return;
    }
    g.call(fn::sound_cmd_queue_seq_stop, s.player(), fade);
    s.set_state(kSlotFadingOut);
    g.set(var::music_current_slot, g.call(fn::music_slot_partner, slot));
}
GAME_ENTRY(8001A900, music_slot_stop)

static void music_slot_stop_held(Guest& g, GuestAddr slot, s16 fade) {
    if (slot == 0) return;
    slot_at(g, slot).set_held(1);
    g.call(fn::music_slot_stop, slot, fade);
}
GAME_ENTRY(8001A97C, music_slot_stop_held)

static void music_slot_free(Guest& g, GuestAddr slot) {
    if (slot == 0) return;
    if (slot_at(g, slot).state() == kSlotRequested) g.call(fn::music_request_remove, slot);
    g.call(fn::music_slot_unbind, slot);
    g.call(fn::sound_cmd_remove_for_slot, slot);
    slot_at(g, slot).set_state(kSlotFree);
}
GAME_ENTRY(8001A9B0, music_slot_free)

// A slot's settings reach the engine only while its song may be playing.
static s32 music_slot_is_active(Guest& g, GuestAddr slot) {
    if (slot == 0) return 0;
    const s32 state = slot_at(g, slot).state();
    return state == kSlotPlaying || state == kSlotFadingOut || state == kSlotUnused5 ? 1 : 0;
}
GAME_ENTRY(8001AA08, music_slot_is_active)

static void music_slot_enqueue(Guest& g, GuestAddr slot, s16 fade, s32 kind) {
    const MusicSlot s = slot_at(g, slot);
    s.set_state(kSlotRequested);
    s.set_fade_in(fade);
    s.set_kind(kind);
    g.call(fn::music_request_push, slot);
}
GAME_ENTRY(8001AA4C, music_slot_enqueue)

// A background song stops the current song and its partner, a kind-1 song
// only the current song's partner; both are kept (held) once their players stop.
static void music_slot_begin(Guest& g, GuestAddr slot, s16 fade, s32 kind) {
    const MusicSlot s = slot_at(g, slot);
    s.set_state(kSlotBound);
    s.set_held(0);
    s.set_fade_in(fade);
    s.set_kind(kind);
    const GuestAddr current = g.get(var::music_current_slot);
    const GuestAddr partner = g.call(fn::music_slot_partner, current);
    if (kind == kSongBackground && current != 0) displace(g, current);
    if ((kind == kSongBackground || kind == kSongForeground) && partner != 0) displace(g, partner);
    s.set_player(static_cast<s16>(g.call(fn::music_slot_bind, slot)));
}
GAME_ENTRY(8001AA84, music_slot_begin)

static f32 music_abs(Guest&, f32 x) { return x < 0.0f ? -x : x; }
GAME_ENTRY(8001AB70, music_abs)

static void music_slot_push_params(Guest& g, GuestAddr slot) {
    if (g.call(fn::music_slot_is_active, slot) == 0) return;
    const MusicSlot s = slot_at(g, slot);
    // The mutes the channels have now; the sequence may have changed them.
    const audio::SequencePlayer p = player_of(g, s.player());
    u16 observed = 0;
    for (u32 n = 0; n < audio::kChannelsPerPlayer; ++n) {
        const GuestAddr channel = p.channel(n);
        if (channel == 0) continue;
        if ((g.view<audio::SequenceChannel>(channel).flags() & audio::kChannelFlag10) != 0)
            observed = static_cast<u16>(observed | 1u << n);
    }
    s.set_observed_mute_mask(observed);
    if (observed != s.mute_mask()) {
        const GuestAddr e = queue_setting(g, s, kCmdChannelMute);
        if (e != 0) g.view<SoundCmd>(e).set_mask(s.mute_mask_addr());
    }
    if (static_cast<f64>(g.call(fn::music_abs, s.volume().target() - s.volume().sent())) >
        g.get(kMusicVolumeSendThreshold))
        queue_ramp(g, s, kCmdPlayerVolume, s.volume_addr());
    if (s.tempo().target() != s.tempo().sent()) queue_ramp(g, s, kCmdTempo, s.tempo_addr());
    if (s.pitch_mask() != s.sent_pitch_mask() || s.pitch().target() != s.pitch().sent()) {
        const GuestAddr e = queue_setting(g, s, kCmdPitch);
        if (e != 0) {
            g.view<SoundCmd>(e).set_mask(s.pitch_mask_addr());
            g.call(fn::sound_ramp_step_pitch_group, e);
            s.set_sent_pitch_mask(s.pitch_mask());
        }
    }
}
GAME_ENTRY(8001ABE0, music_slot_push_params)

static void music_slot_set_volume(Guest& g, GuestAddr slot, f32 volume, s16 frames) {
    if (slot != 0) aim_sound_ramp(slot_at(g, slot).volume(), volume, frames);
}
GAME_ENTRY(8001ADC4, music_slot_set_volume)

static void music_slot_set_tempo(Guest& g, GuestAddr slot, s16 adjustment, s16 frames) {
    if (slot != 0) aim_sound_ramp(slot_at(g, slot).tempo(), static_cast<f32>(adjustment), frames);
}
GAME_ENTRY(8001ADE8, music_slot_set_tempo)

static void music_slot_set_mute_channel(Guest& g, GuestAddr slot, s16 channel, u8 flag) {
    if (slot == 0) return;
    const MusicSlot s = slot_at(g, slot);
    s.set_mute_mask(g.call(fn::channel_mask_with_bit, s.mute_mask(), channel, flag));
}
GAME_ENTRY(8001AE1C, music_slot_set_mute_channel)

static void music_slot_set_mute_mask(Guest& g, GuestAddr slot, u16 mask) {
    if (slot != 0) slot_at(g, slot).set_mute_mask(mask);
}
GAME_ENTRY(8001AE64, music_slot_set_mute_mask)

static void music_slot_set_pitch_channel(Guest& g, GuestAddr slot, s16 channel, u8 flag) {
    if (slot == 0) return;
    const MusicSlot s = slot_at(g, slot);
    s.set_pitch_mask(g.call(fn::channel_mask_with_bit, s.pitch_mask(), channel, flag));
}
GAME_ENTRY(8001AE7C, music_slot_set_pitch_channel)

static void music_slot_set_pitch_mask(Guest& g, GuestAddr slot, u16 mask) {
    if (slot != 0) slot_at(g, slot).set_pitch_mask(mask);
}
GAME_ENTRY(8001AEC4, music_slot_set_pitch_mask)

static void music_slot_set_pitch(Guest& g, GuestAddr slot, f32 ratio, s16 frames) {
    if (slot != 0) aim_sound_ramp(slot_at(g, slot).pitch(), ratio, frames);
}
GAME_ENTRY(8001AEDC, music_slot_set_pitch)

static void sound_noop_a(Guest&, u32, u32, u32, u32) {}
GAME_ENTRY(8001AF00, sound_noop_a)

static void sound_noop_b(Guest&, u32, u32, u32, u32) {}
GAME_ENTRY(8001AF14, sound_noop_b)

// The shift takes the bit number's low five bits, as the console's does.
static u16 channel_mask_with_bit(Guest&, u16 mask, s16 bit, u8 flag) {
    const u32 b = 1u << (static_cast<u32>(bit) & 31u);
    return static_cast<u16>(flag != 0 ? mask | b : mask & ~b);
}
GAME_ENTRY(8001AF28, channel_mask_with_bit)

// One step of the pitch ramp that follows, 4 bytes on, the mask a type-8
// command points to.
static void sound_ramp_step_pitch_group(Guest& g, GuestAddr e) {
    const SoundCmd c = g.view<SoundCmd>(e);
    c.set_value(step_sound_ramp(g.view<SoundRamp>(c.mask() + 4)));
}
GAME_ENTRY(8001BDB4, sound_ramp_step_pitch_group)

}  // namespace game::sound
