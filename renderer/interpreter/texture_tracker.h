#pragma once
// What the frame's end asks of the texture cache for each sampled tile: the
// texture of a hash of TMEM (requested once per hash), of a preset id, the
// release of hashes whose textures the cache evicted, and texture dumps.
#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "texture_tile.h"

namespace Vexa {

class TextureTracker {
public:
    virtual ~TextureTracker() = default;
    // The hash of the TMEM bytes `tile` samples; its texture is requested.
    virtual uint64_t requestTile(const std::array<uint8_t, 4096>& tmem, const TileDescriptor& tile, uint16_t sampleWidth,
                                 uint16_t sampleHeight, uint32_t tlut) = 0;
    // XXH3-64 over `length` TMEM bytes from `offset`, then the two sizes.
    virtual uint64_t requestTMEMRegion(const std::array<uint8_t, 4096>& tmem, uint32_t offset, uint32_t length,
                                       uint16_t sampleWidth, uint16_t sampleHeight, uint32_t tlut) = 0;
    virtual void requestById(uint16_t sampleWidth, uint16_t sampleHeight, uint64_t id) = 0;
    virtual void forgetReleased(const std::vector<uint64_t>& released) = 0;
    // Writes the texture of `hash` (the TMEM image `tile` samples) into `folder`.
    virtual void dumpTexture(uint64_t hash, const std::array<uint8_t, 4096>& tmem, const TileDescriptor& tile,
                             uint16_t sampleWidth, uint16_t sampleHeight, uint32_t tlut,
                             const std::filesystem::path& folder) = 0;
};

}  // namespace Vexa
