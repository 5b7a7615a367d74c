#pragma once
// The object collision pass, the carrier pass and the collision lists.
#include "game/entry.h"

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
// Collides collision list 0 against list 1 (a0 = entries, a1 = count).
GAME_CALLEE(80060CF0, object_collision_pass, void(GuestAddr, s16))
// Carries the riders of the carriers in collision list 2 (a0 = entries, a1 = count).
GAME_CALLEE(800623C8, carrier_pass, void(GuestAddr, s16))
// Copy the type's collision box and carrier box into the collision record
// (a0 = object, a1 = address of the word holding the record).
GAME_CALLEE(80062518, collision_record_load_box, void(GuestAddr, GuestAddr))
GAME_CALLEE(80062564, collision_record_load_carrier_box, void(GuestAddr, GuestAddr))

}  // namespace game::objects
