#pragma once
// Tracked sounds: sounds kept by kind (0 to 118) and slot (0 to 9) so that
// their owner can steer them every frame and stop them, and the level loops
// that follow a level the caller computes.
#include "game/entry.h"
#include "game/record.h"

namespace game::sound {

inline constexpr s32 kTrackedKindCount = 119;
inline constexpr s32 kTrackedSlots = 10;

// The handle each kind plays in each slot (0: idle).
#define GAME_SOUND_TRACKED_TABLE_FIELDS(FIELD, ARRAY) \
    ARRAY(handle, GuestAddr, 0x00, kTrackedKindCount * kTrackedSlots)
KESTRO_RECORD(TrackedSoundTable, 4 * kTrackedKindCount * kTrackedSlots, GAME_SOUND_TRACKED_TABLE_FIELDS);

// The game-data factors and levels a kind's row uses; the start and the
// update each have their own copies.
inline constexpr Global<f64> kTrackedStartShiftFactor{0x800AED28u};
inline constexpr Global<f64> kTrackedStartClass2And128{0x800AEDB0u};
inline constexpr Global<f64> kTrackedStartClass4And16{0x800AEDB8u};
inline constexpr Global<f64> kTrackedStartClass64{0x800AEDC0u};
inline constexpr Global<f64> kTrackedStartClass32{0x800AEDC8u};
inline constexpr Global<f64> kTrackedUpdateShiftFactor{0x800AF000u};
inline constexpr Global<f64> kTrackedUpdateClass2And128{0x800AF088u};
inline constexpr Global<f64> kTrackedUpdateClass4And16{0x800AF090u};
inline constexpr Global<f64> kTrackedUpdateClass64{0x800AF098u};
inline constexpr Global<f64> kTrackedUpdateClass32{0x800AF0A0u};
inline constexpr Global<f64> kTrackedStartKind43Volume{0x800AECD8u};
inline constexpr Global<f64> kTrackedStartKind57Volume{0x800AECE0u};
inline constexpr Global<f64> kTrackedStartKind64Level{0x800AECE8u};
inline constexpr Global<f64> kTrackedStartKind70Volume{0x800AECF0u};
inline constexpr Global<f64> kTrackedStartKind75Volume{0x800AECF8u};
inline constexpr Global<f64> kTrackedStartKind84Volume{0x800AED00u};
inline constexpr Global<f64> kTrackedStartKind86Pitch{0x800AED08u};
inline constexpr Global<f64> kTrackedStartKind86Volume{0x800AED10u};
inline constexpr Global<f64> kTrackedStartKind93Volume{0x800AED18u};
inline constexpr Global<f64> kTrackedStartKind106Volume{0x800AED20u};
inline constexpr Global<f64> kTrackedUpdateKind43Volume{0x800AEFB0u};
inline constexpr Global<f64> kTrackedUpdateKind57Volume{0x800AEFB8u};
inline constexpr Global<f64> kTrackedUpdateKind64Level{0x800AEFC0u};
inline constexpr Global<f64> kTrackedUpdateKind70Volume{0x800AEFC8u};
inline constexpr Global<f64> kTrackedUpdateKind75Volume{0x800AEFD0u};
inline constexpr Global<f64> kTrackedUpdateKind84Volume{0x800AEFD8u};
inline constexpr Global<f64> kTrackedUpdateKind86Pitch{0x800AEFE0u};
inline constexpr Global<f64> kTrackedUpdateKind86Volume{0x800AEFE8u};
inline constexpr Global<f64> kTrackedUpdateKind93Volume{0x800AEFF0u};
inline constexpr Global<f64> kTrackedUpdateKind106Volume{0x800AEFF8u};

namespace var {
inline constexpr Global<TrackedSoundTable> tracked_sound_table{0x800BA530u};
// The levels kinds 50 and 55 saw last, one copy for the start and one for the update.
inline constexpr Global<s16> tracked_start_level_50{0x800992B4u};
inline constexpr Global<s16> tracked_start_level_55{0x800992B8u};
inline constexpr Global<s16> tracked_update_level_50{0x800992BCu};
inline constexpr Global<s16> tracked_update_level_55{0x800992C0u};
}  // namespace var

#define GAME_SOUND_TRACKED_FUNCTIONS(X)                                          \
    X(80011920, 0x8, sub_80011920, void())                                       \
    X(80011928, 0x68, tracked_sound_state_impl, s32(s32, s16))                   \
    X(80011990, 0x8C, tracked_sound_stop_impl, void(s32, s16))                   \
    X(80011A1C, 0x58, tracked_sound_table_clear, void())                         \
    X(80011C3C, 0x28, sound_stop_everything_impl, void())                        \
    X(80011C64, 0x8C, tracked_sounds_stop_all_impl, void())                      \
    X(80015E74, 0x1728, tracked_sound_start_impl, void(s32, s16, GuestAddr))     \
    X(8001759C, 0x1144, tracked_sound_update_impl, void(s32, s16, GuestAddr))    \
    X(80018CB0, 0x1B8, sound_level_loops_impl, void(s32, s16))
GAME_SOUND_TRACKED_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::sound
