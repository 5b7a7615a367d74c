#pragma once
// The hero's work area: everything the player object keeps beyond the common
// object header, at the address in its object word +0x1F4. Fields that the
// game reuses with another meaning in some states are one field here, with
// both uses in its comment.
#include "game/record.h"

namespace game::gameplay {

// The second frame stepper of the hero (the first is the object's own).
#define GAME_GAMEPLAY_FRAME_STEPPER_FIELDS(FIELD, ARRAY) \
    FIELD(frame, u32, 0x00)                              \
    FIELD(shown, u32, 0x04) /* the index shown last */   \
    FIELD(ticks, u32, 0x08)                              \
    FIELD(frames_left, u8, 0x0C)                         \
    FIELD(table, GuestAddr, 0x10)                        \
    FIELD(step, GuestAddr, 0x14) /* 0 = none */
KESTRO_RECORD(FrameStepper, 24, GAME_GAMEPLAY_FRAME_STEPPER_FIELDS);

// The six phase routines of the current animation, copied from the ROM's
// per-animation records; states 8, 104 and 9 put their own in +0x04 and +0x10.
#define GAME_GAMEPLAY_ANIM_PARAMS_FIELDS(FIELD, ARRAY) ARRAY(routine, GuestAddr, 0x00, 6)
KESTRO_RECORD(AnimParams, 24, GAME_GAMEPLAY_ANIM_PARAMS_FIELDS);

// One point of the position trail that followers walk along.
#define GAME_GAMEPLAY_TRAIL_POINT_FIELDS(FIELD, ARRAY)              \
    FIELD(x, f32, 0x00)                                             \
    FIELD(y, f32, 0x04) /* lifted by 19 x scale y */                \
    FIELD(z, f32, 0x08)                                             \
    FIELD(surface, u8, 0x0C)                                        \
    FIELD(flags, u8, 0x0D) /* bits 4..7 */                          \
    FIELD(facing_angle, s16, 0x0E) /* facing factor x angle */
KESTRO_RECORD(TrailPoint, 16, GAME_GAMEPLAY_TRAIL_POINT_FIELDS);

// An object that follows the hero along the trail.
#define GAME_GAMEPLAY_FOLLOWER_FIELDS(FIELD, ARRAY)               \
    FIELD(object, GuestAddr, 0x00)                                \
    FIELD(lag, u16, 0x04) /* points behind the trail head */      \
    FIELD(kind, u8, 0x06)                                         \
    FIELD(value_a, f32, 0x08)                                     \
    FIELD(value_b, f32, 0x0C)                                     \
    FIELD(word, u32, 0x10)                                        \
    FIELD(half, u16, 0x14)
KESTRO_RECORD(Follower, 24, GAME_GAMEPLAY_FOLLOWER_FIELDS);

// One record of the player event log.
#define GAME_GAMEPLAY_PLAYER_EVENT_FIELDS(FIELD, ARRAY) \
    FIELD(event_class, u8, 0x00)                        \
    FIELD(value, u32, 0x04)
KESTRO_RECORD(PlayerEvent, 8, GAME_GAMEPLAY_PLAYER_EVENT_FIELDS);

inline constexpr u32 kTrailPointCount = 256;
inline constexpr u32 kFollowerCount = 8;
inline constexpr u32 kPlayerEventCount = 30;

// Contact bits of the hero's contact words (+0x24 to +0x3C).
inline constexpr u32 kContactFloor = 0x700u;
inline constexpr u32 kContactRightWall = 0x000F0000u;
inline constexpr u32 kContactLeftWall = 0x00F00000u;
inline constexpr u32 kContactWallAhead = 0xF0000000u;

#define GAME_GAMEPLAY_PLAYER_WORK_FIELDS(FIELD, ARRAY)                                                          \
    FIELD(state_before, u8, 0x00) /* the object's status before the last state entry */                        \
    FIELD(anim_before, u8, 0x01)                                                                               \
    FIELD(leap_word, u32, 0x04) /* non-zero: the landing update runs the simple movement pass */               \
    ARRAY(scale, f32, 0x08, 3) /* the collision record's scale pointer points here */                          \
    FIELD(plane, u32, 0x14) /* 0 or 1: camera depth tables and a lead rate */                                  \
    FIELD(depth_settled, u32, 0x18)                                                                            \
    FIELD(head_probe_y, f32, 0x1C)                                                                             \
    FIELD(camera_class, u8, 0x20) /* also picks animation 1 or 0 when an aim ends on the floor */              \
    FIELD(action_flag, u8, 0x21)                                                                               \
    FIELD(shape_variant, u8, 0x22) /* 0..2 in the size class; also the move callback's x-step limit */        \
    FIELD(contacts, u32, 0x24)                                                                                 \
    FIELD(contacts_before, u32, 0x28)                                                                          \
    FIELD(terrain_contacts, u32, 0x2C)                                                                         \
    FIELD(terrain_contacts_before, u32, 0x30)                                                                  \
    FIELD(external_contacts_acc, u32, 0x34) /* bits injected from outside the probe steps */                   \
    FIELD(external_contacts, u32, 0x38)                                                                        \
    FIELD(external_contacts_before, u32, 0x3C)                                                                 \
    FIELD(word_40, u32, 0x40)                                                                                  \
    FIELD(repeat_count, s32, 0x44)                                                                             \
    FIELD(repeat_ticks, u32, 0x48)                                                                             \
    FIELD(repeat_count_b, s32, 0x4C)                                                                           \
    FIELD(turn_target, f32, 0x54) /* also the skid speed that starts the dust trail */                         \
    FIELD(turn_rate, f32, 0x58)                                                                                \
    FIELD(foot_probe, u8, 0x5C)                                                                                \
    FIELD(hold_frame, u32, 0x60) /* frame index or direction word of the hold and play-once starts */          \
    FIELD(facing_factor_back, f32, 0x64) /* also doubled as the vanish hook's x offset */                      \
    FIELD(facing_factor, f32, 0x68)                                                                            \
    FIELD(probe4_y, f32, 0x70)                                                                                 \
    FIELD(step_result, u32, 0x78)                                                                              \
    FIELD(step_result_b, u32, 0x7C)                                                                            \
    FIELD(stepper, FrameStepper, 0x80)                                                                         \
    FIELD(start_frame, u32, 0x98)                                                                              \
    FIELD(frame_table, GuestAddr, 0x9C)                                                                        \
    FIELD(frame_table_alt, GuestAddr, 0xA0)                                                                    \
    FIELD(anim_params, AnimParams, 0xA8)                                                                       \
    FIELD(pending_action, GuestAddr, 0xC0) /* 0 = none */                                                      \
    FIELD(request_a, u32, 0xC4) /* float bits */                                                               \
    FIELD(request_b, u32, 0xC8) /* float bits; the index as a float for the indexed action */                  \
    FIELD(request_c, u32, 0xCC)                                                                                \
    FIELD(request_object, GuestAddr, 0xD0)                                                                     \
    FIELD(request_facing, u32, 0xD4)                                                                           \
    FIELD(held_priority, s32, 0xD8) /* 0 free, 1..6 */                                                         \
    FIELD(on_carrier, u8, 0xDC)                                                                                \
    FIELD(music_flag, u8, 0xDD)                                                                                \
    FIELD(surface, u8, 0xDE) /* 255 = none */                                                                  \
    FIELD(surface_override, u8, 0xDF) /* 255 = none */                                                         \
    FIELD(full_stick_frames, u32, 0xE0)                                                                        \
    FIELD(extra_vel_x, f32, 0xE4)                                                                              \
    FIELD(extra_vel_y, f32, 0xE8)                                                                              \
    FIELD(move_scale, f32, 0xEC)                                                                               \
    FIELD(exit_size_word, u32, 0xF0)                                                                           \
    FIELD(air_state, u8, 0xF4)                                                                                 \
    FIELD(air_phase_kind, u8, 0xF5)                                                                            \
    FIELD(air_phase, u8, 0xF6)                                                                                 \
    FIELD(air_phase_done, u8, 0xF7)                                                                            \
    FIELD(air_phase_frames, s32, 0xF8)                                                                         \
    FIELD(frames_fallen, s32, 0xFC)                                                                            \
    FIELD(landing_countdown, s16, 0x100)                                                                       \
    FIELD(stick_down_latch, u16, 0x102)                                                                        \
    FIELD(air_push_variant, u32, 0x104)                                                                        \
    FIELD(let_go_object, GuestAddr, 0x108)                                                                     \
    FIELD(word_10c, u32, 0x10C)                                                                                \
    FIELD(anim_byte, u8, 0x111)                                                                                \
    FIELD(speed_index, u8, 0x113)                                                                              \
    FIELD(peak_stick, f32, 0x114)                                                                              \
    FIELD(heading_speed, f32, 0x118)                                                                           \
    FIELD(mode_counter, s32, 0x11C)                                                                            \
    FIELD(motion_counter, u32, 0x120)                                                                          \
    FIELD(float_128, f32, 0x128)                                                                               \
    FIELD(stick_countdown, u32, 0x12C)                                                                         \
    ARRAY(raised, s32, 0x130, 4)                                                                               \
    FIELD(level, s32, 0x144)                                                                                   \
    FIELD(nothing_near, s16, 0x148)                                                                            \
    FIELD(nearest_distance, f32, 0x14C)                                                                        \
    FIELD(b_block, s16, 0x150)                                                                                 \
    FIELD(consume_variant, s16, 0x152)                                                                         \
    FIELD(aiming, u8, 0x154)                                                                                   \
    FIELD(holding_inside, u8, 0x155)                                                                           \
    FIELD(reach_out, u8, 0x156)                                                                                \
    FIELD(stick_down_block, u8, 0x157)                                                                         \
    FIELD(byte_158, u8, 0x158)                                                                                 \
    FIELD(aim_phase, u8, 0x159)                                                                                \
    FIELD(reach_a, GuestAddr, 0x15C)                                                                           \
    FIELD(reach_b, GuestAddr, 0x160)                                                                           \
    FIELD(caught, GuestAddr, 0x164)                                                                            \
    FIELD(ejected, GuestAddr, 0x168) /* reactions requested by it are refused */                               \
    FIELD(eject_timer, s32, 0x16C)                                                                             \
    FIELD(inside_timer, s32, 0x170)                                                                            \
    FIELD(aim_angle, f32, 0x174)                                                                               \
    FIELD(absorbed_change, s32, 0x178)                                                                         \
    FIELD(stick_side, u8, 0x17C)                                                                               \
    FIELD(stick_angle, f32, 0x180)                                                                             \
    FIELD(stick_angle_kept, f32, 0x184)                                                                        \
    FIELD(charge_speed, f32, 0x188)                                                                            \
    FIELD(charge_speed_change, f32, 0x18C)                                                                     \
    FIELD(charge_hold, s32, 0x190)                                                                             \
    FIELD(charge_speed_copy, f32, 0x194)                                                                       \
    FIELD(charge_count, u32, 0x198)                                                                            \
    FIELD(charge_timer, s32, 0x19C)                                                                            \
    FIELD(request_countdown, s32, 0x1A4) /* reactions are refused while non-zero */                            \
    FIELD(hit_direction, u8, 0x1A8)                                                                            \
    FIELD(byte_1ac, u8, 0x1AC)                                                                                 \
    FIELD(dust_on, u8, 0x1AD)                                                                                  \
    FIELD(dust_left, s16, 0x1AE)                                                                               \
    FIELD(dust_wait, u32, 0x1B0)                                                                               \
    FIELD(exit_armed, u8, 0x1B4)                                                                               \
    FIELD(sink_depth, f32, 0x1B8)                                                                              \
    FIELD(exit_object, GuestAddr, 0x1C0)                                                                       \
    FIELD(drop_countdown, s32, 0x1C4)                                                                          \
    FIELD(state_countdown, s32, 0x1C8)                                                                         \
    ARRAY(lead_rate, f32, 0x1D0, 2)                                                                            \
    ARRAY(lead_target, f32, 0x1D8, 2)                                                                          \
    FIELD(float_1ec, f32, 0x1EC)                                                                               \
    FIELD(held_object, GuestAddr, 0x1F0)                                                                       \
    FIELD(linked_object, GuestAddr, 0x1F4) /* partner, carried object or charge effect by state */             \
    FIELD(linked, u8, 0x1F8)                                                                                   \
    FIELD(trail_written, u8, 0x1F9)                                                                            \
    FIELD(trail_moved, u8, 0x1FA)                                                                              \
    FIELD(trail_lag, s8, 0x1FB)                                                                                \
    ARRAY(trail, TrailPoint, 0x1FC, kTrailPointCount)                                                          \
    ARRAY(followers, Follower, 0x11FC, kFollowerCount)                                                         \
    FIELD(trail_head, u16, 0x12BC)                                                                             \
    FIELD(first_follower, u16, 0x12BE)                                                                         \
    FIELD(trail_x, f32, 0x12C0)                                                                                \
    FIELD(trail_y, f32, 0x12C4)                                                                                \
    FIELD(follower_count, u8, 0x12C8)                                                                          \
    FIELD(sway_falling, u8, 0x12CA)                                                                            \
    FIELD(sway, f32, 0x12CC)                                                                                   \
    FIELD(landing_impact, GuestAddr, 0x12D0)                                                                   \
    FIELD(impact_amplitude, f32, 0x12D8) /* the squash defeat's growing x */                                   \
    FIELD(impact_rate, f32, 0x12DC) /* the squash defeat's base scale y */                                     \
    FIELD(impact_kind, u32, 0x12E0)                                                                            \
    FIELD(fall_accumulator, f32, 0x12E4)                                                                       \
    FIELD(size_index, u8, 0x12E8)                                                                              \
    FIELD(alt_flag, u32, 0x12EC)                                                                               \
    ARRAY(log_followers, GuestAddr, 0x12F0, 3)                                                                 \
    FIELD(next_log_follower, s32, 0x12FC)                                                                      \
    FIELD(live_log_followers, s32, 0x1300)                                                                     \
    FIELD(event_write, s32, 0x1304)                                                                            \
    FIELD(event_read, s32, 0x1308)                                                                             \
    FIELD(events_pending, s32, 0x130C)                                                                         \
    ARRAY(events, PlayerEvent, 0x1310, kPlayerEventCount)                                                      \
    FIELD(absorbed_countdown, s32, 0x1400)
KESTRO_RECORD(PlayerWork, 5456, GAME_GAMEPLAY_PLAYER_WORK_FIELDS);

}  // namespace game::gameplay
