#pragma once
// The scrolling view of the current player slot and the stage record it
// reads, as other subsystems call them.
#include "game/entry.h"
#include "game/record.h"

namespace game::engine {

// The stage's record, set up by the game core's stage code; the fields other
// subsystems read.
#define GAME_ENGINE_STAGE_RECORD_FIELDS(FIELD, ARRAY)                                  \
    FIELD(object_scale_x, f32, 0x03C) /* scales new objects x and y */                  \
    FIELD(object_scale_y, f32, 0x040)                                                 \
    FIELD(offscreen_pass, u32, 0x110) /* the off-screen pass this stage runs */       \
    ARRAY(home, f32, 0x11C, 3)
GAME_RECORD(StageRecord, 0x128, GAME_ENGINE_STAGE_RECORD_FIELDS);

// The visible part of the world for one player slot (y grows downwards).
#define GAME_ENGINE_VIEW_RECORD_FIELDS(FIELD, ARRAY)                              \
    ARRAY(pos, f32, 0x00, 3) /* top-left corner and the view depth */            \
    ARRAY(corner_bl, f32, 0x0C, 3)                                               \
    ARRAY(corner_tr, f32, 0x18, 3)                                               \
    ARRAY(corner_br, f32, 0x24, 3)                                               \
    ARRAY(centre, f32, 0x30, 3) /* its z is the depth projection uses */         \
    ARRAY(centre_before, f32, 0x3C, 3)                                           \
    ARRAY(saved, f32, 0x48, 15)                                                  \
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
    FIELD(post_behaviour, GuestAddr, 0xF4)                                       \
    FIELD(stage_word, u32, 0xFC) /* a per-stage word written at stage entry */
GAME_RECORD(ViewRecord, 256, GAME_ENGINE_VIEW_RECORD_FIELDS);

namespace var {
inline constexpr Global<GuestAddr> stage_record{0x800F843Cu};
// The current player slot's view record.
inline constexpr Global<GuestAddr> view_record{0x800F8318u};
} // namespace var

// Runs the objects' off-screen callbacks and the view's stage step (a0 = view record).
GAME_CALLEE(8005A484, objects_offscreen_pass, void(GuestAddr))
// Moves the view and calls its behaviour words when set (a0 = view record).
GAME_CALLEE(8005A894, view_frame_update, void(GuestAddr))
// With a view record in a0, stores a2 as its behaviour word and makes the
// object a1 (0 = none) its follow target.
GAME_CALLEE(8005A994, view_set_follow_target_with_word, void(GuestAddr, GuestAddr, u32))
// Sets the view record a0 up for the stage record a1.
GAME_CALLEE(8005A9BC, view_configure, void(GuestAddr, GuestAddr))
// Points the view pointer at the current slot's view record (a0 = the view
// block) and resets it.
GAME_CALLEE(8005AA68, view_init, void(GuestAddr))

} // namespace game::engine
