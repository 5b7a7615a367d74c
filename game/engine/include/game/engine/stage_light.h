#pragma once
// The stage light effect: the colours it manages start every frame at the
// hook record's base level, object code may change them during the frame,
// and the player's model carries a ring of 24 vertices whose positions give
// the light shape and whose colours come from the table.
#include "game/entry.h"
#include "game/record.h"

namespace game::engine {

// The managed colours: one RGB triple per light-shape vertex, and the first
// triple as it was at the end of the previous frame.
#define GAME_ENGINE_LIGHT_COLOURS_FIELDS(FIELD, ARRAY) \
    ARRAY(table, u8, 0x00, 72)                         \
    ARRAY(saved, u8, 0x48, 3)
KESTRO_RECORD(LightColours, 75, GAME_ENGINE_LIGHT_COLOURS_FIELDS);

namespace var {
inline constexpr Global<LightColours> light_colours{0x800DB3F0u};
}  // namespace var

inline constexpr u32 kLightVertexCount = 24;
// The player's render record word +0x38 is its display-list buffer; the
// light ring's vertices (16 bytes each: s16 x, y, z, flag, s, t, then r, g,
// b, a) lie 512 bytes into it.
inline constexpr u32 kRenderListBuffer = 0x38;
inline constexpr u32 kLightRingOffset = 512;
inline constexpr u32 kVertexSize = 16;
inline constexpr u32 kVertexColour = 12;
// Render record colours: bytes 0..2 drawn, bytes 4..6 the sprite's own.
inline constexpr u32 kRenderColours = 0x0D;

#define GAME_ENGINE_STAGE_LIGHT_FUNCTIONS(X)                       \
    X(80057754, 0x84, object_copy_sprite_colours, void(GuestAddr)) \
    X(800582CC, 0xC, light_colour_table, GuestAddr())              \
    X(800582D8, 0xC, light_colour_saved, GuestAddr())              \
    X(800582E4, 0x4BC, light_effect_prepare, void())               \
    X(800587A0, 0x184, light_effect_emit, void())                  \
    X(80058924, 0x34, light_effect_hook, void(u32))
GAME_ENGINE_STAGE_LIGHT_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::engine
