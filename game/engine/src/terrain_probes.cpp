// Terrain probes: their set-up from the type's probe model, scaling and
// release, and the refresh of their tile codes before each terrain step.
// Probes are sampled only for objects near the reference object's depth
// (entry 1 of the active list); the others read no tile.
#include "game/engine/terrain_probes.h"

#include "game/core/angles.h"
#include "game/core/heap.h"
#include "game/core/memory.h"
#include "game/core/tilemaps.h"
#include "game/engine/collision_bodies.h"
#include "game/engine/terrain_steps.h"
#include "game/engine/tile_access.h"
#include "game/objects/frame_queries.h"
#include "game/objects/manager.h"
#include "game/objects/object.h"
#include "game/objects/slot_list.h"
#include "game/objects/transforms.h"
#include "game/objects/type_data.h"
#include "probe_access.h"

namespace game::engine {

namespace {

// The object in entry 1 of the current active list (its fixed-place object),
// 0 when the entry is empty or only reserved.
GuestAddr reference_object(Guest& g) {
    const objects::SlotList active = g.view<objects::SlotList>(g.get(objects::var::object_manager).active());
    const GuestAddr e = g.read_u32(active.entries() + 4u);
    return e > objects::kReservedEntry ? e : 0;
}

bool within_depth_band(Guest& g, f32 z, GuestAddr reference) {
    const f32 ref_z = g.view<objects::GameObject>(reference).world_pos(2);
    return g.call(core::fn::abs_f, z - ref_z) <= kProbeDepthBand;
}

void reset_all(Guest& g, GuestAddr body) {
    for (s32 i = record_of_body(g, body).probe_count() - 1; i >= 0; --i) g.call(fn::terrain_probe_reset, body, i);
}

GuestAddr terrain_step_of(Guest& g, u16 mode) { return g.read_u32(kTerrainStepTable + 4u * (mode & kTerrainStepIndexMask)); }

void scale_from(Guest& g, const CollisionRecord& r, GuestAddr model, s32 n) {
    const GuestAddr scale = r.scale();
    const f32 sx = g.read_f32(scale), sy = g.read_f32(scale + 4), sz = g.read_f32(scale + 8);
    for (s32 i = 0; i < n; ++i) {
        const GuestAddr m = model + kProbeModelElementSize * static_cast<u32>(i);
        g.write_f32(float_at(r.probe_x(), i), sx * static_cast<f32>(g.read_s16(m)));
        g.write_f32(float_at(r.probe_y(), i), static_cast<f32>(g.read_s16(m + 2)) * sy);
        g.write_f32(float_at(r.probe_z(), i), static_cast<f32>(g.read_s16(m + 4)) * sz);
    }
}

}  // namespace

static f32 probe_offset_x(Guest& g, GuestAddr body, s32 index, GuestAddr obj, f32 x) {
    const f32 offset = g.read_f32(float_at(record_of_body(g, body).probe_x(), index));
    if (g.call(objects::fn::object_frame_is_mirrored, obj) != 0) return x - offset;
    return x + offset;
}
GAME_ENTRY(80049864, probe_offset_x)

static void collision_probes_scale_from_shorts(Guest& g, GuestAddr obj) {
    const CollisionRecord r = record_of_object(g, obj);
    scale_from(g, r, r.probe_model(), r.probe_count());
}
GAME_ENTRY(800498D4, collision_probes_scale_from_shorts)

static void probe_entry_clear(Guest& g, GuestAddr entry) {
    const ProbeEntry e = g.view<ProbeEntry>(entry);
    e.set_hit_before(e.hit());
    e.set_hit(0);
    e.set_push_x(0.0f);
    e.set_push_y(0.0f);
}
GAME_ENTRY(80049C54, probe_entry_clear)

// Class-5 tiles are seen as class 0 by the probes.
static void terrain_probe_update(Guest& g, GuestAddr obj, GuestAddr body, s32 index, GuestAddr pos) {
    const CollisionRecord r = record_of_body(g, body);
    const ProbeEntry e = g.view<ProbeEntry>(r.probes(), static_cast<u32>(index));
    const f32 x = g.call(fn::probe_offset_x, body, index, obj, g.read_f32(pos));
    const f32 y = g.read_f32(pos + 4) + g.read_f32(float_at(r.probe_y(), index));
    u16 code = g.call(fn::terrain_sample_tile, x, y, 0u, obj, e.surface_addr(0));
    if ((code & kTileClassMask) == kTileClassLayer2) code &= kTileBelowClassMask;
    e.set_tile(code);
    g.call(fn::probe_entry_clear, e.addr());
}
GAME_ENTRY(80049C70, terrain_probe_update)

static void terrain_probe_reset(Guest& g, GuestAddr body, s32 index) {
    const ProbeEntry e = g.view<ProbeEntry>(record_of_body(g, body).probes(), static_cast<u32>(index));
    e.set_tile(core::kTileNone);
    g.call(fn::probe_entry_clear, e.addr());
}
GAME_ENTRY(80049D38, terrain_probe_reset)

static void object_update_terrain_probes(Guest& g, GuestAddr obj, GuestAddr body) {
    const GuestAddr reference = reference_object(g);
    if (reference == 0) return reset_all(g, body);
    GuestFrame frame(g, 0x38);
    const GuestAddr world = frame.at(0x28);
    g.call(objects::fn::object_get_world_position, world, obj);
    const s32 count = record_of_body(g, body).probe_count();
    if (within_depth_band(g, g.read_f32(world + 8), reference) && count != 0) {
        for (s32 i = count - 1; i >= 0; --i) g.call(fn::terrain_probe_update, obj, body, i, world);
        return;
    }
    reset_all(g, body);
}
GAME_ENTRY(80049D74, object_update_terrain_probes)

static void object_probe_tiles_at(Guest& g, GuestAddr obj, GuestAddr body, GuestAddr pos) {
    const GuestAddr reference = reference_object(g);
    if (reference == 0 || !within_depth_band(g, g.read_f32(pos + 8), reference)) return reset_all(g, body);
    const CollisionRecord r = record_of_body(g, body);
    g.call(fn::terrain_probes_read_tiles, r.probes(), r.probe_count(), r.probe_x(), r.probe_y(), obj, pos);
}
GAME_ENTRY(80049E7C, object_probe_tiles_at)

static void object_probe_at_world_position(Guest& g, GuestAddr obj, GuestAddr body) {
    GuestFrame frame(g, 0x30);
    const GuestAddr world = frame.at(0x1C);
    g.call(objects::fn::object_get_world_position, world, obj);
    g.call(fn::object_probe_tiles_at, obj, body, world);
}
GAME_ENTRY(80049F68, object_probe_at_world_position)

// The three steps are installed only for objects that have a body.
static void collision_step_floor_probes(Guest& g, GuestAddr obj) {
    g.call(fn::object_update_terrain_probes, obj, g.view<objects::GameObject>(obj).body());
    g.call(fn::terrain_step_floor_probe0, obj);
}
GAME_ENTRY(80049FA4, collision_step_floor_probes)

static void collision_step_probes(Guest& g, GuestAddr obj) {
    g.call(fn::object_probe_at_world_position, obj, g.view<objects::GameObject>(obj).body());
    g.call(fn::terrain_step_with_responses, obj);
}
GAME_ENTRY(80049FD0, collision_step_probes)

static void collision_step_probes_reflect(Guest& g, GuestAddr obj) {
    g.call(fn::object_probe_at_world_position, obj, g.view<objects::GameObject>(obj).body());
    g.call(fn::terrain_step_with_reflection, obj);
}
GAME_ENTRY(80049FFC, collision_step_probes_reflect)

// A body whose record was dropped has no step to run.
static void object_collision_callback(Guest& g, GuestAddr obj) {
    const GuestAddr body = g.view<objects::GameObject>(obj).body();
    if (body == 0) return;
    const GuestAddr record = g.view<CollisionBody>(body).record();
    if (record == 0) return;
    const GuestAddr step = g.view<CollisionRecord>(record).terrain_step();
    if (step != 0) g.call_address<void(GuestAddr)>(step, obj);
}
GAME_ENTRY(8004A028, object_collision_callback)

static GuestAddr probe_entries_alloc(Guest& g, s32 n) {
    return g.call(core::fn::heap_alloc_low, static_cast<u32>(n) * ProbeEntry::kSize);
}
GAME_ENTRY(8004A064, probe_entries_alloc)

static void probe_entries_free(Guest& g, GuestAddr entries, GuestAddr body) {
    g.call(core::fn::heap_free, entries);
    record_of_body(g, body).set_probes(0);
}
GAME_ENTRY(8004A090, probe_entries_free)

static GuestAddr probe_floats_alloc(Guest& g, s32 n) { return g.call(core::fn::heap_alloc_low, 4u * static_cast<u32>(n)); }
GAME_ENTRY(8004A0BC, probe_floats_alloc)

// k = 0, 1, 2: probe_x, probe_y, probe_z.
static void probe_floats_free(Guest& g, GuestAddr body, s32 k) {
    const GuestAddr word = record_of_body(g, body).probe_x_addr() + 4u * static_cast<u32>(k);
    g.call(core::fn::heap_free, g.read_u32(word));
    g.write_u32(word, 0);
}
GAME_ENTRY(8004A0DC, probe_floats_free)

static void collision_probes_scale_from_model(Guest& g, GuestAddr body, GuestAddr model, s32 n) {
    scale_from(g, record_of_body(g, body), model, n);
}
GAME_ENTRY(8004A124, collision_probes_scale_from_model)

// Repeated calls compound.
static void collision_probes_rescale(Guest& g, GuestAddr obj) {
    const CollisionRecord r = record_of_object(g, obj);
    const GuestAddr scale = r.scale();
    const f32 sx = g.read_f32(scale), sy = g.read_f32(scale + 4), sz = g.read_f32(scale + 8);
    for (s32 i = 0; i < r.probe_count(); ++i) {
        g.write_f32(float_at(r.probe_x(), i), sx * g.read_f32(float_at(r.probe_x(), i)));
        g.write_f32(float_at(r.probe_y(), i), sy * g.read_f32(float_at(r.probe_y(), i)));
        g.write_f32(float_at(r.probe_z(), i), sz * g.read_f32(float_at(r.probe_z(), i)));
    }
}
GAME_ENTRY(8004A498, collision_probes_rescale)

// probe_count stays: the record is freed right after.
static void collision_probes_free(Guest& g, GuestAddr body) {
    const CollisionRecord r = record_of_body(g, body);
    const GuestAddr entries = r.probes();
    for (s32 k = 0; k < 3; ++k)
        if (g.read_u32(r.probe_x_addr() + 4u * static_cast<u32>(k)) != 0) g.call(fn::probe_floats_free, body, k);
    if (entries != 0) g.call(fn::probe_entries_free, entries, body);
}
GAME_ENTRY(8004A6AC, collision_probes_free)

static void collision_record_select_terrain_step(Guest& g, GuestAddr body) {
    const CollisionRecord r = record_of_body(g, body);
    const GuestAddr step = terrain_step_of(g, r.terrain_mode());
    r.set_terrain_step(step);
    r.set_terrain_step_alt(step);
}
GAME_ENTRY(8004A73C, collision_record_select_terrain_step)

// A failed allocation leaves its field 0 and answers 0; what was allocated
// stays in the record for the caller to free. No probes (the type's third
// block holds the terrain mode alone) leave nothing to clear, where the
// game's fill of 0 bytes stopped at its assertion. In status 103 with
// setup_flags 0x200 the object's own set-up is asked only when it has one.
static u32 collision_probes_setup(Guest& g, GuestAddr obj, GuestAddr body, s32 n) {
    const CollisionRecord r = record_of_body(g, body);
    for (const GuestAddr field : {r.probe_x_addr(), r.probe_y_addr(), r.probe_z_addr()}) {
        const GuestAddr floats = g.call(fn::probe_floats_alloc, n);
        g.write_u32(field, floats);
        if (floats == 0) return 0;
    }
    const objects::GameObject o = g.view<objects::GameObject>(obj);
    r.set_probe_model(g.call(objects::fn::type_data_get_third, u32{objects::id_type(o.id())}));
    g.call(fn::collision_probes_scale_from_model, body, r.probe_model(), n);
    r.set_probe_count(n);
    r.set_probes(g.call(fn::probe_entries_alloc, n));
    if (r.probes() == 0) return 0;
    if (n > 0) g.call(core::fn::fill_bytes, r.probes(), static_cast<u32>(n) * ProbeEntry::kSize, 0u);
    r.set_terrain_mode(g.read_u16(r.probe_model() + kProbeModelElementSize * static_cast<u32>(n)));
    if (o.status() != kStatusProbeSetup) {
        g.call(fn::collision_record_select_terrain_step, body);
        return 1;
    }
    if ((r.setup_flags() & kSetupCallsObject) != 0) {
        if (o.probe_setup_hook() != 0)
            g.call_address<void(GuestAddr, u32)>(o.probe_setup_hook(), obj, u32{kStatusProbeSetup});
    } else if ((r.setup_flags() & kSetupNoTerrainStep) != 0) {
        r.set_terrain_step(0);
    } else {
        r.set_terrain_step(terrain_step_of(g, r.terrain_mode()));
    }
    r.set_terrain_step_alt(terrain_step_of(g, r.terrain_mode()));
    return 1;
}
GAME_ENTRY(8004A780, collision_probes_setup)

}  // namespace game::engine
