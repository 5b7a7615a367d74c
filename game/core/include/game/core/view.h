#pragma once
// The perspective view: one camera that looks at the game's flat pieces
// standing at different depths. Its setters, the per-frame update that moves it
// (zoom toward a target depth, zoom that keeps two objects in frame, rotation
// by angles) and the builders of the frame's projection-and-view matrix.
#include "game/entry.h"
#include "game/record.h"

namespace game::core {

#define GAME_CORE_PERSPECTIVE_VIEW_FIELDS(FIELD, ARRAY)                                   \
    FIELD(fov, f32, 0x00) /* degrees */                                                   \
    FIELD(tan_half_fov, f32, 0x04)                                                        \
    ARRAY(eye, f32, 0x08, 3) /* z is the eye's depth */                                   \
    ARRAY(focus, f32, 0x14, 3)                                                            \
    ARRAY(angle, f32, 0x20, 3)      /* degrees, about x, y and z */                       \
    ARRAY(eye_motion, f32, 0x2C, 3) /* this frame's; only z is applied */                 \
    ARRAY(angle_motion, f32, 0x38, 3)                                                     \
    ARRAY(look_at, f32, 0x44, 3)                                                          \
    ARRAY(up, f32, 0x50, 3)                                                               \
    FIELD(z_target, f32, 0x5C)                                                            \
    FIELD(z_speed, f32, 0x60) /* eye z change per frame of the approach */                \
    FIELD(z_flags, u16, 0x64)                                                             \
    FIELD(zoom_partner, GuestAddr, 0x68) /* object kept in frame with the player, or 0 */ \
    FIELD(zoom_z_min, f32, 0x6C)                                                          \
    FIELD(zoom_z_max, f32, 0x70)                                                          \
    FIELD(moved, u32, 0x74)                                                               \
    FIELD(update, GuestAddr, 0x78) /* run by every pview_update */
KESTRO_RECORD(PerspectiveView, 128, GAME_CORE_PERSPECTIVE_VIEW_FIELDS);

// z_flags bits.
inline constexpr u16 kZApproaching = 1;
inline constexpr u16 kZUpward = 2;  // toward a larger z
inline constexpr u16 kZLock = 4;    // ordinary z requests are ignored

// Request modes of the z target and speed setters.
inline constexpr u32 kZRequestOrdinary = 0;
inline constexpr u32 kZRequestForced = 1;

// The views, one per player slot (game state +0x3F8); the pointer to the
// current one is game state +0x3F4.
inline constexpr GuestAddr kPerspectiveViews = 0x800F8298u;
inline constexpr u32 kPerspectiveViewSize = 128;

namespace var {
// Game state byte +0xC5C: 2 lets the follow zoom hand the player back.
inline constexpr Global<u8> follow_zoom_release{0x800F8AFCu};
}  // namespace var

// Scratch fixed-point matrices of the builders.
inline constexpr GuestAddr kAngleMatrix = 0x80100530u;
inline constexpr GuestAddr kFixedUpProjection = 0x80100570u;
inline constexpr GuestAddr kFixedUpLookAt = 0x801005B0u;
inline constexpr GuestAddr kLookAtProjection = 0x80100630u;
inline constexpr GuestAddr kLookAtMatrix = 0x80100670u;

// Constants of the game's data.
inline constexpr Global<f32> kAngleFarPlane{0x800B1060u};
inline constexpr Global<f32> kViewAngleXFactor{0x800B1064u};
inline constexpr Global<f32> kViewAngleYFactor{0x800B1068u};
inline constexpr Global<f32> kViewAngleZFactor{0x800B106Cu};
inline constexpr Global<f32> kFixedUpFarPlane{0x800B1070u};
inline constexpr Global<f32> kLookAtFarPlane{0x800B1074u};
inline constexpr Global<f32> kDefaultTanHalfFov{0x800B1078u};
inline constexpr Global<f32> kViewDegToRad{0x800B107Cu};
inline constexpr Global<f32> kZoomInLowestZ{0x800B1080u};
inline constexpr Global<f32> kRelaxFactor{0x800B1084u};
inline constexpr Global<f32> kPairSignFactor{0x800B1088u};
inline constexpr Global<f32> kPairDepthPerUnit{0x800A7760u};

#define GAME_CORE_VIEW_FUNCTIONS(X)                                                                  \
    X(8006BF80, 0x174, pview_build_angle_matrix, void(f32, f32, f32, f32, f32, f32))                 \
    X(8006C0F4, 0x164, pview_build_lookat_matrix_fixed_up, void(f32, f32, f32, f32, f32, f32))       \
    X(8006C258, 0x128, pview_build_lookat_matrix, void(f32, f32, f32, f32, f32, f32, f32, f32, f32)) \
    X(8006C380, 0x44, pview_init_lens, void(GuestAddr))                                              \
    X(8006C3C4, 0x2C, pview_clear_motion, void(GuestAddr))                                           \
    X(8006C3F0, 0xD8, pview_update_angles, void(GuestAddr))                                          \
    X(8006C4D0, 0x60, pview_update_lookat, void(GuestAddr))                                          \
    X(8006C530, 0x3C, view_set_eye_and_look, void(GuestAddr, GuestAddr))                             \
    X(8006C56C, 0x110, view_set_look, void(GuestAddr, GuestAddr, f32, f32))                          \
    X(8006C67C, 0x100, view_get_look, void(GuestAddr, GuestAddr, GuestAddr, GuestAddr))              \
    X(8006C77C, 0xCC, pview_apply_stage_header, void(GuestAddr))                                     \
    X(8006C848, 0xC8, pview_update, void(GuestAddr))                                                 \
    X(8006C910, 0x4C, pview_reset, void(GuestAddr))                                                  \
    X(8006C95C, 0x80, pview_init, void(GuestAddr))                                                   \
    X(8006C9DC, 0x98, view_set_z_target, void(f32, u32))                                             \
    X(8006CA74, 0x6C, view_set_z_speed, void(f32, u32))                                              \
    X(8006CAE0, 0x2C, view_set_z_lock, void(u32))                                                    \
    X(8006CB0C, 0x10, view_set_zoom_partner, void(GuestAddr))                                        \
    X(8006CB1C, 0x10, view_set_zoom_z_min, void(f32))                                                \
    X(8006CB2C, 0x10, view_set_zoom_z_max, void(f32))                                                \
    X(8006CB3C, 0x3C, pview_reset_zoom, void())                                                      \
    X(8006CB78, 0xAC, pview_step_z_approach, void(GuestAddr))                                        \
    X(8006CC24, 0x68, pview_step_zoom_in, void(GuestAddr))                                           \
    X(8006CC8C, 0x28, pview_step_z_relax, void(GuestAddr, GuestAddr))                                \
    X(8006CCB4, 0x140, pview_step_frame_pair, void(GuestAddr, GuestAddr, GuestAddr))                 \
    X(8006CDF4, 0x110, pview_step_follow_zoom, void(GuestAddr))                                      \
    X(8006CF04, 0x3C, pview_update_approach, void(GuestAddr))                                        \
    X(8006CF40, 0x54, pview_update_follow, void(GuestAddr))                                          \
    X(8006CF94, 0x2C, pview_update_zoom_in, void(GuestAddr))
GAME_CORE_VIEW_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::core
