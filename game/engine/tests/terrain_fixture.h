#pragma once
// The engine's code with the real heap and object lists, a map object in
// entry 1 of the active list whose tile map has cells, and stand-ins of the
// core's tile maps over a grid the test plants: a cell outside it is no tile.
#include <vector>

#include "engine_fixture.h"
#include "game/core/tilemaps.h"
#include "game/engine/collision_bodies.h"
#include "game/engine/map_records.h"
#include "game/engine/tile_access.h"
#include "game/objects/manager.h"
#include "game/objects/object.h"
#include "game/objects/slot_list.h"

namespace engine_test {

using objects::GameObject;

inline constexpr GuestAddr kActiveEntries = 0x800D82E8;
inline constexpr GuestAddr kCollisionEntries = 0x800D8540;
inline constexpr GuestAddr kMapRender = 0x80320000;  // the map object's map record
inline constexpr GuestAddr kTilemap = 0x80320400;    // its tile map
inline constexpr GuestAddr kLayer = 0x80320500;      // the tile map's layer
inline constexpr GuestAddr kCells = 0x80320600;      // its cells (only tested for being there)

inline GuestAddr static_block(u32 i) { return objects::kStaticBlocks + GameObject::kSize * i; }

// floor(v / 16) of a signed 16-bit value, as the core computes it.
inline s32 floor_div16(s16 v) { return v >= 0 ? v / 16 : -((15 - v) / 16); }

struct TerrainFixture : EngineFixture {
    // The planted grid, row by row; its cells are what the core's tile maps hold.
    s32 width = 0, height = 0;
    std::vector<u16> cells;
    std::vector<std::tuple<s16, s16, u32>> writes;  // every tilemap_set_tile that landed

    TerrainFixture() {
        const objects::ObjectManager m = g.get(objects::var::object_manager);
        fx.call(objects::fn::slot_list_init, m.active_list_addr(), kActiveEntries, 150);
        m.set_active(m.active_list_addr());
        for (u32 n = 0; n < 4; ++n) {
            fx.call(objects::fn::slot_list_init, m.collision_lists_addr(n), kCollisionEntries + 600 * n, 150);
            m.set_collision(n, m.collision_lists_addr(n));
        }
        map_object().set_magic(objects::kObjectMagic);
        map_object().set_status(1);
        map_object().set_render(kMapRender);
        g.view<engine::MapRecord>(kMapRender).set_map_data(kTilemap);
        g.view<core::TilemapInstance>(kTilemap).set_layer(kLayer);
        g.view<core::TilemapLayer>(kLayer).set_strip(kCells);
        list_active(map_object(), 1);

        fx.fake(core::fn::floor_div16).will([](Guest&, s16 v) { return static_cast<s16>(floor_div16(v)); });
        fx.fake(core::fn::tilemap_get_tile).will([this](Guest&, s16 x, s16 y) { return cell(x, y); });
        fx.fake(core::fn::tilemap_set_tile).will([this](Guest&, s16 x, s16 y, u32 code) -> u32 {
            if (!on_map(x, y)) return 0;
            cells[static_cast<std::size_t>(y * width + x)] = static_cast<u16>(code);
            writes.emplace_back(x, y, code);
            return 1;
        });
        fx.fake(core::fn::tilemap_read_rect)
            .will([this](Guest& guest, GuestAddr buffer, s16 x, s16 y, s16 cols, s16 rows) -> u32 {
                GuestAddr at = buffer;
                for (s32 r = 0; r < rows; ++r)
                    for (s32 c = 0; c < cols; ++c, at += 2) {
                        if (!on_map(x + c, y + r)) return 0;
                        guest.write_u16(at, cell(x + c, y + r));
                    }
                return 1;
            });
    }

    GameObject map_object() { return g.view<GameObject>(static_block(99)); }

    void plant_grid(s32 w, s32 h, u16 fill = 0) {
        width = w;
        height = h;
        cells.assign(static_cast<std::size_t>(w * h), fill);
    }
    bool on_map(s32 x, s32 y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    u16 cell(s32 x, s32 y) const { return on_map(x, y) ? cells[static_cast<std::size_t>(y * width + x)] : u16{0xFFFF}; }
    void set_cell(s32 x, s32 y, u16 code) { cells[static_cast<std::size_t>(y * width + x)] = code; }

    // Puts an object into entry i of the active list, where searches find it.
    void list_active(const GameObject& o, u32 i) {
        const objects::SlotList active = g.get(objects::var::object_manager).active_list();
        g.write_u32(kActiveEntries + 4 * i, o.addr());
        active.set_count(static_cast<s16>(active.count() + 1));
    }
    objects::SlotList collision_list(u32 n) { return g.get(objects::var::object_manager).collision_lists(n); }

    // An initialised object in a static block.
    GameObject object(u32 i, u32 id) {
        const GameObject o = g.view<GameObject>(static_block(i));
        o.set_magic(objects::kObjectMagic);
        o.set_id(id);
        o.set_link_mode(1);
        o.set_list_index(static_cast<s16>(objects::kNoIndex));
        return o;
    }
};

}  // namespace engine_test
