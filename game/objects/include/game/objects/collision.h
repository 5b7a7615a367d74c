#pragma once
// The object collision pass, the carrier pass and the collision lists.
#include "game/entry.h"

namespace game::objects {

// Points the four current collision lists at the current player slot's lists.
GAME_CALLEE(80044CA0, collision_lists_select_slot, void())
// Clears the four current collision lists and the cached map object.
GAME_CALLEE(80045250, collision_lists_clear, void())

// Puts the object into the collision lists its body asks for (a0 = object).
GAME_CALLEE(8005FDC4, object_collision_enable, void(GuestAddr))
// Takes the object out of the collision lists (a0 = object).
GAME_CALLEE(8005FE48, object_collision_disable, void(GuestAddr))
// Collides collision list 0 against list 1 (a0 = entries, a1 = count).
GAME_CALLEE(80060CF0, object_collision_pass, void(GuestAddr, s16))
// Carries the riders of the carriers in collision list 2 (a0 = entries, a1 = count).
GAME_CALLEE(800623C8, carrier_pass, void(GuestAddr, s16))

} // namespace game::objects
