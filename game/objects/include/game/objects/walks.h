#pragma once
// Tree walks over objects and their children, and the searches by id word,
// type, group and type plus instance.
#include "game/entry.h"

namespace game::objects {

// Instance numbers that object code picks for new objects, and "none free".
inline constexpr u32 kFirstFreeInstance = 512;
inline constexpr u32 kLastFreeInstance = 1022;
inline constexpr u32 kNoFreeInstance = 1023;

inline constexpr s32 kWalkPreOrderLine = 729;
inline constexpr s32 kWalkPostOrderLine = 758;

#define GAME_OBJECTS_WALKS_FUNCTIONS(X)                                                    \
    X(80043E10, 0x78, object_walk_pre_order, void(GuestAddr, GuestAddr))                   \
    X(80043E88, 0x78, object_walk_post_order, void(GuestAddr, GuestAddr))                  \
    X(80046C58, 0xD4, object_tree_search, GuestAddr(GuestAddr, s16, GuestAddr, GuestAddr)) \
    X(80046D2C, 0x64, object_find_first, GuestAddr(GuestAddr, GuestAddr))                  \
    X(80046D90, 0x38, object_find_descendant, GuestAddr(GuestAddr, GuestAddr, GuestAddr))  \
    X(80046DC8, 0x24, match_id_word, GuestAddr(GuestAddr, GuestAddr))                      \
    X(80046DEC, 0x3C, object_find_by_id_word, GuestAddr(u32))                              \
    X(80046E28, 0x3C, object_find_descendant_by_id_word, GuestAddr(GuestAddr, u32))        \
    X(80046E64, 0x24, match_type, GuestAddr(GuestAddr, GuestAddr))                         \
    X(80046E88, 0x2C, object_find_by_type, GuestAddr(u16))                                 \
    X(80046EB4, 0x3C, object_find_descendant_by_type, GuestAddr(GuestAddr, u32))           \
    X(80046EF0, 0x28, match_group, GuestAddr(GuestAddr, GuestAddr))                        \
    X(80046F18, 0x2C, object_find_by_group, GuestAddr(u16))                                \
    X(80046F44, 0x3C, object_find_descendant_by_group, GuestAddr(GuestAddr, u32))          \
    X(80046F80, 0x3C, match_type_instance, GuestAddr(GuestAddr, GuestAddr))                \
    X(80046FBC, 0x50, object_find_by_type_instance, GuestAddr(u16, u32))                   \
    X(8004700C, 0x4C, object_get_player, GuestAddr())                                      \
    X(80047058, 0x38, object_get_player_cached, GuestAddr())                               \
    X(80047090, 0x64, object_find_free_instance_number, u32(u16))
GAME_OBJECTS_WALKS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::objects
