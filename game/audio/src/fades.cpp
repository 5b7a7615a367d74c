// Player fades, and the volumes, pans and frequency scales carried from
// players and channels down to the layers' notes.
#include "game/audio/fades.h"

#include "game/audio/players.h"

namespace game::audio {

namespace {

constexpr s32 kPanWeightFull = 128;

u8 note_pan(const SequenceChannel c, const SequenceLayer l) {
    return static_cast<u8>((c.weighted_pan() + (kPanWeightFull - c.pan_weight()) * l.pan()) >> 7);
}

}  // namespace

// Only what changed is computed again, unless the layer's note is new.
static void seq_channel_sound_update(Guest& g, GuestAddr channel, u32 player_volume_changed) {
    const SequenceChannel c = g.view<SequenceChannel>(channel);
    const SequencePlayer p = g.view<SequencePlayer>(c.player());
    const u8 changes = c.change_flags();
    const bool volume = (changes & kChannelVolumeChanged) != 0 || player_volume_changed == 1;
    if (volume) {
        f32 v = (c.volume_scale() * c.volume()) * p.applied_volume();
        if ((p.flags() & kPlayerMuted) != 0 && (c.mute_behaviour() & kMuteScalesVolume) != 0) v = v * p.mute_volume_scale();
        c.set_applied_volume(v * v);
    }
    if ((changes & kChannelPanChanged) != 0) c.set_weighted_pan(s32{c.pan()} * s32{c.pan_weight()});
    for (u32 slot = 0; slot < kLayersPerChannel; ++slot) {
        const GuestAddr layer = c.layer(slot);
        if (layer == 0) continue;
        const SequenceLayer l = g.view<SequenceLayer>(layer);
        if ((l.flags() & kLayerEnabled) == 0 || l.note() == 0) continue;
        if ((l.flags() & kLayerNoteProperties) != 0) {
            l.set_note_frequency_scale(l.frequency_scale() * c.frequency_scale());
            l.set_note_velocity(c.applied_volume() * l.velocity());
            l.set_flags(l.flags() & ~kLayerNoteProperties);
            l.set_note_pan(note_pan(c, l));
            continue;
        }
        if ((changes & kChannelFrequencyChanged) != 0) l.set_note_frequency_scale(l.frequency_scale() * c.frequency_scale());
        if (volume) l.set_note_velocity(l.velocity() * c.applied_volume());
        if ((changes & kChannelPanChanged) != 0) l.set_note_pan(note_pan(c, l));
    }
    c.set_change_flags(0);
}
GAME_ENTRY(8000C910, seq_channel_sound_update)

// A fade reaches its target after exactly its ticks; a fade-out to stop
// disables the player in its last tick, before any channel is updated.
static void seq_player_sound_update(Guest& g, GuestAddr player) {
    const SequencePlayer p = g.view<SequencePlayer>(player);
    if (p.fade_timer() != 0) {
        f32 v = p.fade_volume() + p.fade_step();
        p.set_flags(p.flags() | kPlayerVolumePending);
        if (v > 1.0f) v = 1.0f;
        if (v < 0.0f) v = 0.0f;
        p.set_fade_volume(v);
        if (p.fade_timer() == 1) {
            p.set_fade_timer(0);
            if (p.fade_state() == kFadeOutStop) {
                g.call(fn::seq_player_disable, player);
                return;
            }
        } else {
            p.set_fade_timer(static_cast<u16>(p.fade_timer() - 1));
        }
    }
    const bool changed = (p.flags() & kPlayerVolumePending) != 0;
    if (changed) p.set_applied_volume(p.fade_volume() * p.volume());
    for (u32 i = 0; i < kChannelsPerPlayer; ++i) {
        const GuestAddr channel = p.channel(i);
        if ((g.view<SequenceChannel>(channel).flags() & kChannelEnabled) != 0)
            g.call(fn::seq_channel_sound_update, channel, changed ? 1u : 0u);
    }
    p.set_flags(p.flags() & ~kPlayerVolumePending);
}
GAME_ENTRY(8000CAB8, seq_player_sound_update)

}  // namespace game::audio
