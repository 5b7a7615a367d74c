#pragma once
// Map records and background layers, as other code calls them.
#include "game/entry.h"
#include "game/record.h"

namespace game::engine {

// The render record of a map object (render kind 5): the generic render-record
// header, the tile strips and patches, then the words that reach the map.
// Only what code outside the map records reads is listed.
#define GAME_ENGINE_MAP_RECORD_FIELDS(FIELD, ARRAY) \
    FIELD(map_data, GuestAddr, 0x1B0) /* the map's tile-map instance, 0 = none */
KESTRO_RECORD(MapRecord, 452, GAME_ENGINE_MAP_RECORD_FIELDS);

// Frees a map record (a0, the render record of kind 5) and what it holds.
GAME_CALLEE(8004F38C, map_record_free, void(GuestAddr))
// Places the map record's (a0) layer at a start position (a1, a2), depth a3
// and parallax factors (5th, 6th), and rebuilds it when it has layer data.
GAME_CALLEE(80050048, map_layer_set_and_refresh, void(GuestAddr, f32, f32, f32, f32, f32))
// Queues a write of a block of tiles into the map record (a0) at column a1,
// row a2, a3 columns by 5th rows, from the tile codes at the 6th; at most 20.
GAME_CALLEE(80050258, map_patch_queue, void(GuestAddr, s32, s32, s32, s32, GuestAddr))
// Scrolls the map record's (a0, or 0) layers by the view's step (a1, a2).
GAME_CALLEE(800504D0, map_layers_refresh, u32(GuestAddr, f32, f32))

}  // namespace game::engine
