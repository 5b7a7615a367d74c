#pragma once
// Creating objects by type id in the static blocks, initialising them from
// their type's descriptor, and releasing them: at once, or queued for the
// countdown of the pending-delete ring.
#include "game/entry.h"

namespace game::objects {

// block_state of a static block that is free to be taken.
inline constexpr u8 kBlockFree = 3;
inline constexpr u8 kBlockInUse = 0;
// pool_slot of a pool entry that was never claimed.
inline constexpr u8 kPoolSlotUnclaimed = 255;
// The type whose objects keep their descriptor's scale and their off-screen default.
inline constexpr u16 kUnscaledType = 0x40C3;
inline constexpr u8 kMapRenderKind = 5;
inline constexpr u8 kStatusDoomed = 255;
inline constexpr u8 kDeleteCountdown = 3;
// The default update level of objects outside the ordinary types.
inline constexpr u8 kDefaultUpdateLevel = 2;
// Reaches of a type whose descriptor gives none, and the "always" reach.
inline constexpr s16 kDefaultReach = 96;
inline constexpr s16 kUnlimitedReach = 0x7FFF;

// Callbacks installed at creation, and the off-screen pass that keeps the default off.
inline constexpr GuestAddr kDefaultPauseCheck = 0x800489BCu;
inline constexpr GuestAddr kDefaultOffscreenCallback = 0x80048E30u;
inline constexpr GuestAddr kOffscreenPassWithoutDefault = 0x80059FD4u;

// ROM floats: world z of a cleared header, the marker for the descriptor's depth.
inline constexpr Global<f32> kClearedWorldZ{0x800B0898u};
inline constexpr Global<f32> kDefaultDepthMarker{0x800B089Cu};

namespace var {
// Static blocks in use (the blocks list's counter).
inline constexpr Global<s16> blocks_in_use{0x800A055Cu};
}  // namespace var

inline constexpr s32 kBlockReturnPoolLine = 633;
inline constexpr s32 kHeaderClearLine = 736;
inline constexpr s32 kNoDescriptorLine = 776;
inline constexpr s32 kNoUpdateHandlerLine = 870;
inline constexpr s32 kFreeNullLine = 1236;
inline constexpr s32 kFreeAddressLine = 1245;
inline constexpr s32 kFreeMagicLine = 1254;
inline constexpr s32 kDestroyNullLine = 1280;
inline constexpr s32 kDestroyAddressLine = 1288;
inline constexpr s32 kDestroyMagicLine = 1297;
inline constexpr s32 kDestroyPendingLine = 1306;
inline constexpr s32 kDestroyDoomedLine = 1324;
inline constexpr s32 kDestroyPushLine = 1344;

#define GAME_OBJECTS_CREATION_FUNCTIONS(X)                                   \
    X(800439F4, 0x20, object_block_mark_free, void(GuestAddr))               \
    X(80043A14, 0x10, object_block_is_free, u32(GuestAddr))                  \
    X(80043A24, 0x64, object_block_take_free, GuestAddr())                   \
    X(800445A4, 0xB4, object_free, u32(GuestAddr))                           \
    X(80044658, 0x170, object_queue_destroy, u32(GuestAddr))                 \
    X(800447C8, 0x38, object_destroy_tree, void(GuestAddr))                  \
    X(80045AE8, 0x44, object_block_return, void(GuestAddr))                  \
    X(80045B2C, 0x38, object_block_take, GuestAddr())                        \
    X(80045B64, 0x74, object_teardown, void(GuestAddr))                      \
    X(80045BD8, 0x6C, object_release, void(GuestAddr))                       \
    X(80045C44, 0x68, object_header_clear, void(GuestAddr))                  \
    X(80045CAC, 0x368, object_init_core, u32(GuestAddr, u32, u32, u32, u32)) \
    X(80046014, 0x104, object_init_full, u32(GuestAddr, u32, u32, u32, u32)) \
    X(80046118, 0x24, object_type_is_valid, u32(u32))                        \
    X(8004613C, 0xB8, object_create, GuestAddr(u32, u32, u32, u32))
GAME_OBJECTS_CREATION_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::objects
