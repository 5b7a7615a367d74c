#pragma once
// The object collision pass, the carrier pass and the collision lists.
#include "game/entry.h"

namespace game::objects {

// Points the four current collision lists at the current player slot's lists.
GAME_CALLEE(80044CA0, collision_lists_select_slot, void())
// Clears the four current collision lists and the cached map object.
GAME_CALLEE(80045250, collision_lists_clear, void())

// Enters the object (a0) into collision list 0, or list 1.
GAME_CALLEE(8005FA48, object_collision_list0_add, void(GuestAddr))
GAME_CALLEE(8005FAE0, object_collision_list1_add, void(GuestAddr))
// Puts the object (a0) back into the collision lists it was taken out of.
GAME_CALLEE(8005FCA8, object_collision_lists_restore, void(GuestAddr))
// Takes the object (a0) out of the collision lists, to be restored later.
GAME_CALLEE(8005FD1C, object_collision_lists_remove, void(GuestAddr))
// Puts the object into the collision lists its body asks for (a0 = object).
GAME_CALLEE(8005FDC4, object_collision_enable, void(GuestAddr))
// Takes the object out of the collision lists (a0 = object).
GAME_CALLEE(8005FE48, object_collision_disable, void(GuestAddr))
// Collides collision list 0 against list 1 (a0 = entries, a1 = count).
GAME_CALLEE(80060CF0, object_collision_pass, void(GuestAddr, s16))
// Carries the riders of the carriers in collision list 2 (a0 = entries, a1 = count).
GAME_CALLEE(800623C8, carrier_pass, void(GuestAddr, s16))

} // namespace game::objects
