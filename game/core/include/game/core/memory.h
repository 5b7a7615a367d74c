#pragma once
// The core library's small routines: guarded fills and copies, counters, the
// two random generators, float rounding, absolute values and vector copies.
#include "game/entry.h"

namespace game::core {

namespace var {
inline constexpr Global<u32> rand_state{0x800A65C8u};       // game_rand
inline constexpr Global<u32> rand_unit_state{0x800A65CCu};  // rand_unit_double
inline constexpr Global<u32> aux_pair_first{0x800A65C0u};
inline constexpr Global<u32> aux_pair_second{0x800A65C4u};
}  // namespace var

// Offsets that round_to_int_rodata adds to positive and subtracts from negative values (ROM data).
inline constexpr Global<f32> kRoundOffsetPositive{0x800B0ECCu};
inline constexpr Global<f32> kRoundOffsetNegative{0x800B0ED0u};

// File-name strings (ROM data) and lines of the guarded routines' assertions.
inline constexpr GuestAddr kCheckFillU16File = 0x800B0DA0u;
inline constexpr s32 kCheckFillU16Line = 53;
inline constexpr GuestAddr kCopyU16File = 0x800B0DACu;
inline constexpr s32 kCopyU16Line = 456;
inline constexpr GuestAddr kCopyBytesFile = 0x800B0DB8u;
inline constexpr s32 kCopyBytesLine = 484;
inline constexpr GuestAddr kFillU16File = 0x800B0DC4u;
inline constexpr s32 kFillU16Line = 583;
inline constexpr GuestAddr kFillBytesFile = 0x800B0DD0u;
inline constexpr s32 kFillBytesLine = 612;

#define GAME_CORE_MEMORY_FUNCTIONS(X)                                    \
    X(8006509C, 0x14, aux_pair_set, void(u32, u32))                      \
    X(800650B0, 0x28, fill_u16_s16, void(GuestAddr, u32, u32))           \
    X(800650D8, 0x84, check_fill_u16, void(GuestAddr, u32, u32))         \
    X(8006515C, 0x54, counter_inc_wrap, u32(GuestAddr, s32, u32))        \
    X(800651B0, 0x50, counter_dec_wrap, u32(GuestAddr, s32, u32))        \
    X(80065200, 0x84, sort_u16, void(GuestAddr, s32))                    \
    X(80065284, 0x08, return_zero, u32())                                \
    X(8006528C, 0x28, countdown_step, u32(GuestAddr, s32))               \
    X(800652B4, 0x54, bytes_equal, u32(GuestAddr, GuestAddr, s32))       \
    X(80065308, 0x60, square_repeat_f, f32(f32, s32))                    \
    X(80065368, 0x20, to_milli_trunc, s32(f32))                          \
    X(80065388, 0x44, add_truncated_milli, f32(f32, f32))                \
    X(800653CC, 0x0C, game_rand_seed, void(u32))                         \
    X(800653D8, 0x30, game_rand, u32())                                  \
    X(80065408, 0x0C, rand_unit_seed, void(u32))                         \
    X(80065414, 0x60, rand_unit_double, f64())                           \
    X(80065474, 0x1C, vec2_copy, void(GuestAddr, GuestAddr))             \
    X(80065490, 0x24, vec3_copy, void(GuestAddr, GuestAddr))             \
    X(800654B4, 0x74, copy_args_ok, u32(GuestAddr, GuestAddr, u32, u32)) \
    X(80065528, 0xCC, copy_u16, void(GuestAddr, GuestAddr, u32))         \
    X(800655F4, 0xC8, copy_bytes, void(GuestAddr, GuestAddr, u32))       \
    X(800656BC, 0x6C, fill_args_ok, u32(GuestAddr, u32, u32))            \
    X(80065728, 0xA4, fill_u16, void(GuestAddr, u32, u32))               \
    X(800657CC, 0xA0, fill_bytes, void(GuestAddr, u32, u32))             \
    X(8006586C, 0x6C, round_to_int, s32(f32))                            \
    X(800658D8, 0x64, round_to_int_rodata, s32(f32))                     \
    X(8006593C, 0x18, abs_int, s32(s32))
GAME_CORE_MEMORY_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::core
