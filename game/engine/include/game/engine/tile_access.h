#pragma once
// Tile access for the terrain: the collision terrain is a grid of 16 x 16-unit
// tiles of the current map layer, each a 16-bit tile code. World positions
// become tile indexes (truncated toward zero, kept to 16 bits, floor-divided
// by 16); point readers and writers, the sampling of a tile for an object
// (its terrain layer, object markers) and the probe fetch of a whole
// collision body in one rectangle read.
#include "game/entry.h"

namespace game::engine {

// Tile code: class in bits 15..11, flags in 10..8, kind in 7..6 (3 = object
// marker, whose low six bits name the marked object's instance).
inline constexpr u16 kTileClassMask = 0xF800;
inline constexpr u16 kTileBelowClassMask = 0x07FF;
inline constexpr u16 kTileClassLayer2 = 0x2800;  // class 5: the tiles of terrain layer 2
// Classes 7 and 8 take no part in terrain collision, nor do 0 and 0xFFFF (no tile).
inline constexpr u16 kTileClassInertA = 0x3800;
inline constexpr u16 kTileClassInertB = 0x4000;
// The three flags (bits 0..2 of the high byte) that the terrain scans and push-outs test.
inline constexpr u16 kTileFlagBit0 = 0x0100;
inline constexpr u16 kTileFlagBit1 = 0x0200;
inline constexpr u16 kTileFlagBit2 = 0x0400;
// The tile's number within its kind (its shape's low six bits).
inline constexpr u16 kTileNumberMask = 0x003F;
inline constexpr bool tile_takes_part(u16 code) {
    const u16 cls = code & kTileClassMask;
    return code != 0 && code != 0xFFFF && cls != kTileClassInertA && cls != kTileClassInertB;
}
inline constexpr u16 kTileMarkerBits = 0x00C0;
inline constexpr u16 kTileMarkerInstanceMask = 0x003F;
inline constexpr u32 kMarkedObjectIdBase = 0x406F2000u;  // type 0x406F, group 8
inline constexpr u32 kMarkerInstanceLimit = 64;
inline constexpr u16 kMarkerCollectorA = 0x4001;
inline constexpr u16 kMarkerCollectorB = 0x4002;
// Objects in these status bytes see the layer filter and collect markers in the probe fetch.
inline constexpr u8 kStatusCollectsA = 103;
inline constexpr u8 kStatusCollectsB = 104;
// The probe fetch reads at most this many points, through a buffer of this many tiles.
inline constexpr s32 kFetchPointLimit = 19;
inline constexpr u32 kFetchBufferTiles = 1024;

// Mirroring factors of the probe fetch's x offsets (ROM data).
inline constexpr Global<f32> kFetchMirroredFactor{0x800A60D4u};
inline constexpr Global<f32> kFetchPlainFactor{0x800A60D8u};

namespace var {
// The map object (entry 1 of the active list), 0 until found.
inline constexpr Global<GuestAddr> map_object_cache{0x800A60D0u};
// Object markers collected (game state +0xABC).
inline constexpr Global<u32> markers_collected{0x800F895Cu};
}  // namespace var

#define GAME_ENGINE_TILE_ACCESS_FUNCTIONS(X)                                                                       \
    X(80052CDC, 0x40, map_object_find, u32())                                                                      \
    X(80052D1C, 0x7A4, terrain_probes_read_tiles, u32(GuestAddr, s32, GuestAddr, GuestAddr, GuestAddr, GuestAddr)) \
    X(800534C0, 0x1D0, terrain_sample_tile, u16(f32, f32, u32, GuestAddr, GuestAddr))                              \
    X(80053690, 0x100, tilemap_stamp_object_marker, u32(u32, GuestAddr))                                           \
    X(80053790, 0x12C, tilemap_read_column_at, void(f32, f32, GuestAddr, s32))                                     \
    X(800538BC, 0x68, tilemap_set_tile_at, u32(f32, f32, u16))                                                     \
    X(80053924, 0xFC, tilemap_get_tile_at, u16(f32, f32))
GAME_ENGINE_TILE_ACCESS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::engine
