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
    // The image in the console's byte order: console byte i lies at host byte
    // i XOR 3 of its word, the bytes of a trailing partial word included.
    // What lies past the readable memory stays zero.
    std::fill(rdramStaging.begin(), rdramStaging.begin() + static_cast<std::ptrdiff_t>(bytes), uint8_t{0});
    for (size_t i = 0; i < bytes; i++) {
        if ((i ^ 3) < sourceBytes) rdramStaging[i] = source[i ^ 3];
    }
    const bool first = noCompare || storage.uploadCount == 0;
    storage.uploadCount++;
    return first ? width * rows : changedPixelsStandIn;
}

} // namespace Vexa
