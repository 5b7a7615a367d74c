#pragma once
// Strip images: an image of any height cut into horizontal strips that each fit
// texture memory, written as load-and-draw objects for the object-sprite
// microcode (a texture-block load object followed by a sprite object per
// strip) beside one palette-load object. The strips address the image through
// segment 12 and the palette through segment 11; whoever draws them sets those
// segments. Also the frame-sync wait of the main loop.
#include "game/entry.h"
#include "game/record.h"

namespace game::gfx {

// The record object code owns and sets up once; it allocates the two buffers
// after asking for their sizes.
#define GAME_GFX_STRIP_IMAGE_FIELDS(FIELD, ARRAY)                                \
    FIELD(image, GuestAddr, 0x00) /* kNoStripImage: strips are not built */      \
    FIELD(format, u8, 0x04)                                                      \
    FIELD(size, u8, 0x05)         /* texel size code, 0 (4-bit) to 3 (32-bit) */ \
    FIELD(lookup_bits, u16, 0x06) /* other-mode bits for the render-mode list */ \
    FIELD(width, u16, 0x08)                                                      \
    FIELD(height, u16, 0x0A)                                                     \
    FIELD(x, s16, 0x0C) /* screen position of the image's centre */              \
    FIELD(y, s16, 0x0E)                                                          \
    FIELD(palette, GuestAddr, 0x10)                                              \
    FIELD(colours_less_one, u8, 0x14)                                            \
    FIELD(strip_count, u8, 0x15)                                                 \
    FIELD(strips, GuestAddr, 0x18)         /* strip_count entries; 0: none */    \
    FIELD(palette_object, GuestAddr, 0x1C) /* 0: none */
KESTRO_RECORD(StripImage, 32, GAME_GFX_STRIP_IMAGE_FIELDS);
inline constexpr GuestAddr kNoStripImage = 0xFFFFFFFFu;

// Frame n of an image stored as a column of equal frames, without gaps.
inline GuestAddr strip_frame_address(const StripImage& s, u32 frame) {
    return s.image() + frame * (((u32{s.width()} * s.height() << s.size()) + 1) >> 1);
}

// One strip: the load of its rows into texture memory, then the sprite that
// draws them (10.2 screen positions, 5.10 scales, 10.5 image sizes).
#define GAME_GFX_STRIP_ENTRY_FIELDS(FIELD, ARRAY)                           \
    FIELD(load_type, u32, 0x00)                                             \
    FIELD(load_image, u32, 0x04) /* segment 12 + offset of the first row */ \
    FIELD(load_tmem, u16, 0x08)                                             \
    FIELD(load_size, u16, 0x0A) /* 64-bit words less one */                 \
    FIELD(load_line, u16, 0x0C)                                             \
    FIELD(load_status_id, u16, 0x0E)                                        \
    FIELD(load_status_flag, u32, 0x10)                                      \
    FIELD(load_status_mask, u32, 0x14)                                      \
    FIELD(sprite_x, s16, 0x18)                                              \
    FIELD(scale_x, u16, 0x1A)                                               \
    FIELD(image_width, u16, 0x1C)                                           \
    FIELD(sprite_y, s16, 0x20)                                              \
    FIELD(scale_y, u16, 0x22)                                               \
    FIELD(image_height, u16, 0x24)                                          \
    FIELD(image_stride, u16, 0x28) /* 64-bit words per row */               \
    FIELD(image_tmem, u16, 0x2A)                                            \
    FIELD(image_format, u8, 0x2C)                                           \
    FIELD(image_size, u8, 0x2D)                                             \
    FIELD(image_palette, u8, 0x2E)                                          \
    FIELD(image_flags, u8, 0x2F)
KESTRO_RECORD(StripEntry, 48, GAME_GFX_STRIP_ENTRY_FIELDS);

// The palette-load object.
#define GAME_GFX_PALETTE_OBJECT_FIELDS(FIELD, ARRAY) \
    FIELD(type, u32, 0x00)                           \
    FIELD(image, u32, 0x04) /* segment 11 */         \
    FIELD(tmem, u16, 0x08)                           \
    FIELD(colours_less_one, u16, 0x0A)               \
    FIELD(pad, u16, 0x0C)                            \
    FIELD(status_id, u16, 0x0E)                      \
    FIELD(status_flag, u32, 0x10)                    \
    FIELD(status_mask, u32, 0x14)
KESTRO_RECORD(PaletteObject, 24, GAME_GFX_PALETTE_OBJECT_FIELDS);

// The frame-sync queue (one message slot): the frame-end task posts to it,
// the main loop waits on it. The system start-up creates it.
inline constexpr GuestAddr kFrameSyncQueue = 0x8010D850u;

#define GAME_GFX_STRIPS_FUNCTIONS(X)                                                              \
    X(80072FF0, 0x2C, sync_frame_message, void())                                                 \
    X(8007301C, 0x14, frame_sync_empty, u32())                                                    \
    X(80073030, 0x40, strip_image_build_palette, void(GuestAddr))                                 \
    X(80073070, 0x204, strip_image_build, void(GuestAddr))                                        \
    X(80073274, 0x54, strip_image_rebuild, void(GuestAddr))                                       \
    X(800732C8, 0xA4, strip_image_count, void(GuestAddr))                                         \
    X(8007336C, 0x24, strip_image_sizes, void(GuestAddr, GuestAddr, GuestAddr))                   \
    X(80073390, 0x24, strip_image_attach, void(GuestAddr, GuestAddr, GuestAddr))                  \
    X(800733B4, 0x24, strip_image_set_palette, void(GuestAddr, GuestAddr, u32, u32))              \
    X(800733D8, 0x34, strip_image_load_palette, void(GuestAddr, GuestAddr))                       \
    X(8007340C, 0x80, strip_image_init, void(GuestAddr, u32, u32, s32, s32, u32, u32, GuestAddr)) \
    X(8007348C, 0x64, strip_image_set_window, void(GuestAddr, s32, s32))
GAME_GFX_STRIPS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::gfx
