#pragma once
// What the terrain units reach of a probe: its collision record and entry
// through the object's body, and the pixels of a tile's shape.
#include "game/engine/collision_bodies.h"
#include "game/engine/terrain_scans.h"
#include "game/objects/object.h"

namespace game::engine {

inline CollisionRecord record_of_body(Guest& g, GuestAddr body) {
    return g.view<CollisionRecord>(g.view<CollisionBody>(body).record());
}
inline CollisionRecord record_of_object(Guest& g, GuestAddr obj) {
    return record_of_body(g, g.view<objects::GameObject>(obj).body());
}
inline ProbeEntry probe_entry_of(Guest& g, GuestAddr obj, s32 index) {
    return g.view<ProbeEntry>(record_of_object(g, obj).probes(), static_cast<u32>(index));
}
// Element i of a probe's float array.
inline GuestAddr float_at(GuestAddr array, s32 i) { return array + 4u * static_cast<u32>(i); }

// Row `row` of the shape that the code's low byte selects.
inline u16 tile_shape_row(Guest& g, u16 code, s32 row) {
    return g.read_u16(g.read_u32(kTileShapeTable + 4u * (code & 0xFFu)) + 2u * static_cast<u32>(row));
}
inline bool tile_pixel_solid(Guest& g, u16 code, s32 column, s32 row) {
    return (tile_shape_row(g, code, row) & (0x8000u >> column)) != 0;
}

}  // namespace game::engine
