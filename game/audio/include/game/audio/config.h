#pragma once
// Audio configurations: the presets in the game's data, and the set-up that
// starts a configuration period by rebuilding everything in the configuration
// pool from one preset.
#include "game/entry.h"
#include "game/record.h"

namespace game::audio {

#define GAME_AUDIO_CONFIG_PRESET_FIELDS(FIELD, ARRAY)              \
    FIELD(rate, u32, 0x00) /* Hz; only the low 16 bits are used */ \
    FIELD(frames_per_task, u8, 0x04)                               \
    FIELD(notes, u8, 0x05)                                         \
    FIELD(players, u8, 0x06)                                       \
    FIELD(reverbs, u8, 0x07)                                       \
    FIELD(reverb_presets, GuestAddr, 0x08)                         \
    FIELD(header_value, u16, 0x0C)                                 \
    ARRAY(persistent_area, u32, 0x10, 3) /* per table kind */      \
    ARRAY(two_sided_area, u32, 0x1C, 3)                            \
    FIELD(persistent_sample_cache, u32, 0x28)                      \
    FIELD(temporary_sample_cache, u32, 0x2C)
KESTRO_RECORD(ConfigPreset, 48, GAME_AUDIO_CONFIG_PRESET_FIELDS);

inline constexpr GuestAddr kConfigPresets = 0x80099164u;

// Game data that enters only the tempo divisor.
inline constexpr Global<f32> kTempoScale{0x800ABC00u};
inline constexpr Global<s16> kTempoDenominator{0x800AC3B2u};

#define GAME_AUDIO_CONFIG_FUNCTIONS(X) X(80004DD4, 0x86C, audio_config_init, void())
GAME_AUDIO_CONFIG_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::audio
