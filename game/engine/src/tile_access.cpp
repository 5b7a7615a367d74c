// Tile access for the terrain. The map is the current layer of the map object
// (entry 1 of the active list, cached once found); without it, its tile map or
// its cells every reader answers "no tile". Negative tile indexes are no tile
// for the point readers; the writers leave bounds to the core's tile maps.
#include "game/engine/tile_access.h"

#include "game/arith.h"
#include "game/core/table_objects.h"
#include "game/core/tilemaps.h"
#include "game/engine/collision_bodies.h"
#include "game/engine/map_records.h"
#include "game/objects/frame_queries.h"
#include "game/objects/manager.h"
#include "game/objects/object.h"
#include "game/objects/slot_list.h"
#include "game/objects/walks.h"

namespace game::engine {

namespace {

using objects::GameObject;

// World units to a tile index: truncated toward zero, the low 16 bits as a
// signed value, then floor-divided by 16 (so -1 .. -16 give tile -1).
s16 tile_index(Guest& g, f32 world) { return g.call(core::fn::floor_div16, static_cast<s16>(trunc_to_s32(world))); }

bool is_marker(u16 code) { return (code & kTileMarkerBits) == kTileMarkerBits; }
bool is_layer2_class(u16 code) { return (code & kTileClassMask) == kTileClassLayer2; }
u32 marked_object_id(u16 code) { return kMarkedObjectIdBase | (code & kTileMarkerInstanceMask); }

// Whether a body on terrain layer `layer` sees the tile: 0 sees every tile,
// 1 all but class 5, 2 only class 5, any other layer none.
bool layer_sees(u8 layer, u16 code) { return layer == 0 || layer == 1 + (is_layer2_class(code) ? 1 : 0); }

// The sampling object's terrain layer; an object without a body sees every tile.
u8 terrain_layer_of(Guest& g, GuestAddr obj) {
    const GuestAddr body = g.view<GameObject>(obj).body();
    return body == 0 ? 0 : g.view<CollisionBody>(body).terrain_layer();
}

// The map object, its tile map and the layer's cells all exist. A missing
// link of the chain is read as no map rather than followed through 0.
bool map_present(Guest& g) {
    if (g.get(var::map_object_cache) == 0 && g.call(fn::map_object_find) == 0) return false;
    const GuestAddr render = g.view<GameObject>(g.get(var::map_object_cache)).render();
    if (render == 0) return false;
    const GuestAddr tilemap = g.view<MapRecord>(render).map_data();
    if (tilemap == 0) return false;
    const GuestAddr layer = g.view<core::TilemapInstance>(tilemap).layer();
    return layer != 0 && g.view<core::TilemapLayer>(layer).strip() != 0;
}

// Collects the marker: the marked object changes state, the map cell keeps
// only its class, and the count goes up. 0 when the marked object is gone.
GuestAddr collect_marker(Guest& g, u16 code, s16 tx, s16 ty) {
    const GuestAddr marked = g.call(objects::fn::object_find_by_id_word, marked_object_id(code));
    if (marked == 0) return 0;
    g.call(core::fn::tabobj_set_state_b_1_3, marked);
    g.call(core::fn::tilemap_set_tile, tx, ty, static_cast<u32>(code & kTileClassMask));
    g.set(var::markers_collected, g.get(var::markers_collected) + 1);
    return marked;
}

// The probe fetch's working storage on its frame: the rectangle's tiles, the
// points' tile indexes and the rectangle's bounds.
inline constexpr u32 kFetchFrameSize = 0x8A0;
inline constexpr u32 kFetchBufferAt = 0x40;
inline constexpr u32 kFetchXsAt = 0x840;
inline constexpr u32 kFetchYsAt = 0x868;
inline constexpr u32 kFetchRectAt = 0x890;  // min x, min y, max x, max y

}  // namespace

static u32 map_object_find(Guest& g) {
    const objects::SlotList active = g.view<objects::SlotList>(g.get(objects::var::object_manager).active());
    const GuestAddr e = g.read_u32(active.entries() + 4u);
    if (e <= objects::kReservedEntry || g.view<GameObject>(e).status() == 0) return 0;
    g.set(var::map_object_cache, e);
    return 1;
}
GAME_ENTRY(80052CDC, map_object_find)

// Every entry is reset; at most 19 points receive tiles, read in one
// rectangle. A rectangle of more than the buffer's 1024 tiles is refused like
// a tile off the map (the game's buffer would overrun its frame). Objects in
// status 103 or 104 also see the layer filter and collect markers.
static u32 terrain_probes_read_tiles(Guest& g, GuestAddr entries, s32 count, GuestAddr xs, GuestAddr ys, GuestAddr obj,
                                     GuestAddr pos) {
    for (s32 i = 0; i < count; ++i) {
        const ProbeEntry e = g.view<ProbeEntry>(entries, static_cast<u32>(i));
        e.set_hit_before(e.hit());
        e.set_hit(0);
        e.set_push_x(0.0f);
        e.set_push_y(0.0f);
        e.set_tile(core::kTileNone);
    }
    const s32 n = count < kFetchPointLimit ? count : kFetchPointLimit;
    if (!map_present(g)) return 0;

    GuestFrame frame(g, kFetchFrameSize);
    const GuestAddr buffer = frame.at(kFetchBufferAt), tx = frame.at(kFetchXsAt), ty = frame.at(kFetchYsAt);
    const GuestAddr rect = frame.at(kFetchRectAt);
    const f32 factor =
        g.get(g.call(objects::fn::object_frame_is_mirrored, obj) != 0 ? kFetchMirroredFactor : kFetchPlainFactor);
    const f32 px = g.read_f32(pos), py = g.read_f32(pos + 4);
    const auto point = [&](s32 i) {
        const u32 at = 2u * static_cast<u32>(i);
        g.write_u16(tx + at, static_cast<u16>(tile_index(g, px + factor * g.read_f32(xs + 4u * static_cast<u32>(i)))));
        g.write_u16(ty + at, static_cast<u16>(tile_index(g, py + g.read_f32(ys + 4u * static_cast<u32>(i)))));
    };
    point(0);
    for (const u32 k : {0u, 4u}) g.write_u16(rect + k, g.read_u16(tx));
    for (const u32 k : {2u, 6u}) g.write_u16(rect + k, g.read_u16(ty));
    for (s32 i = 1; i < n; ++i) {
        point(i);
        const s16 x = g.read_s16(tx + 2u * static_cast<u32>(i)), y = g.read_s16(ty + 2u * static_cast<u32>(i));
        if (x > g.read_s16(rect + 4)) g.write_u16(rect + 4, static_cast<u16>(x));
        if (y > g.read_s16(rect + 6)) g.write_u16(rect + 6, static_cast<u16>(y));
        if (x < g.read_s16(rect + 0)) g.write_u16(rect + 0, static_cast<u16>(x));
        if (y < g.read_s16(rect + 2)) g.write_u16(rect + 2, static_cast<u16>(y));
    }
    const s16 min_x = g.read_s16(rect + 0), min_y = g.read_s16(rect + 2);
    const s32 cols = g.read_s16(rect + 4) - min_x + 1, rows = g.read_s16(rect + 6) - min_y + 1;
    if (s64{cols} * rows > s64{kFetchBufferTiles}) return 0;
    if (g.call(core::fn::tilemap_read_rect, buffer, min_x, min_y, static_cast<s16>(cols), static_cast<s16>(rows)) == 0)
        return 0;

    const u8 status = g.view<GameObject>(obj).status();
    const bool collects = status == kStatusCollectsA || status == kStatusCollectsB;
    for (s32 i = 0; i < n; ++i) {
        const s16 x = g.read_s16(tx + 2u * static_cast<u32>(i)), y = g.read_s16(ty + 2u * static_cast<u32>(i));
        const GuestAddr cell = buffer + 2u * static_cast<u32>((y - min_y) * cols + (x - min_x));
        u16 code = g.read_u16(cell);
        const ProbeEntry e = g.view<ProbeEntry>(entries, static_cast<u32>(i));
        if (!collects) {
            if (is_marker(code)) code &= kTileClassMask;
            e.set_tile(code);
            continue;
        }
        if (!layer_sees(terrain_layer_of(g, obj), code)) {
            e.set_tile(core::kTileNone);
            continue;
        }
        if (is_marker(code)) {
            if (collect_marker(g, code, x, y) != 0) {
                code &= kTileClassMask;
                g.write_u16(cell, code);  // later points on this tile see it collected
            } else {
                code = 0;
            }
        }
        if (is_layer2_class(code)) code &= kTileBelowClassMask;
        e.set_tile(code);
    }
    return 1;
}
GAME_ENTRY(80052D1C, terrain_probes_read_tiles)

// Only objects of types 0x4001 and 0x4002 collect a marker; every sampler
// reads a marker as 0, collected or not.
static u16 terrain_sample_tile(Guest& g, f32 x, f32 y, u32, GuestAddr obj, GuestAddr surface) {
    g.write_f32(surface, 0.0f);
    g.write_f32(surface + 4, 0.0f);
    if (!map_present(g)) return core::kTileNone;
    const s16 tx = tile_index(g, x), ty = tile_index(g, y);
    if (ty < 0 || tx < 0) return core::kTileNone;
    const u16 code = g.call(core::fn::tilemap_get_tile, tx, ty);
    if (code == core::kTileNone) return core::kTileNone;
    if (!layer_sees(terrain_layer_of(g, obj), code)) return 0;
    if (!is_marker(code)) return code;
    const u16 type = objects::id_type(g.view<GameObject>(obj).id());
    if (type == kMarkerCollectorA || type == kMarkerCollectorB) collect_marker(g, code, tx, ty);
    return 0;
}
GAME_ENTRY(800534C0, terrain_sample_tile)

// Writes the object's instance number (below 64) into the tile under it.
static u32 tilemap_stamp_object_marker(Guest& g, u32, GuestAddr obj) {
    if (!map_present(g)) return 0;
    const GameObject o = g.view<GameObject>(obj);
    const s16 tx = tile_index(g, o.pos(0)), ty = tile_index(g, o.pos(1));
    if (ty < 0 || tx < 0) return 0;
    const u16 code = g.call(core::fn::tilemap_get_tile, tx, ty);
    if (code == core::kTileNone) return 0;
    const u32 instance = o.id() & 0x3FF;
    if (instance >= kMarkerInstanceLimit) return 0;
    g.call(core::fn::tilemap_set_tile, tx, ty, (code & kTileClassMask) | kTileMarkerBits | instance);
    return 1;
}
GAME_ENTRY(80053690, tilemap_stamp_object_marker)

static void tilemap_read_column_at(Guest& g, f32 x, f32 y, GuestAddr buffer, s32 count) {
    for (s32 i = 0; i < count; ++i) g.write_u16(buffer + 2u * static_cast<u32>(i), 0);
    if (!map_present(g)) return;
    const s16 tx = tile_index(g, x), ty = tile_index(g, y);
    g.call(core::fn::tilemap_read_rect, buffer, tx, ty, s16{1}, static_cast<s16>(count));
}
GAME_ENTRY(80053790, tilemap_read_column_at)

static u32 tilemap_set_tile_at(Guest& g, f32 x, f32 y, u16 code) {
    const s16 tx = tile_index(g, x), ty = tile_index(g, y);
    return g.call(core::fn::tilemap_set_tile, tx, ty, u32{code});
}
GAME_ENTRY(800538BC, tilemap_set_tile_at)

static u16 tilemap_get_tile_at(Guest& g, f32 x, f32 y) {
    if (!map_present(g)) return core::kTileNone;
    const s16 tx = tile_index(g, x), ty = tile_index(g, y);
    if (ty < 0 || tx < 0) return core::kTileNone;
    return g.call(core::fn::tilemap_get_tile, tx, ty);
}
GAME_ENTRY(80053924, tilemap_get_tile_at)

}  // namespace game::engine
