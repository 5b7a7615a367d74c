#pragma once
// The GPU side of one framebuffer's RDRAM transfers: its RDRAM images in GPU
// buffers (the newest one is what the next upload is compared with), the
// counter of changed pixels, and the CPU-visible copies of images the GPU
// encoded back into RDRAM form. GPU buffers hold the console's byte order.
#include <cstdint>
#include <memory>
#include <vector>

#include "descriptor_sets.h"
#include "vorne/render_interface.h"

namespace Vexa {

class CommandWorker;
class RenderTarget;
class ShaderLibrary;
struct PooledTexture;

// Bytes of `rows` rows of `width` pixels of pixel size `siz` (0 4-bit .. 3 32-bit).
inline uint64_t imageByteSize(uint32_t width, uint32_t rows, uint8_t siz) {
    return uint64_t{rows} * ((uint64_t{width} << siz) >> 1);
}

class FramebufferStorage {
public:
    struct UploadItem {
        std::unique_ptr<vorne::RenderBuffer> rdramBuffer;
        std::unique_ptr<vorne::RenderBuffer> uploadBuffer;
        std::unique_ptr<vorne::RenderBufferFormattedView> view;
        std::unique_ptr<vorne::RenderBufferFormattedView> previousView;
        std::unique_ptr<vorne::RenderBufferFormattedView> readbackView;
        std::unique_ptr<RDRAMUploadDecodeDescriptorSet> decodeSet;
        uint32_t size = 0;  // of both buffers, a multiple of 4 so that every view covers it whole
        uint8_t viewSiz = 0;
        uint8_t previousViewSiz = 0;
        uint8_t readbackViewSiz = 0;
    };
    struct ReadbackItem {
        std::unique_ptr<RDRAMReadbackBufferDescriptorSet> readbackSet;
        std::unique_ptr<vorne::RenderBuffer> readbackBuffer;
        uint32_t size = 0;
    };

    FramebufferStorage() = default;
    ~FramebufferStorage();
    FramebufferStorage(FramebufferStorage&&) = default;
    FramebufferStorage& operator=(FramebufferStorage&&) = default;
    // GPU objects belong to one record: a copy of a record starts without any,
    // as if nothing had been uploaded.
    FramebufferStorage(const FramebufferStorage&) {}
    FramebufferStorage& operator=(const FramebufferStorage& other) {
        if (this != &other) *this = FramebufferStorage();
        return *this;
    }

    // Uploads the image in `staging` (console byte order) and decodes it into
    // `texture`. Returns width x rows without a comparison (`noCompare`, or no
    // earlier image); otherwise how many pixels differ from the previous
    // upload, which submits the worker's list and waits for it.
    uint32_t upload(CommandWorker* worker, PooledTexture& texture, uint32_t width, uint32_t rows, uint8_t siz, uint8_t fmt,
                    const uint8_t* staging, bool noCompare, const ShaderLibrary& library);
    // Records the encoding of the target's rows [firstRow, endRow) into the
    // newest RDRAM image and their copy into the next readback item.
    void recordReadback(CommandWorker* worker, RenderTarget& target, uint32_t width, uint32_t firstRow, uint32_t endRow,
                        uint8_t siz, uint8_t fmt, uint32_t ditherPattern, uint32_t ditherRandomSeed,
                        const ShaderLibrary& library);
    // Copies rows [firstRow, endRow) of the next recorded readback (console
    // byte order) to `destination`, once the GPU has finished it. Returns the
    // bytes copied: 0 when no readback is left, fewer when it holds fewer rows.
    uint64_t copyReadbackRows(uint32_t firstRow, uint32_t endRow, uint32_t width, uint8_t siz, uint8_t* destination);
    // Keeps the newest image as the one to compare with; readbacks start over.
    void resetToLatest();
    // A GPU buffer for an image of `size` bytes; the item's views, set and
    // upload buffer are made again on use.
    void resizeUploadItem(CommandWorker* worker, UploadItem& item, uint32_t size);

    std::unique_ptr<vorne::RenderBuffer> counterBuffer;
    std::unique_ptr<vorne::RenderBuffer> counterReadback;
    std::unique_ptr<RDRAMUploadBufferDescriptorSet> counterSet;
    std::vector<UploadItem> uploadItems;
    std::vector<ReadbackItem> readbackItems;
    uint32_t uploadCount = 0;
    uint32_t readbackCount = 0;
    uint32_t readbackConsumed = 0;
};

}  // namespace Vexa
