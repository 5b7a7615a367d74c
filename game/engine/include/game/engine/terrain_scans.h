#pragma once
// Terrain pixel scans: every tile code selects a 16 x 16 pixel shape, one
// pixel per world unit. A scan counts the solid pixels that follow one
// another from a start pixel in one direction, entering the next tile while
// the run reaches the tile's edge; the count is how far a probe point lies
// inside the terrain. The scan record lives on the caller's stack.
#include "game/entry.h"
#include "game/record.h"

namespace game::engine {

// 256 words by the code's low byte, each the address of 16 u16 rows (row 0
// on top; bit 15 is column 0, a set bit a solid pixel) (ROM data).
inline constexpr GuestAddr kTileShapeTable = 0x800A0A24u;
inline constexpr s32 kTilePixels = 16;
inline constexpr f32 kTileSize = 16.0f;
// A scan at a depth above this enters no further tile.
inline constexpr s32 kScanDepthLimit = 16;

// The record of an up or down scan.
#define GAME_ENGINE_VERTICAL_SCAN_FIELDS(FIELD, ARRAY)                        \
    FIELD(code, u16, 0x00)  /* the tile being scanned, or the last sampled */ \
    FIELD(mask, u16, 0x02)  /* 0x8000 >> the probe pixel's column */          \
    FIELD(count, s16, 0x04) /* rows still to test in the tile */              \
    FIELD(x, f32, 0x08)                                                       \
    FIELD(y, f32, 0x0C) /* of the sample point, 16.0 per tile entered */      \
    FIELD(start, s16, 0x10)                                                   \
    FIELD(out, GuestAddr, 0x14) /* the tile sampler's fifth argument */
KESTRO_RECORD(VerticalScan, 24, GAME_ENGINE_VERTICAL_SCAN_FIELDS);

// The same record for a sideways scan; start counts pixels from the scan's
// own starting edge (column start + i to the right, 15 - (start + i) to the left).
#define GAME_ENGINE_SIDEWAYS_SCAN_FIELDS(FIELD, ARRAY)                       \
    FIELD(code, u16, 0x00)                                                   \
    FIELD(row_bits, u16, 0x02) /* the shape's row holding the probe */       \
    FIELD(row, s16, 0x04)                                                    \
    FIELD(count, s16, 0x06) /* pixels still to test in the tile */           \
    FIELD(x, f32, 0x08)     /* of the sample point, 16.0 per tile entered */ \
    FIELD(y, f32, 0x0C)                                                      \
    FIELD(start, s16, 0x10)                                                  \
    FIELD(out, GuestAddr, 0x14)
KESTRO_RECORD(SidewaysScan, 24, GAME_ENGINE_SIDEWAYS_SCAN_FIELDS);

// a0 = object, a1 = probe index, a2 = scan record, a3 = depth (1 at the start);
// v0 = the solid pixels counted.
#define GAME_ENGINE_TERRAIN_SCANS_FUNCTIONS(X)                                          \
    X(8004AD9C, 0x1F0, terrain_scan_down, s16(GuestAddr, s32, GuestAddr, s32))          \
    X(8004B154, 0x2A4, terrain_scan_up_limited, s16(GuestAddr, s32, GuestAddr, s32))    \
    X(8004B79C, 0x278, terrain_scan_up, s16(GuestAddr, s32, GuestAddr, s32))            \
    X(8004BBD4, 0x1D0, terrain_scan_right_flagged, s16(GuestAddr, s32, GuestAddr, s32)) \
    X(8004BF6C, 0x1D0, terrain_scan_left_flagged, s16(GuestAddr, s32, GuestAddr, s32))  \
    X(8004C318, 0x1B8, terrain_scan_right, s16(GuestAddr, s32, GuestAddr, s32))         \
    X(8004C67C, 0x1B8, terrain_scan_left, s16(GuestAddr, s32, GuestAddr, s32))
GAME_ENGINE_TERRAIN_SCANS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::engine
