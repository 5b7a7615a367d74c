#include "game/engine/visibility.h"

#include "game/arith.h"
#include "game/engine/view.h"
#include "game/native_hooks.h"
#include "game/objects/object.h"

namespace game::engine {

namespace {

// The port's wide-screen placement of an x, or the x itself without a port.
s32 pulled_onscreen(Guest& g, s32 x) {
    const NativeHook hook = native_hooks().widescreen_pull_x_onscreen;
    if (hook == nullptr) return x;
    kestro::set_reg_u32(*g.ctx, kestro::kA0, static_cast<u32>(x));
    hook(g.rdram, g.ctx);
    return static_cast<s32>(g.ctx->r[kestro::kV0]);
}

} // namespace

// The half extents are taken as signed 16-bit values; every comparison is strict.
static u32 screen_rect_visible(Guest& g, s32 x_in, s32 y, s32 half_width, s32 half_height) {
    const s32 x = pulled_onscreen(g, x_in);
    const s32 hw = static_cast<s16>(half_width), hh = static_cast<s16>(half_height);
    const ViewRecord view = g.view<ViewRecord>(g.get(var::view_record));
    const s32 w = trunc_to_s32(view.width()), h = trunc_to_s32(view.height());
    return -hw < x && x < w + hw && -hh < y && y < h + hh ? 1 : 0;
}
GAME_ENTRY(800591EC, screen_rect_visible)

static u32 object_visible_by_size(Guest& g, GuestAddr obj) {
    const objects::GameObject o = g.view<objects::GameObject>(obj);
    return g.call(fn::screen_rect_visible, o.screen_x(), o.screen_y(), s32{o.base_width()}, s32{o.base_height()});
}
GAME_ENTRY(80059278, object_visible_by_size)

// Objects with a fixed place in the active list always count as on screen.
static u32 object_is_on_screen(Guest& g, GuestAddr obj) {
    const objects::GameObject o = g.view<objects::GameObject>(obj);
    if (objects::id_kind(o.id()) == objects::kIdKindFixedPlace) return 1;
    return g.call(fn::screen_rect_visible, o.screen_x(), o.screen_y(), s32{o.reach_x()}, s32{o.reach_y()});
}
GAME_ENTRY(800592AC, object_is_on_screen)

} // namespace game::engine
