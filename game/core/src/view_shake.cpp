// The view shake step and the on-screen variant cycling.
#include "game/core/view_shake.h"

#include "game/arith.h"
#include "game/core/memory.h"
#include "game/engine/object_types.h"
#include "game/engine/view.h"
#include "game/objects/object.h"
#include "game/objects/render_records.h"
#include "game/sound/requests.h"

namespace game::core {

namespace {

// The variants in the order they follow one another, with their animation
// (after the type's base) and the two values their collision record takes.
struct Variant {
    u32 animation;
    u16 value_a, value_b;
    u32 next;
};
constexpr Variant kVariants[4] = {
    {1536, 8740, 16964, 3},
    {512, 8770, 8772, 2},
    {1024, 16930, 8772, 0},
    {0, 9250, 9284, 1},
};
constexpr u32 kBodyValueA = 0x18;
constexpr u32 kBodyValueB = 0x1A;

// The frame function that selects the reset: the one that answers 0.
constexpr GuestAddr kShakeResetBehaviour = 0x80065284u;

}  // namespace

// Applies offset n of the view's row: to y, and summed in the moved y.
static void view_shake_apply(Guest& g, GuestAddr out, GuestAddr view, u32 n) {
    const engine::ViewRecord v = g.view<engine::ViewRecord>(view);
    const f32 offset = g.read_f32(kShakeOffsets + 4 * (kShakeRowLength * v.shake_row() + (n & 7)));
    g.write_f32(out, offset);
    v.set_pos(1, g.call(fn::add_truncated_milli, v.pos(1), offset));
    v.set_velocity(1, v.velocity(1) + offset);
}
GAME_ENTRY(8006919C, view_shake_apply)

// While the first counter runs it walks the row backwards and leaves the
// second counter at its low bits, so the second one only runs when other
// code sets it while the first is 0.
static s32 view_shake_frame(Guest& g, GuestAddr view) {
    const engine::ViewRecord v = g.view<engine::ViewRecord>(view);
    GuestFrame frame(g, 0x20);
    const GuestAddr offset = frame.at(0x1C);
    g.write_f32(offset, 0.0f);
    const u8 n = v.shake_count();
    v.set_frame_flag(v.frame_flag_next());
    v.set_frame_flag_next(0);
    if (v.behaviour() == kShakeResetBehaviour) {
        g.call(fn::vec3_copy, v.pos_addr(0), v.home_addr(0));
        v.set_velocity(0, 0.0f);
        v.set_velocity(1, 0.0f);
    }
    if (n != 0) {
        g.call(fn::view_shake_apply, offset, view, u32{n});
        v.set_shake_count(static_cast<u8>(n - 1));
        v.set_shake_count_low(static_cast<u8>((n - 1) & 7));
    } else if (v.shake_count_low() != 0) {
        g.call(fn::view_shake_apply, offset, view, u32{v.shake_count_low()});
        v.set_shake_count_low(static_cast<u8>(v.shake_count_low() - 1));
    }
    g.call(engine::fn::view_update_bounds, view);
    return trunc_to_s32(g.read_f32(offset));
}
GAME_ENTRY(8006920C, view_shake_frame)

// While the view's flag is up, an object on screen steps to its next variant
// and plays a sound there.
static u32 onscreen_object_cycle_variant(Guest& g, GuestAddr object) {
    const objects::GameObject o = g.view<objects::GameObject>(object);
    if (g.view<engine::ViewRecord>(g.get(engine::var::view_record)).frame_flag() == 0) return 0;
    const s32 x = o.screen_x(), y = o.screen_y();
    if (x < 0 || x > kScreenRight || y < 0 || y > kScreenBottom) return 0;
    const u32 current = o.variant();
    if (current > 3) return 0;
    const Variant& v = kVariants[current];
    const u32 base = objects::default_animation(g.view<engine::TypeDescriptor>(o.descriptor()).render_data());
    g.call(objects::fn::object_set_animation, object, base + v.animation);
    const GuestAddr record = g.read_u32(o.body());
    g.write_u16(record + kBodyValueA, v.value_a);
    g.write_u16(record + kBodyValueB, v.value_b);
    o.set_variant(v.next);
    const GuestAddr params = g.call(sound::fn::sound_params_at_screen_pos, x, y);
    g.call(sound::fn::sound_event_play, kVariantSound, params);
    return 1;
}
GAME_ENTRY(800692D4, onscreen_object_cycle_variant)

}  // namespace game::core
