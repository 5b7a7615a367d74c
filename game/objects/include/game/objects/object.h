#pragma once
// The game object: a 636-byte block in guest memory that every object of the
// game occupies. The overlays, the gameplay code and the ROM's data read these
// fields at these offsets, so the layout is fixed.
#include "game/entry.h"
#include "game/record.h"

namespace game::objects {

// An object's motion block: velocity, the velocity at the start of the frame,
// a target velocity with per-axis steps, the factors and offsets of the next
// move, and the move callback (game/objects/motion.h has its routines).
#define GAME_OBJECTS_MOTION_BLOCK_FIELDS(FIELD, ARRAY)                                \
    ARRAY(vel, f32, 0x00, 3)                                                          \
    ARRAY(vel_before, f32, 0x0C, 3)                                                   \
    ARRAY(vel_target, f32, 0x18, 3)                                                   \
    ARRAY(vel_step, f32, 0x24, 3)                                                     \
    ARRAY(motion_aux, f32, 0x30, 3)                                                   \
    ARRAY(move_scale, f32, 0x3C, 3) /* of the next move only */                       \
    ARRAY(move_add, f32, 0x48, 3)                                                     \
    FIELD(ground_angle, f32, 0x5C)                                                    \
    FIELD(direction_bits, u32, 0x64)                                                  \
    FIELD(facing, u32, 0x68) /* bit 0 flips on a turn; the table types' motion row */ \
    FIELD(move, GuestAddr, 0x6C)
KESTRO_RECORD(MotionBlock, 112, GAME_OBJECTS_MOTION_BLOCK_FIELDS);

#define GAME_OBJECTS_GAME_OBJECT_FIELDS(FIELD, ARRAY)                                       \
    FIELD(magic, u32, 0x000)                                                                \
    FIELD(frozen, u8, 0x004)                                                                \
    FIELD(pool_slot, u8, 0x005)                                                             \
    FIELD(block_state, u8, 0x006)                                                           \
    FIELD(pool, GuestAddr, 0x008)                                                           \
    FIELD(id, u32, 0x00C)                                                                   \
    FIELD(update_level, u8, 0x010)                                                          \
    FIELD(pause_check, GuestAddr, 0x014)                                                    \
    FIELD(status, u8, 0x018)                                                                \
    FIELD(probe_setup_hook, GuestAddr, 0x01C) /* asked by the probe set-up in status 103 */ \
    FIELD(update, GuestAddr, 0x020)                                                         \
    FIELD(offscreen_callback, GuestAddr, 0x024)                                             \
    FIELD(delete_countdown, u8, 0x028)                                                      \
    FIELD(release, GuestAddr, 0x02C)                                                        \
    FIELD(state_index, u8, 0x030) /* table-driven types */                                  \
    FIELD(draw_late, u8, 0x031)                                                             \
    FIELD(screen_x, s32, 0x034)                                                             \
    FIELD(screen_y, s32, 0x038)                                                             \
    ARRAY(pos, f32, 0x03C, 3)                                                               \
    ARRAY(rot, f32, 0x048, 3)                                                               \
    FIELD(pivot_x, f32, 0x054) /* turns about pos + pivot */                                \
    FIELD(pivot_y, f32, 0x058)                                                              \
    FIELD(pivot_z, f32, 0x05C)                                                              \
    FIELD(window_pivot_x, f32, 0x060) /* the pivot the texture window last got */           \
    FIELD(window_pivot_y, f32, 0x064)                                                       \
    ARRAY(scale, f32, 0x06C, 3)                                                             \
    ARRAY(base_scale, f32, 0x078, 3)                                                        \
    ARRAY(world_pos, f32, 0x084, 3)                                                         \
    ARRAY(world_rot, f32, 0x090, 3)                                                         \
    ARRAY(world_scale, f32, 0x09C, 3)                                                       \
    ARRAY(prev_world_pos, f32, 0x0A8, 3)                                                    \
    FIELD(persp_factor, f32, 0x0B4) /* of the depth */                                      \
    FIELD(persp_offset_x, f32, 0x0B8)                                                       \
    FIELD(persp_offset_y, f32, 0x0BC)                                                       \
    FIELD(reach_x, s16, 0x0C0)                                                              \
    FIELD(reach_y, s16, 0x0C2)                                                              \
    FIELD(motion, MotionBlock, 0x0C4)                                                       \
    FIELD(motion_word, u32, 0x134)                                                          \
    FIELD(frame_index, u32, 0x138) /* the hero and turning objects: the facing word, 0 or 1 */ \
    FIELD(base_width, s16, 0x13C)                                                           \
    FIELD(base_height, s16, 0x13E)                                                          \
    FIELD(anim_value, s16, 0x144)                                                           \
    FIELD(frame_column, s32, 0x148)                                                         \
    FIELD(anim_frame, s32, 0x14C)                                                           \
    FIELD(anim_frame_before, s32, 0x150)                                                    \
    FIELD(anim_ticks, u32, 0x154)                                                           \
    FIELD(anim_dir, u8, 0x158)                                                              \
    FIELD(anim_table, GuestAddr, 0x15C)                                                     \
    FIELD(anim_stepper, GuestAddr, 0x160)                                                   \
    FIELD(render_kind, u8, 0x164)                                                           \
    FIELD(init_mark, u8, 0x165)                                                             \
    FIELD(descriptor, GuestAddr, 0x168)                                                     \
    FIELD(render, GuestAddr, 0x16C)                                                         \
    FIELD(wants_body, u8, 0x170)                                                            \
    FIELD(body, GuestAddr, 0x174)                                                           \
    FIELD(link_mode, u8, 0x17C)                                                             \
    FIELD(list_state, u8, 0x17D)                                                            \
    FIELD(list_index, s16, 0x17E)                                                           \
    FIELD(parent, GuestAddr, 0x180)                                                         \
    FIELD(child_count, s16, 0x184)                                                          \
    ARRAY(children, GuestAddr, 0x188, 20)                                                   \
    FIELD(tracking, GuestAddr, 0x1D8)                                                       \
    FIELD(tracking_id, u32, 0x1DC)                                                          \
    FIELD(type_word, u32, 0x1E0) /* the type's own: a tile registration, a stamp count */   \
    FIELD(seen_on_screen, u8, 0x1E8)                                                        \
    FIELD(variant, u32, 0x1EC) /* the appearance variant of the types that cycle one */     \
    FIELD(work_inline, u8, 0x1F2)                                                           \
    FIELD(work, GuestAddr, 0x1F4)                                                           \
    FIELD(work_release, GuestAddr, 0x1F8)
KESTRO_RECORD(GameObject, 0x27C, GAME_OBJECTS_GAME_OBJECT_FIELDS);

inline constexpr u32 kObjectMagic = 0x19971110u;
// The header that is cleared whenever a static block is handed out.
inline constexpr u32 kObjectHeaderSize = 0x1FC;
inline constexpr u32 kStaticBlockCount = 100;
inline constexpr GuestAddr kStaticBlocks = 0x800C88E0u;

// The player object's type.
inline constexpr u16 kPlayerType = 0x4001;
// The two top bits of an id word: ordinary object types and objects with a
// fixed place in the active list (their low id byte is that place).
inline constexpr u32 kIdKindOrdinary = 1;
inline constexpr u32 kIdKindFixedPlace = 2;
inline constexpr u32 id_kind(u32 id) { return id >> 30; }
inline constexpr u16 id_type(u32 id) { return static_cast<u16>(id >> 16); }

// Values of list_state.
enum ListState : u8 { kUnlisted = 0, kPending = 1, kActive = 2, kPendingDelete = 3, kDetached = 4 };

// A guest address is accepted as an object only in the first 16 MB of its segment.
inline constexpr bool is_valid_object_address(GuestAddr addr) { return (addr & 0x0F000000u) == 0; }

namespace var {
// Set when objects are created, listed, unlisted, released or respawned: the
// draw order is rebuilt before the next draw.
inline constexpr Global<u8> draw_order_dirty{0x800D8150u};
}  // namespace var

}  // namespace game::objects
