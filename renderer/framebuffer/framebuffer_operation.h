#pragma once
// A GPU-side operation on framebuffers that a framebuffer pair carries: the
// painting of what the CPU wrote into RDRAM, the creation of a tile copy of a
// framebuffer region that a texture load read, or the reinterpretation of a
// tile copy as another pixel size and format. The record has one fixed layout
// of 72 bytes for every kind, so that pairs keep their operations in plain
// arrays; the fields of the other kinds share the same bytes.
#include <cstddef>
#include <cstdint>

namespace Vexa {

// The part of a framebuffer that a texture load read, in framebuffer pixels.
// Its 32 bytes are hashed whole to find repeated loads, so a region is always
// value-initialised (`LoadRegion region{}`) and `spare` stays zero.
struct LoadRegion {
    uint32_t address;  // the framebuffer's
    uint8_t siz;       // the framebuffer's pixel size
    uint8_t fmt;       // the framebuffer's format, 5 for a depth image
    uint8_t spare[2];
    uint32_t left;
    uint32_t top;
    uint32_t right;          // the column after the last
    uint32_t bottom;         // the row after the last
    uint32_t lineWidth;      // texels per loaded line
    uint32_t ditherPattern;  // the framebuffer's dominant dither selection

    bool isValid() const { return left < right && top < bottom; }
};
static_assert(sizeof(LoadRegion) == 32);

struct FramebufferOperation {
    enum Kind : uint32_t { WriteChanges = 1, CreateTileCopy = 2, ReinterpretTile = 3 };

    // Every byte starts at zero; a default record is a WriteChanges.
    FramebufferOperation() : kind(WriteChanges), bytes{} {}

    uint32_t kind;
    union {
        struct {               // WriteChanges and CreateTileCopy
            uint32_t address;  // the framebuffer's
            uint32_t addressSpare;
            union {
                uint64_t textureId;  // WriteChanges: the pooled texture holding the uploaded RDRAM
                uint64_t tileId;     // CreateTileCopy: the tile copy to fill
            };
            LoadRegion region;  // CreateTileCopy: the region to copy
        };
        struct {  // ReinterpretTile
            uint64_t srcTileId;
            uint8_t srcSiz;  // of the source as stored
            uint8_t srcFmt;
            uint8_t sourceSpare[6];
            uint64_t dstTileId;
            uint8_t dstSiz;  // as the draw samples it
            uint8_t dstFmt;
            uint8_t ulScaleS;  // 1: the draw scales its coordinates by the copy's size ratio on that axis
            uint8_t ulScaleT;
            uint32_t texelShift[2];  // S, T
            uint32_t texelMask[2];   // S, T; 0xFFFFFFFF leaves coordinates alone
            uint32_t maskSpare;
            uint64_t tlutHash;  // texture-cache hash of the palette, 0 for none
            uint32_t tlutType;  // 0 RGBA 16, 1 IA 16; read when there is a palette
            uint32_t tailSpare;
        };
        uint8_t bytes[64];
    };
};
static_assert(sizeof(FramebufferOperation) == 72);
static_assert(offsetof(FramebufferOperation, address) == 8 && offsetof(FramebufferOperation, tileId) == 16 &&
              offsetof(FramebufferOperation, region) == 24);
static_assert(offsetof(FramebufferOperation, dstTileId) == 24 && offsetof(FramebufferOperation, texelShift) == 36 &&
              offsetof(FramebufferOperation, tlutHash) == 56 && offsetof(FramebufferOperation, tlutType) == 64);

// The fields of a reinterpretation, as the interpreter chooses them.
struct ReinterpretTileFields {
    uint64_t srcTileId = 0;
    uint8_t srcSiz = 0;
    uint8_t srcFmt = 0;
    uint64_t dstTileId = 0;
    uint8_t dstSiz = 0;
    uint8_t dstFmt = 0;
    uint8_t ulScaleS = 1;
    uint8_t ulScaleT = 1;
    uint32_t texelShift[2] = {0, 0};
    uint32_t texelMask[2] = {0xFFFFFFFF, 0xFFFFFFFF};
    uint64_t tlutHash = 0;
    uint32_t tlutType = 0;
};

void makeCreateTileCopyOperation(FramebufferOperation& operation, uint64_t tileId, const LoadRegion& region);
void makeReinterpretTileOperation(FramebufferOperation& operation, const ReinterpretTileFields& fields);

}  // namespace Vexa
