// Tile-copy ids and the operation records that name them.
#include <algorithm>

#include "framebuffer_manager.h"

namespace Vexa {

void makeCreateTileCopyOperation(FramebufferOperation& operation, uint64_t tileId, const LoadRegion& region) {
    operation = FramebufferOperation();
    operation.kind = FramebufferOperation::CreateTileCopy;
    operation.address = region.address;
    operation.tileId = tileId;
    operation.region = region;
}

void makeReinterpretTileOperation(FramebufferOperation& operation, const ReinterpretTileFields& fields) {
    operation = FramebufferOperation();
    operation.kind = FramebufferOperation::ReinterpretTile;
    operation.srcTileId = fields.srcTileId;
    operation.srcSiz = fields.srcSiz;
    operation.srcFmt = fields.srcFmt;
    operation.dstTileId = fields.dstTileId;
    operation.dstSiz = fields.dstSiz;
    operation.dstFmt = fields.dstFmt;
    operation.ulScaleS = fields.ulScaleS;
    operation.ulScaleT = fields.ulScaleT;
    std::copy_n(fields.texelShift, 2, operation.texelShift);
    std::copy_n(fields.texelMask, 2, operation.texelMask);
    operation.tlutHash = fields.tlutHash;
    operation.tlutType = fields.tlutType;
}

uint64_t FramebufferManager::acquireTileCopyId(uint32_t width, uint32_t height) {
    const uint32_t roundedWidth = (width + 31) & ~31u;
    const uint32_t roundedHeight = (height + 31) & ~31u;
    // The size an id was handed out for is kept by the manager that hands it
    // out, so an entry is reused whether or not this manager ever prepares it.
    uint64_t largest = 0;
    TileCopy* entry = nullptr;
    for (auto& [id, copy] : tileCopies) {
        largest = std::max(largest, id);
        if (entry == nullptr && copy.lastFrame != frameCounter && copy.acquiredWidth == roundedWidth &&
            copy.acquiredHeight == roundedHeight) {
            entry = &copy;
        }
    }
    if (entry == nullptr) {
        entry = &tileCopies[largest + 1];
        entry->id = largest + 1;
        entry->acquiredWidth = roundedWidth;
        entry->acquiredHeight = roundedHeight;
    }
    entry->width = width;
    entry->height = height;
    entry->lastFrame = frameCounter;
    entry->lastUsed = tileCopyClock;
    return entry->id;
}

void FramebufferManager::dropUnusedTileCopies() {
    for (auto it = tileCopies.begin(); it != tileCopies.end();) {
        if (tileCopyClock - it->second.lastUsed > kTileCopyKeepFrames) {
            it = tileCopies.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace Vexa
