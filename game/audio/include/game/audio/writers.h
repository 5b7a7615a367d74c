#pragma once
// The command writers: each packs one 8-byte command for the audio microcode
// (w0 at the address, w1 after it) and does nothing else; the caller moves on
// by 8 bytes.
#include "game/entry.h"

namespace game::audio {

// Opcodes of the audio microcode's commands.
inline constexpr u32 kOpClearBuffer = 0x02;
inline constexpr u32 kOpBlockMultiply03 = 0x03;
inline constexpr u32 kOpFilter = 0x07;
inline constexpr u32 kOpSetBuffer = 0x08;
inline constexpr u32 kOpInterleave = 0x0D;
inline constexpr u32 kOpGain = 0x0E;
inline constexpr u32 kOpTakeEvenSamples = 0x11;
inline constexpr u32 kOpEnvSetup1 = 0x12;
inline constexpr u32 kOpLoadBuffer = 0x14;
inline constexpr u32 kOpSaveBuffer = 0x15;
inline constexpr u32 kOpEnvSetup2 = 0x16;
inline constexpr u32 kOpS8Decode = 0x17;
inline constexpr u32 kOpBlockMultiply19 = 0x19;

inline constexpr u32 kCommandBytes = 8;

#define GAME_AUDIO_WRITERS_FUNCTIONS(X)                                                  \
    X(80000FA0, 0x58, audio_write_clear_buffer, void(GuestAddr, u32, u32))               \
    X(80000FF8, 0x6C, audio_write_set_buffer, void(GuestAddr, u32, u32, u32, u32))       \
    X(80001064, 0x24, audio_write_take_even_samples, void(GuestAddr, u32, u32, u32))     \
    X(80001088, 0x3C, audio_write_env_setup1, void(GuestAddr, u32, u32, u32, u32))       \
    X(800010C4, 0x28, audio_write_load_buffer, void(GuestAddr, u32, u32, u32))           \
    X(800010EC, 0x28, audio_write_save_buffer, void(GuestAddr, u32, u32, u32))           \
    X(80001114, 0x34, audio_write_env_setup2, void(GuestAddr, u32, u32))                 \
    X(80001148, 0x1C, audio_write_s8_decode, void(GuestAddr, u32, u32))                  \
    X(80001164, 0x34, audio_write_gain, void(GuestAddr, u32, u32, u32, u32))             \
    X(80001198, 0x54, audio_write_block_multiply19, void(GuestAddr, u32, u32, u32, u32)) \
    X(800011EC, 0x3C, audio_write_block_multiply03, void(GuestAddr, u32, u32, u32))      \
    X(80001228, 0x24, audio_write_filter, void(GuestAddr, u32, u32, u32))                \
    X(8000124C, 0x18, audio_write_filter_coefficients, void(GuestAddr, u32, u32))
GAME_AUDIO_WRITERS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::audio
