// The stage light effect: phase 0 resets the managed colours to the base
// level and reads the light shape from the player's ring of vertices; phase
// 1 writes the render state and the colours into the player's buffer.
#include "game/engine/stage_light.h"

#include <iterator>

#include "game/core/stages.h"
#include "game/engine/hook_record.h"
#include "game/engine/view.h"
#include "game/objects/frame_queries.h"
#include "game/objects/manager.h"
#include "game/objects/object.h"
#include "game/objects/walks.h"

namespace game::engine {

namespace {

HookRecord current(Guest& g) { return g.view<HookRecord>(g.get(objects::var::hook_record)); }

// The player's light ring (its display-list buffer + 512), 0 without a
// cached player or a buffer.
GuestAddr player_buffer(Guest& g) {
    const GuestAddr player = g.call(objects::fn::object_get_player_cached);
    if (player == 0) return 0;
    const GuestAddr render = g.view<objects::GameObject>(player).render();
    return render == 0 ? 0 : g.read_u32(render + kRenderListBuffer);
}

// The render state of the ring: shaded, smooth, its colours from the vertices.
constexpr u32 kLightCommands[][2] = {
    {0xE7000000u, 0x00000000u}, {0xB6000000u, 0x001F3205u}, {0xBA000018u, 0x0008AC00u}, {0xB9000003u, 0x0F0A7008u},
    {0xB900031Du, 0x0F0A7008u}, {0xFC127E24u, 0xFFFFF3F9u}, {0xB7000000u, 0x00000204u},
};

}  // namespace

// Nothing changes while the light effect is off or the stage's level
// selector is 0 (full brightness).
static void object_copy_sprite_colours(Guest& g, GuestAddr obj) {
    const HookRecord h = current(g);
    const GuestAddr colours = g.view<objects::GameObject>(obj).render() + kRenderColours;
    const u8 level = h.light_level();
    const u32 flags = g.view<core::StageRecord>(g.get(var::stage_record)).light_flags();
    if (h.light_on() == 0 || ((flags >> kStageLightLevelShift) & kStageLightLevelMask) == 0) return;
    for (u32 k = 0; k < 3; ++k) g.write_u8(colours + k, g.read_u8(colours + 4 + k));
    for (u32 k = 4; k < 7; ++k) g.write_u8(colours + k, level);
}
GAME_ENTRY(80057754, object_copy_sprite_colours)

static GuestAddr light_colour_table(Guest& g) { return g.get(var::light_colours).table_addr(0); }
GAME_ENTRY(800582CC, light_colour_table)

static GuestAddr light_colour_saved(Guest& g) { return g.get(var::light_colours).saved_addr(0); }
GAME_ENTRY(800582D8, light_colour_saved)

// A ring vertex's x is negated unless the player is mirrored.
static void light_effect_prepare(Guest& g) {
    const GuestAddr player = g.call(objects::fn::object_get_player);
    if (player == 0) return;
    const LightColours c = g.get(var::light_colours);
    const HookRecord h = current(g);
    for (u32 k = 0; k < 3; ++k) c.set_saved(k, c.table(k));
    for (u32 k = 0; k < LightColours::table_count; ++k) c.set_table(k, h.light_level());
    const GuestAddr buffer = player_buffer(g);
    if (buffer == 0) return;
    const GuestAddr ring = buffer + kLightRingOffset;
    const objects::GameObject p = g.view<objects::GameObject>(player);
    const bool mirrored = g.call(objects::fn::object_frame_is_mirrored, player) != 0;
    for (u32 i = 0; i < kLightVertexCount; ++i) {
        const f32 x = static_cast<f32>(g.read_s16(ring + kVertexSize * i));
        const f32 y = static_cast<f32>(g.read_s16(ring + kVertexSize * i + 2));
        h.set_light_shape_x(i, p.scale(0) * (mirrored ? x : -x));
        h.set_light_shape_y(i, p.scale(1) * y);
    }
}
GAME_ENTRY(800582E4, light_effect_prepare)

// The commands overwrite the start of the buffer; its cursor is not moved.
// The vertices' alpha stays.
static void light_effect_emit(Guest& g) {
    const GuestAddr buffer = player_buffer(g);
    if (g.call(objects::fn::object_get_player) == 0 || buffer == 0) return;
    for (u32 i = 0; i < std::size(kLightCommands); ++i) {
        g.write_u32(buffer + 8 * i, kLightCommands[i][0]);
        g.write_u32(buffer + 8 * i + 4, kLightCommands[i][1]);
    }
    const LightColours c = g.get(var::light_colours);
    const GuestAddr ring = buffer + kLightRingOffset;
    for (u32 i = 0; i < kLightVertexCount; ++i)
        for (u32 k = 0; k < 3; ++k) g.write_u8(ring + kVertexSize * i + kVertexColour + k, c.table(3 * i + k));
}
GAME_ENTRY(800587A0, light_effect_emit)

static void light_effect_hook(Guest& g, u32 phase) {
    if (phase == 0) g.call(fn::light_effect_prepare);
    else g.call(fn::light_effect_emit);
}
GAME_ENTRY(80058924, light_effect_hook)

}  // namespace game::engine
