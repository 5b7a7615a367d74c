#pragma once
// One colour or depth image the game drew into RDRAM, as the framebuffer
// manager tracks it: geometry, drawing stamps, the extent drawn, the hash of its
// RDRAM bytes when the renderer last owned them, and what the CPU changed since.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "fixed_rect.h"
#include "framebuffer_storage.h"

namespace Vexa {

class CommandWorker;
class RDRAMSnapshotBuffer;
class RenderTarget;
class ShaderLibrary;
class TexturePool;
struct PooledTexture;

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
    // The previous upload's image, kept only where no GPU compares them.
    std::vector<uint8_t> rdramPrevious;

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

    // Uploads `rows` rows of this image's RDRAM from row `firstRow` (`source`
    // is RDRAM there, of which `sourceBytes` are readable) into `texture` and returns how many pixels
    // differ from the previous upload, or every pixel when there is none to
    // compare with or `noCompare` is set. Without a worker or library (no GPU)
    // the images are compared on the CPU and `texture` is left alone.
    uint32_t uploadRDRAMChanges(CommandWorker* worker, PooledTexture& texture, const uint8_t* source, size_t sourceBytes,
                                uint32_t firstRow, uint32_t rows, uint8_t format, bool noCompare,
                                const ShaderLibrary* library);
    // Decodes `rows` rows of RDRAM from `source` (RDRAM at row `firstRow`) into a texture of `pool`
    // (a depth texture for kind 2) without a comparison; null when there was
    // nothing to upload.
    PooledTexture* uploadRDRAM(CommandWorker* worker, TexturePool& pool, uint32_t kind, uint8_t format,
                               const uint8_t* source, size_t sourceBytes, uint32_t firstRow, uint32_t rows,
                               const ShaderLibrary& library);
    // As uploadRDRAM, from the span saved for row `firstRow` at `version` or
    // before; only the whole rows the span holds. Null without such rows.
    PooledTexture* uploadFromSnapshot(CommandWorker* worker, const RDRAMSnapshotBuffer& snapshots, TexturePool& pool,
                                      uint32_t kind, uint8_t format, uint32_t version, uint32_t firstRow, uint32_t rows,
                                      const ShaderLibrary& library);
    // Records the encoding of `target`'s rows [firstRow, endRow) into RDRAM
    // form and their copy to the CPU, dithered as most of its draws were.
    void recordReadback(CommandWorker* worker, RenderTarget& target, uint32_t readWidth, uint32_t firstRow, uint32_t endRow,
                        uint8_t format, uint32_t ditherRandomSeed, const ShaderLibrary& library);
    // Writes the next recorded readback's rows into RDRAM (`destination` is
    // RDRAM at `address`, of which `destinationBytes` are writable), each byte
    // at the host position of its own address; nothing past the end.
    void writeReadbackToRDRAM(uint8_t* destination, size_t destinationBytes, uint32_t readWidth, uint32_t firstRow,
                              uint32_t endRow);

    // Copies `rows` rows of RDRAM from `source` (RDRAM at `sourceAddress`)
    // into `rdramStaging` in the console's byte order; returns their length.
    uint64_t stageRDRAM(const uint8_t* source, size_t sourceBytes, uint32_t sourceAddress, uint32_t rows);
};

}  // namespace Vexa
