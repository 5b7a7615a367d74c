#pragma once
// Which list an object is in, where in the active list it goes, freezing and
// the stack of suspended objects.
#include "game/entry.h"

namespace game::objects {

// Active-list places: the player's entry and the range searched for others.
inline constexpr s16 kPlayerEntry = 5;
inline constexpr s32 kFirstFreeEntry = 6;
inline constexpr s32 kLastFreeEntry = 123;

#define GAME_OBJECTS_MEMBERSHIP_FUNCTIONS(X)                                \
    X(80043830, 0x6C, object_is_unlisted, u32(GuestAddr))                   \
    X(80043A88, 0x184, object_list_entry_index, s32(GuestAddr, u32))        \
    X(80043C0C, 0x88, object_list_store_at, u32(GuestAddr, s16, GuestAddr)) \
    X(80043C94, 0x78, object_list_mark_unlisted, u32(GuestAddr))            \
    X(80043D0C, 0x28, object_list_take_at, void(GuestAddr, s16))            \
    X(80043D34, 0xA0, object_list_push, u32(GuestAddr, GuestAddr))          \
    X(80043DD4, 0x3C, object_list_pop, GuestAddr(GuestAddr))                \
    X(800440E4, 0xB0, object_list_enter_active, void(GuestAddr))            \
    X(80044194, 0x80, object_list_enter_pending, u32(GuestAddr))            \
    X(80044214, 0x3C, object_enter_active_tree, void(GuestAddr))            \
    X(800443EC, 0x70, object_list_enter_detached, u32(GuestAddr))           \
    X(800444D0, 0xAC, object_list_leave_active, void(GuestAddr))            \
    X(8004457C, 0x28, object_remove_from_active, void(GuestAddr))           \
    X(80044D2C, 0x94, object_suspend, s32(GuestAddr))                       \
    X(80044DC0, 0x40, object_resume_last, GuestAddr())                      \
    X(80044E00, 0x38, object_resume_all, void())                            \
    X(800461F4, 0x68, object_set_frozen, u32(GuestAddr, u8))                \
    X(8004625C, 0x20, object_freeze, u32(GuestAddr))                        \
    X(8004627C, 0x44, object_freeze_tree, void(GuestAddr))                  \
    X(800462C0, 0x20, object_unfreeze, u32(GuestAddr))                      \
    X(800462E0, 0x44, object_unfreeze_tree, void(GuestAddr))
GAME_OBJECTS_MEMBERSHIP_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::objects
