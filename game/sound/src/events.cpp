// The sound event dispatcher: a table of regular events, the special events
// as code, and the common tail that starts the sound on a sound handle.
#include "game/sound/events.h"

#include <array>
#include <cmath>

#include "game/audio/driver.h"
#include "game/sound/handles.h"
#include "game/sound/lifecycle.h"
#include "game/sound/music_commands.h"
#include "game/sound/music_slots.h"
#include "game/sound/requests.h"
#include "game/sound/tracked.h"
#include "play_rules.h"

namespace game::sound {

// Chained events call the dispatcher itself, as the game's branch to its own
// start does.
static void sound_event_dispatch(Guest& g, s32 id, GuestAddr params);

namespace {

using namespace rules;

// A run of events that play consecutive sounds the same way.
struct EventRow {
    s16 first, last, sound;
    s8 group;
    u8 priority;
    u8 flags;
};

// The regular events, by id.
constexpr EventRow kRegularEvents[] = {
    {5, 5, 432, 4, 3, kJitter | kShiftClass},
    {6, 6, 12, 4, 3, kShiftClass},
    {9, 9, 44, 4, 3, kJitter | kShiftClass},
    {12, 12, 381, 4, 3, kJitter | kShiftClass},
    {13, 13, 519, -1, 2, kPositioned},
    {14, 14, 45, 4, 3, kShiftClass},
    {16, 16, 32, 4, 3, kShiftClass},
    {17, 17, 488, 4, 3, kJitter | kShiftClass},
    {19, 19, 14, 4, 3, kJitter | kShiftClass},
    {21, 21, 28, -1, 3, kPositioned},
    {22, 23, 17, 4, 3, kJitter},
    {24, 24, 25, 4, 3, kPositioned},
    {25, 25, 24, 4, 3, kJitter | kShiftClass},
    {26, 26, 375, 4, 3, kJitter | kShiftClass},
    {27, 27, 27, 5, 3, kPositioned},
    {32, 32, 60, -1, 4, kJitter},
    {33, 33, 347, -1, 4, kJitter},
    {34, 34, 71, -1, 4, kJitter},
    {35, 35, 62, -1, 4, kJitter},
    {37, 37, 64, -1, 4, kJitter},
    {38, 38, 63, -1, 6, kJitter},
    {40, 40, 47, 1, 2, kPositioned},
    {41, 41, 35, 5, 3, kPositioned},
    {42, 42, 239, -1, 3, kJitter},
    {43, 43, 92, 5, 4, kJitter},
    {44, 44, 13, 5, 3, kJitter},
    {47, 48, 93, -1, 4, kJitter},
    {50, 50, 107, -1, 4, kJitter},
    {51, 51, 111, -1, 6, kJitter},
    {52, 52, 117, -1, 4, kJitter},
    {53, 53, 199, -1, 2, kPositioned},
    {54, 54, 62, -1, 4, kJitter},
    {55, 55, 134, -1, 4, kJitter},
    {56, 58, 135, -1, 4, kPositioned},
    {59, 59, 67, 5, 3, kPositioned},
    {60, 60, 69, 5, 3, kJitter},
    {62, 62, 146, -1, 2, kPositioned},
    {63, 63, 152, -1, 4, kJitter},
    {64, 64, 156, -1, 4, kJitter},
    {65, 65, 160, -1, 6, kJitter},
    {66, 66, 77, 4, 3, kShiftClass},
    {67, 67, 157, -1, 4, kJitter},
    {68, 68, 161, -1, 2, kPositioned},
    {69, 69, 162, 6, 3, kJitter},
    {70, 70, 163, -1, 4, kJitter},
    {71, 71, 177, -1, 4, kJitter},
    {72, 72, 179, -1, 6, kJitter},
    {73, 73, 180, -1, 4, kJitter},
    {74, 74, 63, -1, 6, kJitter},
    {75, 76, 181, -1, 4, kJitter},
    {77, 77, 183, -1, 6, kJitter},
    {78, 78, 186, -1, 6, kJitter},
    {79, 79, 189, -1, 4, kJitter},
    {82, 82, 193, -1, 3, kJitter},
    {83, 83, 198, -1, 2, kFixed},
    {84, 84, 327, 0, 2, kFixed},
    {85, 85, 200, -1, 4, kJitter},
    {87, 88, 222, 20, 4, kPositioned},
    {89, 90, 236, -1, 4, kJitter},
    {91, 91, 238, 5, 3, kJitter},
    {93, 93, 240, -1, 2, kFixed},
    {94, 94, 242, -1, 4, kJitter},
    {95, 95, 244, -1, 4, kJitter},
    {97, 97, 595, -1, 4, kJitter},
    {98, 98, 594, -1, 4, kJitter},
    {99, 99, 259, -1, 4, kPositioned},
    {100, 101, 260, -1, 4, kJitter},
    {102, 102, 262, 2, 2, kFixed},
    {103, 103, 302, -1, 4, kJitter},
    {104, 104, 379, 4, 3, kShiftClass},
    {105, 107, 304, -1, 4, kJitter},
    {108, 108, 64, -1, 4, kJitter},
    {109, 109, 309, -1, 4, kJitter},
    {110, 110, 308, -1, 4, kJitter},
    {111, 111, 307, -1, 4, kJitter},
    {112, 112, 311, 0, 2, kFixed},
    {113, 114, 320, -1, 4, kJitter},
    {115, 115, 324, 5, 4, kJitter},
    {116, 116, 341, -1, 4, kJitter},
    {117, 117, 325, -1, 4, kPositioned},
    {119, 119, 333, -1, 4, kPositioned},
    {120, 120, 332, -1, 2, kShiftClass},
    {121, 121, 338, 4, 3, kFixed | kShiftClass},
    {122, 122, 355, 4, 3, kShiftClass},
    {123, 123, 417, 4, 3, kShiftClass},
    {124, 124, 373, 4, 3, kShiftClass},
    {125, 125, 373, -1, 3, kShiftClass},
    {126, 126, 373, -1, 3, kShiftClass},
    {127, 128, 423, -1, 6, kPositioned},
    {131, 131, 47, 1, 2, kPositioned},
    {132, 132, 372, -1, 2, kPositioned},
    {133, 133, 388, 4, 3, kJitter | kShiftClass},
    {134, 134, 389, 4, 2, kFixed},
    {135, 135, 429, -1, 2, kFixed},
    {136, 136, 39, 4, 3, kPositioned},
    {137, 138, 390, 4, 3, kPositioned},
    {139, 139, 385, -1, 4, kPositioned},
    {141, 141, 200, 5, 4, kJitter},
    {142, 142, 43, 0, 2, kFixed | kJitter},
    {143, 143, 386, 4, 3, kFixed},
    {144, 144, 324, -1, 4, kJitter},
    {145, 145, 324, -1, 4, kJitter},
    {146, 146, 182, -1, 4, kJitter},
    {147, 147, 596, -1, 4, kJitter},
    {149, 150, 434, -1, 4, kJitter},
    {157, 157, 437, -1, 6, kJitter},
    {158, 158, 438, -1, 4, kJitter},
    {159, 159, 439, -1, 6, kJitter},
    {160, 160, 322, -1, 2, kFixed},
    {162, 162, 572, -1, 2, kPositioned},
    {163, 163, 572, -1, 2, kPositioned},
    {164, 164, 572, -1, 2, kPositioned},
    {166, 166, 417, 4, 3, kShiftClass},
    {167, 167, 239, -1, 2, kFixed},
    {169, 169, 479, -1, 2, kPositioned},
    {170, 172, 480, -1, 4, kJitter},
    {173, 173, 483, -1, 4, kPositioned},
    {174, 174, 61, -1, 4, kJitter},
    {177, 177, 508, -1, 4, kJitter},
    {179, 179, 511, -1, 4, kJitter},
    {181, 181, 512, 22, 4, kPositioned},
    {182, 182, 514, -1, 4, kJitter},
    {184, 184, 510, -1, 4, kJitter},
    {185, 185, 509, -1, 4, kJitter},
    {186, 186, 520, -1, 4, kJitter},
    {187, 187, 128, 0, 2, kPositioned},
    {190, 191, 590, 0, 2, kFixed},
    {192, 192, 533, -1, 4, kPositioned},
    {193, 193, 523, -1, 4, kJitter},
    {194, 194, 291, 0, 2, kFixed},
    {195, 195, 569, -1, 4, kPositioned},
    {196, 196, 588, 0, 2, kFixed},
    {197, 197, 575, 0, 2, kFixed},
    {198, 198, 579, -1, 2, kFixed},
    {200, 200, 324, -1, 4, kJitter},
    {201, 201, 508, -1, 4, kJitter},
    {202, 202, 587, -1, 2, kShiftClass},
    {203, 203, 396, -1, 1, kFixed},
    {204, 204, 236, -1, 4, kJitter},
    {205, 206, 599, 0, 2, kFixed},
    {207, 207, 651, -1, 4, kFixed},
    {209, 209, 597, -1, 4, kJitter},
    {214, 214, 650, -1, 4, kJitter},
    {215, 215, 386, -1, 1, kFixed},
    {216, 216, 664, -1, 1, kFixed},
    {217, 217, 643, -1, 0, kFixed},
    {218, 218, 391, -1, 1, kFixed},
    {500, 501, 419, -1, 2, kFixed},
    {502, 502, 102, -1, 2, kFixed},
    {503, 503, 104, -1, 2, kPositioned},
    {504, 504, 105, -1, 4, kJitter},
    {505, 505, 48, 1, 2, kPositioned},
    {506, 506, 425, -1, 2, kPositioned},
    {508, 508, 124, -1, 2, kFixed},
    {509, 509, 112, 9, 4, kPositioned},
    {510, 511, 114, -1, 4, kJitter},
    {512, 512, 116, 11, 4, kJitter},
    {513, 513, 120, -1, 2, kPositioned},
    {514, 514, 121, -1, 2, kFixed},
    {515, 515, 85, 0, 2, kFixed},
    {516, 516, 79, 0, 2, kFixed},
    {517, 517, 118, 0, 2, kFixed},
    {518, 518, 119, -1, 2, kFixed},
    {519, 519, 128, 0, 2, kFixed},
    {520, 520, 5, 9, 4, kPositioned},
    {522, 522, 65, -1, 4, kJitter},
    {523, 523, 50, 12, 4, kJitter},
    {526, 526, 70, -1, 6, kJitter},
    {531, 531, 328, -1, 2, kFixed},
    {532, 532, 164, -1, 4, kJitter},
    {533, 533, 166, -1, 3, kPositioned},
    {534, 538, 167, -1, 2, kPositioned},
    {539, 540, 172, 1, 2, kPositioned},
    {541, 541, 150, 1, 2, kPositioned},
    {542, 542, 176, -1, 4, kJitter},
    {543, 543, 178, 1, 3, kJitter},
    {544, 545, 184, -1, 4, kPositioned},
    {546, 546, 87, -1, 3, kJitter},
    {547, 547, 88, -1, 4, kJitter},
    {548, 549, 194, -1, 6, kJitter},
    {550, 550, 196, 20, 4, kPositioned},
    {551, 552, 201, 0, 2, kFixed},
    {555, 556, 419, -1, 2, kFixed},
    {559, 559, 230, 5, 3, kPositioned},
    {562, 562, 353, -1, 4, kJitter},
    {563, 564, 234, -1, 4, kJitter},
    {565, 565, 245, -1, 6, kJitter},
    {572, 572, 252, -1, 4, kPositioned},
    {574, 574, 352, -1, 4, kJitter},
    {575, 575, 263, 20, 4, kPositioned},
    {576, 576, 264, 21, 4, kPositioned},
    {578, 578, 287, 23, 2, kFixed},
    {579, 579, 288, -1, 2, kFixed},
    {582, 582, 291, 0, 2, kFixed},
    {584, 584, 293, 1, 2, kPositioned},
    {585, 585, 295, 1, 2, kPositioned},
    {587, 588, 297, 16, 4, kJitter},
    {590, 590, 300, -1, 2, kFixed},
    {594, 594, 322, -1, 2, kFixed},
    {595, 595, 149, -1, 2, kFixed},
    {596, 596, 323, -1, 2, kFixed},
    {597, 597, 343, -1, 4, kPositioned},
    {598, 598, 382, -1, 4, kJitter},
    {599, 599, 299, -1, 4, kJitter},
    {601, 601, 351, -1, 4, kJitter},
    {602, 602, 348, 12, 4, kJitter},
    {603, 603, 349, 18, 4, kJitter},
    {604, 604, 255, -1, 4, kJitter},
    {605, 606, 353, -1, 4, kJitter},
    {607, 607, 427, -1, 2, kFixed},
    {609, 609, 363, 23, 2, kFixed},
    {610, 610, 361, 23, 2, kFixed},
    {611, 611, 428, 23, 2, kFixed},
    {612, 612, 589, 0, 2, kFixed},
    {614, 616, 399, 0, 2, kFixed},
    {618, 620, 407, -1, 4, kJitter},
    {621, 622, 411, -1, 2, kFixed},
    {623, 623, 410, 1, 2, kFixed},
    {624, 624, 413, -1, 4, kJitter},
    {626, 626, 416, -1, 2, kFixed},
    {627, 627, 126, -1, 4, kJitter},
    {629, 629, 442, 19, 4, kPositioned},
    {630, 630, 443, -1, 2, kFixed},
    {631, 631, 444, -1, 4, kJitter},
    {632, 632, 55, -1, 6, kJitter},
    {633, 633, 54, -1, 2, kPositioned},
    {634, 634, 441, -1, 6, kJitter},
    {635, 635, 109, -1, 4, kPositioned},
    {636, 636, 356, -1, 6, kJitter},
    {637, 637, 15, -1, 6, kJitter},
    {639, 639, 489, -1, 4, kPositioned},
    {640, 640, 490, -1, 2, kPositioned},
    {641, 641, 492, 11, 4, kPositioned},
    {642, 642, 493, -1, 4, kJitter},
    {643, 644, 499, 13, 4, kPositioned},
    {646, 646, 502, 14, 4, kPositioned},
    {647, 648, 516, -1, 4, kJitter},
    {649, 649, 518, 0, 2, kFixed},
    {650, 650, 515, 14, 4, kPositioned},
    {652, 652, 524, 13, 4, kPositioned},
    {653, 653, 527, 13, 4, kPositioned},
    {654, 654, 528, 12, 4, kPositioned},
    {655, 655, 525, 22, 4, kPositioned},
    {656, 656, 532, -1, 4, kPositioned},
    {657, 657, 603, 22, 4, kJitter},
    {658, 659, 601, -1, 2, kFixed},
    {660, 660, 614, -1, 2, kFixed},
    {1000, 1019, 267, 0, 2, kPositioned},
    {1020, 1039, 447, 0, 2, kPositioned},
    {1040, 1069, 538, 0, 2, kPositioned},
};

constexpr s32 kFirstTableSize = kFirstEventTableEnd;
constexpr s32 kSecondTableSize = kSecondEventTableEnd - kSecondEventTableStart;
constexpr s32 kThirdTableSize = kThirdEventTableEnd - kThirdEventTableStart;
constexpr s32 kEventCount = kFirstTableSize + kSecondTableSize + kThirdTableSize;

// An event's place in the three tables, -1 outside them.
constexpr s32 event_index(s32 id) {
    if (id >= 0 && id < kFirstEventTableEnd) return id;
    if (id >= kSecondEventTableStart && id < kSecondEventTableEnd) return kFirstTableSize + id - kSecondEventTableStart;
    if (id >= kThirdEventTableStart && id < kThirdEventTableEnd)
        return kFirstTableSize + kSecondTableSize + id - kThirdEventTableStart;
    return -1;
}

// For every event, its regular row or -1 (a special event).
constexpr std::array<s16, kEventCount> regular_rows_by_event() {
    std::array<s16, kEventCount> rows{};
    for (s16& r : rows) r = -1;
    s16 n = 0;
    for (const EventRow& row : kRegularEvents) {
        for (s32 id = row.first; id <= row.last; ++id) rows[static_cast<u32>(event_index(id))] = n;
        ++n;
    }
    return rows;
}
constexpr std::array<s16, kEventCount> kRegularRowOf = regular_rows_by_event();

constexpr s16 kCentrePan = 63;
// The dispatcher's frame and the locals whose addresses the pan conversion gets.
constexpr u32 kDispatchFrame = 0x40;
constexpr u32 kPanLocal = 0x2A;
constexpr u32 kVolumeLocal = 0x2C;

// Tracked kind 29, slot 0 changes several events while it plays.
constexpr s32 kChangingKind = 29;

bool kind29_busy(const Guest& g) { return g.call(fn::tracked_sound_state_impl, kChangingKind, s16{0}) == 1; }

u32 random_word(const Guest& g) { return g.get(audio::var::random_value); }

// The song of a music slot word, or -1 without a slot.
s32 song_of(const Guest& g, GuestAddr slot) { return slot == 0 ? -1 : g.view<MusicSlot>(slot).song(); }

// K^(D - 1): the pitch rises by the factor K for each step of D above 1.
f32 stepped_pitch(f64 k, s32 d) { return single(std::pow(k, static_cast<f64>(d) - 1.0)); }

// Alternates through a toggle byte: the first play at volume 1.0, the next at
// the quieter game-data volume.
f32 alternate(const Guest& g, Global<u8> toggle, Global<f64> quiet) {
    if (g.get(toggle) == 0) {
        g.set(toggle, 1);
        return 1.0f;
    }
    g.set(toggle, 0);
    return single(g.get(quiet));
}

// Events 86 and 212: the variant by D is kept for event 15.
void play_variant(const Guest& g, const SoundParams r, Play& p, bool others_play) {
    const s32 d = r.select_d();
    g.set(var::sound_event_variant, static_cast<s16>(d));
    s32 sound = others_play ? 519 : -1;
    if (d == -1) sound = 608;
    else if (d >= 1 && d <= 3) sound = 466 + d;
    else if (d == 8 || d == 9) sound = 462 + d;
    p.set(sound, -1, 2, kPositioned);
}

// The special events; false for a regular one.
bool special_event(Guest& g, s32 id, GuestAddr params, Play& p) {
    const SoundParams r = g.view<SoundParams>(params);
    const bool has = params != 0;
    const bool locked = g.get(var::music_lock_flag) != 0;
    switch (id) {
    case 0: case 20: case 31: case 188: case 524: case 527: case 528: case 561: case 566: case 567: case 568:
    case 569: case 570: case 580: case 581: case 583: case 589: case 591: case 592: case 661:
        return true;
    // Events 1, 2, 3, 7, 8 and 30 read their selector through the record
    // without testing it; given none they play nothing, as every other
    // selector event does without one.
    case 1: {
        if (!has) return true;
        static constexpr s16 kByA[] = {-1, 0, 1, 2, 3, 122, 187, 216, 219, 331, 0, 503};
        const s32 a = r.select_a();
        p.set(a >= 0 && a <= 11 ? kByA[a] : 0, 5, 5, kPositioned | kJitter);
        if (a == 10) p.volume = single(g.get(kEvent1Volume));
        return true;
    }
    case 2: {
        if (!has) return true;
        static constexpr s16 kByA[] = {-1, 8, 9, 10, 97, 123, 188, 217, 220, -1, 8, 504, 8};
        const s32 a = r.select_a();
        p.set(a >= 0 && a <= 12 ? kByA[a] : -1, 5, 3, kPositioned | kJitter);
        if (a == 10) p.volume = single(g.get(kEvent2Volume));
        return true;
    }
    case 3: {
        if (!has) return true;
        static constexpr s16 kByA[] = {-1, 4, 6, 7, 3, 122, 4, 218, 221, -1, 4, 4, 4};
        const s32 a = r.select_a();
        p.set(a >= 0 && a <= 12 ? kByA[a] : -1, 5, 5, kPositioned | kJitter);
        if (a == 10) p.volume = single(g.get(kEvent3Volume));
        return true;
    }
    case 4:
        if (song_of(g, g.get(var::music_main_slot)) == 12 || song_of(g, g.get(var::music_second_slot)) == 12)
            p.set(153, -1, 2, kFixed | kJitter | kShiftClass);
        else p.set(375 + static_cast<s32>(random_word(g) % 3), 4, 3, kPositioned | kJitter | kShiftClass);
        return true;
    case 7: case 8: {
        if (!has || locked) return true;
        const s32 b = r.select_b();
        if (b >= 0 && b <= 2) p.set((id == 7 ? 36 : 39) + b, 4, 3, kPositioned | kShiftClass);
        return true;
    }
    case 10: case 11:
        if (!locked) p.set(id == 10 ? 42 : 43, 4, 3, kPositioned | kJitter | kShiftClass);
        return true;
    case 15: {
        static constexpr s16 kByVariant[] = {394, 397, 398, 395};
        const s16 v = g.get(var::sound_event_variant);
        if (v >= 0 && v <= 3) p.set(kByVariant[v], 4, 3, kPositioned | kShiftClass);
        return true;
    }
    case 18: {
        static constexpr s16 kByMode[] = {20, 382, 20, 383};
        const s32 mode = g.get(var::music_channel_mode);
        if (mode >= 0 && mode <= 3) p.set(kByMode[mode], 4, 3, kPositioned | kShiftClass);
        return true;
    }
    case 28:
        if (kind29_busy(g)) p.set(49, -1, 6, kPositioned | kJitter);
        else sound_event_dispatch(g, 208, params);
        return true;
    case 29:
        if (!has) return true;
        p.set(586, 8, 6, kPositioned);
        if (r.select_d() >= 2) p.pitch = stepped_pitch(g.get(kEvent29PitchStep), r.select_d());
        return true;
    case 30: {
        if (!has) return true;
        const s32 d = r.select_d();
        p.set(d >= 1 && d <= 3 ? 79 + d : 83, 8, 4, kPositioned);
        return true;
    }
    case 36:
        p.set(29, -1, 4, kPositioned);
        if (has) p.pitch = single(1.0 + static_cast<f64>(r.select_d()) * g.get(kEvent36PitchPerLevel));
        return true;
    case 39:
        p.set(61, -1, 4, kPositioned | kJitter);
        p.volume = single(g.get(kEvent39Volume));
        return true;
    case 45: case 46:
        p.set(id == 45 ? 98 : 99, -1, 4, kPositioned | kJitter);
        if (kind29_busy(g)) p.pitch = single(g.get(id == 45 ? kEvent45Pitch : kEvent46Pitch));
        return true;
    case 49:
        p.set(106, -1, 3, kPositioned);
        p.volume = 0.5f;
        p.pitch = 0.875f;
        if (has) {
            p.volume = single(0.5 + static_cast<f64>(r.select_d()) / 256.0);
            p.pitch = single(1.0 + static_cast<f64>(r.select_d() - 64) / 512.0);
        }
        return true;
    case 61: case 148: case 558: case 577:
        p.set(id == 61 ? 145 : id == 148 ? 421 : id == 558 ? 229 : 265, -1, id == 61 || id == 148 ? 6 : 4,
              kPositioned | kJitter);
        if (kind29_busy(g)) p.volume = 0.5f;
        return true;
    case 586: case 600: case 625:
        p.set(id == 586 ? 228 : id == 600 ? 350 : 415, id == 625 ? 19 : 16, 4, kPositioned);
        if (kind29_busy(g)) p.volume = 0.5f;
        return true;
    case 80: case 81: case 176: case 183: case 651:
        if (locked) return true;
        if (id == 80) p.set(190, -1, 6, kPositioned | kJitter);
        else if (id == 81) p.set(192, -1, 4, kPositioned);
        else p.set(id == 176 ? 507 : id == 183 ? 510 : 523, -1, 4, kPositioned | kJitter);
        return true;
    case 86:
        sound_event_dispatch(g, 213, params);
        if (has) play_variant(g, r, p, true);
        return true;
    case 212:
        if (has) play_variant(g, r, p, false);
        return true;
    case 213:
        if (has && r.select_e() >= 2 && r.select_e() <= 30) p.set(613 + r.select_e(), -1, 0, kPositioned);
        return true;
    case 92: {
        if (!has) return true;
        static constexpr s16 kByD[] = {-1, 334, 239, 337};
        const s32 d = r.select_d();
        if (d >= 1 && d <= 3) p.set(kByD[d], -1, 3, kPositioned | kJitter);
        return true;
    }
    case 96:
        if (kind29_busy(g)) p.set(243, -1, 6, kPositioned | kJitter);
        return true;
    case 118: {
        if (locked) return true;
        static constexpr s16 kByMode[][2] = {{336, 335}, {331, 330}, {387, 384}, {331, 330}};
        const s32 mode = g.get(var::music_channel_mode);
        if (mode >= 0 && mode <= 3) p.set(kByMode[mode][random_word(g) & 1], 4, 3, kPositioned | kShiftClass);
        return true;
    }
    case 129:
        p.set((random_word(g) & 1) != 0 ? 358 : 374, 4, 5, kPositioned | kJitter | kShiftClass);
        p.volume = alternate(g, var::sound_event_toggle_129, kEvent129QuietVolume);
        return true;
    case 130:
        p.set(359, 4, 5, kPositioned | kJitter | kShiftClass);
        p.volume = alternate(g, var::sound_event_toggle_130, kEvent130QuietVolume);
        return true;
    case 175:
        p.set(342, 4, 3, kPositioned | kJitter | kShiftClass);
        p.volume = alternate(g, var::sound_event_toggle_175, kEvent175QuietVolume);
        return true;
    case 165: {
        const bool first = g.get(var::sound_event_toggle_165) == 0;
        g.set(var::sound_event_toggle_165, first ? 1 : 0);
        p.set(first ? 331 : 330, 4, 3, kPositioned | kJitter | kShiftClass);
        return true;
    }
    case 140:
        p.set(385, -1, 4, kPositioned);
        p.pitch = single(g.get(kEvent140Pitch));
        return true;
    case 571:
        p.set(63, -1, 6, kPositioned | kJitter);
        p.pitch = single(g.get(kEvent571Pitch));
        return true;
    case 151: case 152: case 153: case 154: case 155: case 156: {
        static constexpr s16 kSounds[] = {647, 646, 644, 648, 645, 649};
        sound_event_dispatch(g, 214, params);
        p.set(kSounds[id - 151], -1, 4, kPositioned);
        return true;
    }
    case 161: {
        const GuestAddr main = g.get(var::music_main_slot);
        if (main != 0) g.view<MusicSlot>(main).set_kind(1);
        g.call(fn::music_play_second, s16{64}, s16{0});
        return true;
    }
    case 168: case 530:
        if (!has) return true;
        if (id == 168) p.set(144, -1, 2, kFixed);
        else p.set(144, 1, 2, kPositioned);
        if (r.select_d() >= 2)
            p.pitch = stepped_pitch(g.get(id == 168 ? kEvent168PitchStep : kEvent530PitchStep), r.select_d());
        return true;
    case 178: {
        const GuestAddr main = g.get(var::music_main_slot);
        if (main == 0) return true;
        const bool odd = (random_word(g) & 1) != 0;
        p.set(song_of(g, main) == 37 ? (odd ? 593 : 652) : (odd ? 653 : 654), 22, 4, kPositioned | kJitter);
        return true;
    }
    case 180: {
        p.set(571, 22, 4, kPositioned | kJitter);
        const GuestAddr main = g.get(var::music_main_slot);
        if (!has || r.select_d() != 3 || main == 0) return true;
        if (song_of(g, main) == 53) {
            g.call(fn::music_stop_main, s16{0});
            g.set(var::music_lock_flag, 1);
        } else {
            p.sound = 656;
        }
        return true;
    }
    case 189: case 210: case 211:
        if (id == 189) p.set(531, 14, 4, kPositioned);
        else p.set(id == 210 ? 607 : 606, -1, 6, kFixed | kJitter);
        if (has) p.volume = single(static_cast<f64>(r.select_d()) / 128.0);
        return true;
    case 199: p.set(192, -1, 4, kPositioned | kJitter); p.volume = single(g.get(kEvent199Volume)); return true;
    case 208: p.set(508, -1, 3, kPositioned | kJitter); p.volume = single(g.get(kEvent208Volume)); return true;
    case 573: p.set(254, -1, 4, kPositioned | kJitter); p.volume = single(g.get(kEvent573Volume)); return true;
    case 628: p.set(440, -1, 4, kPositioned | kJitter); p.volume = single(g.get(kEvent628Volume)); return true;
    case 638: p.set(154, -1, 6, kPositioned | kJitter); p.volume = single(g.get(kEvent638Volume)); return true;
    case 613: p.set(589, 0, 2, kFixed); p.volume = single(g.get(kEvent613Volume)); return true;
    case 507:
        g.call(fn::sound_level_loops_impl, 1, s16{0});
        p.set(426, -1, 2, kPositioned);
        return true;
    case 521:
        p.set(129, 10, 4, kPositioned);
        if (has) p.pitch = single(1.0 + static_cast<f64>(r.select_d()) / 12.0);
        return true;
    case 525:
        sound_event_dispatch(g, 172, params);
        p.set(613, -1, 2, kFixed);
        return true;
    case 529: {
        const s16 count = static_cast<s16>(g.get(var::sound_event_counter) + 1);
        g.set(var::sound_event_counter, count);
        if (count == 3) {
            g.set(var::sound_event_counter, 0);
            if (song_of(g, g.get(var::music_main_slot)) == 14) g.call(fn::music_stop_main, s16{0});
        }
        p.set(143, 12, 4, kPositioned | kJitter);
        return true;
    }
    case 553: case 554: {
        const s32 d = has ? r.select_d() : 0;
        if (d >= 1 && d <= 6) p.set((id == 553 ? 202 : 208) + d, 0, 2, kFixed);
        return true;
    }
    case 557:
        p.set(568, -1, 4, kPositioned);
        if (has) p.pitch = single(1.0 + static_cast<f64>(r.select_d()) * g.get(kEvent557PitchPerLevel));
        return true;
    case 560: {
        if (!has) return true;
        static constexpr s16 kByD[] = {-1, 583, 584, 583, 583, 584, 583, 583, 584, 583, 584, 583, 584, 232};
        const s32 d = r.select_d();
        if (d >= 1 && d <= 13) p.set(kByD[d], -1, 6, kPositioned | kJitter);
        return true;
    }
    case 593: {
        if (!has) return true;
        static constexpr s16 kByC[] = {322, 149, 322, 322, 322, 149, 149, 322, 322,
                                       322, 322, 322, 322, 322, 323, 323, 149};
        const s32 c = r.select_c();
        if (c >= 0 && c <= 16) p.set(kByC[c], 24, 2, kFixed);
        return true;
    }
    case 608: {
        const s32 d = has ? r.select_d() : 0;
        if (d >= 1 && d <= 8) p.set(363 + d, -1, 2, kFixed);
        return true;
    }
    case 617: {
        const s32 d = has ? r.select_d() : 0;
        if (d >= 1 && d <= 5) p.set(656 + d, -1, 3, kPositioned);
        return true;
    }
    case 645:
        if (!has) return true;
        if (r.select_d() == 2) g.set(var::sound_event_645_flag, 1);
        p.set(r.select_d() == 2 ? 530 : 501, 14, 4, kPositioned);
        return true;
    default:
        return false;
    }
}

constexpr PitchFactors kEventPitchFactors{kEventPitchShiftFactor, kEventClassFactor2And128,
                                          kEventClassFactor4And16, kEventClassFactor32, kEventClassFactor64};

}  // namespace

static void sound_event_dispatch(Guest& g, s32 id, GuestAddr params) {
    const s32 index = event_index(id);
    if (index < 0) return;
    Play p;
    const s16 row = kRegularRowOf[static_cast<u32>(index)];
    if (row >= 0) {
        const EventRow& e = kRegularEvents[row];
        p.set(e.sound + (id - e.first), e.group, e.priority, e.flags);
    } else {
        special_event(g, id, params, p);
    }
    if (p.sound == -1) return;

    GuestFrame frame(g, kDispatchFrame);
    const GuestAddr pan = frame.at(kPanLocal), volume = frame.at(kVolumeLocal);
    g.write_u16(pan, static_cast<u16>(kCentrePan));
    g.write_f32(volume, p.volume);
    if (p.positioned()) g.call(fn::sound_position_to_pan, params, pan, volume);
    g.call(fn::sound_handle_play, p.sound, p.group, p.priority, g.read_s16(pan), g.read_f32(volume));
    // Nothing started while the engine's reset waits for its answer.
    if (g.get(var::sound_reset_pending) != 0) return;

    f32 pitch = p.pitch;
    if ((p.flags & kJitter) != 0) {
        const s32 r = static_cast<s32>(g.get(audio::var::random_value) & 15);
        pitch = single(static_cast<f64>(pitch) + static_cast<f64>(8 - r) / 100.0);
    }
    if ((p.flags & kShiftClass) != 0) pitch = shifted_and_classed(g, pitch, params, kEventPitchFactors);
    const GuestAddr handle = g.get(var::sound_last_handle);
    g.call(fn::sound_handle_set_pitch, handle, pitch, s16{0});
    raise_effect_level(g, p, handle);
}
GAME_ENTRY(80011D1C, sound_event_dispatch)

}  // namespace game::sound
