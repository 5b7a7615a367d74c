// Overlap sides and view placement.
#include "game/objects/view_placement.h"

#include <bit>

#include "game/core/angles.h"
#include "game/core/main_loop.h"
#include "game/core/view.h"
#include "game/engine/view.h"
#include "game/gfx/trig.h"
#include "game/objects/creation.h"
#include "game/objects/membership.h"
#include "game/objects/object.h"
#include "game/objects/walks.h"

namespace game::objects {

namespace {

// The overlaps on x and y: the half-size sums less the distances.
std::pair<f32, f32> overlaps(Guest& g, GuestAddr d, GuestAddr w) {
    return {g.read_f32(w) - g.call(core::fn::abs_f, g.read_f32(d)),
            g.read_f32(w + 4) - g.call(core::fn::abs_f, g.read_f32(d + 4))};
}
// Ties go to the y side.
u32 side(Guest& g, GuestAddr d, f32 ox, f32 oy) {
    if (ox < oy) return g.read_f32(d) >= 0.0f ? kSideRight : kSideLeft;
    return g.read_f32(d + 4) >= 0.0f ? kSideBelow : kSideAbove;
}

}  // namespace

static u32 collision_side_from_overlap(Guest& g, GuestAddr d, GuestAddr w) {
    const auto [ox, oy] = overlaps(g, d, w);
    return side(g, d, ox, oy);
}
GAME_ENTRY(80062AEC, collision_side_from_overlap)

static u32 collision_side_and_overlap(Guest& g, GuestAddr d, GuestAddr w, GuestAddr out) {
    const auto [ox, oy] = overlaps(g, d, w);
    g.write_f32(out, ox);
    g.write_f32(out + 4, oy);
    return side(g, d, ox, oy);
}
GAME_ENTRY(80062BA0, collision_side_and_overlap)

// At the camera's eye depth the scale is 1.0; nearer objects are drawn
// smaller so that they keep their size on screen.
static void object_center_on_view_scaled(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    const f32 zf = g.call(gfx::fn::floor_float, o.pos(2));
    const core::PerspectiveView cam = g.view<core::PerspectiveView>(g.get(core::var::game_state).pview());
    const f32 d = kHalfScreenUnits / cam.tan_half_fov();
    const f32 k = d / ((zf - cam.eye(2)) + d);
    g.call(fn::object_center_on_view, obj);
    o.set_scale(0, 1.0f / k);
    o.set_scale(1, 1.0f / k);
}
GAME_ENTRY(80062C70, object_center_on_view_scaled)

static void object_center_on_view(Guest& g, GuestAddr obj) {
    const engine::ViewRecord v = g.view<engine::ViewRecord>(g.get(engine::var::view_record));
    const GameObject o = g.view<GameObject>(obj);
    o.set_pos(0, (v.pos(0) + v.corner_tr(0)) * 0.5f);
    o.set_pos(1, (v.pos(1) + v.corner_br(1)) * 0.5f);
}
GAME_ENTRY(80062D14, object_center_on_view)

// Without a free object block nothing is made (the game numbered, centred,
// froze and listed address 0).
static void object_spawn_400d_on_view(Guest& g, GuestAddr value) {
    const u32 n = g.call(fn::object_find_free_instance_number, kViewObjectType);
    const GuestAddr obj = g.call(fn::object_create, kViewObjectId, std::bit_cast<u32>(160.0f), std::bit_cast<u32>(88.0f),
                                 std::bit_cast<u32>(500.0f));
    if (obj == 0) return;
    const GameObject o = g.view<GameObject>(obj);
    o.set_id((o.id() & 0xFFFFFC00u) | (n & 0x3FFu));
    g.call(fn::object_center_on_view, obj);
    g.call(fn::object_set_frozen, obj, u8{1});
    g.call(fn::object_list_enter_pending, obj);
    g.write_u32(obj + kViewObjectWord, value & 0xFFu);
}
GAME_ENTRY(80062D50, object_spawn_400d_on_view)

// Only the low byte of the index counts.
static u32 run_indexed_routine(Guest& g, u32 index) {
    const u32 i = index & 0xFFu;
    if (i > kIndexedRoutineLast) return 0;
    g.call_address<void(u32)>(g.read_u32(kIndexedRoutines + 4 * i), i);
    return 1;
}
GAME_ENTRY(80062DD4, run_indexed_routine)

}  // namespace game::objects
