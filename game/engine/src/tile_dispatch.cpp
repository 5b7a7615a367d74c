// Tile behaviour: the per-kind handlers of the tile-code dispatch and the
// tile reaction, which scales and pushes an object's next move.
#include "game/engine/tile_dispatch.h"

#include "game/core/angles.h"
#include "game/engine/collision_bodies.h"
#include "game/engine/tile_access.h"
#include "game/objects/object.h"

namespace game::engine {

static f32 tile_angle_zero(Guest&, u32) { return 0.0f; }
GAME_ENTRY(8004A924, tile_angle_zero)

static f32 tile_angle_180(Guest&, u32) { return 180.0f; }
GAME_ENTRY(8004A930, tile_angle_180)

static f32 tile_angle_minus_90(Guest&, u32) { return -90.0f; }
GAME_ENTRY(8004A940, tile_angle_minus_90)

static f32 tile_angle_90(Guest&, u32) { return 90.0f; }
GAME_ENTRY(8004A950, tile_angle_90)

static f32 tile_angle_from_table(Guest& g, u32 code) { return g.read_f32(kTileAngleTable + 4u * (code & kTileNumberMask)); }
GAME_ENTRY(8004A960, tile_angle_from_table)

static f32 tile_code_dispatch(Guest& g, u32 code, s32 group) {
    const u32 kind = (code & 0xFFu) >> kTileKindShift;
    const GuestAddr handler = g.read_u32(kTileHandlerTable + 4u * (kTileHandlersPerGroup * static_cast<u32>(group) + kind));
    return g.call_address<f32(u32)>(handler, code & 0xFFFFu);
}
GAME_ENTRY(8004A97C, tile_code_dispatch)

// The factors act on the next move only (the default movement resets them).
static void object_react_to_tile(Guest& g, GuestAddr obj, GuestAddr body, u32 code, s32 row) {
    const u16 c = static_cast<u16>(code);
    if (!tile_takes_part(c)) return;
    const u32 cls = c >> kTileClassShift;
    const u32 in_class2 = g.view<CollisionBody>(body).in_class2() != 0 ? 1 : 0;
    const objects::MotionBlock m = g.view<objects::GameObject>(obj).motion();
    const f32 angle = m.ground_angle();
    u32 level = 1;
    f32 s = 1.0f;
    if (angle > g.get(kReactAngleUpper) || angle < g.get(kReactAngleLower)) {
        level = 0;
        s = g.call(core::fn::sin_deg, angle);
    }
    const u32 scale_at = 4u * ((static_cast<u32>(row) * 2u + in_class2) * kReactClasses + cls);
    m.set_move_scale(0, g.read_f32(kReactScaleX + scale_at) * m.move_scale(0));
    const f32 f = g.read_f32(kReactScaleYZ + scale_at);
    m.set_move_scale(1, m.move_scale(1) * f);
    m.set_move_scale(2, f * m.move_scale(2));
    m.set_move_add(0, g.read_f32(kReactPushX + 4u * (level * kReactClasses + cls)) * s + m.move_add(0));
}
GAME_ENTRY(8004A9C4, object_react_to_tile)

}  // namespace game::engine
