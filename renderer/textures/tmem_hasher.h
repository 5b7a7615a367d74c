#pragma once
// The identity of a texture loaded into TMEM: one XXH3-64 hash of the TMEM
// bytes its rows occupy, the palette entries it uses and its tile parameters.
// It keys the texture map, names dumps and is the key texture packs use, so
// every older version stays computable for packs made with it.
#include <cstdint>

#include "texture_tile.h"

namespace Vexa {

// The tile record of a texture load, as the RDP's set-tile commands gave it.
using LoadTile = TileDescriptor;

namespace TMEMHasher {

constexpr uint32_t CurrentHashVersion = 5;
constexpr uint32_t kTMEMBytes = 4096;

// `tmem` holds 4096 bytes. `tlut` is the load's palette mode (0 none, 0x8000
// RGBA16 entries, 0xC000 IA16 entries); `version` 0 to 5. Reads nothing
// outside TMEM, whatever the tile says; allocates nothing.
uint64_t hash(const uint8_t* tmem, const LoadTile& tile, uint16_t width, uint16_t height, uint32_t tlut, uint32_t version);

}  // namespace TMEMHasher

}  // namespace Vexa
