#pragma once
// The draw records of the graphics library's draw list, as the rest of the game
// sets them up, their drawers, and the walk that appends the drawing of every
// entry of the frame's draw list.
#include "game/entry.h"
#include "game/gfx/buffers.h"
#include "game/record.h"

namespace game::gfx {

// Draw kinds as the draw list names them (kind 8 is `kKind8`).
inline constexpr u8 kKindStripSprite = 3;
inline constexpr u8 kKindStripSprite3d = 4;
inline constexpr u8 kKindObjSprites = 5;
inline constexpr u8 kKindFrameSprite = 6;
inline constexpr u8 kKindFrameSprite3d = 7;
inline constexpr u8 kKindCallback = 9;

// Head flag bit 2, set or cleared by the initialisers.
inline constexpr u8 kDrawFlagBit2 = 0x04;

// Colours are four bytes R, G, B, A sent as one word.
inline constexpr u32 kWhite = 0xFFFFFFFFu;
inline constexpr u32 kNearBlack = 0x01010101u;

// Kind 3: a strip image drawn scaled about its centre.
#define GAME_GFX_STRIP_SPRITE_FIELDS(FIELD, ARRAY) \
    FIELD(head, DrawRecordHead, 0x00)              \
    FIELD(x, f32, 0x0C)                            \
    FIELD(y, f32, 0x10)                            \
    FIELD(scale_x, f32, 0x14)                      \
    FIELD(scale_y, f32, 0x18)                      \
    FIELD(strip, GuestAddr, 0x1C)                  \
    FIELD(list, GuestAddr, 0x20) /* 0: none */     \
    FIELD(mode_list, u8, 0x24)                     \
    FIELD(prim_color, u32, 0x28)                   \
    FIELD(env_color, u32, 0x2C)
KESTRO_RECORD(StripSpriteRecord, 48, GAME_GFX_STRIP_SPRITE_FIELDS);

// Kinds 4 and 7: a strip image (kind 4) or a frame bank (kind 7) drawn under a
// modelview matrix.
#define GAME_GFX_SPRITE_3D_FIELDS(FIELD, ARRAY)                    \
    FIELD(head, DrawRecordHead, 0x00)                              \
    FIELD(source, GuestAddr, 0x0C) /* strip image or frame bank */ \
    FIELD(matrix, GuestAddr, 0x10)                                 \
    FIELD(list, GuestAddr, 0x14) /* 0: none */                     \
    FIELD(mode_list, u8, 0x18)                                     \
    FIELD(prim_color, u32, 0x1C)                                   \
    FIELD(env_color, u32, 0x20)
KESTRO_RECORD(Sprite3dRecord, 36, GAME_GFX_SPRITE_3D_FIELDS);

// Kind 5: a set of object sprites under one object matrix.
#define GAME_GFX_OBJ_SPRITES_FIELDS(FIELD, ARRAY)                         \
    FIELD(kind, u8, 0x00)                                                 \
    FIELD(drawer, GuestAddr, 0x04)                                        \
    FIELD(set, GuestAddr, 0x08)                                           \
    FIELD(texture, GuestAddr, 0x0C) /* 0: the set's */                    \
    FIELD(palette, GuestAddr, 0x10) /* 0: the set's */                    \
    FIELD(x, f32, 0x14)                                                   \
    FIELD(y, f32, 0x18)                                                   \
    FIELD(scale_x, f32, 0x1C)                                             \
    FIELD(scale_y, f32, 0x20)                                             \
    FIELD(angle, f32, 0x24)      /* times kAngleToBinary: binary angle */ \
    FIELD(list, GuestAddr, 0x28) /* 0: none */                            \
    FIELD(mode_list, u8, 0x2C)                                            \
    FIELD(prim_color, u32, 0x30)                                          \
    FIELD(env_color, u32, 0x34)
KESTRO_RECORD(ObjSpritesRecord, 56, GAME_GFX_OBJ_SPRITES_FIELDS);

// The sprite set a kind-5 record draws: 48-byte object sprites (a texture-load
// object, then a sprite object, whose word +4 is the texture image).
#define GAME_GFX_OBJ_SPRITE_SET_FIELDS(FIELD, ARRAY) \
    FIELD(texture, GuestAddr, 0x00)                  \
    FIELD(tlut_mode, u16, 0x06)                      \
    FIELD(palette, GuestAddr, 0x10) /* 0: none */    \
    FIELD(sprite_count, u8, 0x15)                    \
    FIELD(sprites, GuestAddr, 0x18)                  \
    FIELD(palette_load, GuestAddr, 0x1C) /* 0: none */
KESTRO_RECORD(ObjSpriteSet, 32, GAME_GFX_OBJ_SPRITE_SET_FIELDS);
inline constexpr u32 kObjSpriteSize = 48;
inline constexpr u32 kObjSpriteImageOffset = 4;

// Conversions of the object matrix (game data): the record's angle to a binary
// angle, and the cosine's and sine's factors.
inline constexpr Global<f32> kAngleToBinary{0x800B27F0u};
inline constexpr Global<f32> kObjCosFactor{0x800B27F4u};
inline constexpr Global<f32> kObjSinFactor{0x800B27F8u};

// The object matrices the microcode takes: the full one with rotation, and the
// one of position and scale only. Positions in 10.2, scales in 6.10.
#define GAME_GFX_OBJ_MATRIX_FIELDS(FIELD, ARRAY) \
    FIELD(a, s32, 0x00)                          \
    FIELD(b, s32, 0x04)                          \
    FIELD(c, s32, 0x08)                          \
    FIELD(d, s32, 0x0C)                          \
    FIELD(x, s16, 0x10)                          \
    FIELD(y, s16, 0x12)                          \
    FIELD(base_scale_x, u16, 0x14)               \
    FIELD(base_scale_y, u16, 0x16)
KESTRO_RECORD(ObjMatrix, 24, GAME_GFX_OBJ_MATRIX_FIELDS);
#define GAME_GFX_OBJ_SUB_MATRIX_FIELDS(FIELD, ARRAY) \
    FIELD(x, s16, 0x0)                               \
    FIELD(y, s16, 0x2)                               \
    FIELD(base_scale_x, u16, 0x4)                    \
    FIELD(base_scale_y, u16, 0x6)
KESTRO_RECORD(ObjSubMatrix, 8, GAME_GFX_OBJ_SUB_MATRIX_FIELDS);

// Kind 6: a frame of a frame bank drawn at a screen position and scale.
#define GAME_GFX_FRAME_SPRITE_FIELDS(FIELD, ARRAY) \
    FIELD(head, DrawRecordHead, 0x00)              \
    FIELD(bank, GuestAddr, 0x0C)                   \
    FIELD(list, GuestAddr, 0x10) /* 0: none */     \
    FIELD(x, f32, 0x14)                            \
    FIELD(y, f32, 0x18)                            \
    FIELD(scale_x, f32, 0x1C)                      \
    FIELD(scale_y, f32, 0x20)                      \
    FIELD(mode_list, u8, 0x24)                     \
    FIELD(prim_color, u32, 0x28)                   \
    FIELD(env_color, u32, 0x2C)
KESTRO_RECORD(FrameSpriteRecord, 48, GAME_GFX_FRAME_SPRITE_FIELDS);

// Kind 9: a guest function or a display list the object code supplies.
#define GAME_GFX_CALLBACK_ITEM_FIELDS(FIELD, ARRAY) \
    FIELD(kind, u8, 0x00)                           \
    FIELD(function, GuestAddr, 0x08) /* 0: none */  \
    FIELD(list, GuestAddr, 0x0C)     /* 0: none */  \
    FIELD(flags, u16, 0x10)
KESTRO_RECORD(CallbackItem, 20, GAME_GFX_CALLBACK_ITEM_FIELDS);
inline constexpr u16 kCallbackCpuTask = 0x02;    // run the function as a CPU task
inline constexpr u16 kCallbackKeepUcode = 0x04;  // no microcode switch
inline constexpr u16 kCallbackUcode0 = 0x20;
inline constexpr u16 kCallbackUcode1 = 0x88;   // either bit
inline constexpr u16 kCallbackNoSetup = 0x40;  // leaves the walk's set-up flag

// What a list section needs after the walk, checked before each entry: the
// screen message (its font set-up and a line of glyphs), the close and its
// alignment, with room for the entry drawn last. Below it the walk stops.
inline constexpr u32 kWalkReserve = 16 * 1024;

#define GAME_GFX_DRAW_RECORDS_FUNCTIONS(X)                                           \
    X(8007638C, 0x224, draw_callback_item, void(GuestAddr, GuestAddr))               \
    X(8007662C, 0x1FC, gfx_draw_list_walk, void(GuestAddr))                          \
    X(80077930, 0x558, draw_obj_sprites, void(GuestAddr, GuestAddr))                 \
    X(80077E88, 0xA8, draw_record_init_kind5, void(GuestAddr, GuestAddr))            \
    X(80077F30, 0x110, draw_frame_sprite_3d, void(GuestAddr, GuestAddr))             \
    X(80078040, 0xB0, draw_record_init_kind7, void(GuestAddr, GuestAddr, GuestAddr)) \
    X(800787F8, 0x188, draw_strip_sprite, void(GuestAddr, GuestAddr))                \
    X(80078980, 0xC0, draw_record_init_kind3, void(GuestAddr, GuestAddr, u32))       \
    X(80078A40, 0x120, draw_frame_sprite, void(GuestAddr, GuestAddr))                \
    X(80078B60, 0xC0, draw_record_init_kind6, void(GuestAddr, GuestAddr))            \
    X(80078C20, 0x15C, draw_strip_sprite_3d, void(GuestAddr, GuestAddr))             \
    X(80078D7C, 0xC4, draw_record_init_kind4, void(GuestAddr, GuestAddr, GuestAddr, u32, u32))
GAME_GFX_DRAW_RECORDS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::gfx
