#pragma once
// Sound events: the numbered one-shot sounds that all game code asks for. An
// event picks its sound number and playing rules, may choose among variants
// by the parameter record, by game state or by chance, may play another event
// first, and then starts its sound on a sound handle with pan, volume, pitch
// and effect level worked out in one common tail.
#include "game/entry.h"
#include "game/record.h"

namespace game::sound {

// Event ids in the three ranges of the game's tables; every other id plays
// nothing.
inline constexpr s32 kFirstEventTableEnd = 219;
inline constexpr s32 kSecondEventTableStart = 500;
inline constexpr s32 kSecondEventTableEnd = 662;
inline constexpr s32 kThirdEventTableStart = 1000;
inline constexpr s32 kThirdEventTableEnd = 1070;

// The effect level a positioned sound gets while sound_effect_level_flag is set.
inline constexpr u8 kRaisedEffectLevel = 80;

// Game data: the pitch factors of the pitch shift and of the pitch classes.
inline constexpr Global<f64> kEventPitchShiftFactor{0x800AEA58u};
inline constexpr Global<f64> kEventClassFactor4And16{0x800AEA50u};
inline constexpr Global<f64> kEventClassFactor2And128{0x800AEAE0u};
inline constexpr Global<f64> kEventClassFactor64{0x800AEAE8u};
inline constexpr Global<f64> kEventClassFactor32{0x800AEAF0u};

// Game data: volumes and pitches of single events.
inline constexpr Global<f64> kEvent1Volume{0x800AD9C0u};
inline constexpr Global<f64> kEvent2Volume{0x800ADA08u};
inline constexpr Global<f64> kEvent3Volume{0x800ADA50u};
inline constexpr Global<f64> kEvent29PitchStep{0x800ADB48u};
inline constexpr Global<f64> kEvent36PitchPerLevel{0x800ADB80u};
inline constexpr Global<f64> kEvent39Volume{0x800ADBA0u};
inline constexpr Global<f64> kEvent45Pitch{0x800ADBD8u};
inline constexpr Global<f64> kEvent46Pitch{0x800ADBE8u};
inline constexpr Global<f64> kEvent129QuietVolume{0x800ADEB8u};
inline constexpr Global<f64> kEvent130QuietVolume{0x800ADEC8u};
inline constexpr Global<f64> kEvent140Pitch{0x800ADF20u};
inline constexpr Global<f64> kEvent168PitchStep{0x800AE000u};
inline constexpr Global<f64> kEvent175QuietVolume{0x800AE040u};
inline constexpr Global<f64> kEvent199Volume{0x800AE100u};
inline constexpr Global<f64> kEvent208Volume{0x800AE150u};
inline constexpr Global<f64> kEvent530PitchStep{0x800AE330u};
inline constexpr Global<f64> kEvent557PitchPerLevel{0x800AE448u};
inline constexpr Global<f64> kEvent571Pitch{0x800AE4C8u};
inline constexpr Global<f64> kEvent573Volume{0x800AE4E0u};
inline constexpr Global<f64> kEvent613Volume{0x800AE660u};
inline constexpr Global<f64> kEvent628Volume{0x800AE6F8u};
inline constexpr Global<f64> kEvent638Volume{0x800AE750u};

namespace var {
// Events 129, 130, 165 and 175 alternate through these.
inline constexpr Global<u8> sound_event_toggle_129{0x800992A0u};
inline constexpr Global<u8> sound_event_toggle_130{0x800992A4u};
inline constexpr Global<u8> sound_event_toggle_165{0x800992A8u};
inline constexpr Global<u8> sound_event_toggle_175{0x800992ACu};
// Set by event 645 with selector D 2.
inline constexpr Global<u8> sound_event_645_flag{0x800992B0u};
// Counts event 529 up to 3 (the music commands clear it).
inline constexpr Global<s16> sound_event_counter{0x8009928Cu};
// The variant events 86 and 212 chose last, which event 15 plays by.
inline constexpr Global<s16> sound_event_variant{0x800BB7D0u};
}  // namespace var

#define GAME_SOUND_EVENTS_FUNCTIONS(X) X(80011D1C, 0x4158, sound_event_dispatch, void(s32, GuestAddr))
GAME_SOUND_EVENTS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::sound
