#pragma once
// Angle and trigonometry maths of the core library: degree-based sine and
// cosine over the 16-bit sine table, angle normalisation and approach, the
// table-driven arctangent, box and point tests, direction codes, and the
// composition of fixed-point matrices from translations, mirrors, rotations
// and scales.
#include "game/entry.h"

namespace game::core {

// Constants of the game's data, read on every call.
inline constexpr Global<f32> kSinDegToBinary{0x800B0F04u};  // degrees to binary-angle units
inline constexpr Global<f32> kSinDegScale{0x800B0F08u};     // scale of the 16-bit table value
inline constexpr Global<f32> kCosDegToBinary{0x800B0F0Cu};
inline constexpr Global<f32> kCosDegScale{0x800B0F10u};
inline constexpr Global<f32> kApproachDownThreshold{0x800B0F14u};  // approach_angle_deg's downward branch
// Angle factors of the matrix composition routines.
inline constexpr Global<f32> kXyzRotateXFactor{0x800B0ED4u};
inline constexpr Global<f32> kXyzRotateYFactor{0x800B0ED8u};
inline constexpr Global<f32> kXyzRotateZFactor{0x800B0EDCu};
inline constexpr Global<f32> kMirrorRotateXFactor{0x800B0EE0u};
inline constexpr Global<f32> kMirrorRotateYFactor{0x800B0EE4u};
inline constexpr Global<f32> kMirrorRotateZFactor{0x800B0EE8u};
inline constexpr Global<f32> kPivotRotateXFactor{0x800B0EECu};
inline constexpr Global<f32> kPivotRotateYFactor{0x800B0EF0u};
inline constexpr Global<f32> kPivotRotateZFactor{0x800B0EF4u};
// The arctangent table: entry i is the binary angle of atan(i / 1024).
inline constexpr GuestAddr kAtanTable = 0x800A65D0u;
inline constexpr u32 kAtanTableCount = 1025;

#define GAME_CORE_ANGLES_FUNCTIONS(X)                                                                                       \
    X(80065954, 0x30, abs_f, f32(f32))                                                                                      \
    X(80065984, 0x68, ellipse_point_deg, void(GuestAddr, GuestAddr, f32, f32, f32, f32, f32))                               \
    X(800659EC, 0x68, normalize_deg_180, f32(f32))                                                                          \
    X(80065A54, 0x68, circle_point_deg, void(GuestAddr, GuestAddr, f32, f32, f32, f32))                                     \
    X(80065ABC, 0x30, add_clamp_max_f, f32(f32, f32, f32))                                                                  \
    X(80065AEC, 0x64, point_in_box_i, u32(s32, s32, s32, s32, s32, s32))                                                    \
    X(80065B50, 0x78, point_in_box_depth_i, u32(s32, s32, s32, s32, s32, s32, GuestAddr, GuestAddr))                        \
    X(80065BC8, 0x7C, boxes_overlap, u32(s32, s32, s32, s32, s32, s32, s32, s32))                                           \
    X(80065C44, 0x90, boxes_overlap_depth, u32(s32, s32, s32, s32, s32, s32, s32, s32, GuestAddr, GuestAddr))               \
    X(80065CD4, 0x110, boxes_overlap_depth_3f,                                                                              \
      u32(f32, f32, f32, f32, f32, f32, f32, f32, f32, f32, f32, f32, GuestAddr, GuestAddr, GuestAddr))                     \
    X(80065DE4, 0x68, direction_code_i, u32(s32, s32, s32, s32))                                                            \
    X(80065E4C, 0xE4, direction_code_3f, u32(f32, f32, f32, f32, f32, f32))                                                 \
    X(80065F30, 0xA0, mtx_rotate_xyz_translate, void(GuestAddr, f32, f32, f32, f32, f32, f32))                              \
    X(80065FD0, 0xAC, mtx_translate_mirror_scale, void(GuestAddr, f32, f32, f32, u32, u32, f32, f32))                       \
    X(8006607C, 0x114, mtx_translate_mirror_rotate_scale,                                                                   \
      void(GuestAddr, f32, f32, f32, u32, u32, f32, f32, f32, f32, f32))                                                    \
    X(80066190, 0x128, mtx_compose_pivot, void(GuestAddr, f32, f32, f32, f32, f32, f32, u32, u32, f32, f32, f32, f32, f32)) \
    X(80066DE4, 0xA4, sin_deg, f32(f32))                                                                                    \
    X(80066E88, 0xA4, cos_deg, f32(f32))                                                                                    \
    X(80066F2C, 0x74, atan_ratio_lookup, u16(f32, f32))                                                                     \
    X(80066FA0, 0x174, binary_atan2, s16(f32, f32))                                                                         \
    X(80067114, 0x5C, atan2_deg, f32(f32, f32))                                                                             \
    X(80067170, 0x114, approach_angle_deg, void(GuestAddr, f32, f32))
GAME_CORE_ANGLES_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::core
