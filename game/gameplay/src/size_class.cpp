// The hero's size class and shape variant, and the probe loader every object
// with a collision record can use.
#include "game/gameplay/size_class.h"

#include "game/core/main_loop.h"
#include "game/core/memory.h"
#include "game/engine/collision_bodies.h"
#include "game/gameplay/player_work.h"
#include "game/objects/frame_queries.h"
#include "game/objects/object.h"

namespace game::gameplay {

namespace {

constexpr u32 kShapeBoxSize = 12;
constexpr u32 kShapeProbeRow = 12;  // three variants per size class
// The probe whose y offset the hero's object keeps for landings.
constexpr u32 kLandingProbe = 4;
// Packed offsets: x, y and z as signed halfwords, six bytes per probe.
constexpr u32 kPackedProbeSize = 6;

engine::CollisionRecord collision_record(const Guest& g, GuestAddr object) {
    const auto body = g.view<engine::CollisionBody>(g.view<objects::GameObject>(object).body());
    return g.view<engine::CollisionRecord>(body.record());
}

PlayerWork work_of(const Guest& g, GuestAddr object) {
    return g.view<PlayerWork>(g.view<objects::GameObject>(object).work());
}

u8 size_class(const Guest& g) { return g.get(core::var::game_state).size_class(); }

}  // namespace

static void player_refresh_extent(Guest& g, GuestAddr object) { g.call(objects::fn::object_update_extent, object); }
GAME_ENTRY(8001D8A0, player_refresh_extent)

static void player_copy_shape_box(Guest& g, GuestAddr object) {
    const u32 variant = work_of(g, object).shape_variant();
    const GuestAddr box = g.read_u32(kShapeBoxes + 4 * variant);
    g.call(core::fn::copy_bytes, collision_record(g, object).box_offset_addr(0), box, kShapeBoxSize);
}
GAME_ENTRY(8001D8C0, player_copy_shape_box)

// The offsets are taken as they are; the collision code scales them later
// from the source recorded here.
static void collision_probes_set_from_shorts(Guest& g, GuestAddr object, GuestAddr source) {
    const engine::CollisionRecord record = collision_record(g, object);
    const s32 count = record.probe_count();
    record.set_probe_model(source);
    for (s32 i = 0; i < count; ++i) {
        const GuestAddr packed = source + kPackedProbeSize * static_cast<u32>(i);
        const u32 slot = 4 * static_cast<u32>(i);
        g.write_f32(record.probe_x() + slot, static_cast<f32>(g.read_s16(packed)));
        g.write_f32(record.probe_y() + slot, static_cast<f32>(g.read_s16(packed + 2)));
        g.write_f32(record.probe_z() + slot, static_cast<f32>(g.read_s16(packed + 4)));
    }
}
GAME_ENTRY(8001D908, collision_probes_set_from_shorts)

static void player_load_shape_probes(Guest& g, GuestAddr object) {
    const u32 variant = work_of(g, object).shape_variant();
    const GuestAddr probes = g.read_u32(kShapeProbes + kShapeProbeRow * size_class(g) + 4 * variant);
    g.call(fn::collision_probes_set_from_shorts, object, probes);
}
GAME_ENTRY(8001DBEC, player_load_shape_probes)

static void player_load_alt_shape_probes(Guest& g, GuestAddr object) {
    g.call(fn::collision_probes_set_from_shorts, object, kAltShapeProbes);
}
GAME_ENTRY(8001DC38, player_load_alt_shape_probes)

// The flag only matters when the class stays: it then resets the speed scale.
static void player_set_size_class(Guest& g, GuestAddr object, GuestAddr work_addr, u32 new_class, u32 flag) {
    const core::GameState state = g.get(core::var::game_state);
    const auto o = g.view<objects::GameObject>(object);
    const PlayerWork work = g.view<PlayerWork>(work_addr);
    if (new_class == state.size_class()) {
        if (flag != 0) work.set_move_scale(g.read_f32(kSizeClassSpeedScales + 4 * new_class));
    } else {
        state.set_size_class(static_cast<u8>(new_class));
        work.set_move_scale(g.read_f32(kSizeClassSpeedScales + 4 * new_class));
        o.set_pos(1, o.pos(1) + g.read_f32(kSizeClassShifts + 4 * new_class));
    }
    const f32 scale = g.read_f32(kSizeClassScales + 4 * u32{state.size_class()});
    for (u32 i = 0; i < 3; ++i) {
        o.set_scale(i, scale);
        o.set_base_scale(i, scale);
    }
    g.call(fn::player_refresh_extent, object);
    for (u32 i = 0; i < 3; ++i) work.set_scale(i, o.scale(i));
    // Probe 4's y as the last load left it; the reload below comes after.
    const f32 landing_y = g.read_f32(collision_record(g, object).probe_y() + 4 * kLandingProbe);
    o.set_pivot_y(landing_y);
    work.set_probe4_y(landing_y);
    g.call(fn::player_copy_shape_box, object);
    g.call(fn::player_load_shape_probes, object);
}
GAME_ENTRY(8001DC5C, player_set_size_class)

static void player_set_shape_variant(Guest& g, GuestAddr object, GuestAddr work_addr, u32 variant) {
    const PlayerWork work = g.view<PlayerWork>(work_addr);
    const u8 v = static_cast<u8>(variant);
    if (work.shape_variant() == v) return;
    work.set_shape_variant(v);
    g.call(fn::player_set_size_class, object, work_addr, u32{size_class(g)}, 0u);
}
GAME_ENTRY(8001DD60, player_set_shape_variant)

}  // namespace game::gameplay
