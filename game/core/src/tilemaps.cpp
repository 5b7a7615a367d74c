// Tile maps: opening and releasing a map instance, the layer's set-up, the
// tile lookups by tile coordinates and world positions, the line and
// rectangle readers, the view copy that cuts a rectangle at block edges, and
// the image copy, keyed overlay and composition of tile images.
#include "game/core/tilemaps.h"

#include <algorithm>

#include "game/arith.h"
#include "game/block_ops.h"
#include "game/core/fault.h"
#include "game/core/heap.h"
#include "game/core/map_descriptors.h"
#include "game/core/memory.h"
#include "game/engine/map_records.h"
#include "game/engine/overlays.h"
#include "game/objects/manager.h"
#include "game/objects/object.h"
#include "game/objects/slot_list.h"

namespace game::core {

namespace {

constexpr u32 kBlockTiles = 16;
constexpr s32 kLastInBlock = 15;
// The locals a lookup hands to tilemap_locate or tilemap_block_at.
constexpr u32 kLookupFrame = 0x20;
constexpr u32 kLocalA = 0x18;
constexpr u32 kLocalB = 0x1A;

// The current map's layer: entry 1 of the current active list holds the map
// object, whose sprite record holds the map instance. The game follows the
// chain unchecked; a missing link here reads as a map with no tiles.
GuestAddr current_layer(const Guest& g) {
    const GuestAddr active = g.get(objects::var::object_manager).active();
    if (active == 0) return 0;
    const GuestAddr entries = g.view<objects::SlotList>(active).entries();
    if (entries == 0) return 0;
    const GuestAddr map_object = g.read_u32(entries + 4);
    if (map_object == 0) return 0;
    const GuestAddr sprite = g.view<objects::GameObject>(map_object).render();
    if (sprite == 0) return 0;
    const GuestAddr instance = g.view<engine::MapRecord>(sprite).map_data();
    if (instance == 0) return 0;
    return g.view<TilemapInstance>(instance).layer();
}

// A tile found by tilemap_locate: its block and where its value lies.
struct TileAt {
    u32 block;
    GuestAddr value;  // in the strip
};

TileAt locate(Guest& g, GuestAddr layer, s32 x, s32 y) {
    GuestFrame frame(g, kLookupFrame);
    const GuestAddr col = frame.at(kLocalA), row = frame.at(kLocalB);
    const u32 block = g.call(fn::tilemap_locate, layer, col, row, static_cast<s16>(x), static_cast<s16>(y));
    if (block == kNoBlock) return {block, 0};
    const TilemapLayer l = g.view<TilemapLayer>(layer);
    const s32 index = s32{g.read_s16(row)} * l.stride() + g.read_s16(col);
    return {block, l.strip() + 2 * static_cast<u32>(index)};
}

// The value address of tile (col, row) of a strip of the given stride.
GuestAddr strip_at(GuestAddr strip, s32 stride, s32 col, s32 row) {
    return strip + 2 * static_cast<u32>(row * stride + col);
}

// Reads a line of tiles from (x, y) rightward or downward, looking the block
// up again whenever the line leaves it, until `count` tiles or the stop value.
u32 read_line(Guest& g, GuestAddr dst, s16 x, s16 y, s16 count, u32 stop, bool down) {
    if (dst == 0) {
        g.call(fn::game_assert_fail, down ? kReadColumnFile : kReadRowFile, down ? kReadColumnLine : kReadRowLine);
        return 0;
    }
    if (count <= 0) return 1;
    const GuestAddr layer = current_layer(g);
    if (layer == 0) return 0;
    const u32 step = down ? 2 * static_cast<u32>(g.view<TilemapLayer>(layer).stride()) : 2;
    s32 in_block = kLastInBlock + 1;
    GuestAddr p = 0;
    for (s32 i = 0; i < count; ++i) {
        const s32 tx = down ? x : x + i, ty = down ? y + i : y;
        if (in_block > kLastInBlock) {
            const TileAt at = locate(g, layer, tx, ty);
            if (at.block == kNoBlock) return 0;
            p = at.value;
            in_block = (down ? ty : tx) & kLastInBlock;
        }
        const u16 v = g.read_u16(p);
        g.write_u16(dst, v);
        dst += 2;
        if (v == static_cast<u16>(stop)) return 1;
        p += step;
        ++in_block;
    }
    return 1;
}

// Cuts the span (start, count) at block edges and hands each piece to `piece`.
template <typename Piece>
void for_each_piece(Guest& g, s32 start, s32 count, Piece piece) {
    GuestFrame frame(g, kLookupFrame);
    const GuestAddr split = frame.at(kLocalA), rest = frame.at(kLocalB);
    for (;;) {
        const u32 cut = g.call(fn::tile_span_split, split, rest, static_cast<s16>(start), static_cast<s16>(count));
        if (cut == 0) {
            piece(start, count);
            return;
        }
        const s32 at = g.read_s16(split);
        piece(start, at - start);
        start = at;
        count = g.read_s16(rest);
    }
}

}  // namespace

// --- opening and releasing -----------------------------------------------------------------

// Releases what the instance holds. The game left the attribute block
// behind; it is freed with the others, so maps opened over and over do not
// drain the heap.
static void tilemap_release(Guest& g, GuestAddr inst_addr) {
    const TilemapInstance inst = g.view<TilemapInstance>(inst_addr);
    g.call(fn::tilemap_descriptor_release, inst.descriptor());
    g.call(engine::fn::overlay_release, inst.images_addr());
    g.call(engine::fn::overlay_release, inst.palette_addr());
    g.call(fn::heap_free, inst.values());
    if (inst.layer() != 0) {
        const TilemapLayer layer = g.view<TilemapLayer>(inst.layer());
        g.call(fn::heap_free, layer.grid());
        g.call(fn::heap_free, layer.composition());
        g.call(fn::heap_free, layer.strip());
        g.call(fn::heap_free, layer.attributes());
        g.call(fn::heap_free, layer.addr());
    }
}
GAME_ENTRY(8006A64C, tilemap_release)

static u32 tilemap_layer_setup(Guest& g, GuestAddr inst_addr) {
    const TilemapInstance inst = g.view<TilemapInstance>(inst_addr);
    const MapDescriptor d = g.view<MapDescriptor>(inst.descriptor());
    const GuestAddr layer_addr = g.call(fn::heap_alloc_high, TilemapLayer::kSize);
    if (layer_addr == 0) {
        inst.set_layer(0);
        g.call(fn::game_assert_fail, kLayerAllocFile, kLayerAllocLine);
        return 0;
    }
    inst.set_layer(layer_addr);
    g.call(fn::fill_u16, layer_addr, TilemapLayer::kSize, 0u);
    const TilemapLayer layer = g.view<TilemapLayer>(layer_addr);

    if (g.call(fn::layer_load_grid, layer_addr, d.grid()) == 0 ||
        g.call(fn::layer_load_composition, layer_addr, d.composition()) == 0 ||
        g.call(fn::layer_load_strip, layer_addr, d.strip()) == 0 ||
        g.call(fn::layer_load_attributes, layer_addr, d.attributes()) == 0) {
        g.call(fn::tilemap_release, inst_addr);
        return 0;
    }
    layer.set_wrap(d.wrap());

    if (d.view_width() == 0 && d.view_height() == 0) {
        d.set_view_width(kDefaultViewWidth);
        d.set_view_height(kDefaultViewHeight);
    }
    layer.set_view_width(d.view_width());
    layer.set_view_height(d.view_height());
    layer.set_view_columns(static_cast<s16>(d.view_width() / kTileSize));
    layer.set_view_rows(static_cast<s16>(d.view_height() / kTileSize));

    const MapHeader header = g.view<MapHeader>(d.header());
    layer.set_grid_width(static_cast<s16>(header.map_width() / kBlockSize));
    layer.set_grid_height(static_cast<s16>(header.map_height() / kBlockSize));
    layer.set_stride(static_cast<s16>(inst.value_count() >> 4));

    if (d.images() != 0) {
        const u32 bytes = g.view<MapPart>(d.images()).size();
        layer.set_image_bytes(bytes);
        if (bytes != 0) layer.set_image_count(static_cast<s16>(static_cast<s32>(bytes) / kBlockSize));
    }
    return 1;
}
GAME_ENTRY(8006A6C4, tilemap_layer_setup)

static u32 tilemap_open(Guest& g, GuestAddr inst_addr, u16 id, u32 tag) {
    const TilemapInstance inst = g.view<TilemapInstance>(inst_addr);
    const GuestAddr d = g.call(fn::tilemap_descriptor_open, id);
    if (d == 0) {
        inst.set_descriptor(0);
        return 0;
    }
    inst.set_descriptor(d);
    const GuestAddr header = g.view<MapDescriptor>(d).header();
    if (header == 0) return 1;  // such a map has nothing more
    inst.set_tag(static_cast<u8>(tag));
    inst.set_tile_width(g.view<MapHeader>(header).tile_width());
    inst.set_tile_height(g.view<MapHeader>(header).tile_height());
    if (g.call(fn::map_load_tile_images, inst_addr) == 0 || g.call(fn::map_load_palette, inst_addr) == 0 ||
        g.call(fn::map_load_u16_array, inst_addr) == 0) {
        g.call(fn::tilemap_release, inst_addr);
        return 0;
    }
    // Only maps 0x8000 to 0xBFFF have a layer.
    if (static_cast<s16>(id) < -0x4000) g.call(fn::tilemap_layer_setup, inst_addr);
    return 1;
}
GAME_ENTRY(8006A8AC, tilemap_open)

// --- lookups -------------------------------------------------------------------------------

// floor(v / 16) for every s16.
static s16 floor_div16(Guest&, s16 v) {
    if (v >= 0) return static_cast<s16>(v >> 4);
    const s32 magnitude = -s32{v};
    return static_cast<s16>(-(magnitude >> 4) - ((magnitude & kLastInBlock) != 0 ? 1 : 0));
}
GAME_ENTRY(8006A99C, floor_div16)

// Block coordinates are eight bits wide; the wrap flag is not considered.
static u32 tilemap_in_bounds(Guest& g, GuestAddr layer_addr, s16 x, s16 y) {
    if (x < 0 || y < 0) return 0;
    const TilemapLayer layer = g.view<TilemapLayer>(layer_addr);
    return static_cast<u8>(x >> 4) < layer.grid_width() && static_cast<u8>(y >> 4) < layer.grid_height() ? 1 : 0;
}
GAME_ENTRY(8006AA18, tilemap_in_bounds)

static u32 tilemap_block_at(Guest& g, GuestAddr layer_addr, GuestAddr pbx, GuestAddr pby, s16 x, s16 y) {
    if (x < 0 || y < 0) return kNoBlock;
    const TilemapLayer layer = g.view<TilemapLayer>(layer_addr);
    g.write_u8(pbx, static_cast<u8>(x >> 4));
    g.write_u8(pby, static_cast<u8>(y >> 4));
    if (layer.wrap() == 1) {
        g.write_u8(pbx, static_cast<u8>(rem_s32_checked(g.read_u8(pbx), layer.grid_width(), 0x8006AA74u)));
        g.write_u8(pby, static_cast<u8>(rem_s32_checked(g.read_u8(pby), layer.grid_height(), 0x8006AA74u)));
    } else if (g.read_u8(pbx) >= layer.grid_width() || g.read_u8(pby) >= layer.grid_height()) {
        return kNoBlock;
    }
    return g.read_u8(layer.grid() + u32{g.read_u8(pby)} * static_cast<u32>(layer.grid_width()) + g.read_u8(pbx));
}
GAME_ENTRY(8006AA74, tilemap_block_at)

// A grid entry of 255 reads as a position outside the map.
static u32 tilemap_locate(Guest& g, GuestAddr layer, GuestAddr pcol, GuestAddr prow, s16 x, s16 y) {
    u32 block;
    {
        GuestFrame frame(g, kLookupFrame);
        block = g.call(fn::tilemap_block_at, layer, frame.at(kLocalA), frame.at(kLocalA + 1), x, y);
    }
    if (block == kNoBlock) return kNoBlock;
    g.write_u16(pcol, static_cast<u16>((block << 4) | (static_cast<u32>(x) & kLastInBlock)));
    g.write_u16(prow, static_cast<u16>(y & kLastInBlock));
    return block;
}
GAME_ENTRY(8006AB7C, tilemap_locate)

static u16 tilemap_get_tile(Guest& g, s16 x, s16 y) {
    const GuestAddr layer = current_layer(g);
    if (layer == 0) return kTileNone;
    const TileAt at = locate(g, layer, x, y);
    return at.block == kNoBlock ? kTileNone : g.read_u16(at.value);
}
GAME_ENTRY(8006ABF0, tilemap_get_tile)

static u32 tilemap_set_tile(Guest& g, s16 x, s16 y, u32 value) {
    const GuestAddr layer = current_layer(g);
    if (layer == 0) return 0;
    const TileAt at = locate(g, layer, x, y);
    if (at.block == kNoBlock) return 0;
    g.write_u16(at.value, static_cast<u16>(value));
    return 1;
}
GAME_ENTRY(8006B1C8, tilemap_set_tile)

// --- line and rectangle readers ------------------------------------------------------------

static u32 tilemap_read_row(Guest& g, GuestAddr dst, s16 x, s16 y, s16 count, u32 stop) {
    return read_line(g, dst, x, y, count, stop, false);
}
GAME_ENTRY(8006AC94, tilemap_read_row)

static u32 tilemap_read_column(Guest& g, GuestAddr dst, s16 x, s16 y, s16 count, u32 stop) {
    return read_line(g, dst, x, y, count, stop, true);
}
GAME_ENTRY(8006AE28, tilemap_read_column)

// Looks a block up only where a row or a column crosses a block edge and
// walks the strip in between; stops at the first missing block with what it
// wrote so far.
static u32 tilemap_read_rect(Guest& g, GuestAddr dst, s16 x0, s16 y0, s16 cols, s16 rows) {
    if (dst == 0) {
        g.call(fn::game_assert_fail, kReadRectFile, kReadRectLine);
        return 0;
    }
    if (rows <= 0) return 1;
    const GuestAddr layer = current_layer(g);
    if (layer == 0) return 0;
    const u32 stride_bytes = 2 * static_cast<u32>(g.view<TilemapLayer>(layer).stride());
    s32 band_row = kLastInBlock + 1;
    GuestAddr row_start = 0;
    for (s32 r = 0; r < rows; ++r, ++band_row) {
        const s32 y = y0 + r;
        if (band_row > kLastInBlock) {
            const TileAt at = locate(g, layer, x0, y);
            if (at.block == kNoBlock) return 0;
            row_start = at.value;
            band_row = y & kLastInBlock;
        } else {
            row_start += stride_bytes;
        }
        GuestAddr p = row_start;
        s32 in_block = x0 & kLastInBlock;
        for (s32 i = 0; i < cols;) {
            if (in_block > kLastInBlock) {
                const s32 x = x0 + i;
                const TileAt at = locate(g, layer, x, y);
                if (at.block == kNoBlock) return 0;
                p = at.value;
                in_block = x & kLastInBlock;
            }
            // The tiles up to the block's edge, in the order the game copies them.
            const s32 run = std::min(kLastInBlock + 1 - in_block, cols - i);
            guest_copy_ascending(g.rdram, dst, p, 2 * static_cast<u32>(run));
            dst += 2 * static_cast<u32>(run);
            p += 2 * static_cast<u32>(run);
            i += run;
            in_block += run;
        }
    }
    return 1;
}
GAME_ENTRY(8006AFA0, tilemap_read_rect)

// --- world positions -----------------------------------------------------------------------

namespace {
s16 tile_of(Guest& g, f32 world) { return g.call(fn::floor_div16, static_cast<s16>(trunc_to_s32(world))); }
}  // namespace

static u32 tilemap_pos_in_bounds(Guest& g, f32 x, f32 y) {
    const s16 tx = tile_of(g, x), ty = tile_of(g, y);
    const GuestAddr layer = current_layer(g);
    return layer == 0 ? 0 : g.call(fn::tilemap_in_bounds, layer, tx, ty);
}
GAME_ENTRY(8006B284, tilemap_pos_in_bounds)

static u32 tilemap_block_at_pos(Guest& g, f32 x, f32 y) {
    const s16 tx = tile_of(g, x), ty = tile_of(g, y);
    const GuestAddr layer = current_layer(g);
    if (layer == 0) return kNoBlock;
    GuestFrame frame(g, kLookupFrame);
    return g.call(fn::tilemap_block_at, layer, frame.at(kLocalA), frame.at(kLocalA + 1), tx, ty);
}
GAME_ENTRY(8006B308, tilemap_block_at_pos)

// The attribute bytes are indexed with the grid width as their row length.
// A map without attribute bytes answers as outside.
static u32 tilemap_attr_at_pos(Guest& g, f32 x, f32 y) {
    const s16 tx = tile_of(g, x), ty = tile_of(g, y);
    const GuestAddr layer_addr = current_layer(g);
    if (layer_addr == 0) return kNoBlock;
    const TilemapLayer layer = g.view<TilemapLayer>(layer_addr);
    GuestFrame frame(g, kLookupFrame);
    const GuestAddr col = frame.at(kLocalA), row = frame.at(kLocalB);
    if (g.call(fn::tilemap_locate, layer_addr, col, row, tx, ty) == kNoBlock || layer.attributes() == 0) return kNoBlock;
    const s32 index = s32{g.read_s16(row)} * layer.grid_width() + g.read_s16(col);
    return g.read_u8(layer.attributes() + static_cast<u32>(index));
}
GAME_ENTRY(8006B390, tilemap_attr_at_pos)

// --- copies for drawing --------------------------------------------------------------------

static void tile_copy_column(Guest& g, GuestAddr dst, s32 pitch, GuestAddr strip, s32 stride, s32 col, s32 row, s32 count) {
    GuestAddr src = strip_at(strip, stride, col, row);
    for (s32 i = 0; i < count; ++i, dst += 2 * static_cast<u32>(pitch), src += 2 * static_cast<u32>(stride))
        g.write_u16(dst, g.read_u16(src));
}
GAME_ENTRY(8006B454, tile_copy_column)

static void tile_copy_row(Guest& g, GuestAddr dst, GuestAddr strip, s32 stride, s32 col, s32 row, s32 count) {
    if (count > 0) guest_copy_ascending(g.rdram, dst, strip_at(strip, stride, col, row), 2 * static_cast<u32>(count));
}
GAME_ENTRY(8006B554, tile_copy_row)

static void tile_copy_rect(Guest& g, GuestAddr dst, s32 pitch, GuestAddr strip, s32 stride, s32 col, s32 row, s32 width,
                           s32 height) {
    if (width <= 0) return;
    GuestAddr src = strip_at(strip, stride, col, row);
    for (s32 r = 0; r < height; ++r, dst += 2 * static_cast<u32>(pitch), src += 2 * static_cast<u32>(stride))
        guest_copy_ascending(g.rdram, dst, src, 2 * static_cast<u32>(width));
}
GAME_ENTRY(8006B620, tile_copy_rect)

// Splits a span at the first block edge inside it. Starts from -800 to -1
// are shifted so that their edges come out right; lower starts never split.
static u32 tile_span_split(Guest& g, GuestAddr psplit, GuestAddr prest, s16 start, s16 count) {
    auto none = [&] {
        g.write_u16(psplit, 0);
        g.write_u16(prest, 0);
        return 0u;
    };
    if (count <= 0) return none();
    const s32 shift = start < 0 ? kSpanSplitShift : 0;
    const s16 s = static_cast<s16>(start + shift);
    if (s < 0) return none();
    const s32 last = s + count - 1;
    if ((last >> 4) == (s >> 4)) return none();
    const s32 edge = ((s >> 4) + 1) * kTileSize;
    g.write_u16(psplit, static_cast<u16>(edge - shift));
    g.write_u16(prest, static_cast<u16>(last - edge + 1));
    return 1;
}
GAME_ENTRY(8006B6E4, tile_span_split)

// Copies the w x h tiles at (x0, y0) from `strip` into dst, piece by piece so
// that no piece crosses a block edge; a piece on a missing block is skipped
// and its part of dst left as it was.
static void tilemap_copy_view(Guest& g, GuestAddr inst, GuestAddr dst, s32 pitch, GuestAddr strip, s16 x0, s16 y0, s16 w,
                              s16 h) {
    const GuestAddr layer_addr = g.view<TilemapInstance>(inst).layer();
    const s32 stride = g.view<TilemapLayer>(layer_addr).stride();
    GuestFrame frame(g, kLookupFrame);
    const GuestAddr col = frame.at(kLocalA), row = frame.at(kLocalB);
    auto found = [&](s32 x, s32 y) {
        return g.call(fn::tilemap_locate, layer_addr, col, row, static_cast<s16>(x), static_cast<s16>(y)) != kNoBlock;
    };
    if (w == 1) {
        for_each_piece(g, y0, h, [&](s32 y, s32 length) {
            if (found(x0, y))
                g.call(fn::tile_copy_column, dst, pitch, strip, stride, s32{g.read_s16(col)}, s32{g.read_s16(row)}, length);
            dst += 2 * static_cast<u32>(length);
        });
    } else if (h == 1) {
        for_each_piece(g, x0, w, [&](s32 x, s32 length) {
            if (found(x, y0))
                g.call(fn::tile_copy_row, dst, strip, stride, s32{g.read_s16(col)}, s32{g.read_s16(row)}, length);
            dst += 2 * static_cast<u32>(length);
        });
    } else {
        for_each_piece(g, y0, h, [&](s32 y, s32 band_height) {
            const GuestAddr band = dst;
            for_each_piece(g, x0, w, [&](s32 x, s32 width) {
                if (found(x, y))
                    g.call(fn::tile_copy_rect, dst, pitch, strip, stride, s32{g.read_s16(col)}, s32{g.read_s16(row)}, width,
                           band_height);
                dst += 2 * static_cast<u32>(width);
            });
            dst = band + 2 * static_cast<u32>(band_height * pitch);
        });
    }
}
GAME_ENTRY(8006B7D8, tilemap_copy_view)

// --- tile images ---------------------------------------------------------------------------

// Places a source image (rows without gaps, copied in 8-byte units as words)
// into the rows of a larger destination.
static void image_copy_rows(Guest& g, GuestAddr dst, GuestAddr dst_size, GuestAddr src, GuestAddr src_size) {
    const s32 units = g.read_s16(src_size) / 8;
    const u32 row_bytes = static_cast<u32>(g.read_s16(dst_size) / 4 * 4);
    const s32 rows = g.read_s16(src_size + 2);
    for (s32 r = 0; r < rows; ++r, dst += row_bytes) {
        for (s32 u = 0; u < 2 * units; ++u, src += 4) g.write_u32(dst + 4 * static_cast<u32>(u), g.read_u32(src));
    }
}
GAME_ENTRY(8006BB04, image_copy_rows)

// Pixels whose palette colour has bit 0 clear are transparent.
static void image_overlay_keyed(Guest& g, GuestAddr dst, GuestAddr src, GuestAddr size, GuestAddr palette) {
    const s32 count = s32{g.read_s16(size)} * g.read_s16(size + 2);
    for (s32 i = 0; i < count; ++i) {
        const u8 p = g.read_u8(src + static_cast<u32>(i));
        if ((g.read_u16(palette + 2 * u32{p}) & 1) != 0) g.write_u8(dst + static_cast<u32>(i), p);
    }
}
GAME_ENTRY(8006BBEC, image_overlay_keyed)

// Each entry: its base image, then up to four images drawn over it.
static void tilemap_compose_tiles(Guest& g, GuestAddr dst, GuestAddr tiles, GuestAddr size, GuestAddr list, s32 count,
                                  GuestAddr palette) {
    const s16 tile_bytes = static_cast<s16>(g.read_s16(size) * g.read_s16(size + 2));
    const auto image = [&](u16 n) { return tiles + u32{n} * static_cast<u32>(tile_bytes); };
    for (s32 e = 0; e < count; ++e, dst += static_cast<u32>(tile_bytes)) {
        const TileComposition entry = g.view<TileComposition>(list, static_cast<u32>(e));
        g.call(fn::image_copy_rows, dst, size, image(entry.base()), size);
        for (u32 k = 0; k < TileComposition::overlay_count; ++k) {
            const u16 n = entry.overlay(k);
            if (n == kCompositionEnd) break;
            g.call(fn::image_overlay_keyed, dst, image(n), size, palette);
        }
    }
}
GAME_ENTRY(8006BC70, tilemap_compose_tiles)

}  // namespace game::core
