#pragma once
// The terrain code over a planted grid (engine_test::TerrainFixture) with
// tile shapes planted in the shape table, and one object whose collision
// record has probes at fixed addresses. The game's sine and cosine read a ROM
// table; stand-ins at their vrams compute them.
#include <array>
#include <cmath>

#include "game/core/angles.h"
#include "game/engine/collision_bodies.h"
#include "game/engine/terrain_scans.h"
#include "terrain_fixture.h"

namespace engine_test {

inline constexpr GuestAddr kShapes = 0x80350000;  // 128 shapes of 16 rows
inline constexpr GuestAddr kBody = 0x80360000;
inline constexpr GuestAddr kRecord = 0x80360100;
inline constexpr GuestAddr kProbeX = 0x80360200;
inline constexpr GuestAddr kProbeY = 0x80360280;
inline constexpr GuestAddr kProbes = 0x80360300;
inline constexpr GuestAddr kPosition = 0x80360500;  // a position handed to the push-outs
inline constexpr s32 kProbeSlots = 8;

using Shape = std::array<u16, 16>;

inline Shape solid_shape() {
    Shape s;
    s.fill(0xFFFF);
    return s;
}
// Rows `first`..`last` hold a solid pixel in `column`, the others nothing.
inline Shape column_shape(s32 column, s32 first, s32 last) {
    Shape s{};
    for (s32 r = first; r <= last; ++r) s[static_cast<std::size_t>(r)] = static_cast<u16>(0x8000u >> column);
    return s;
}

inline f32 host_sin(f32 deg) {
    return static_cast<f32>(std::sin(static_cast<double>(deg) * 3.14159265358979323846 / 180.0));
}
inline f32 host_cos(f32 deg) {
    return static_cast<f32>(std::cos(static_cast<double>(deg) * 3.14159265358979323846 / 180.0));
}

struct ProbeFixture : TerrainFixture {
    GameObject obj = object(0, 0x40100000u);

    ProbeFixture() {
        // The table's first 128 words; the angle table follows them in the ROM.
        for (u32 n = 0; n < 128; ++n) g.write_u32(engine::kTileShapeTable + 4 * n, kShapes + 32 * n);
        fx.fake(core::fn::sin_deg).will([](Guest&, f32 a) { return host_sin(a); });
        fx.fake(core::fn::cos_deg).will([](Guest&, f32 a) { return host_cos(a); });
        obj.set_body(kBody);
        const engine::CollisionBody b = g.view<engine::CollisionBody>(kBody);
        b.set_record(kRecord);
        const engine::CollisionRecord r = record();
        r.set_probe_count(kProbeSlots);
        r.set_probe_x(kProbeX);
        r.set_probe_y(kProbeY);
        r.set_probes(kProbes);
    }

    engine::CollisionRecord record() { return g.view<engine::CollisionRecord>(kRecord); }
    engine::ProbeEntry probe(s32 i) { return g.view<engine::ProbeEntry>(kProbes, static_cast<u32>(i)); }

    void set_shape(u32 n, const Shape& rows) {
        for (u32 r = 0; r < 16; ++r) g.write_u16(kShapes + 32 * n + 2 * r, rows[r]);
    }
    // Probe i at (dx, dy) from the object, over tile `tile`.
    void set_probe(s32 i, f32 dx, f32 dy, u16 tile) {
        g.write_f32(kProbeX + 4 * static_cast<u32>(i), dx);
        g.write_f32(kProbeY + 4 * static_cast<u32>(i), dy);
        probe(i).set_tile(tile);
    }
    // The object's local and stored world position.
    void place(f32 x, f32 y, f32 wx, f32 wy) {
        obj.set_pos(0, x);
        obj.set_pos(1, y);
        obj.set_world_pos(0, wx);
        obj.set_world_pos(1, wy);
    }
    // The position handed to a push-out.
    GuestAddr position(f32 x, f32 y) {
        g.write_f32(kPosition, x);
        g.write_f32(kPosition + 4, y);
        g.write_f32(kPosition + 8, 0.0f);
        return kPosition;
    }
};

}  // namespace engine_test
