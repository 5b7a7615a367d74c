// The face of the sound layer that object code sees: the public calls with
// their slot checks, the shared parameter record and its fillers, and the
// conversions of screen positions into sound positions, pan and attenuation.
#include "game/sound/requests.h"

#include "game/arith.h"
#include "game/sound/events.h"
#include "game/sound/handles.h"
#include "game/sound/lifecycle.h"
#include "game/sound/tracked.h"

namespace game::sound {

namespace {

// Screen coordinates beyond these count as these.
constexpr s32 kFarLeft = -320;
constexpr s32 kFarRight = 640;
// Fillers without a y place the sound at this screen height.
constexpr s32 kDefaultScreenY = 60;

// Pan and its far ends; a sound beyond them is attenuated by its distance.
constexpr s16 kLastPan = 127;
constexpr f64 kSideFalloff = 40.0;
constexpr f64 kHeightFalloff = 20.0;

// The pause and resume cue sounds.
constexpr s16 kPauseCue = 84;
constexpr s16 kResumeCue = 96;

SoundParams record(const Guest& g) { return g.get(var::sound_params_record); }

// The volume divided by 1 + distance / falloff; the distance as a single,
// the rest in double precision.
f32 attenuated(f32 volume, s32 distance, f64 falloff) {
    const f32 d = static_cast<f32>(distance);
    return static_cast<f32>(static_cast<f64>(volume) / (1.0 + static_cast<f64>(d) / falloff));
}

void play_cue(const Guest& g, s16 sound) { g.call(fn::sound_handle_play, sound, s16{0}, s16{2}, s16{63}, 1.0f); }

}  // namespace

static void sound_play_pause_cue(Guest& g) { play_cue(g, kPauseCue); }
GAME_ENTRY(80011A74, sound_play_pause_cue)

static void sound_play_resume_cue(Guest& g) { play_cue(g, kResumeCue); }
GAME_ENTRY(80011AAC, sound_play_resume_cue)

static void sound_position_to_pan(Guest& g, GuestAddr params, GuestAddr pan, GuestAddr volume) {
    if (params == 0) return;
    const SoundParams p = g.view<SoundParams>(params);
    const s32 x = p.x(), y = p.y();
    if (x < 0) {
        g.write_u16(pan, 0);
        g.write_f32(volume, attenuated(g.read_f32(volume), -x, kSideFalloff));
    } else if (x > kLastPan) {
        g.write_u16(pan, static_cast<u16>(kLastPan));
        g.write_f32(volume, attenuated(g.read_f32(volume), x - kLastPan, kSideFalloff));
    } else {
        g.write_u16(pan, static_cast<u16>(x));
    }
    if (y < 0) g.write_f32(volume, attenuated(g.read_f32(volume), -y, kHeightFalloff));
    else if (y > kLastPan) g.write_f32(volume, attenuated(g.read_f32(volume), y - kLastPan, kHeightFalloff));
}
GAME_ENTRY(80011AE4, sound_position_to_pan)

static f32 tracked_sound_abs(Guest&, f32 x) { return x < 0.0f ? -x : x; }
GAME_ENTRY(80011CF0, tracked_sound_abs)

static void sound_set_pitch_shift_impl(Guest& g, s16 value) {
    g.set(var::sound_pitch_shift_flag, static_cast<u8>(value));
}
GAME_ENTRY(80018C98, sound_set_pitch_shift_impl)

// Only the low 16 bits of a slot count.
static s32 sound_slot_index_valid(Guest&, u32 slot) {
    const s16 s = static_cast<s16>(slot);
    return s >= 0 && s < kTrackedSlotCount ? 1 : 0;
}
GAME_ENTRY(800677CC, sound_slot_index_valid)

static void sound_event_play(Guest& g, u32 event, GuestAddr params) {
    g.call(fn::sound_event_dispatch, static_cast<s32>(event), params);
}
GAME_ENTRY(80067818, sound_event_play)

static void tracked_sound_start(Guest& g, u32 kind, u32 slot, GuestAddr params) {
    if (g.call(fn::sound_slot_index_valid, slot) != 0)
        g.call(fn::tracked_sound_start_impl, static_cast<s32>(kind), static_cast<s16>(slot), params);
}
GAME_ENTRY(80067838, tracked_sound_start)

static void tracked_sound_stop(Guest& g, u32 kind, u32 slot) {
    if (g.call(fn::sound_slot_index_valid, slot) != 0)
        g.call(fn::tracked_sound_stop_impl, static_cast<s32>(kind), static_cast<s16>(slot));
}
GAME_ENTRY(80067878, tracked_sound_stop)

static void tracked_sounds_stop_all(Guest& g) { g.call(fn::tracked_sounds_stop_all_impl); }
GAME_ENTRY(800678B0, tracked_sounds_stop_all)

static void sound_stop_everything(Guest& g) { g.call(fn::sound_stop_everything_impl); }
GAME_ENTRY(800678D0, sound_stop_everything)

static void tracked_sound_update(Guest& g, u32 kind, u32 slot, GuestAddr params) {
    if (g.call(fn::sound_slot_index_valid, slot) != 0)
        g.call(fn::tracked_sound_update_impl, static_cast<s32>(kind), static_cast<s16>(slot), params);
}
GAME_ENTRY(800678F0, tracked_sound_update)

static s32 tracked_sound_is_active(Guest& g, u32 kind, u32 slot) {
    if (g.call(fn::sound_slot_index_valid, slot) == 0) return 0;
    return g.call(fn::tracked_sound_state_impl, static_cast<s32>(kind), static_cast<s16>(slot));
}
GAME_ENTRY(80067930, tracked_sound_is_active)

static void sound_pause(Guest& g) { g.call(fn::sound_pause_impl); }
GAME_ENTRY(80067970, sound_pause)

static void sound_resume(Guest& g) { g.call(fn::sound_resume_impl); }
GAME_ENTRY(80067990, sound_resume)

static void sound_set_pitch_shift(Guest& g, u32 value) {
    g.call(fn::sound_set_pitch_shift_impl, static_cast<s16>(value));
}
GAME_ENTRY(80067A50, sound_set_pitch_shift)

static void sound_level_loops(Guest& g, u32 side, s16 level) {
    g.call(fn::sound_level_loops_impl, static_cast<s32>(side), level);
}
GAME_ENTRY(80067ACC, sound_level_loops)

static s16 screen_to_sound_position(Guest&, s32 coordinate) {
    if (coordinate < kFarLeft) coordinate = kFarLeft - 1;
    if (coordinate > kFarRight) coordinate = kFarRight - 1;
    return static_cast<s16>(div_s32(coordinate * 10, 25));
}
GAME_ENTRY(80067B74, screen_to_sound_position)

static GuestAddr sound_params_at_screen_pos(Guest& g, s32 x, s32 y) {
    const SoundParams p = record(g);
    p.set_x(g.call(fn::screen_to_sound_position, x));
    p.set_y(g.call(fn::screen_to_sound_position, y));
    return p.addr();
}
GAME_ENTRY(80067BBC, sound_params_at_screen_pos)

static GuestAddr sound_params_pitch_at(Guest& g, s32 pitch_class, s32 x, s32 y) {
    const GuestAddr p = g.call(fn::sound_params_at_screen_pos, x, y);
    record(g).set_pitch_class(pitch_class);
    return p;
}
GAME_ENTRY(80067BF8, sound_params_pitch_at)

static GuestAddr sound_params_select8_at(Guest& g, s32 a, s32 x, s32 y) {
    const GuestAddr p = g.call(fn::sound_params_at_screen_pos, x, y);
    record(g).set_select_a(a);
    return p;
}
GAME_ENTRY(80067C30, sound_params_select8_at)

static GuestAddr sound_params_pitch_select8_at(Guest& g, s32 pitch_class, s32 a, s32 x, s32 y) {
    const GuestAddr p = g.call(fn::sound_params_select8_at, a, x, y);
    record(g).set_pitch_class(pitch_class);
    return p;
}
GAME_ENTRY(80067C68, sound_params_pitch_select8_at)

static GuestAddr sound_params_selectc_at(Guest& g, s32 b, s32 x, s32 y) {
    const GuestAddr p = g.call(fn::sound_params_at_screen_pos, x, y);
    record(g).set_select_b(b);
    return p;
}
GAME_ENTRY(80067CAC, sound_params_selectc_at)

static GuestAddr sound_params_pitch_selectc_at(Guest& g, s32 pitch_class, s32 b, s32 x, s32 y) {
    const GuestAddr p = g.call(fn::sound_params_selectc_at, b, x, y);
    record(g).set_pitch_class(pitch_class);
    return p;
}
GAME_ENTRY(80067CE4, sound_params_pitch_selectc_at)

static GuestAddr sound_params_select14(Guest& g, s32 d) {
    record(g).set_select_d(d);
    return record(g).addr();
}
GAME_ENTRY(80067D28, sound_params_select14)

static GuestAddr sound_params_select18(Guest& g, s32 e) {
    record(g).set_select_e(e);
    return record(g).addr();
}
GAME_ENTRY(80067D38, sound_params_select18)

static GuestAddr sound_params_select14_18(Guest& g, s32 d, s32 e) {
    record(g).set_select_d(d);
    record(g).set_select_e(e);
    return record(g).addr();
}
GAME_ENTRY(80067D48, sound_params_select14_18)

static GuestAddr sound_params_select14_at(Guest& g, s32 d, s32 x, s32 y) {
    const GuestAddr p = g.call(fn::sound_params_at_screen_pos, x, y);
    record(g).set_select_d(d);
    return p;
}
GAME_ENTRY(80067D5C, sound_params_select14_at)

static GuestAddr sound_params_pitch_select14_at(Guest& g, s32 pitch_class, s32 d, s32 x, s32 y) {
    const GuestAddr p = g.call(fn::sound_params_select14_at, d, x, y);
    record(g).set_pitch_class(pitch_class);
    return p;
}
GAME_ENTRY(80067D94, sound_params_pitch_select14_at)

static GuestAddr sound_params_pitch_select14_18_at(Guest& g, s32 pitch_class, s32 d, s32 e, s32 x, s32 y) {
    const GuestAddr p = g.call(fn::sound_params_select14_at, d, x, y);
    record(g).set_select_e(e);
    record(g).set_pitch_class(pitch_class);
    return p;
}
GAME_ENTRY(80067DD8, sound_params_pitch_select14_18_at)

static GuestAddr sound_params_select8_14_at(Guest& g, s32 a, s32 d, s32 x, s32 y) {
    const GuestAddr p = g.call(fn::sound_params_select8_at, a, x, y);
    record(g).set_select_d(d);
    return p;
}
GAME_ENTRY(80067E24, sound_params_select8_14_at)

static GuestAddr sound_params_select10(Guest& g, s32 c) {
    record(g).set_select_c(c);
    return record(g).addr();
}
GAME_ENTRY(80067E68, sound_params_select10)

static GuestAddr sound_params_at_x(Guest& g, s32 x) {
    return g.call(fn::sound_params_at_screen_pos, x, kDefaultScreenY);
}
GAME_ENTRY(80067E78, sound_params_at_x)

static GuestAddr sound_pos60_param4(Guest& g, s32 pitch_class, s32 x) {
    return g.call(fn::sound_params_pitch_at, pitch_class, x, kDefaultScreenY);
}
GAME_ENTRY(80067E98, sound_pos60_param4)

static GuestAddr sound_pos60_param8(Guest& g, s32 a, s32 x) {
    return g.call(fn::sound_params_select8_at, a, x, kDefaultScreenY);
}
GAME_ENTRY(80067EB8, sound_pos60_param8)

static GuestAddr sound_pos60_param4_8(Guest& g, s32 pitch_class, s32 a, s32 x) {
    return g.call(fn::sound_params_pitch_select8_at, pitch_class, a, x, kDefaultScreenY);
}
GAME_ENTRY(80067ED8, sound_pos60_param4_8)

static GuestAddr sound_pos60_paramc(Guest& g, s32 b, s32 x) {
    return g.call(fn::sound_params_selectc_at, b, x, kDefaultScreenY);
}
GAME_ENTRY(80067EF8, sound_pos60_paramc)

static GuestAddr sound_pos60_param4_c(Guest& g, s32 pitch_class, s32 b, s32 x) {
    return g.call(fn::sound_params_pitch_selectc_at, pitch_class, b, x, kDefaultScreenY);
}
GAME_ENTRY(80067F18, sound_pos60_param4_c)

static GuestAddr sound_pos60_param14(Guest& g, s32 d, s32 x) {
    return g.call(fn::sound_params_select14_at, d, x, kDefaultScreenY);
}
GAME_ENTRY(80067F38, sound_pos60_param14)

static GuestAddr sound_pos60_param8_14(Guest& g, s32 a, s32 d, s32 x) {
    return g.call(fn::sound_params_select8_14_at, a, d, x, kDefaultScreenY);
}
GAME_ENTRY(80067F58, sound_pos60_param8_14)

static s32 sound_play_on_free_slot(Guest& g, u32 kind, GuestAddr params) {
    for (s32 slot = 0; slot < kTrackedSlotCount; ++slot) {
        if (g.call(fn::tracked_sound_is_active, kind, static_cast<u32>(slot)) != 0) continue;
        g.call(fn::tracked_sound_start, kind, static_cast<u32>(slot), params);
        return slot;
    }
    return kTrackedSlotCount;  // every slot busy: nothing started
}
GAME_ENTRY(80067F78, sound_play_on_free_slot)

}  // namespace game::sound
