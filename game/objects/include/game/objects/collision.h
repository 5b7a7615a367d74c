#pragma once
// The object collision pass with its box tests, the carrier pass and the
// collision lists.
#include "game/entry.h"
#include "game/record.h"

namespace game::objects {

// Points the four current collision lists at the current player slot's lists.
GAME_CALLEE(80044CA0, collision_lists_select_slot, void())
// Clears the four current collision lists and the cached map object.
GAME_CALLEE(80045250, collision_lists_clear, void())

// The four collision lists: 0 the testers of the collision pass, 1 its
// candidates, 2 the carriers, 3 the riders they look for. An object is in
// list n exactly while its record's in_list(n) byte is 1.
inline constexpr u32 kCollisionListCount = 4;
inline constexpr u32 kCarrierList = 2;
inline constexpr s32 kCollisionListCapacity = 150;

#define GAME_OBJECTS_COLLISION_FUNCTIONS(X)                            \
    X(8005F9A8, 0x4C, collision_list_add, void(u32, GuestAddr))        \
    X(8005F9F4, 0x54, collision_list_remove, void(u32, GuestAddr))     \
    X(8005FA48, 0x4C, object_collision_list0_add, void(GuestAddr))     \
    X(8005FA94, 0x4C, object_collision_list0_remove, void(GuestAddr))  \
    X(8005FAE0, 0x4C, object_collision_list1_add, void(GuestAddr))     \
    X(8005FB2C, 0x48, object_collision_list1_remove, void(GuestAddr))  \
    X(8005FB74, 0x4C, object_collision_list3_add, void(GuestAddr))     \
    X(8005FBC0, 0x4C, object_collision_list3_remove, void(GuestAddr))  \
    X(8005FC0C, 0x50, object_collision_list2_add, void(GuestAddr))     \
    X(8005FC5C, 0x4C, object_collision_list2_remove, void(GuestAddr))  \
    X(8005FCA8, 0x74, object_collision_lists_restore, void(GuestAddr)) \
    X(8005FD1C, 0xA8, object_collision_lists_remove, void(GuestAddr))  \
    X(8005FDC4, 0x84, object_collision_enable, void(GuestAddr))        \
    X(8005FE48, 0x74, object_collision_disable, void(GuestAddr))
GAME_OBJECTS_COLLISION_FUNCTIONS(GAME_DECLARE_FUNCTION)

// The contact record: one carrier (or tester) A and one candidate rider B,
// with their boxes and the box tests' results. It lives on the stack of the
// collision pass and of the carrier code.
#define GAME_OBJECTS_CONTACT_RECORD_FIELDS(FIELD, ARRAY)                           \
    FIELD(carrier, GuestAddr, 0x04)                                                \
    FIELD(carrier_body, GuestAddr, 0x08)                                           \
    FIELD(landing_handler, GuestAddr, 0x0C)                                        \
    FIELD(keep_handler, GuestAddr, 0x10)                                           \
    FIELD(carrier_vx, f32, 0x14)                                                   \
    FIELD(carrier_vy, f32, 0x18)                                                   \
    FIELD(carrier_sin, f32, 0x1C)                                                  \
    FIELD(carrier_cos, f32, 0x20)                                                  \
    ARRAY(carrier_box_pos, f32, 0x24, 3)                                           \
    ARRAY(carrier_box_half, f32, 0x30, 3) /* the round test: x a squared radius */ \
    FIELD(rider, GuestAddr, 0x3C)                                                  \
    FIELD(rider_body, GuestAddr, 0x40)                                             \
    ARRAY(rider_box_pos, f32, 0x44, 3)                                             \
    ARRAY(rider_box_half, f32, 0x50, 3)                                            \
    FIELD(rel_vx, f32, 0x5C)                                                       \
    FIELD(rel_vy, f32, 0x60)                                                       \
    ARRAY(overlap, f32, 0x64, 3) /* per-axis margins, negative: apart */           \
    FIELD(capacity, s32, 0x70)   /* contacts still allowed */                      \
    FIELD(cursor, GuestAddr, 0x74)                                                 \
    FIELD(remaining, s16, 0x78) /* non-empty entries not yet visited */            \
    ARRAY(delta, f32, 0x7C, 3)                                                     \
    ARRAY(half_sums, f32, 0x88, 3)
KESTRO_RECORD(ContactRecord, 0x94, GAME_OBJECTS_CONTACT_RECORD_FIELDS);

// Contacts one tester handles per frame.
inline constexpr s32 kContactsPerScan = 20;
// The landing tests accept a rider reaching into the carrier by less than this.
inline constexpr f32 kLandDepthLimit = 16.0f;
// A tester of this status hits candidates by their box_flags: 0x4000 sends
// them into their spinning fall, 0x8000 calls their touched handler.
inline constexpr u8 kStatusHitter = 104;
inline constexpr u16 kBoxFlagSpinFall = 0x4000;
inline constexpr u16 kBoxFlagTouched = 0x8000;

// Box centres: a0 = object, a1 = its body. Box tests: a0 = contact record; v0 = 1 on contact.
#define GAME_OBJECTS_COLLISION_PASS_FUNCTIONS(X)                             \
    X(8005FEBC, 0x7C, box_centre_x_world, f32(GuestAddr, GuestAddr))         \
    X(8005FF38, 0x7C, box_centre_x_local, f32(GuestAddr, GuestAddr))         \
    X(8005FFB4, 0x7C, carrier_box_centre_x_world, f32(GuestAddr, GuestAddr)) \
    X(80060030, 0x6C, carrier_box_offset_x, f32(GuestAddr, GuestAddr))       \
    X(8006009C, 0x1D8, contact_test_boxes, u32(GuestAddr))                   \
    X(80060274, 0x174, contact_test_land_box, u32(GuestAddr))                \
    X(800603E8, 0x23C, contact_test_land_rotated, u32(GuestAddr))            \
    X(80060624, 0x174, contact_test_land_box_local, u32(GuestAddr))          \
    X(80060798, 0x13C, contact_test_rotated_point, u32(GuestAddr))           \
    X(800608D4, 0x8C, contact_test_local_extent, u32(GuestAddr))             \
    X(80060960, 0x130, contact_test_round, u32(GuestAddr))                   \
    X(80060A90, 0x260, object_collision_scan, u32(GuestAddr, GuestAddr))     \
    X(80060CF0, 0x1E0, object_collision_pass, void(GuestAddr, s16))
GAME_OBJECTS_COLLISION_PASS_FUNCTIONS(GAME_DECLARE_FUNCTION)

// Riders and carriers: a carrier (collision list 2) attaches the objects of
// the rider list (collision list 3) that land on it as its children and
// detaches those that leave. Handlers are named by vram in the collision
// record; the tables below give them by the carrier's group (ROM data).
inline constexpr GuestAddr kRiderNotifyByGroup = 0x800A64D0u;
inline constexpr GuestAddr kLandHandlersByGroup = 0x800A6508u;
inline constexpr GuestAddr kKeepHandlersByGroup = 0x800A6538u;
// The snap landing's rider x, by the rider's mirroring bit (ROM data, two floats).
inline constexpr GuestAddr kSnapSideX = 0x800A6500u;
// The velocity window of carrier_keep_velocity_window and the circular top's
// speed factor (ROM data).
inline constexpr Global<f32> kKeepWindowLow{0x800B0D60u};
inline constexpr Global<f32> kKeepWindowHigh{0x800B0D64u};
inline constexpr Global<f32> kCircularSpeedFactor{0x800B0D68u};
// Object id halfword +0x0E: the carrier's group and its handler flag.
inline constexpr u32 kCarrierGroupShift = 10;
inline constexpr u32 kCarrierGroupMask = 0xF;
inline constexpr u32 kCarrierHandlerFlag = 0x4000;
inline constexpr u32 kCarrierFlaggedGroups = 10;  // groups above keep their landing handler
inline constexpr s32 kChildSlots = 20;
inline constexpr s32 kRideCooldownFrames = 20;
// Bits of contact_flags that keep an object from riding (a floor contact).
inline constexpr u32 kRideBlockingContacts = 0x0F00;
// The keep tests accept a little more than the landing tests.
inline constexpr f32 kKeepWidening = 4.0f;
inline constexpr f32 kKeepWideningCircular = 16.0f;
// The carrier pass keeps its contact record at this offset of its frame.
inline constexpr u32 kCarrierPassRecordAt = 0x50;
// Work-area fields of the player the carrier code reads and writes.
inline constexpr u32 kPlayerWorkRiding = 0xDC;   // byte: rides a flagged rotated carrier
inline constexpr u32 kPlayerWorkCanSnap = 0xF4;  // byte: non-zero lets it snap on
inline constexpr u32 kPlayerWorkAction = 0x30;   // byte: 15 keeps it from snapping
inline constexpr u8 kPlayerActionNoSnap = 15;
inline constexpr u32 kPlayerWorkMarks = 0x34;  // word: 0x700 marks a landing refused
inline constexpr u32 kPlayerMarkRefusedLanding = 0x700;

// Contact-record routines: a0 = contact record; landing handlers: a1 = the rider list.
#define GAME_OBJECTS_CARRIERS_FUNCTIONS(X)                                            \
    X(80060ED0, 0x9C, rider_attach, void(GuestAddr))                                  \
    X(80060F6C, 0x74, rider_detach, void(GuestAddr))                                  \
    X(80060FE0, 0x8C, platform_release_riders, void(GuestAddr))                       \
    X(8006106C, 0x34, rider_detach_keep_angle, void(GuestAddr))                       \
    X(800610A0, 0x8C, platform_release_riders_keep_angle, void(GuestAddr))            \
    X(8006112C, 0x44, rider_detach_with_cooldown, void(GuestAddr))                    \
    X(80061170, 0x50, rider_notify_carrier_group, void(GuestAddr))                    \
    X(800611C0, 0xF4, carrier_keep_box, void(GuestAddr))                              \
    X(800612B4, 0x100, carrier_keep_rotated, void(GuestAddr))                         \
    X(800613B4, 0x118, carrier_keep_velocity_window, void(GuestAddr))                 \
    X(800614CC, 0x104, carrier_keep_circular, void(GuestAddr))                        \
    X(800615D0, 0x20C, carrier_land_box, void(GuestAddr, GuestAddr))                  \
    X(800617DC, 0x1E0, carrier_land_player_box, void(GuestAddr, GuestAddr))           \
    X(800619BC, 0x2BC, carrier_land_rotated, void(GuestAddr, GuestAddr))              \
    X(80061C78, 0x284, carrier_land_player_rotated, void(GuestAddr, GuestAddr))       \
    X(80061EFC, 0x2AC, carrier_land_snap, void(GuestAddr, GuestAddr))                 \
    X(800621A8, 0x1D4, carrier_land_circular, void(GuestAddr, GuestAddr))             \
    X(8006237C, 0x4C, rider_cooldowns_tick, void(GuestAddr))                          \
    X(800623C8, 0x150, carrier_pass, void(GuestAddr, s16))                            \
    X(80062518, 0x4C, collision_record_load_box, void(GuestAddr, GuestAddr))          \
    X(80062564, 0x120, collision_record_load_carrier_box, void(GuestAddr, GuestAddr)) \
    X(80062684, 0xC4, platform_place_riders, void(GuestAddr, f32))                    \
    X(80062748, 0xD0, platform_place_riders_and_angle, void(GuestAddr, f32))          \
    X(80062818, 0xCC, platform_place_riders_at_side, void(GuestAddr))                 \
    X(800628E4, 0x208, platform_carry_player, void(GuestAddr, GuestAddr))
GAME_OBJECTS_CARRIERS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::objects
