#include "framebuffer.h"

#include <algorithm>
#include <cstring>

namespace Vexa {

uint32_t Framebuffer::dominantDitherPattern() const {
    uint32_t best = 0;
    for (uint32_t i = 1; i < 4; i++) {
        if (static_cast<uint32_t>(ditherCounts[i]) > static_cast<uint32_t>(ditherCounts[best])) best = i;
    }
    return best;
}

uint32_t Framebuffer::uploadRDRAMChanges(CommandWorker* worker, PooledTexture& texture, const uint8_t* source,
                                         size_t sourceBytes, uint32_t firstRow, uint32_t rows, uint8_t format,
                                         bool noCompare, bool usesHDR) {
    (void)worker;
    (void)texture;
    (void)firstRow;
    (void)format;
    (void)usesHDR;
    const uint64_t bytes = imageByteSize(width, rows, siz);
    if (rdramStaging.size() < bytes) rdramStaging.resize(bytes);
    // Whole words only, each turned into the console's byte order; what lies
    // past the readable memory stays zero.
    const size_t readable = std::min<uint64_t>(bytes, sourceBytes);
    std::fill(rdramStaging.begin() + static_cast<std::ptrdiff_t>(readable / 4 * 4),
              rdramStaging.begin() + static_cast<std::ptrdiff_t>(bytes), uint8_t{0});
    for (size_t i = 0; i + 4 <= readable; i += 4) {
        for (size_t b = 0; b < 4; b++) rdramStaging[i + b] = source[i + 3 - b];
    }
    const bool first = noCompare || storage.uploadCount == 0;
    storage.uploadCount++;
    return first ? width * rows : changedPixelsStandIn;
}

} // namespace Vexa
