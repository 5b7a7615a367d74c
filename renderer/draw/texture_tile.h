#pragma once
// What a draw samples: the RDP's tile descriptors as a draw saw them, their
// records for the GPU, and the texture loads recorded during the walk.
#include <climits>
#include <cstdint>

namespace Vexa {

// One of the RDP's eight tiles. `line` and `tmem` are in 64-bit TMEM words;
// `cms`/`cmt`: bit 0 mirror, bit 1 clamp; the coordinates are 10.2 fixed point.
struct TileDescriptor {
    uint8_t fmt = 0;
    uint8_t siz = 0;
    uint16_t line = 0;
    uint16_t tmem = 0;
    uint8_t palette = 0;
    uint8_t cms = 0;
    uint8_t cmt = 0;
    uint8_t masks = 0;
    uint8_t maskt = 0;
    uint8_t shifts = 0;
    uint8_t shiftt = 0;
    uint16_t uls = 0;
    uint16_t ult = 0;
    uint16_t lrs = 0;
    uint16_t lrt = 0;

    bool operator==(const TileDescriptor&) const = default;
};

// A tile a draw samples, kept in order in the workload.
struct TextureTile {
    TileDescriptor tile;
    uint64_t textureId = 0;  // tile-copy id, preset hash, or the hash the full sync resolves
    uint16_t sampleWidth = 0;
    uint16_t sampleHeight = 0;
    uint16_t lineWidth = 0;  // texels per TMEM row
    uint32_t tlut = 0;       // other-mode high bits 14-15 as they stand
    int32_t minS = INT_MAX;
    int32_t minT = INT_MAX;
    int32_t maxS = INT_MIN;
    int32_t maxT = INT_MIN;
    uint8_t fromFramebuffer = 0;
    uint8_t usesTileCopy = 0;
    uint16_t tileCopyWidth = 0;
    uint16_t tileCopyHeight = 0;
    uint8_t reinterpret = 0;
    uint8_t tileCopySiz = 0;
    uint8_t tileCopyFmt = 0;
    uint8_t tmemOverflow = 0;
    uint8_t used = 0;

    // Widens the sampled texel range to cover (s, t), in texels.
    void extendTexelRange(float s, float t);
    // Whether the sample size reaches beyond what TMEM holds for the tile
    // (half of it with a TLUT or for 32-bit RGBA).
    bool overflowsTMEM() const;
};

// The 64-byte record of a texture tile the GPU reads.
struct GpuTile {
    uint32_t fmt = 0;
    uint32_t siz = 0;
    uint32_t line = 0;  // bytes
    uint32_t tmem = 0;  // bytes
    uint32_t palette = 0;
    uint32_t masks = 0;  // 1 << mask, 0 without a mask
    uint32_t maskt = 0;
    float shifts = 0.0f;  // scale of the shift: 2^-n, or 2^(16-n) from 11 on
    float shiftt = 0.0f;
    float uls = 0.0f;  // quarter texels
    float ult = 0.0f;
    float lrs = 0.0f;
    float lrt = 0.0f;
    uint32_t cms = 0;  // bit 1 clamp (also without a mask), bit 0 mirror
    uint32_t cmt = 0;
    uint32_t nativeSampler = 0;
};
static_assert(sizeof(GpuTile) == 64);

// A texture image as the RDP holds it.
struct TextureImage {
    uint32_t address = 0;
    uint8_t fmt = 0;
    uint8_t siz = 0;
    uint16_t width = 0;  // texels
};

// One texture load, in command order; replayed into TMEM at the full sync.
struct LoadOperation {
    enum Type : uint32_t { Tile = 0, Block = 1, TLUT = 2 };
    uint32_t type = Tile;
    TileDescriptor tile;  // after the command
    TextureImage texture;
    uint8_t tileIndex = 0;
    // Load tile and TLUT: ULS, ULT, LRS, LRT; load block: SL, TL, SH, DXT.
    uint16_t coordinates[4] = {};
};

}  // namespace Vexa
