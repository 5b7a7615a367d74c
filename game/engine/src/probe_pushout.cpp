// Probe push-out. Each push-out builds a scan record on its own frame from
// the probe point (the position handed in plus the probe's offset), runs its
// scan from the probe pixel when that pixel is solid, and turns the count
// into a push out of the terrain, or refuses a push deeper than 8 pixels
// (the probe's tile is then put back to what it was before the scan).
#include "game/engine/probe_pushout.h"

#include "game/arith.h"
#include "game/core/angles.h"
#include "game/engine/terrain_probes.h"
#include "game/engine/tile_access.h"
#include "game/engine/tile_dispatch.h"
#include "probe_access.h"

namespace game::engine {

namespace {

using objects::GameObject;

enum class Push : u8 { kDown, kUpSloped, kUp, kRightFlagged, kLeftFlagged, kRight, kLeft };

bool is_vertical(Push p) { return p == Push::kDown || p == Push::kUpSloped || p == Push::kUp; }
// The push-outs that move towards -y or -x.
bool pushes_back(Push p) { return p == Push::kUpSloped || p == Push::kUp || p == Push::kLeftFlagged || p == Push::kLeft; }

// The scan record's place in the push-out's frame.
inline constexpr u32 kPushFrameSize = 0x48;
inline constexpr u32 kPushScanAt = 0x20;

// The probe point and its pixel; frac is the point's offset from its
// integer position taken as a signed 16-bit value.
struct ProbePoint {
    ProbeEntry entry;
    u16 tile;
    f32 x, y;
    s32 column, row;
    f32 frac_x, frac_y;
};

ProbePoint probe_point(Guest& g, GuestAddr obj, s32 index, GuestAddr pos) {
    const GuestAddr body = g.view<GameObject>(obj).body();
    const CollisionRecord r = record_of_body(g, body);
    const ProbeEntry e = g.view<ProbeEntry>(r.probes(), static_cast<u32>(index));
    const f32 x = g.call(fn::probe_offset_x, body, index, obj, g.read_f32(pos));
    const f32 y = g.read_f32(pos + 4) + g.read_f32(float_at(r.probe_y(), index));
    const s32 ix = trunc_to_s32(x), iy = trunc_to_s32(y);
    return {e,
            e.tile(),
            x,
            y,
            ix & (kTilePixels - 1),
            iy & (kTilePixels - 1),
            x - static_cast<f32>(static_cast<s16>(ix)),
            y - static_cast<f32>(static_cast<s16>(iy))};
}

// The start conditions besides the solid pixel.
bool may_start(Push p, u16 k) {
    switch (p) {
    case Push::kDown: return (k & kTileFlagBit0) != 0;
    case Push::kRightFlagged: return (k & kTileFlagBit0) != 0 && (k & kTileNumberMask) != 4;
    case Push::kLeftFlagged: return (k & kTileFlagBit0) != 0 && (k & kTileNumberMask) != 3;
    default: return true;
    }
}

s16 run_scan(Guest& g, Push p, GuestAddr obj, s32 index, GuestAddr rec) {
    switch (p) {
    case Push::kDown: return g.call(fn::terrain_scan_down, obj, index, rec, 1);
    case Push::kUpSloped: return g.call(fn::terrain_scan_up_limited, obj, index, rec, 1);
    case Push::kUp: return g.call(fn::terrain_scan_up, obj, index, rec, 1);
    case Push::kRightFlagged: return g.call(fn::terrain_scan_right_flagged, obj, index, rec, 1);
    case Push::kLeftFlagged: return g.call(fn::terrain_scan_left_flagged, obj, index, rec, 1);
    case Push::kRight: return g.call(fn::terrain_scan_right, obj, index, rec, 1);
    case Push::kLeft: return g.call(fn::terrain_scan_left, obj, index, rec, 1);
    }
    return 0;
}

Global<f32> refused_constant(Push p) {
    switch (p) {
    case Push::kDown: return kPushDownRefused;
    case Push::kUp: return kPushUpRefused;
    case Push::kRightFlagged: return kPushRightFlaggedRefused;
    case Push::kLeftFlagged: return kPushLeftFlaggedRefused;
    case Push::kRight: return kPushRightRefused;
    default: return kPushLeftRefused;
    }
}

// Fills the scan record for the probe pixel; whether that pixel is solid.
bool build_scan(Guest& g, Push p, const ProbePoint& pt, GuestAddr rec) {
    const u16 row_bits = tile_shape_row(g, pt.tile, pt.row);
    const u16 column_bit = static_cast<u16>(0x8000u >> pt.column);
    if (is_vertical(p)) {
        const VerticalScan v = g.view<VerticalScan>(rec);
        v.set_code(pt.tile);
        v.set_x(pt.x);
        v.set_y(pt.y);
        v.set_out(pt.entry.surface_addr(0));
        v.set_mask(column_bit);
        v.set_start(static_cast<s16>(pt.row));
        v.set_count(static_cast<s16>(pushes_back(p) ? pt.row + 1 : kTilePixels - pt.row));
        return (row_bits & column_bit) != 0;
    }
    const SidewaysScan s = g.view<SidewaysScan>(rec);
    s.set_code(pt.tile);
    s.set_x(pt.x);
    s.set_y(pt.y);
    s.set_out(pt.entry.surface_addr(0));
    s.set_row(static_cast<s16>(pt.row));
    s.set_row_bits(row_bits);
    s.set_start(static_cast<s16>(pushes_back(p) ? pt.column ^ (kTilePixels - 1) : pt.column));
    s.set_count(static_cast<s16>(pushes_back(p) ? pt.column + 1 : kTilePixels - pt.column));
    return (row_bits & column_bit) != 0;
}

// The up scan that stops at tiles entered from below against their flags:
// the push may follow the slope of the tile found (its angle from handler
// group 0) or stay put.
f32 up_sloped_result(Guest& g, GuestAddr obj, GuestAddr pos, const ProbePoint& pt, u16 found, s16 l) {
    const s16 n = static_cast<s16>(-l);
    if (n == 0) return 0.0f;
    const f32 pushed = static_cast<f32>(n) - pt.frac_y;
    if ((found & kTileFlagBit0) != 0 || (found & kTileFlagBit1) == 0) {
        pt.entry.set_hit(1);
        if (n < -kPushDepthLimit) {
            pt.entry.set_tile(pt.tile);
            return -1.0f - pt.frac_y;
        }
        return pushed;
    }
    const GameObject o = g.view<GameObject>(obj);
    const f32 dy = g.read_f32(pos + 4) - o.world_pos(1);
    if (dy < 0.0f) {
        const f32 a = g.call(fn::tile_code_dispatch, u32{found}, 0);
        const f32 dx = g.read_f32(pos) - o.world_pos(0);
        const f32 h = -dx * (g.call(core::fn::sin_deg, a) / g.call(core::fn::cos_deg, a));
        if ((a > 0.0f && dx > 0.0f) || (a < 0.0f && dx < 0.0f)) return h > pushed ? h : pushed;
        return 0.0f;
    }
    const u16 b = pt.tile & (kTileFlagBit0 | kTileFlagBit1 | kTileFlagBit2);
    if (b == kTileFlagBit2 && (found == pt.tile || n < -kPushDepthLimit)) return 0.0f;
    pt.entry.set_hit(1);
    return pushed;
}

f32 push_out(Guest& g, Push p, GuestAddr obj, s32 index, GuestAddr pos) {
    const ProbePoint pt = probe_point(g, obj, index, pos);
    GuestFrame frame(g, kPushFrameSize);
    const GuestAddr rec = frame.at(kPushScanAt);
    if (!build_scan(g, p, pt, rec) || !may_start(p, pt.tile)) return 0.0f;
    const s16 l = run_scan(g, p, obj, index, rec);
    if (p == Push::kUpSloped) return up_sloped_result(g, obj, pos, pt, g.view<VerticalScan>(rec).code(), l);
    // The plain sideways push-outs note the wall even when they refuse the push.
    if (p == Push::kRight || p == Push::kLeft) pt.entry.set_hit(1);
    const s16 n = static_cast<s16>(-l);
    const f32 frac = is_vertical(p) ? pt.frac_y : pt.frac_x;
    if (pushes_back(p) ? n >= -kPushDepthLimit : l <= kPushDepthLimit) {
        pt.entry.set_hit(1);
        return static_cast<f32>(pushes_back(p) ? n : l) - frac;
    }
    pt.entry.set_tile(pt.tile);
    const GameObject o = g.view<GameObject>(obj);
    const f32 offset = is_vertical(p) ? g.read_f32(pos + 4) - o.world_pos(1) : g.read_f32(pos) - o.world_pos(0);
    return g.get(refused_constant(p)) - offset;
}

// A side probe stuck in a wall: its pixel solid in a tile with flag 0x0100
// (not of the number the side refuses); outside the band of steps the tile
// one step d back must hold that row's pixel too. The probe's tile stays.
f32 wall_test(Guest& g, bool left, GuestAddr obj, s32 index, f32 d, GuestAddr pos) {
    const u16 refused = left ? 3 : 4;
    const u16 k = probe_entry_of(g, obj, index).tile();
    if ((k & kTileFlagBit0) == 0 || (k & kTileNumberMask) == refused) return 0.0f;
    const ProbePoint pt = probe_point(g, obj, index, pos);
    if (!tile_pixel_solid(g, k, pt.column, pt.row)) return 0.0f;
    pt.entry.set_hit(1);
    const f32 stuck = left ? -1.0f : 1.0f;
    const f32 low = g.get(left ? kWallLeftBandLow : kWallRightBandLow);
    const f32 high = g.get(left ? kWallLeftBandHigh : kWallRightBandHigh);
    if (low <= d && d <= high) return stuck;
    const f32 x = pt.x - d;
    const u16 code = g.call(fn::terrain_sample_tile, x, pt.y, 0u, obj, pt.entry.surface_addr(0));
    if (!tile_takes_part(code) || (code & kTileFlagBit0) == 0 || (code & kTileNumberMask) == refused) return 0.0f;
    return tile_pixel_solid(g, code, trunc_to_s32(x) & (kTilePixels - 1), pt.row) ? stuck : 0.0f;
}

}  // namespace

static f32 probe_push_down(Guest& g, GuestAddr obj, s32 index, GuestAddr pos) {
    return push_out(g, Push::kDown, obj, index, pos);
}
GAME_ENTRY(8004AF8C, probe_push_down)

static f32 probe_push_up_sloped(Guest& g, GuestAddr obj, s32 index, GuestAddr pos) {
    return push_out(g, Push::kUpSloped, obj, index, pos);
}
GAME_ENTRY(8004B3F8, probe_push_up_sloped)

static f32 probe_push_up(Guest& g, GuestAddr obj, s32 index, GuestAddr pos) {
    return push_out(g, Push::kUp, obj, index, pos);
}
GAME_ENTRY(8004BA14, probe_push_up)

static f32 probe_push_right_flagged(Guest& g, GuestAddr obj, s32 index, GuestAddr pos) {
    return push_out(g, Push::kRightFlagged, obj, index, pos);
}
GAME_ENTRY(8004BDA4, probe_push_right_flagged)

static f32 probe_push_left_flagged(Guest& g, GuestAddr obj, s32 index, GuestAddr pos) {
    return push_out(g, Push::kLeftFlagged, obj, index, pos);
}
GAME_ENTRY(8004C13C, probe_push_left_flagged)

static f32 probe_push_right(Guest& g, GuestAddr obj, s32 index, GuestAddr pos) {
    return push_out(g, Push::kRight, obj, index, pos);
}
GAME_ENTRY(8004C4D0, probe_push_right)

static f32 probe_push_left(Guest& g, GuestAddr obj, s32 index, GuestAddr pos) {
    return push_out(g, Push::kLeft, obj, index, pos);
}
GAME_ENTRY(8004C834, probe_push_left)

static f32 probe_wall_test_right(Guest& g, GuestAddr obj, s32 index, f32 d, GuestAddr pos) {
    return wall_test(g, false, obj, index, d, pos);
}
GAME_ENTRY(8004C9F4, probe_wall_test_right)

static f32 probe_wall_test_left(Guest& g, GuestAddr obj, s32 index, f32 d, GuestAddr pos) {
    return wall_test(g, true, obj, index, d, pos);
}
GAME_ENTRY(8004CC28, probe_wall_test_left)

}  // namespace game::engine
