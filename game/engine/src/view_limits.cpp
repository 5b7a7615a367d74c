// The view's limit tests, reached by camera functions through stored vrams.
#include "game/engine/view_limits.h"

#include "game/core/stages.h"
#include "game/core/tilemaps.h"
#include "game/engine/view.h"

namespace game::engine {

namespace {
constexpr u32 kCornerCount = 4;
constexpr u32 kPointSize = 12;

core::StageRecord stage_of(const Guest& g, GuestAddr view) {
    return g.view<core::StageRecord>(g.view<ViewRecord>(view).stage());
}
}  // namespace

static u32 view_edge_past_low(Guest& g, f32 edge, f32 limit, f32 step) {
    return limit - g.get(kLimitLowMargin) > step + edge ? 1 : 0;
}
GAME_ENTRY(80059B78, view_edge_past_low)

static u32 view_edge_past_high(Guest& g, f32 edge, f32 limit, f32 step) {
    return g.get(kLimitHighMargin) + limit < step + edge ? 1 : 0;
}
GAME_ENTRY(80059BB0, view_edge_past_high)

// A step to the right is tested against the right edge, unless it also lies
// below the third threshold.
static u32 view_move_hits_limit_x(Guest& g, GuestAddr view, f32 dx) {
    const ViewRecord v = g.view<ViewRecord>(view);
    const core::StageRecord s = stage_of(g, view);
    if (dx > g.get(kLimitXStepA)) {
        if (dx < g.get(kLimitXStepC)) return g.call(fn::view_edge_past_low, v.pos(0), s.limit_x_low(), dx);
        return g.call(fn::view_edge_past_high, v.corner_tr(0), s.limit_x_high(), dx);
    }
    if (dx < g.get(kLimitXStepB) && dx < g.get(kLimitXStepC))
        return g.call(fn::view_edge_past_low, v.pos(0), s.limit_x_low(), dx);
    return 0;
}
GAME_ENTRY(80059BE8, view_move_hits_limit_x)

static u32 view_move_hits_limit_y(Guest& g, GuestAddr view, f32 dy) {
    const ViewRecord v = g.view<ViewRecord>(view);
    const core::StageRecord s = stage_of(g, view);
    if (dy > g.get(kLimitYStepA)) {
        if (dy < g.get(kLimitYStepC)) return g.call(fn::view_edge_past_low, v.pos(1), s.limit_y_low(), dy);
        return g.call(fn::view_edge_past_high, v.corner_bl(1), s.limit_y_high(), dy);
    }
    if (dy < g.get(kLimitYStepB) && dy < g.get(kLimitYStepC))
        return g.call(fn::view_edge_past_low, v.pos(1), s.limit_y_low(), dy);
    return 0;
}
GAME_ENTRY(80059CA4, view_move_hits_limit_y)

static u32 view_move_hits_limit_z(Guest& g, GuestAddr view, f32 dz) {
    const ViewRecord v = g.view<ViewRecord>(view);
    const core::StageRecord s = stage_of(g, view);
    if (dz < g.get(kLimitZStepLow)) return g.call(fn::view_edge_past_low, v.pos(2), s.limit_z_low(), dz);
    if (dz > g.get(kLimitZStepHigh)) return g.call(fn::view_edge_past_high, v.pos(2), s.limit_z_high(), dz);
    return 0;
}
GAME_ENTRY(80059D60, view_move_hits_limit_z)

// Steps too small to matter pass untested.
static u32 view_corners_on_tiles(Guest& g, GuestAddr points, f32 dx, f32 dy) {
    const f32 high = g.get(kCornerStepHigh), low = g.get(kCornerStepLow);
    if (!(dx > high || dx < low || dy > high || dy < low)) return 1;
    for (u32 i = 0; i < kCornerCount; ++i) {
        const GuestAddr p = points + kPointSize * i;
        if (g.call(core::fn::tilemap_pos_in_bounds, g.read_f32(p) + dx, g.read_f32(p + 4) + dy) == 0) return 0;
    }
    return 1;
}
GAME_ENTRY(80059DEC, view_corners_on_tiles)

}  // namespace game::engine
