#pragma once
// The scrolling view of each player slot: the part of the world the 320 x 240
// screen shows, moved once per frame by a camera function that gameplay code
// installs, starting from the stage record's fields.
#include "game/entry.h"
#include "game/record.h"

namespace game::engine {

// The visible part of the world for one player slot (y grows downwards).
#define GAME_ENGINE_VIEW_RECORD_FIELDS(FIELD, ARRAY)                             \
    ARRAY(pos, f32, 0x00, 3) /* top-left corner and the view depth */            \
    ARRAY(corner_bl, f32, 0x0C, 3)                                               \
    ARRAY(corner_tr, f32, 0x18, 3)                                               \
    ARRAY(corner_br, f32, 0x24, 3)                                               \
    ARRAY(centre, f32, 0x30, 3) /* its z is the depth projection uses */         \
    ARRAY(centre_before, f32, 0x3C, 3)                                           \
    ARRAY(saved, f32, 0x48, 15) /* pos, the corners and centre at frame start */ \
    ARRAY(home, f32, 0x84, 3)                                                    \
    FIELD(half_width_i, s32, 0x90)                                               \
    FIELD(half_height_i, s32, 0x94)                                              \
    FIELD(width, f32, 0x9C)                                                      \
    FIELD(height, f32, 0xA0)                                                     \
    FIELD(scroll_kind, u8, 0xA8)                                                 \
    FIELD(edge_flags, u8, 0xA9)                                                  \
    ARRAY(velocity, f32, 0xAC, 3)                                                \
    FIELD(moved_x, f32, 0xB8)                                                    \
    FIELD(moved_y, f32, 0xBC)                                                    \
    FIELD(stage, GuestAddr, 0xD8)                                                \
    ARRAY(target_pos, f32, 0xDC, 3)                                              \
    FIELD(target, GuestAddr, 0xE8)                                               \
    FIELD(behaviour, GuestAddr, 0xEC)                                            \
    FIELD(shake_count, u8, 0xF0) /* the view shake's two counters and its row */ \
    FIELD(shake_count_low, u8, 0xF1)                                             \
    FIELD(shake_row, u8, 0xF2)                                                   \
    FIELD(post_behaviour, GuestAddr, 0xF4)                                       \
    FIELD(frame_flag, u8, 0xF8)      /* raised by other code during a frame, */  \
    FIELD(frame_flag_next, u8, 0xF9) /* seen through the next */                 \
    FIELD(stage_word, u32, 0xFC)     /* a per-stage word written at stage entry */
KESTRO_RECORD(ViewRecord, 256, GAME_ENGINE_VIEW_RECORD_FIELDS);

// Where `saved` keeps the frame start's centre.
inline constexpr u32 kSavedCentre = 12;
inline constexpr u32 kSavedCorners = 3;

// The view records, one per player slot.
inline constexpr GuestAddr kViewRecords = 0x800F831Cu;
inline constexpr u32 kViewRecordSize = 256;

namespace var {
inline constexpr Global<GuestAddr> stage_record{0x800F843Cu};
// The current player slot's view record.
inline constexpr Global<GuestAddr> view_record{0x800F8318u};
}  // namespace var

// Runs the objects' off-screen callbacks and the view's stage step (a0 = view record).
GAME_CALLEE(8005A484, objects_offscreen_pass, void(GuestAddr))

// Velocities beyond these mark the direction of a bounds update (ROM data).
inline constexpr Global<f32> kEdgeVelocityLow{0x800B0BE4u};
inline constexpr Global<f32> kEdgeVelocityHigh{0x800B0BE8u};
// The direction bits: per axis, one byte for a high and one for a low velocity (ROM data).
inline constexpr GuestAddr kEdgeDirectionBits = 0x800A6140u;
// A scroll step moves the view only beyond these; a step kept on an axis
// lies above the first or below the third (ROM data).
inline constexpr Global<f32> kScrollStepHigh{0x800B0BECu};
inline constexpr Global<f32> kScrollStepLow{0x800B0BF0u};
inline constexpr Global<f32> kScrollKeepLow{0x800B0BF4u};

#define GAME_ENGINE_VIEW_FUNCTIONS(X)                                            \
    X(80058CC0, 0x6C, world_to_view_coords, void(GuestAddr, GuestAddr))          \
    X(80058D2C, 0x34, world_to_view_xy, void(GuestAddr, GuestAddr))              \
    X(80058D60, 0x34, vec3_sub, void(GuestAddr, GuestAddr, GuestAddr))           \
    X(800591B4, 0x1C, vec3_copy_loop, void(GuestAddr, GuestAddr))                \
    X(800591D0, 0x1C, vec3_copy_words, void(GuestAddr, GuestAddr))               \
    X(8005A4AC, 0x80, view_moved, u32())                                         \
    X(8005A52C, 0x1B8, view_update_bounds, void(GuestAddr))                      \
    X(8005A6E4, 0x38, view_set_position, void(GuestAddr, f32, f32, f32))         \
    X(8005A71C, 0x108, view_scroll, u32(GuestAddr, u8, f32, f32))                \
    X(8005A824, 0x50, view_copy_to_saved, void(GuestAddr))                       \
    X(8005A874, 0x20, view_save_frame_start, void(GuestAddr))                    \
    X(8005A894, 0xA4, view_frame_update, u32(GuestAddr))                         \
    X(8005A938, 0x5C, view_set_follow_target, void(GuestAddr))                   \
    X(8005A994, 0x28, view_set_behaviour, void(GuestAddr, GuestAddr, GuestAddr)) \
    X(8005A9BC, 0xAC, view_configure, void(GuestAddr, GuestAddr))                \
    X(8005AA68, 0xA8, view_init, void(GuestAddr))
GAME_ENGINE_VIEW_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::engine
