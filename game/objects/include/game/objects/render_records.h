#pragma once
// Render records: the 80-byte record of a drawn object (its frame slot,
// animation, colours and what its render kind owns), made when the object is
// initialised and released at its teardown, and the change of render kind.
#include "game/entry.h"
#include "game/record.h"

namespace game::objects {

#define GAME_OBJECTS_RENDER_RECORD_FIELDS(FIELD, ARRAY)                        \
    FIELD(frames, GuestAddr, 0x00)                                             \
    FIELD(anim_changed, u8, 0x04)                                              \
    FIELD(anim, u32, 0x08)                                                     \
    FIELD(texture_format, u8, 0x0C)                                            \
    ARRAY(colours, u8, 0x0D, 8)                                                \
    FIELD(scale_x, f32, 0x18)                                                  \
    FIELD(scale_y, f32, 0x1C)                                                  \
    FIELD(offset_callback, GuestAddr, 0x20)                                    \
    FIELD(flags, u8, 0x24)                                                     \
    FIELD(culled, u8, 0x25)                                                    \
    FIELD(reach_x, s16, 0x26)                                                  \
    FIELD(reach_y, s16, 0x28)                                                  \
    FIELD(frame_slot, s32, 0x2C)                                               \
    FIELD(texture, GuestAddr, 0x30) /* plain kinds: its first byte is 136 */   \
    FIELD(block, u32, 0x34)         /* kind 4: a heap block the record owns */ \
    FIELD(strips, GuestAddr, 0x38)                                             \
    FIELD(strips_spare, GuestAddr, 0x3C)                                       \
    FIELD(type_extra, GuestAddr, 0x40)                                         \
    FIELD(image, GuestAddr, 0x44) /* kind 1: the image drawn into, 0: none */
KESTRO_RECORD(RenderRecord, 80, GAME_OBJECTS_RENDER_RECORD_FIELDS);

// Render kinds 0..6 are drawn; 7 has no render record.
inline constexpr u8 kRenderKindNone = 7;
// The inline record of an object, and the part of it that is cleared.
inline constexpr u32 kInlineRenderOffset = 0x1FC;
inline constexpr u32 kInlineRenderCleared = 72;
// Record allocators and kind initialisers by render kind (ROM data).
inline constexpr GuestAddr kRenderRecordAllocators = 0x800A0560u;
inline constexpr GuestAddr kRenderKindInitialisers = 0x800A057Cu;
inline constexpr u8 kResetTextureFormat = 8;
inline constexpr u8 kPlainTextureMark = 136;

inline constexpr s32 kPrivateTextureKindLine = 269;
inline constexpr s32 kNoRenderRecordLine = 332;
inline constexpr s32 kSetKindFromNoneLine = 354;
inline constexpr s32 kSetKindToNoneLine = 363;
inline constexpr s32 kSetKindChangeableLine = 373;
inline constexpr s32 kSetKindTextureLine = 393;
inline constexpr s32 kSetAnimationRecordLine = 435;

#define GAME_OBJECTS_RENDER_RECORDS_FUNCTIONS(X)                         \
    X(800452C0, 0x38, render_record_reset, void(GuestAddr))              \
    X(800452F8, 0x30, render_record_alloc_inline, GuestAddr(GuestAddr))  \
    X(80045328, 0x34, render_record_alloc, GuestAddr(GuestAddr))         \
    X(8004535C, 0xB8, render_record_release_texture, void(GuestAddr))    \
    X(80045414, 0xD8, object_render_record_free, void(GuestAddr))        \
    X(800454EC, 0x1C, render_record_reset_animation, void(GuestAddr))    \
    X(80045508, 0x18, render_record_set_animation, void(GuestAddr, u32)) \
    X(80045520, 0xBC, object_sprite_record_prepare, u32(GuestAddr))      \
    X(800455DC, 0x114, render_kind_init_texture, u32(GuestAddr))         \
    X(800456F0, 0x40, render_kind_init_plain, u32(GuestAddr))            \
    X(80045730, 0x70, object_render_record_create, u32(GuestAddr))       \
    X(800457A0, 0x14C, object_set_render_kind, void(GuestAddr, u8))      \
    X(800458EC, 0x20, object_reset_animation, void(GuestAddr))           \
    X(8004590C, 0x70, object_set_animation, void(GuestAddr, u32))
GAME_OBJECTS_RENDER_RECORDS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::objects
