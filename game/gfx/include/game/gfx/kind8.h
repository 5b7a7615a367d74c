#pragma once
// Draw records of kind 8, which run a display list the game prepared elsewhere
// with their own colours, render mode, segment and matrix, and the switch of the
// screen message the frame builder prints.
#include "game/entry.h"
#include "game/gfx/buffers.h"
#include "game/record.h"

namespace game::gfx {

#define GAME_GFX_KIND8_RECORD_FIELDS(FIELD, ARRAY)                                   \
    FIELD(head, DrawRecordHead, 0x00)                                                \
    FIELD(list, GuestAddr, 0x10)   /* the display list to run */                     \
    FIELD(segmented, u32, 0x14)    /* segmented address resolving to `list`, or 0 */ \
    FIELD(matrix, GuestAddr, 0x18) /* modelview matrix to load, or 0 */              \
    FIELD(mode_list, u8, 0x1C)                                                       \
    FIELD(prim_color, u32, 0x20)                                                     \
    FIELD(env_color, u32, 0x24)
KESTRO_RECORD(Kind8Record, 40, GAME_GFX_KIND8_RECORD_FIELDS);

inline constexpr u8 kKind8 = 8;
inline constexpr u8 kKind8Flags = 4;

#define GAME_GFX_KIND8_FUNCTIONS(X)                                                  \
    X(80079124, 0x10, screen_message_show, void(GuestAddr))                          \
    X(80079134, 0xC, screen_message_hide, void(GuestAddr))                           \
    X(80079140, 0xC, screen_message_is_shown, u32(GuestAddr))                        \
    X(8007914C, 0x14, screen_message_init, void(GuestAddr))                          \
    X(8007BE70, 0x78, draw_record_init_kind8, void(GuestAddr, GuestAddr, GuestAddr)) \
    X(8007BEE8, 0x148, draw_record_kind8_draw, void(GuestAddr, GuestAddr))
GAME_GFX_KIND8_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::gfx
