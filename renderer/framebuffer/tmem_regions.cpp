// Which TMEM words came from framebuffer memory, the framebuffer region each
// load read, how later loads cut those records, and how a draw's tile finds the
// tile copy that stands for it. Only the interpreter's thread uses these.
#include <algorithm>

#include "framebuffer_manager.h"

namespace Vexa {

bool FramebufferManager::computeLoadRegion(const Framebuffer& framebuffer, uint32_t start, uint32_t end, uint32_t lineTexels,
                                           uint32_t rows, LoadRegion& region) const {
    const uint32_t rowBytes = framebuffer.imageRowBytes(framebuffer.width);
    const uint32_t bytesPerTexel = (1u << framebuffer.siz) >> 1;
    // A 4-bit image has no whole byte per texel and a zero-width one no rows:
    // neither maps a load onto texels.
    if (rowBytes == 0 || bytesPerTexel == 0) return false;

    // A load that begins above the framebuffer is taken from its first row, at
    // the same column: whole rows forward, at once.
    uint64_t first = start;
    if (first < framebuffer.address) {
        const uint64_t skipped = (uint64_t{framebuffer.address} - first + rowBytes - 1) / rowBytes;
        first += skipped * rowBytes;
    }
    if (first >= framebuffer.addressEnd || end <= first) return false;
    const uint32_t offset = static_cast<uint32_t>(first - framebuffer.address);
    const uint32_t endRows = (std::min(end, framebuffer.addressEnd) - framebuffer.address + rowBytes - 1) / rowBytes;
    if (offset % bytesPerTexel != 0) return false;

    const uint32_t column = (offset % rowBytes) / bytesPerTexel;
    uint32_t top = offset / rowBytes;
    uint32_t left = column;
    uint64_t right =
        lineTexels != 0 ? uint64_t{left} + lineTexels : (rowBytes - offset % rowBytes) / bytesPerTexel + uint64_t{column};
    uint64_t bottom;
    if (rows != 0) {
        bottom = uint64_t{top} + rows;
    } else {
        const uint64_t length = end - first;
        const uint64_t count = length < rowBytes ? 1 : length / rowBytes;
        // A block that starts inside a row and runs on wraps around the image's edge.
        if (offset % rowBytes != 0 && count > 1) return false;
        bottom = top + count;
    }
    right = std::min<uint64_t>(right, framebuffer.width);
    bottom = std::min<uint64_t>({bottom, framebuffer.height, endRows});
    if (bottom <= top || right <= left) return false;

    region = LoadRegion{};
    region.address = framebuffer.address;
    region.siz = framebuffer.siz;
    region.fmt = framebuffer.fmt;
    region.left = left;
    region.top = top;
    region.right = static_cast<uint32_t>(right);
    region.bottom = static_cast<uint32_t>(bottom);
    region.lineWidth = lineTexels != 0 ? lineTexels : region.right - region.left;
    region.ditherPattern = framebuffer.dominantDitherPattern();
    return true;
}

void FramebufferManager::collectTileCopies(uint32_t framebufferAddress, uint32_t tmemAddress, uint32_t tmemWords,
                                           uint32_t tmemMask, uint8_t upperHalf, uint8_t framebufferData,
                                           std::vector<TMEMRegion*>* out) {
    if (out != nullptr) out->clear();
    if (tmemWords == 0) return;
    for (uint32_t half = 0; half <= (upperHalf != 0 ? 1u : 0u); half++) {
        // Not split at the mask: the region may reach past word 511, as the
        // load's words do before they wrap.
        TMEMRegion region;
        region.tmemStart = (tmemAddress & tmemMask) + half * 256;
        region.tmemEnd = region.tmemStart + tmemWords;
        region.region.address = framebufferAddress;
        region.framebufferData = framebufferData;
        tmemRegions.push_back(region);
        if (out != nullptr) out->push_back(&tmemRegions.back());
    }
}

void FramebufferManager::invalidateTMEMRange(uint32_t tmemAddress, uint32_t tmemWords, uint32_t tmemMask) {
    uint32_t start = tmemAddress & tmemMask;
    uint32_t end = start + tmemWords;
    const uint32_t limit = tmemMask + 1;
    if (end > limit) {
        invalidateTMEMRange(start, limit - start, tmemMask);
        // The words past the mask land at its start, never over the part just cut.
        end = std::min(tmemWords - (limit - start), start);
        start = 0;
    }
    if (end <= start) return;
    for (auto it = tmemRegions.begin(); it != tmemRegions.end();) {
        TMEMRegion& region = *it;
        if (region.tmemStart >= end || region.tmemEnd <= start) {
            ++it;
            continue;
        }
        if (region.tmemStart >= start && region.tmemEnd <= end) {
            it = tmemRegions.erase(it);
            continue;
        }
        // What remains holds only part of the load: no tile copy stands for it.
        region.region = LoadRegion{};
        if (region.tmemStart < start && region.tmemEnd > end) {
            TMEMRegion after = region;
            after.tmemStart = end;
            region.tmemEnd = start;
            ++it;
            it = tmemRegions.insert(it, after);
            ++it;
            continue;
        }
        if (region.tmemStart < start) {
            region.tmemEnd = start;
        } else {
            region.tmemStart = end;
        }
        ++it;
    }
}

void FramebufferManager::resetTMEMRegionUse() {
    for (TMEMRegion& region : tmemRegions) region.framebufferData = 0;
}

namespace {

bool overlapsWords(const TMEMRegion& region, uint32_t start, uint32_t end) {
    return region.tmemStart < end && region.tmemEnd > start;
}

// Whether reading a copy of `copySiz`/`copyFmt` as `siz`/`fmt` changes its texels.
bool needsReinterpretation(uint8_t siz, uint8_t fmt, uint8_t copySiz, uint8_t copyFmt) {
    if (copySiz == 1) return true;
    if (siz == 2 && copySiz == 2) {
        // Colour and depth images store the same 16-bit words.
        const bool colorAndDepth =
            (fmt == 0 && copyFmt == Framebuffer::kDepthFormat) || (fmt == Framebuffer::kDepthFormat && copyFmt == 0);
        return fmt != copyFmt && !colorAndDepth;
    }
    return fmt != copyFmt;
}

}  // namespace

void FramebufferManager::findTileCopyForTile(TileCopyMatch& out, uint32_t tmemStart, uint32_t tmemEnd, uint32_t lineTexels,
                                             uint8_t siz, uint8_t fmt, uint8_t checkPalette, uint8_t palette) const {
    const bool rgba32 = siz == 3 && fmt == 0;
    out = TileCopyMatch{};
    for (const TMEMRegion& region : tmemRegions) {
        if (out.touchesFramebufferData == 0 && region.framebufferData != 0 && overlapsWords(region, tmemStart, tmemEnd)) {
            out.touchesFramebufferData = 1;
        }
        if (!region.region.isValid() || tmemStart < region.tmemStart || tmemEnd > region.tmemEnd) continue;

        const LoadRegion& copy = region.region;
        bool reinterpret = needsReinterpretation(siz, fmt, copy.siz, copy.fmt);
        uint32_t width = copy.right - copy.left;
        uint32_t line = copy.lineWidth;
        bool match = false;
        if (line == lineTexels && siz == copy.siz) {
            match = true;
        } else if (line < lineTexels && copy.siz > siz) {
            const uint32_t shift = copy.siz - siz;
            match = (line << shift) == lineTexels;
            width <<= shift;
            reinterpret = true;
        } else if (line > lineTexels && copy.siz < siz) {
            const uint32_t shift = siz - copy.siz;
            match = (lineTexels << shift) == line;
            width >>= shift;
            line >>= shift;
            reinterpret = true;
        }
        if (!match) break;
        if (rgba32) {
            // The blue and alpha halves of 32-bit texels sit in the upper half of TMEM.
            const bool upperHalf = std::any_of(tmemRegions.begin(), tmemRegions.end(), [&](const TMEMRegion& other) {
                return &other != &region && other.tileId == region.tileId && other.tmemStart <= region.tmemStart + 256 &&
                       other.tmemEnd >= region.tmemEnd + 256;
            });
            if (!upperHalf) break;
        }
        out.tileId = region.tileId;
        out.width = width;
        out.rows = copy.bottom - copy.top;
        out.lineWidth = line;
        out.siz = copy.siz;
        out.fmt = copy.fmt;
        out.reinterpret = reinterpret ? 1 : 0;
        return;
    }
    if (checkPalette == 0 || out.touchesFramebufferData != 0) return;
    // The tile's other half or its palette may come from framebuffer memory.
    uint32_t start = 256 + 16 * uint32_t{palette};
    uint32_t end = start + 16;
    if (rgba32) {
        start = tmemStart + 256;
        end = tmemEnd + 256;
    } else if (siz != 0) {
        start = 256;
        end = 512;
    }
    for (const TMEMRegion& region : tmemRegions) {
        if (region.framebufferData != 0 && overlapsWords(region, start, end)) {
            out.touchesFramebufferData = 1;
            return;
        }
    }
}

}  // namespace Vexa
