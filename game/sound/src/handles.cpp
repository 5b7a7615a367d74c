// Sound handles and their voices on sequence player 2: taking a handle,
// choosing or stealing a voice, following the channel until the sound ends,
// and turning parameter changes into one queued command per frame.
#include "game/sound/handles.h"

#include "game/arith.h"
#include "game/audio/players.h"
#include "game/sound/command_queue.h"

namespace game::sound {

namespace {

// Ports of the effects sequence: 0 and 1 prepare and release a voice, 4 and 5
// carry the sound number (its remainder and quotient by 128).
constexpr s16 kPortStart = 0;
constexpr s16 kPortRelease = 1;
constexpr s16 kPortSoundLow = 4;
constexpr s16 kPortSoundHigh = 5;
constexpr s32 kSoundsPerBank = 128;

constexpr f32 kNoVoice = -1.0f;
constexpr f32 kCentrePan = 63.0f;
constexpr s16 kLastPan = 127;

SoundHandle handle_at(const Guest& g, GuestAddr h) { return g.view<SoundHandle>(h); }
SoundHandle handle_index(const Guest& g, u32 i) { return g.view<SoundHandle>(kSoundHandlePool, i); }

bool owns_voice(s32 state) { return state >= kHandleVoiceTaken && state <= kHandleSounding; }
bool sounding(s32 state) { return state == kHandleStartSent || state == kHandleSounding; }

// The voices effects may use. The count is game data nothing checks: more
// than 16 would index past the priority table and the player's channels, so
// at most 16 are used, and a count of 0 or below leaves effects without one.
s32 effect_voices(const Guest& g) {
    const s32 n = g.get(kSoundEffectVoiceCount);
    if (n <= 0) return 0;
    return n > static_cast<s32>(kMaxEffectVoices) ? static_cast<s32>(kMaxEffectVoices) : n;
}

void queue_port(const Guest& g, s16 voice, s16 port, s16 value) {
    g.call(fn::sound_cmd_queue_channel_port, kEffectsPlayer, voice, port, value);
}

// One play, one-shot or tracked: the handle, or 0 with the pool full.
GuestAddr play(const Guest& g, s32 tracked, s16 sound, s16 group, s16 priority, s16 pan, f32 volume) {
    const GuestAddr h = g.call(fn::sound_handle_alloc);
    if (h == 0) return 0;
    const SoundHandle s = handle_at(g, h);
    s.set_tracked(tracked);
    s.set_sound(sound);
    s.set_priority(static_cast<f32>(priority));
    s.set_group(group);
    g.call(fn::sound_handle_set_pan_volume_now, h, pan, volume);
    const s32 voice = g.call(fn::sound_voice_choose, h);
    if (voice >= 0) {
        s.set_voice(static_cast<s16>(voice));
        g.call(fn::sound_handle_take_voice, h);
    } else if (tracked != 0) {
        s.set_state(kHandleWaiting);
    }
    return h;
}

// Queues one step of a ramp of a sounding handle.
void push_param(const Guest& g, GuestAddr h, s32 type, GuestAddr ramp) {
    const GuestAddr e = g.call(fn::sound_cmd_queue_for_handle, h);
    if (e == 0) return;  // the sent value did not move: the next frame tries again
    const SoundCmd c = g.view<SoundCmd>(e);
    c.set_type(type);
    c.set_step_source(ramp);
    g.call(fn::sound_ramp_step, e);
}

bool moved_beyond(const Guest& g, const SoundRamp r, f64 threshold) {
    return static_cast<f64>(g.call(fn::sound_abs, r.target() - r.sent())) > threshold;
}

}  // namespace

static void sound_handles_stop_all(Guest& g) {
    for (u32 i = 0; i < kSoundHandleCount; ++i)
        if (handle_index(g, i).state() != kHandleFree) g.call(fn::sound_cmd_remove_for_handle, handle_index(g, i).addr());
    g.call(fn::sound_handles_clear_states);
    g.call(fn::sound_effects_sequence_start);
}
GAME_ENTRY(8001AF80, sound_handles_stop_all)

static void sound_handles_update(Guest& g) {
    for (u32 i = 0; i < kSoundHandleCount; ++i) {
        const SoundHandle s = handle_index(g, i);
        const GuestAddr h = s.addr();
        switch (s.state()) {
        case kHandleWaiting: {
            const s32 voice = g.call(fn::sound_voice_choose, h);
            if (voice >= 0) {
                s.set_voice(static_cast<s16>(voice));
                g.call(fn::sound_handle_take_voice, h);
            }
            break;
        }
        case kHandleVoiceTaken:
            if (g.call(fn::sound_voice_busy, s.voice()) == 0 && s.paused() != 1)
                g.call(fn::sound_handle_start_on_voice, h);
            break;
        case kHandleStartSent:
            if (g.call(fn::sound_voice_busy, s.voice()) != 0) s.set_state(kHandleSounding);
            break;
        case kHandleSounding:
            if (g.call(fn::sound_voice_busy, s.voice()) == 0) {  // the sound ended
                s.set_state(kHandleFree);
                g.call(fn::sound_cmd_remove_for_handle, h);
            }
            break;
        default:
            break;
        }
        g.call(fn::sound_handle_push_params, h);
    }
}
GAME_ENTRY(8001B004, sound_handles_update)

static void sound_effects_sequence_start(Guest& g) {
    g.call(fn::sound_cmd_queue_seq_start, kEffectsPlayer, s16{0}, s16{0});
    g.call(fn::sound_cmd_queue_player_port_ramp, kEffectsPlayer, s16{0}, s16{0},
           static_cast<s16>(effect_voices(g)), s16{0});
}
GAME_ENTRY(8001B140, sound_effects_sequence_start)

static void sound_handle_set_pan_volume_now(Guest& g, GuestAddr h, s16 pan, f32 volume) {
    if (pan < 0) pan = 0;
    if (pan > kLastPan) pan = kLastPan;
    if (volume < 0.0f) volume = 0.0f;
    g.call(fn::sound_handle_set_pan, h, static_cast<u8>(pan), s16{0});
    g.call(fn::sound_handle_set_volume, h, volume, s16{0});
}
GAME_ENTRY(8001B17C, sound_handle_set_pan_volume_now)

static void sound_handle_take_voice(Guest& g, GuestAddr h) {
    const SoundHandle s = handle_at(g, h);
    s.set_state(kHandleVoiceTaken);
    // The effects sequence releases the channel, ending whatever it played.
    queue_port(g, s.voice(), kPortRelease, 0);
}
GAME_ENTRY(8001B200, sound_handle_take_voice)

static void sound_handle_start_on_voice(Guest& g, GuestAddr h) {
    const SoundHandle s = handle_at(g, h);
    s.set_state(kHandleStartSent);
    queue_port(g, s.voice(), kPortStart, 0);
    queue_port(g, s.voice(), kPortSoundLow, static_cast<s16>(rem_s32(s.sound(), kSoundsPerBank)));
    queue_port(g, s.voice(), kPortSoundHigh, static_cast<s16>(div_s32(s.sound(), kSoundsPerBank)));
    g.call(fn::sound_handle_reset_sent, h);
}
GAME_ENTRY(8001B23C, sound_handle_start_on_voice)

static GuestAddr sound_handle_alloc(Guest& g) {
    for (u32 i = 0; i < kSoundHandleCount; ++i) {
        const SoundHandle s = handle_index(g, i);
        if (s.state() != kHandleFree) continue;
        s.set_tag(-1);
        s.set_paused(0);
        s.set_priority(1.0f);
        s.volume().set_target(1.0f);
        s.pitch().set_target(1.0f);
        s.pan().set_target(kCentrePan);
        s.effect().set_target(0.0f);
        g.set(var::sound_last_handle, s.addr());
        return s.addr();
    }
    g.set(var::sound_last_handle, 0);
    return 0;
}
GAME_ENTRY(8001B2E0, sound_handle_alloc)

static void sound_handle_reset_sent(Guest& g, GuestAddr h) {
    const SoundHandle s = handle_at(g, h);
    s.volume().set_sent(1.0f);
    s.pan().set_sent(kCentrePan);
    s.pitch().set_sent(1.0f);
    s.effect().set_sent(0.0f);
    s.volume().set_frames(0);
    s.pan().set_frames(0);
    s.pitch().set_frames(0);
    s.effect().set_frames(0);
}
GAME_ENTRY(8001B36C, sound_handle_reset_sent)

static s32 sound_voice_choose(Guest& g, GuestAddr h) {
    const SoundHandle s = handle_at(g, h);
    f32 prio[kMaxEffectVoices];
    for (f32& p : prio) p = kNoVoice;
    s32 best = -1;
    f32 best_prio = kNoVoice;
    bool group_match = false;
    for (u32 i = 0; i < kSoundHandleCount; ++i) {
        const SoundHandle k = handle_index(g, i);
        if (!owns_voice(k.state())) continue;
        const f32 p = g.call(fn::sound_handle_effective_priority, k.addr());
        const s16 v = k.voice();
        if (v >= 0 && v < static_cast<s16>(kMaxEffectVoices)) prio[v] = p;
        if (s.group() >= 0 && k.group() == s.group()) {  // a later match wins
            best = v;
            best_prio = p;
            group_match = true;
        }
    }
    // A sound of a group only ever replaces its group's sound.
    if (!group_match) {
        const s32 voices = effect_voices(g);
        for (s32 v = 0; v < voices; ++v) {
            if (prio[v] == kNoVoice) return v;
            if (prio[v] > best_prio) {
                best = v;
                best_prio = prio[v];
            }
        }
    }
    const f32 own = g.call(fn::sound_handle_effective_priority, h);
    // A new sound steals on equal rank; a waiting tracked one only from a larger one.
    const bool steal = (s.state() == kHandleFree && best_prio >= own) || (s.state() == kHandleWaiting && best_prio > own);
    if (!steal || best == -1) return -1;
    const GuestAddr victim = g.call(fn::sound_voice_owner, static_cast<s16>(best));
    if (victim != 0) {
        const SoundHandle vs = handle_at(g, victim);
        if (vs.tracked() == 0) {
            vs.set_state(kHandleFree);
            g.call(fn::sound_cmd_remove_for_handle, victim);
        } else {
            vs.set_state(kHandleWaiting);  // looks for a voice again on later frames
        }
    }
    return best;
}
GAME_ENTRY(8001B3AC, sound_voice_choose)

static void sound_handles_clear_states(Guest& g) {
    for (u32 i = 0; i < kSoundHandleCount; ++i) handle_index(g, i).set_state(kHandleFree);
}
GAME_ENTRY(8001B5DC, sound_handles_clear_states)

// A voice is busy while player 2 is enabled and the channel's script plays a
// sound (its first layer is set).
static s32 sound_voice_busy(Guest& g, s16 voice) {
    if (voice < 0 || voice >= static_cast<s16>(kMaxEffectVoices)) return 0;
    const audio::SequencePlayer p =
        g.view<audio::SequencePlayer>(audio::sequence_player(static_cast<u32>(kEffectsPlayer)));
    if ((p.flags() & audio::kPlayerEnabled) == 0) return 0;
    return g.view<audio::SequenceChannel>(p.channel(static_cast<u32>(voice))).layer(0) != 0 ? 1 : 0;
}
GAME_ENTRY(8001B618, sound_voice_busy)

static GuestAddr sound_voice_owner(Guest& g, s16 voice) {
    for (u32 i = 0; i < kSoundHandleCount; ++i) {
        const SoundHandle k = handle_index(g, i);
        if (owns_voice(k.state()) && k.voice() == voice) return k.addr();
    }
    return 0;
}
GAME_ENTRY(8001B66C, sound_voice_owner)

static f32 sound_handle_effective_priority(Guest& g, GuestAddr h) {
    const SoundHandle s = handle_at(g, h);
    if (s.volume().target() == 0.0f) return g.get(kSilentHandlePriority);
    return s.priority();
}
GAME_ENTRY(8001B6F4, sound_handle_effective_priority)

static void sound_handle_play_default(Guest& g, s16 sound) {
    g.call(fn::sound_handle_play, sound, s16{-1}, s16{1}, s16{63}, 1.0f);
}
GAME_ENTRY(8001B730, sound_handle_play_default)

static GuestAddr sound_handle_play_tracked_default(Guest& g, s16 sound) {
    return g.call(fn::sound_handle_play_tracked, sound, s16{-1}, s16{1}, s16{63}, 1.0f);
}
GAME_ENTRY(8001B770, sound_handle_play_tracked_default)

static void sound_handle_play(Guest& g, s16 sound, s16 group, s16 priority, s16 pan, f32 volume) {
    if (g.get(var::sound_reset_pending) != 0) return;
    play(g, 0, sound, group, priority, pan, volume);
}
GAME_ENTRY(8001B7B0, sound_handle_play)

static GuestAddr sound_handle_play_tracked(Guest& g, s16 sound, s16 group, s16 priority, s16 pan, f32 volume) {
    return play(g, 1, sound, group, priority, pan, volume);
}
GAME_ENTRY(8001B84C, sound_handle_play_tracked)

static void sound_handle_stop(Guest& g, GuestAddr h) {
    if (h == 0) return;
    const SoundHandle s = handle_at(g, h);
    if (s.tracked() != 1) return;
    if (sounding(s.state())) queue_port(g, s.voice(), kPortRelease, 0);
    s.set_state(kHandleFree);
    g.call(fn::sound_cmd_remove_for_handle, h);
}
GAME_ENTRY(8001B8FC, sound_handle_stop)

static void sound_handles_pause(Guest& g, s32 pause) {
    const SavedPitches saved = g.get(var::sound_saved_pitch);
    for (u32 i = 0; i < kSoundHandleCount; ++i) {
        const SoundHandle s = handle_index(g, i);
        if (s.state() == kHandleFree) continue;
        if (pause != 0) {
            saved.set_pitch(i, s.pitch().target());
            s.set_paused(1);
            g.call(fn::sound_handle_set_pitch, s.addr(), 0.0f, s16{0});  // frequency 0: the sound freezes
        } else if (s.paused() != 0) {
            s.set_paused(0);
            g.call(fn::sound_handle_set_pitch, s.addr(), saved.pitch(i), s16{0});
        }
    }
}
GAME_ENTRY(8001B960, sound_handles_pause)

static s32 sound_handle_is_sounding(Guest& g, GuestAddr h) {
    if (h == 0) return 0;
    return sounding(handle_at(g, h).state()) ? 1 : 0;
}
GAME_ENTRY(8001BA50, sound_handle_is_sounding)

static f32 sound_abs(Guest&, f32 x) { return x < 0.0f ? -x : x; }
GAME_ENTRY(8001BA90, sound_abs)

static GuestAddr sound_cmd_queue_for_handle(Guest& g, GuestAddr h) {
    const GuestAddr e = g.call(fn::sound_cmd_alloc);
    if (e == 0) return 0;
    const SoundCmd c = g.view<SoundCmd>(e);
    c.set_key_kind(kKeyHandle);
    c.set_handle(h);
    c.set_player(kEffectsPlayer);
    c.set_channel(handle_at(g, h).voice());
    return e;
}
GAME_ENTRY(8001BABC, sound_cmd_queue_for_handle)

static void sound_handle_push_params(Guest& g, GuestAddr h) {
    const SoundHandle s = handle_at(g, h);
    if (!sounding(s.state())) return;
    if (moved_beyond(g, s.pitch(), g.get(kPitchSendThreshold))) push_param(g, h, kCmdPitch, s.pitch_addr());
    if (moved_beyond(g, s.volume(), g.get(kVolumeSendThreshold))) push_param(g, h, kCmdVolume, s.volume_addr());
    if (s.pan().target() != s.pan().sent()) push_param(g, h, kCmdPan, s.pan_addr());
    if (moved_beyond(g, s.effect(), g.get(kEffectSendThreshold))) push_param(g, h, kCmdEffect, s.effect_addr());
}
GAME_ENTRY(8001BB04, sound_handle_push_params)

static void sound_handle_set_volume(Guest& g, GuestAddr h, f32 volume, s16 frames) {
    if (h != 0) aim_sound_ramp(handle_at(g, h).volume(), volume, frames);
}
GAME_ENTRY(8001BC68, sound_handle_set_volume)

static void sound_handle_set_pan(Guest& g, GuestAddr h, u8 pan, s16 frames) {
    if (h != 0) aim_sound_ramp(handle_at(g, h).pan(), static_cast<f32>(pan), frames);
}
GAME_ENTRY(8001BC8C, sound_handle_set_pan)

static void sound_handle_set_pitch(Guest& g, GuestAddr h, f32 pitch, s16 frames) {
    if (h != 0) aim_sound_ramp(handle_at(g, h).pitch(), pitch, frames);
}
GAME_ENTRY(8001BCD0, sound_handle_set_pitch)

static void sound_handle_set_effect(Guest& g, GuestAddr h, u8 level, s16 frames) {
    if (h != 0) aim_sound_ramp(handle_at(g, h).effect(), static_cast<f32>(level), frames);
}
GAME_ENTRY(8001BCF4, sound_handle_set_effect)

// One step of the ramp a queued command points to: its value goes into the
// command and becomes the value sent.
static void sound_ramp_step(Guest& g, GuestAddr e) {
    const SoundCmd c = g.view<SoundCmd>(e);
    c.set_value(step_sound_ramp(g.view<SoundRamp>(c.step_source())));
}
GAME_ENTRY(8001BD40, sound_ramp_step)

}  // namespace game::sound
