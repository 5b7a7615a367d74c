// Tracked sounds: the table of handles by kind and slot, the kinds' rows
// shared by the start and the update, and the level loops.
#include "game/sound/tracked.h"

#include "game/arith.h"
#include "game/audio/driver.h"
#include "game/sound/events.h"
#include "game/sound/handles.h"
#include "game/sound/lifecycle.h"
#include "game/sound/music_commands.h"
#include "game/sound/music_slots.h"
#include "game/sound/requests.h"
#include "play_rules.h"

namespace game::sound {

namespace {

using namespace rules;

// A run of kinds that play consecutive sounds the same way.
struct KindRow {
    s16 first, last, sound;
    s8 group;
    u8 priority;
    u8 flags;
};

constexpr KindRow kRegularKinds[] = {
    {1, 1, 58, 4, 3, kPositioned},
    {2, 2, 34, 4, 3, kShiftClass},
    {3, 3, 53, 4, 3, kShiftClass},
    {4, 4, 431, -1, 3, kPositioned},
    {5, 5, 51, 4, 3, kShiftClass},
    {6, 6, 72, -1, 6, kHeightPitch},
    {8, 8, 95, 3, 7, kFixed},
    {9, 10, 100, 3, 7, kFixed},
    {11, 11, 485, 3, 7, kFixed},
    {12, 12, 75, -1, 6, kPositioned},
    {13, 13, 57, -1, 6, kPositioned},
    {16, 16, 110, -1, 6, kPositioned},
    {17, 17, 73, -1, 6, kPositioned},
    {19, 19, 130, -1, 4, kPositioned},
    {20, 20, 113, -1, 4, kPositioned},
    {21, 21, 310, 0, 2, kFixed},
    {23, 23, 131, -1, 6, kPositioned},
    {24, 24, 133, -1, 6, kPositioned},
    {25, 26, 138, -1, 6, kPositioned},
    {27, 27, 66, -1, 6, kHeightPitch},
    {29, 29, 147, 3, 2, kPositioned},
    {31, 31, 151, -1, 2, kPositioned},
    {32, 32, 155, -1, 4, kPositioned},
    {33, 33, 76, -1, 6, kPositioned},
    {35, 35, 576, 0, 2, kPositioned},
    {36, 36, 175, -1, 4, kPositioned},
    {37, 37, 165, -1, 4, kPositioned},
    {40, 40, 89, 20, 4, kPositioned},
    {41, 41, 197, -1, 4, kPositioned},
    {44, 44, 256, -1, 4, kPositioned},
    {45, 45, 266, 3, 7, kFixed},
    {46, 46, 294, 15, 4, kPositioned},
    {48, 48, 326, -1, 4, kPositioned},
    {51, 52, 610, -1, 6, kPositioned},
    {53, 53, 303, -1, 6, kPositioned},
    {54, 54, 360, 4, 3, kShiftClass},
    {59, 59, 486, -1, 6, kPositioned},
    {60, 60, 296, 0, 2, kFixed},
    {61, 61, 422, 0, 2, kFixed},
    {62, 62, 340, 3, 7, kFixed},
    {63, 63, 433, -1, 6, kPositioned},
    {65, 66, 472, -1, 6, kPositioned},
    {67, 67, 475, -1, 6, kPositioned},
    {68, 68, 474, -1, 6, kPositioned},
    {73, 73, 476, -1, 6, kPositioned},
    {76, 76, 66, -1, 6, kHeightPitch},
    {77, 77, 577, 3, 7, kFixed},
    {78, 78, 537, -1, 2, kPositioned},
    {79, 79, 487, 3, 7, kFixed},
    {81, 81, 491, -1, 4, kPositioned},
    {83, 83, 505, -1, 6, kPositioned},
    {87, 87, 521, 0, 2, kPositioned},
    {89, 89, 534, -1, 6, kHeightPitch},
    {90, 90, 491, -1, 4, kPositioned},
    {92, 92, 570, -1, 4, kPositioned},
    {94, 94, 582, 13, 4, kPositioned},
    {95, 96, 580, 3, 7, kFixed},
    {97, 97, 585, -1, 6, kPositioned},
    {98, 98, 310, -1, 6, kHeightPitch},
    {99, 99, 604, 22, 4, kPositioned},
    {100, 100, 598, 0, 2, kFixed},
    {101, 101, 598, 0, 2, kFixed},
    {102, 102, 495, 10, 2, kFixed},
    {103, 103, 496, 13, 2, kFixed},
    {104, 104, 497, 12, 2, kFixed},
    {105, 105, 498, 14, 2, kFixed},
    {109, 109, 605, -1, 2, kFixed},
    {110, 110, 609, 22, 4, kFixed},
    {111, 112, 345, 25, 2, kFixed},
    {113, 114, 573, 26, 2, kFixed},
    {116, 116, 663, -1, 3, kPositioned},
};

// What the start or the update reads of the game data: each has its own copies.
struct Copies {
    PitchFactors pitch;
    Global<f64> kind43, kind57, kind64, kind70, kind75, kind84, kind86_pitch, kind86_volume, kind93, kind106;
    Global<s16> level50, level55;
};
constexpr Copies kStart{{kTrackedStartShiftFactor, kTrackedStartClass2And128, kTrackedStartClass4And16, kTrackedStartClass32,
                         kTrackedStartClass64},
                        kTrackedStartKind43Volume,
                        kTrackedStartKind57Volume,
                        kTrackedStartKind64Level,
                        kTrackedStartKind70Volume,
                        kTrackedStartKind75Volume,
                        kTrackedStartKind84Volume,
                        kTrackedStartKind86Pitch,
                        kTrackedStartKind86Volume,
                        kTrackedStartKind93Volume,
                        kTrackedStartKind106Volume,
                        var::tracked_start_level_50,
                        var::tracked_start_level_55};
constexpr Copies kUpdate{{kTrackedUpdateShiftFactor, kTrackedUpdateClass2And128, kTrackedUpdateClass4And16,
                          kTrackedUpdateClass32, kTrackedUpdateClass64},
                         kTrackedUpdateKind43Volume,
                         kTrackedUpdateKind57Volume,
                         kTrackedUpdateKind64Level,
                         kTrackedUpdateKind70Volume,
                         kTrackedUpdateKind75Volume,
                         kTrackedUpdateKind84Volume,
                         kTrackedUpdateKind86Pitch,
                         kTrackedUpdateKind86Volume,
                         kTrackedUpdateKind93Volume,
                         kTrackedUpdateKind106Volume,
                         var::tracked_update_level_50,
                         var::tracked_update_level_55};

// Kinds with rules of their own.
constexpr s32 kKindLevelLoud = 28;    // started and stopped by kind 50's level
constexpr s32 kKindChanging = 29;     // changes kinds 39, 47 and 56 while it plays
constexpr s32 kKindLevel = 50;
constexpr s32 kKindRequest = 117;     // asks for kind 118 by screen x
constexpr s32 kKindFollowing = 118;
constexpr s32 kKindSpared = 21;       // survives stopping every tracked sound

// The start's and update's frames and the locals whose addresses the pan
// conversion and kind 64's events get.
constexpr u32 kRowFrame = 0x60;
constexpr u32 kPanLocal = 0x2A;
constexpr u32 kVolumeLocal = 0x2C;
constexpr u32 kEventRecordLocal = 0x30;

// The centre of the screen in sound positions: kind 117 keeps the nearest request.
constexpr s32 kScreenCentre = 64;

f64 dbl(s32 v) { return static_cast<f64>(v); }

bool in_range(s32 kind, s16 slot) { return kind >= 0 && kind < kTrackedKindCount && slot >= 0 && slot < kTrackedSlots; }

GuestAddr word_addr(const Guest& g, s32 kind, s16 slot) {
    return g.get(var::tracked_sound_table).handle_addr(static_cast<u32>(kind * kTrackedSlots + slot));
}

bool kind29_busy(const Guest& g) { return g.call(fn::tracked_sound_state_impl, kKindChanging, s16{0}) == 1; }

f32 level_of(const Guest& g, s32 level) { return g.call(fn::tracked_sound_abs, static_cast<f32>(level)); }

// Kind 64: a rare crack (event 210, rarer still with event 211) whose level
// goes to the events in a record of its own.
void kind64_events(Guest& g, const SoundParams r, const Copies& c) {
    const s32 d = r.select_d();
    const u32 random = g.get(audio::var::random_value);
    if (random % 100 != 99) return;
    GuestFrame frame(g, kRowFrame);
    const GuestAddr own = frame.at(kEventRecordLocal);
    g.view<SoundParams>(own).set_select_d(trunc_to_s32(g.get(c.kind64) * dbl(60 - d) / 60.0));
    g.call(fn::sound_event_dispatch, 210, own);
    if (random % 200 == 199) g.call(fn::sound_event_dispatch, 211, own);
}

// Runs kind `kind`'s row: sound and playing rules, and its side actions.
void run_row(Guest& g, s32 kind, GuestAddr params, const Copies& c, Play& p) {
    for (const KindRow& row : kRegularKinds) {
        if (kind < row.first || kind > row.last) continue;
        p.set(row.sound + (kind - row.first), row.group, row.priority, row.flags);
        return;
    }
    const SoundParams r = g.view<SoundParams>(params);
    const bool has = params != 0;
    const s32 d = has ? r.select_d() : 0;
    switch (kind) {
    case 7:
        p.set(56, 3, 7, kFixed);
        if (has) p.pitch = single(0.75 + dbl(d) / 256.0);
        return;
    case 14: case 15: case 42: case 58: case 74: case 82: case 85: case 88: {
        const s16 sound = kind == 14 ? 73 : kind == 15 ? 59 : kind == 42 ? 215 : kind == 58 ? 73
                        : kind == 74 ? 477 : kind == 82 ? 494 : kind == 85 ? 506 : 522;
        p.set(sound, -1, kind == 74 || kind == 88 ? 4 : kind == 85 ? 5 : 6, kPositioned);
        if (has) p.volume = single(dbl(d) / 128.0);
        return;
    }
    case 115:
        p.set(662, -1, 3, kPositioned);
        if (has) p.volume = single(dbl(d) / 5.0);
        return;
    case 18:
        p.set(74, -1, 6, kPositioned);
        if (has) {
            p.volume = single(0.5 + dbl(d) / 256.0);
            p.pitch = single(1.0 + dbl(d) / 256.0);
        }
        return;
    case 80:
        p.set(484, -1, 6, kPositioned);
        if (has) p.volume = single(0.5 + dbl(d) / 256.0);
        return;
    case 69:
        p.set(445, -1, 6, kPositioned);
        if (has) p.volume = single((dbl(d) / 128.0) * (0.75 + dbl(r.select_e()) / 512.0));
        return;
    case 28:
        p.set(339, 4, 3, kPositioned | kShiftClass);
        p.volume = 0.75f;
        return;
    case 38:
        p.set(191, -1, 4, kPositioned);
        if (g.get(var::music_lock_flag) != 0) p.pitch = 0.0f;
        return;
    case 39:
        p.set(86, -1, 6, kPositioned);
        if (!kind29_busy(g)) p.pitch = 0.0f;
        return;
    case 47:
        p.set(310, -1, 6, kPositioned | kHeightPitch);
        if (kind29_busy(g)) p.volume = 0.5f;
        return;
    case 56:
        p.set(414, 19, 4, kPositioned);
        if (kind29_busy(g)) p.volume = 0.5f;
        return;
    case 57:
        p.set(130, -1, 6, kPositioned | kHeightPitch);
        p.volume = single(g.get(c.kind57));
        return;
    case 70: case 84:
        p.set(kind == 70 ? 139 : 505, -1, 6, kPositioned);
        p.volume = single(g.get(kind == 70 ? c.kind70 : c.kind84));
        return;
    case 43:
        p.set(418, -1, 6, kPositioned);
        if (has) p.volume = single(g.get(c.kind43) + dbl(d) / 128.0);
        return;
    case 75:
        p.set(478, -1, 6, kPositioned);
        if (has) p.volume = single(g.get(c.kind75) + dbl(d) / 256.0);
        return;
    case 93: {
        const GuestAddr main = g.get(var::music_main_slot);
        if (main != 0 && g.view<MusicSlot>(main).song() == 55) return;
        p.set(310, -1, 2, kPositioned);
        if (has) p.volume = single(g.get(c.kind93) + dbl(d) / 256.0);
        return;
    }
    case 86:
        p.set(72, -1, 6, kPositioned);
        if (has) {
            p.pitch = single(1.0 + (dbl(d) / 128.0) * g.get(c.kind86_pitch));
            p.volume = single(1.0 + (dbl(d) / 128.0) * g.get(c.kind86_volume));
        }
        return;
    case kKindLevel:
        // The loud companion starts when the level rises to 60 and stops below it.
        if (has) {
            if (level_of(g, d) >= 60.0f && level_of(g, g.get(c.level50)) < 60.0f)
                g.call(fn::tracked_sound_start_impl, kKindLevelLoud, s16{0}, params);
            if (level_of(g, d) < 60.0f) g.call(fn::tracked_sound_stop_impl, kKindLevelLoud, s16{0});
            g.set(c.level50, static_cast<s16>(d));
        }
        p.set(592, -1, 1, kFixed);
        return;
    case 55:
        if (has) {
            if (level_of(g, d) >= 120.0f && level_of(g, g.get(c.level55)) < 120.0f)
                g.call(fn::sound_event_dispatch, 175, params);
            if (level_of(g, d) < 60.0f) g.call(fn::func_80010A74, 24u);
            g.set(c.level55, static_cast<s16>(d));
        }
        p.set(592, -1, 1, kFixed);
        return;
    case 64:
        p.set(577, 3, 7, kFixed);
        if (has) {
            p.volume = single(dbl(d) / 128.0);
            if (d < 60) kind64_events(g, r, c);
        }
        return;
    case 106: {
        const GuestAddr main = g.get(var::music_main_slot);
        if (main == 0) return;
        p.set(g.view<MusicSlot>(main).volume().sent() > g.get(c.kind106) ? 526 : 655, 22, 2, kFixed);
        return;
    }
    case 107: case 108:
        g.call(fn::sound_event_dispatch, kind == 107 ? 658 : 659, params);
        return;
    case kKindRequest:
        // The request nearest the screen centre in a frame wins.
        if (has) {
            const s32 x = r.x();
            const s32 stored = g.get(var::sound_kind118_request);
            const s32 nearer = kScreenCentre - x < 0 ? x - kScreenCentre : kScreenCentre - x;
            const s32 held = kScreenCentre - stored < 0 ? stored - kScreenCentre : kScreenCentre - stored;
            if (nearer < held) g.set(var::sound_kind118_request, static_cast<s16>(x));
        }
        return;
    case kKindFollowing:
        p.set(665, 27, 2, kFixed);
        if (has) {
            const s32 x = r.x();
            if (x < 0) {
                p.pan = 30;
                p.volume = single(1.0 / (1.0 + dbl(-x) / 60.0));
            } else if (x > 127) {
                p.pan = 100;
                p.volume = single(1.0 / (1.0 + dbl(x - 127) / 60.0));
            }
        }
        return;
    default:  // 0, 22, 30, 34, 49, 71, 72 and 91 play nothing
        return;
    }
}

// Height pitch, pitch shift and class, then the pitch and the effect level
// go to the handle.
void apply_pitch_and_effect(const Guest& g, const Play& p, GuestAddr params, const Copies& c, GuestAddr handle) {
    f32 pitch = p.pitch;
    if ((p.flags & kHeightPitch) != 0 && params != 0)
        pitch = single(static_cast<f64>(pitch) - dbl(g.view<SoundParams>(params).y() - 64) / 800.0);
    if ((p.flags & kShiftClass) != 0) pitch = shifted_and_classed(g, pitch, params, c.pitch);
    g.call(fn::sound_handle_set_pitch, handle, pitch, s16{0});
    raise_effect_level(g, p, handle);
}

void stop_kind(const Guest& g, s32 kind) { g.call(fn::tracked_sound_stop_impl, kind, s16{0}); }

}  // namespace

static void sub_80011920(Guest&) {}
GAME_ENTRY(80011920, sub_80011920)

static s32 tracked_sound_state_impl(Guest& g, s32 kind, s16 slot) {
    if (!in_range(kind, slot)) return -1;
    return g.read_u32(word_addr(g, kind, slot)) != 0 ? 1 : 0;
}
GAME_ENTRY(80011928, tracked_sound_state_impl)

static void tracked_sound_stop_impl(Guest& g, s32 kind, s16 slot) {
    if (!in_range(kind, slot)) return;
    const GuestAddr word = word_addr(g, kind, slot);
    g.call(fn::sound_handle_stop, g.read_u32(word));
    g.write_u32(word, 0);
    if (kind == kKindLevel) {
        const GuestAddr loud = word_addr(g, kKindLevelLoud, 0);
        g.call(fn::sound_handle_stop, g.read_u32(loud));
        g.write_u32(loud, 0);
    }
}
GAME_ENTRY(80011990, tracked_sound_stop_impl)

static void tracked_sound_table_clear(Guest& g) {
    const TrackedSoundTable t = g.get(var::tracked_sound_table);
    for (u32 i = 0; i < TrackedSoundTable::handle_count; ++i) t.set_handle(i, 0);
}
GAME_ENTRY(80011A1C, tracked_sound_table_clear)

static void sound_stop_everything_impl(Guest& g) {
    g.call(fn::sound_handles_stop_all);
    g.call(fn::tracked_sound_table_clear);
}
GAME_ENTRY(80011C3C, sound_stop_everything_impl)

static void tracked_sounds_stop_all_impl(Guest& g) {
    for (s32 kind = 0; kind < kTrackedKindCount; ++kind) {
        if (kind == kKindSpared) continue;
        for (s16 slot = 0; slot < kTrackedSlots; ++slot) g.call(fn::tracked_sound_stop_impl, kind, slot);
    }
}
GAME_ENTRY(80011C64, tracked_sounds_stop_all_impl)

// A start always replaces what the slot played. The slot is checked as the
// state query checks it: the public calls do, and a start with any other
// slot would write outside the table.
static void tracked_sound_start_impl(Guest& g, s32 kind, s16 slot, GuestAddr params) {
    if (!in_range(kind, slot)) return;
    const GuestAddr word = word_addr(g, kind, slot);
    g.call(fn::sound_handle_stop, g.read_u32(word));
    g.write_u32(word, 0);
    Play p;
    run_row(g, kind, params, kStart, p);
    if (p.sound == -1) return;
    GuestAddr handle = 0;
    {
        GuestFrame frame(g, kRowFrame);
        const GuestAddr pan = frame.at(kPanLocal), volume = frame.at(kVolumeLocal);
        g.write_u16(pan, static_cast<u16>(p.pan));
        g.write_f32(volume, p.volume);
        if (p.positioned()) g.call(fn::sound_position_to_pan, params, pan, volume);
        handle = g.call(fn::sound_handle_play_tracked, p.sound, p.group, p.priority, g.read_s16(pan),
                        g.read_f32(volume));
    }
    g.write_u32(word, handle);
    apply_pitch_and_effect(g, p, params, kStart, handle);
}
GAME_ENTRY(80015E74, tracked_sound_start_impl)

static void tracked_sound_update_impl(Guest& g, s32 kind, s16 slot, GuestAddr params) {
    if (g.get(var::sound_paused) != 0) return;
    if (g.call(fn::tracked_sound_state_impl, kind, slot) != 1) return;
    Play p;
    run_row(g, kind, params, kUpdate, p);
    if (p.sound == -1) return;
    const GuestAddr handle = g.read_u32(word_addr(g, kind, slot));
    {
        GuestFrame frame(g, kRowFrame);
        const GuestAddr pan = frame.at(kPanLocal), volume = frame.at(kVolumeLocal);
        g.write_u16(pan, static_cast<u16>(p.pan));
        g.write_f32(volume, p.volume);
        if (p.positioned()) g.call(fn::sound_position_to_pan, params, pan, volume);
        g.call(fn::sound_handle_set_pan, handle, static_cast<u8>(g.read_s16(pan)), s16{0});
        g.call(fn::sound_handle_set_volume, handle, g.read_f32(volume), s16{0});
    }
    apply_pitch_and_effect(g, p, params, kUpdate, handle);
}
GAME_ENTRY(8001759C, tracked_sound_update_impl)

static void sound_level_loops_impl(Guest& g, s32 side, s16 level) {
    if (g.get(var::music_lock_flag) != 0) {
        for (const s32 kind : {111, 112, 113, 114}) stop_kind(g, kind);
        return;
    }
    if (side != 0 && side != 1) return;
    // Side 0: kinds 111 (above 210) and 112; side 1: kinds 113 (above 206) and 114.
    const s32 high = side == 0 ? 111 : 113, low = high + 1;
    const s16 threshold = side == 0 ? 210 : 206;
    s32 wanted = high;
    if (level > threshold) {
        stop_kind(g, low);
    } else {
        stop_kind(g, high);
        if (level < 30) {
            stop_kind(g, low);
            return;
        }
        wanted = low;
    }
    // A loop that already plays is left alone.
    if (g.call(fn::tracked_sound_state_impl, wanted, s16{0}) != 1)
        g.call(fn::tracked_sound_start_impl, wanted, s16{0}, GuestAddr{0});
}
GAME_ENTRY(80018CB0, sound_level_loops_impl)

}  // namespace game::sound
