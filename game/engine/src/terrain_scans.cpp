// Terrain pixel scans. The seven scans share one walk: count the solid pixels
// of the current tile from `start`; when all `count` were solid, sample the
// next tile in the scan's direction and, when the run goes on across the
// edge, enter it (its code becomes the probe's tile) and scan on from its
// first pixel. A scan calls itself directly, as the game's code does, and
// enters at most 16 further tiles.
#include "game/engine/terrain_scans.h"

#include "game/engine/tile_access.h"
#include "probe_access.h"

namespace game::engine {

namespace {

enum class Scan : u8 { kDown, kUpLimited, kUp, kRightFlagged, kLeftFlagged, kRight, kLeft };

bool is_vertical(Scan s) { return s == Scan::kDown || s == Scan::kUpLimited || s == Scan::kUp; }
bool is_upward(Scan s) { return s == Scan::kUpLimited || s == Scan::kUp; }
bool is_leftward(Scan s) { return s == Scan::kLeftFlagged || s == Scan::kLeft; }
bool is_flagged(Scan s) { return s == Scan::kRightFlagged || s == Scan::kLeftFlagged; }

// The code, the sample point and the sampler's argument lie alike in both layouts.
static_assert(VerticalScan::code_offset == SidewaysScan::code_offset && VerticalScan::x_offset == SidewaysScan::x_offset &&
              VerticalScan::y_offset == SidewaysScan::y_offset && VerticalScan::out_offset == SidewaysScan::out_offset);

// The flagged sideways scans refuse to enter a tile of this number (code & 0x3F).
u16 refused_number(Scan s) { return is_leftward(s) ? 3 : 4; }

// A total of this many pixels or more lets the up-limited scan's rules act.
inline constexpr s32 kUpLimitedDeepRun = 19;

s16 pixels_to_test(Guest& g, Scan s, GuestAddr rec) {
    return is_vertical(s) ? g.view<VerticalScan>(rec).count() : g.view<SidewaysScan>(rec).count();
}

// Pixel i of the current tile, counted from the record's start. Shift counts
// keep their low five bits, as the console's shifts do.
bool pixel_solid(Guest& g, Scan s, GuestAddr rec, s32 i) {
    if (is_vertical(s)) {
        const VerticalScan r = g.view<VerticalScan>(rec);
        const s32 row = is_upward(s) ? r.start() - i : r.start() + i;
        const bool solid = (r.mask() & tile_shape_row(g, r.code(), row)) != 0;
        return s == Scan::kDown ? solid && (r.code() & kTileFlagBit0) != 0 : solid;
    }
    const SidewaysScan r = g.view<SidewaysScan>(rec);
    const u32 shift = static_cast<u32>(r.start() + i) & 31u;
    const u32 bits = r.row_bits();
    if (is_leftward(s)) return ((bits >> shift) & 1u) != 0;
    return (((bits << shift) >> 15) & 1u) != 0;
}

// Sets the record up for the next tile's first pixel and tells whether the
// run goes on into it.
bool enter_next(Guest& g, Scan s, GuestAddr rec, u16 code) {
    if (is_vertical(s)) {
        const VerticalScan r = g.view<VerticalScan>(rec);
        r.set_start(static_cast<s16>(is_upward(s) ? kTilePixels - 1 : 0));
        r.set_count(kTilePixels);
        if (is_upward(s) && (code & kTileFlagBit1) == 0) return false;
        return (r.mask() & tile_shape_row(g, code, r.start())) != 0;
    }
    if (is_flagged(s) && ((code & kTileFlagBit0) == 0 || (code & kTileNumberMask) == refused_number(s))) return false;
    const SidewaysScan r = g.view<SidewaysScan>(rec);
    r.set_start(0);
    r.set_count(kTilePixels);
    r.set_row_bits(tile_shape_row(g, code, r.row()));
    return (r.row_bits() & (is_leftward(s) ? 0x0001u : 0x8000u)) != 0;
}

s16 scan(Guest& g, Scan s, GuestAddr obj, s32 index, GuestAddr rec, s32 depth) {
    const s32 count = pixels_to_test(g, s, rec);
    s32 i = 0;
    for (; i < count; ++i)
        if (!pixel_solid(g, s, rec, i)) return static_cast<s16>(i);
    if (depth > kScanDepthLimit) return static_cast<s16>(i);

    const VerticalScan r = g.view<VerticalScan>(rec);
    const u16 left = r.code();
    if (is_vertical(s)) r.set_y(is_upward(s) ? r.y() - kTileSize : r.y() + kTileSize);
    else r.set_x(is_leftward(s) ? r.x() - kTileSize : r.x() + kTileSize);
    const u16 sampled = g.call(fn::terrain_sample_tile, r.x(), r.y(), 0u, obj, r.out());
    r.set_code(sampled);
    if ((sampled & kTileClassMask) == kTileClassLayer2) r.set_code(sampled & kTileBelowClassMask);
    const u16 code = r.code();
    if (!tile_takes_part(code) || !enter_next(g, s, rec, code)) return static_cast<s16>(i);

    const ProbeEntry e = probe_entry_of(g, obj, index);
    e.set_tile(code);
    const s16 total = static_cast<s16>(i + scan(g, s, obj, index, rec, depth + 1));
    if (s != Scan::kUpLimited || total < kUpLimitedDeepRun) return total;
    // A deep run up from a tile with flag 0x0200 into one with 0x0100 stops
    // at the tile it left; from a tile with only 0x0400 of the three it counts nothing.
    const u16 p = left & (kTileFlagBit0 | kTileFlagBit1 | kTileFlagBit2);
    if ((p & kTileFlagBit1) != 0 && (sampled & kTileFlagBit0) != 0) {
        r.set_code(left);
        e.set_tile(left);
        return static_cast<s16>(i);
    }
    if (p == kTileFlagBit2) {
        e.set_tile(0);
        return 0;
    }
    return total;
}

}  // namespace

static s16 terrain_scan_down(Guest& g, GuestAddr obj, s32 index, GuestAddr rec, s32 depth) {
    return scan(g, Scan::kDown, obj, index, rec, depth);
}
GAME_ENTRY(8004AD9C, terrain_scan_down)

static s16 terrain_scan_up_limited(Guest& g, GuestAddr obj, s32 index, GuestAddr rec, s32 depth) {
    return scan(g, Scan::kUpLimited, obj, index, rec, depth);
}
GAME_ENTRY(8004B154, terrain_scan_up_limited)

static s16 terrain_scan_up(Guest& g, GuestAddr obj, s32 index, GuestAddr rec, s32 depth) {
    return scan(g, Scan::kUp, obj, index, rec, depth);
}
GAME_ENTRY(8004B79C, terrain_scan_up)

static s16 terrain_scan_right_flagged(Guest& g, GuestAddr obj, s32 index, GuestAddr rec, s32 depth) {
    return scan(g, Scan::kRightFlagged, obj, index, rec, depth);
}
GAME_ENTRY(8004BBD4, terrain_scan_right_flagged)

static s16 terrain_scan_left_flagged(Guest& g, GuestAddr obj, s32 index, GuestAddr rec, s32 depth) {
    return scan(g, Scan::kLeftFlagged, obj, index, rec, depth);
}
GAME_ENTRY(8004BF6C, terrain_scan_left_flagged)

static s16 terrain_scan_right(Guest& g, GuestAddr obj, s32 index, GuestAddr rec, s32 depth) {
    return scan(g, Scan::kRight, obj, index, rec, depth);
}
GAME_ENTRY(8004C318, terrain_scan_right)

static s16 terrain_scan_left(Guest& g, GuestAddr obj, s32 index, GuestAddr rec, s32 depth) {
    return scan(g, Scan::kLeft, obj, index, rec, depth);
}
GAME_ENTRY(8004C67C, terrain_scan_left)

}  // namespace game::engine
