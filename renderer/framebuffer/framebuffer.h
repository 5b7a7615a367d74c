#pragma once
// One colour or depth image the game drew into RDRAM, as the framebuffer
// manager tracks it: geometry, drawing stamps, the extent drawn, the hash of its
// RDRAM bytes when the renderer last owned them, and what the CPU changed since.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "fixed_rect.h"

namespace Vexa {

class CommandWorker;
struct PooledTexture;

// The GPU side of a framebuffer's RDRAM transfers; so far it only counts the
// uploads since the last reset.
struct FramebufferStorage {
    uint32_t uploadCount = 0;
    uint32_t readbackCount = 0;
    uint32_t readbackConsumed = 0;
};

// Bytes of `rows` rows of `width` pixels of pixel size `siz` (0 4-bit .. 3 32-bit).
inline uint64_t imageByteSize(uint32_t width, uint32_t rows, uint8_t siz) {
    return uint64_t{rows} * ((uint64_t{width} << siz) >> 1);
}

struct Framebuffer {
    enum LastUse : uint32_t { None = 0, Color = 1, Depth = 2 };
    static constexpr uint8_t kDepthFormat = 5;  // `fmt` of an image last drawn as depth

    uint32_t address = 0;
    uint32_t addressEnd = 0;
    uint8_t siz = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t maxHeight = 0;  // largest height asked for in this frame; 0: not fetched
    uint32_t rowsLoaded = 0;
    FramebufferStorage storage;
    std::vector<uint8_t> rdramStaging;  // words of the last upload, in the console's byte order
    FixedRect drawRect;
    uint8_t fmt = 0;
    uint32_t lastUse = None;
    uint64_t modificationId = 0;
    int32_t rdramChangedBytes = 0;
    uint32_t maxDrawnBytes = 0;
    uint64_t rdramHash = 0;
    int32_t ditherCounts[4] = {};
    std::unordered_map<uint64_t, uint64_t> tileCopyIds;  // load region hash -> tile copy id
    uint64_t tileCopyFrame = 0;
    uint64_t tileCopyModificationId = 0;
    uint8_t widthChanged = 0;
    uint8_t sizChanged = 0;
    uint8_t overwritten = 0;
    uint8_t presented = 0;
    uint8_t usedAsDepth = 0;
    // Until the GPU comparison exists, the count an upload after the first reports.
    uint32_t changedPixelsStandIn = 0;

    uint32_t imageRowBytes(uint32_t rowWidth) const { return (rowWidth << siz) >> 1; }
    bool overlaps(uint32_t start, uint32_t end) const { return address < end && addressEnd > start; }
    bool lastUseDiffers(uint32_t kind) const { return lastUse != None && lastUse != kind; }
    void clearLastUse() {
        lastUse = None;
        drawRect.reset();
    }
    void clearChangeFlags() { widthChanged = sizChanged = overwritten = 0; }
    void addDitherCounts(const int32_t counts[4]) {
        for (int i = 0; i < 4; i++) ditherCounts[i] += counts[i];
    }
    // The RDP dither selection most draws used; the lowest index wins ties.
    uint32_t dominantDitherPattern() const;

    // Uploads `rows` rows of this image's RDRAM (`source`, of which
    // `sourceBytes` are readable) into `texture` and returns how many pixels
    // differ from the previous upload, or every pixel when there is none to
    // compare with or `noCompare` is set.
    uint32_t uploadRDRAMChanges(CommandWorker* worker, PooledTexture& texture, const uint8_t* source,
                                size_t sourceBytes, uint32_t firstRow, uint32_t rows, uint8_t format, bool noCompare,
                                bool usesHDR);
};

} // namespace Vexa
