#pragma once
// The object hierarchy: every object may have one parent and up to twenty
// children, and its world position, rotation and scale follow from its local
// values and its parent by the link mode.
#include "game/entry.h"

namespace game::objects {

// How a child's world position follows its parent; other values act as independent.
enum LinkMode : u8 {
    kLinkTranslate = 0,  // the parent's position plus the local one
    kLinkIndependent = 1,
    kLinkRotate = 2,  // turned with the parent, honouring its mirroring
    kLinkRotateUnmirrored = 3,
};
inline constexpr u32 kChildCapacity = 20;
inline constexpr s16 kNoListIndex = 150;
// The deepest parent chain followed: deeper (a cycle) ends as unparented.
inline constexpr u32 kMaxParentLinks = 150;

inline constexpr s32 kAttachFullLine = 2406;
inline constexpr s32 kAttachParentedLine = 2416;
inline constexpr s32 kAttachNoSlotLine = 2432;
inline constexpr s32 kDetachUnparentedLine = 2453;
inline constexpr s32 kMoveParentedLine = 2498;
inline constexpr s32 kDetachToListUnparentedLine = 2546;

#define GAME_OBJECTS_TRANSFORMS_FUNCTIONS(X)                                        \
    X(80047648, 0x470, object_get_pivot_world_position, void(GuestAddr, GuestAddr)) \
    X(80047AB8, 0x180, object_get_world_position, void(GuestAddr, GuestAddr))       \
    X(80047C38, 0x238, object_update_world_transform, void(GuestAddr))              \
    X(80047E70, 0x40, object_hierarchy_reset, void(GuestAddr))                      \
    X(80047EB0, 0x84, object_has_child, u32(GuestAddr, GuestAddr))                  \
    X(80047F34, 0x68, children_apply_by_id, void(GuestAddr, u32, GuestAddr))        \
    X(80047F9C, 0xC4, object_attach_child, void(GuestAddr, GuestAddr))              \
    X(80048060, 0x88, object_detach_child, void(GuestAddr))                         \
    X(800480E8, 0x2C, object_unlink_child_by_id, void(GuestAddr, u32))              \
    X(80048114, 0x58, object_move_to_parent, void(GuestAddr, GuestAddr))            \
    X(8004816C, 0x48, object_detach_to_list, void(GuestAddr))                       \
    X(800481B4, 0x2C, object_detach_child_by_id, void(GuestAddr, u32))              \
    X(800481E0, 0x34, object_detach_all_children, void(GuestAddr, s16))
GAME_OBJECTS_TRANSFORMS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::objects
