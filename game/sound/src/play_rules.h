#pragma once
// What sound events and tracked kinds share: the flags of a row, the row's
// decisions, the pitch shift and class factors, and the raised effect level.
#include "game/record.h"
#include "game/sound/events.h"
#include "game/sound/handles.h"
#include "game/sound/lifecycle.h"
#include "game/sound/music_commands.h"
#include "game/sound/requests.h"

namespace game::sound::rules {

// How a row plays: positioned (pan and attenuation from the record, and the
// raised effect level) unless fixed; jitter adds -0.07..+0.08 to the pitch;
// height pitch raises sounds high on the screen; shift and class let the
// pitch shift and the record's pitch class apply.
inline constexpr u8 kPositioned = 0;
inline constexpr u8 kFixed = 1;
inline constexpr u8 kJitter = 2;
inline constexpr u8 kShiftClass = 4;
inline constexpr u8 kHeightPitch = 8;

// What a row decided.
struct Play {
    s16 sound = -1;
    s16 group = -1;
    s16 priority = 0;
    u8 flags = kPositioned;
    f32 volume = 1.0f;
    f32 pitch = 1.0f;
    s16 pan = 63;

    void set(s32 s, s16 g, s16 p, u8 f) {
        sound = static_cast<s16>(s);
        group = g;
        priority = p;
        flags = f;
    }
    bool positioned() const { return (flags & kFixed) == 0; }
};

// The game-data factors of the pitch shift and of the pitch classes.
struct PitchFactors {
    Global<f64> shift, class2_128, class4_16, class32, class64;
};

inline f32 single(f64 v) { return static_cast<f32>(v); }

// The pitch shift and the record's class factor (classes 2 and 128, 4 and
// 16, 32, 64; any other class none), each in double precision and stored as
// a single.
inline f32 shifted_and_classed(const Guest& g, f32 pitch, GuestAddr params, const PitchFactors& f) {
    if (g.get(var::sound_pitch_shift_flag) != 0) pitch = single(static_cast<f64>(pitch) * g.get(f.shift));
    if (params == 0) return pitch;
    switch (g.view<SoundParams>(params).pitch_class()) {
    case 2: case 128: return single(static_cast<f64>(pitch) * g.get(f.class2_128));
    case 4: case 16: return single(static_cast<f64>(pitch) * g.get(f.class4_16));
    case 32: return single(static_cast<f64>(pitch) * g.get(f.class32));
    case 64: return single(static_cast<f64>(pitch) * g.get(f.class64));
    default: return pitch;
    }
}

// A positioned sound gets the raised effect level while the flag is set,
// except in the scene without one, where the flag is cleared instead.
inline void raise_effect_level(const Guest& g, const Play& p, GuestAddr handle) {
    if (!p.positioned() || g.get(var::sound_effect_level_flag) == 0) return;
    if (g.get(var::sound_scene) == kSceneWithoutEffectLevel) g.set(var::sound_effect_level_flag, 0);
    else g.call(fn::sound_handle_set_effect, handle, kRaisedEffectLevel, s16{0});
}

}  // namespace game::sound::rules
