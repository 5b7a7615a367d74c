#pragma once
// Draw functions of the sprite kinds: kind 0 fills a polygon record (screen
// position, scale, angle, texels, colours); under a matrix, kind 1 fills a
// strip-sprite record and kind 3 a display-list record, each carrying a
// 64-byte fixed-point matrix that places, mirrors, turns and scales the
// sprite in view space. Each fills the record of the object's frame slot in the current
// bank's pool and answers it, or 0.
#include "game/entry.h"
#include "game/record.h"

namespace game::objects {

inline constexpr u8 kPolygonSpriteKind = 0;
inline constexpr u8 kMatrixSpriteKind = 1;
inline constexpr u8 kMatrix8SpriteKind = 3;
inline constexpr u32 kMatrix8RecordSize = 40;

// A kind-0 render record's strip buffers from +0x34: which one the next
// frame takes, then the two buffers.
#define GAME_OBJECTS_SPRITE_STRIPS_FIELDS(FIELD, ARRAY) \
    FIELD(toggle, u8, 0x00)                             \
    FIELD(strips, GuestAddr, 0x04)                      \
    FIELD(strips_spare, GuestAddr, 0x08)
KESTRO_RECORD(SpriteStrips, 12, GAME_OBJECTS_SPRITE_STRIPS_FIELDS);
inline constexpr u32 kSpriteStripsOffset = 0x34;

// Degrees times this over 180 give the polygon record's angle.
inline constexpr GuestAddr kAngleFactor = 0x800B0D50u;

// One word per texture format; its low byte is the record's render mode.
inline constexpr GuestAddr kTextureModes = 0x800A63D0u;
// The offsets a one-shot offset callback starts from, per kind.
inline constexpr GuestAddr kMatrixSpriteOffsets = 0x800A6430u;
inline constexpr GuestAddr kMatrix8SpriteOffsets = 0x800A6438u;
// A kind-1 image of this value stands for the screen image, which must exist.
inline constexpr GuestAddr kScreenImageMark = 0x800A6400u;
inline constexpr GuestAddr kScreenImageCheckFile = 0x800B0D20u;
inline constexpr s32 kScreenImageCheckLine = 670;

#define GAME_OBJECTS_SPRITE_DRAWS_FUNCTIONS(X)                                                           \
    X(8005DBCC, 0x24, polygon_record_set_mode, void(GuestAddr, u8))                                      \
    X(8005DBF0, 0x44, draw_record_set_texels, void(GuestAddr, GuestAddr, s32, s16))                      \
    X(8005DC34, 0x3C, draw_record_set_texture, void(GuestAddr, GuestAddr))                               \
    X(8005DC70, 0x44, object_apply_texture_window, void(GuestAddr))                                      \
    X(8005DCB4, 0x2B8, draw_sprite_polygon, GuestAddr(GuestAddr))                                        \
    X(8005DF6C, 0x30C, object_orient_matrix, void(GuestAddr, u32, u32, GuestAddr, GuestAddr, GuestAddr)) \
    X(8005E2E8, 0x24, matrix_record_set_mode, void(GuestAddr, u8))                                       \
    X(8005E30C, 0x28C, draw_sprite_matrix4, GuestAddr(GuestAddr))                                        \
    X(8005E884, 0x1C8, draw_sprite_matrix8, GuestAddr(GuestAddr))
GAME_OBJECTS_SPRITE_DRAWS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::objects
