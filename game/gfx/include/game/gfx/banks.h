#pragma once
// Frame banks: game data describing sprite animation frames, each frame made
// of rectangular parts cut from images. A bank is stored with its addresses
// computed for an assumed base and relocated once after loading; a frame is
// drawn at a screen position and scale, centred on its parts' offsets under a
// loaded matrix, or part by part as textured quads.
#include "game/entry.h"
#include "game/record.h"

namespace game::gfx {

#define GAME_GFX_FRAME_BANK_FIELDS(FIELD, ARRAY)                       \
    FIELD(format, u8, 0x04)                                            \
    FIELD(texel_size, u8, 0x05) /* palettes: non-zero = 256 colours */ \
    FIELD(frame_count, u8, 0x08)                                       \
    FIELD(tlut_mode, u16, 0x0A)                                        \
    FIELD(palette, GuestAddr, 0x0C)                                    \
    FIELD(extra, GuestAddr, 0x10) /* relocated, never drawn from */    \
    FIELD(frames, GuestAddr, 0x14)
KESTRO_RECORD(FrameBank, 24, GAME_GFX_FRAME_BANK_FIELDS);

#define GAME_GFX_FRAME_ENTRY_FIELDS(FIELD, ARRAY) \
    FIELD(part_count, u8, 0x02)                   \
    FIELD(parts, GuestAddr, 0x04)
KESTRO_RECORD(FrameEntry, 8, GAME_GFX_FRAME_ENTRY_FIELDS);

// A rectangle cut from an image; its offset places it against the frame's
// origin, its corners place it as a quad (x, y per corner).
#define GAME_GFX_FRAME_PART_FIELDS(FIELD, ARRAY) \
    FIELD(image, GuestAddr, 0x00)                \
    FIELD(width, u8, 0x04)                       \
    FIELD(height, u8, 0x05)                      \
    FIELD(x, s8, 0x06)                           \
    FIELD(y, s8, 0x07)                           \
    ARRAY(corners, s8, 0x08, 8)
KESTRO_RECORD(FramePart, 16, GAME_GFX_FRAME_PART_FIELDS);

#define GAME_GFX_BANKS_FUNCTIONS(X)                                                                       \
    X(800780F0, 0x3C, draw_frame_at_call, void(GuestAddr, GuestAddr, s32, s32, f32, f32, u32, GuestAddr)) \
    X(8007812C, 0x20, draw_frame_centered_call, void(GuestAddr, GuestAddr, u32, GuestAddr))               \
    X(8007814C, 0x20, frame_bank_relocate_call, void(GuestAddr, GuestAddr))                               \
    X(8007816C, 0x18, relocate_word, void(GuestAddr, GuestAddr))                                          \
    X(80078184, 0xC0, draw_frame_part_at, void(GuestAddr, GuestAddr, u32, u32, s32, s32, f32, f32))       \
    X(80078244, 0x88, draw_frame_part_centered, void(GuestAddr, GuestAddr, u32, u32))                     \
    X(800782CC, 0x178, draw_frame_part_quad, void(GuestAddr, GuestAddr, u32, u32))                        \
    X(80078444, 0x68, frame_entry_relocate, void(GuestAddr, GuestAddr))                                   \
    X(800784AC, 0xD8, draw_frame_parts_at, void(GuestAddr, GuestAddr, u32, u32, s32, s32, f32, f32))      \
    X(80078584, 0x98, draw_frame_parts_centered, void(GuestAddr, GuestAddr, u32, u32))                    \
    X(8007861C, 0xB8, draw_frame_at, void(GuestAddr, GuestAddr, s32, s32, f32, f32, u32, GuestAddr))      \
    X(800786D4, 0x8C, draw_frame_centered, void(GuestAddr, GuestAddr, u32, GuestAddr))                    \
    X(80078760, 0x90, frame_bank_relocate, void(GuestAddr, GuestAddr))
GAME_GFX_BANKS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::gfx
