#include "framebuffer_manager.h"

#include <xxhash.h>

#include <algorithm>

namespace Vexa {

Framebuffer& FramebufferManager::get(uint32_t address, uint8_t siz, uint32_t width, uint32_t height) {
    Framebuffer& framebuffer = framebuffers[address];
    framebuffer.widthChanged = width != framebuffer.width ? 1 : 0;
    framebuffer.sizChanged = siz != framebuffer.siz ? 1 : 0;
    if (framebuffer.widthChanged != 0 || framebuffer.sizChanged != 0) {
        framebuffer.maxHeight = height;
        framebuffer.rowsLoaded = 0;
    } else {
        framebuffer.maxHeight = std::max(framebuffer.maxHeight, height);
    }
    framebuffer.height = framebuffer.maxHeight;
    framebuffer.siz = siz;
    framebuffer.width = width;
    framebuffer.address = address;
    // An image reaching past the 32-bit address space ends at its last address.
    const uint64_t end = uint64_t{address} + imageByteSize(width, framebuffer.height, siz);
    framebuffer.addressEnd = static_cast<uint32_t>(std::min<uint64_t>(end, UINT32_MAX));
    return framebuffer;
}

Framebuffer* FramebufferManager::find(uint32_t address) {
    const auto it = framebuffers.find(address);
    return it == framebuffers.end() ? nullptr : &it->second;
}

Framebuffer* FramebufferManager::findNewestOverlapping(uint32_t start, uint32_t end) {
    Framebuffer* newest = nullptr;
    for (auto& [address, framebuffer] : framebuffers) {
        if (!framebuffer.overlaps(start, end)) continue;
        if (newest == nullptr || framebuffer.modificationId >= newest->modificationId) newest = &framebuffer;
    }
    return newest;
}

void FramebufferManager::markOverlapped(const Framebuffer& drawn, uint32_t start, uint32_t end) {
    for (auto& [address, framebuffer] : framebuffers) {
        if (&framebuffer != &drawn && framebuffer.overlaps(start, end)) framebuffer.overwritten = 1;
    }
}

void FramebufferManager::resetFrameState() {
    for (auto& [address, framebuffer] : framebuffers) {
        framebuffer.maxHeight = 0;
        std::fill(std::begin(framebuffer.ditherCounts), std::end(framebuffer.ditherCounts), 0);
    }
    tileCopyClock++;
    dropUnusedTileCopies();
}

void FramebufferManager::resetFrameMaps() {
    texturePool.clearUsage();
    reinterpretations.clear();
    frameCounter++;
}

size_t FramebufferManager::readableBytes(const RDRAM& rdram, uint32_t address, uint32_t length) {
    if (rdram.base() == nullptr || address >= rdram.size()) return 0;
    return static_cast<size_t>(std::min<uint64_t>(length, rdram.size() - address));
}

uint64_t FramebufferManager::hashDrawnBytes(const RDRAM& rdram, const Framebuffer& framebuffer) {
    const size_t length = readableBytes(rdram, framebuffer.address, framebuffer.maxDrawnBytes);
    // An empty span still hashes to the value of no bytes, never to 0.
    return XXH3_64bits(length == 0 ? rdram.base() : rdram.base() + framebuffer.address, length);
}

void FramebufferManager::storeRDRAMSnapshots(RDRAMSnapshotBuffer& snapshots, const RDRAM& rdram, uint32_t version) const {
    for (const auto& [address, framebuffer] : framebuffers) {
        const size_t length = readableBytes(rdram, address, framebuffer.maxDrawnBytes);
        snapshots.append(version, address, length == 0 ? nullptr : rdram.base() + address, static_cast<uint32_t>(length));
    }
}

void FramebufferManager::detectRDRAMChanges(const RDRAM& rdram, std::vector<Framebuffer*>& changed, bool storeHashes) {
    changed.clear();
    for (auto& [address, framebuffer] : framebuffers) {
        const uint64_t hash = hashDrawnBytes(rdram, framebuffer);
        if (hash == framebuffer.rdramHash) continue;
        changed.push_back(&framebuffer);
        if (storeHashes) framebuffer.rdramHash = hash;
    }
}

void FramebufferManager::updateRDRAMHashes(const RDRAM& rdram) {
    for (auto& [address, framebuffer] : framebuffers) {
        if (framebuffer.maxHeight != 0 && framebuffer.maxDrawnBytes != 0) {
            framebuffer.rdramHash = hashDrawnBytes(rdram, framebuffer);
        }
    }
}

void FramebufferManager::uploadRDRAM(CommandWorker* worker, Framebuffer* const* list, size_t count, TexturePool& pool,
                                     const RDRAM& rdram, bool discardAllowed, std::vector<FramebufferOperation>& operations,
                                     std::vector<uint32_t>& eraseList, bool usesHDR, const ShaderLibrary* library) {
    operations.clear();
    for (size_t i = 0; i < count; i++) {
        Framebuffer& framebuffer = *list[i];
        PooledTexture& texture = pool.useTexture(worker, framebuffer.fmt == Framebuffer::kDepthFormat, framebuffer.width,
                                                 framebuffer.height, usesHDR);
        // To the end of the image's last word: a partial word's bytes lie anywhere in it.
        const uint64_t imageWords =
            (imageByteSize(framebuffer.width, framebuffer.height, framebuffer.siz) + 3) & ~uint64_t{3};
        const size_t readable =
            readableBytes(rdram, framebuffer.address, static_cast<uint32_t>(std::min<uint64_t>(imageWords, UINT32_MAX - 3)));
        const uint32_t changedPixels =
            framebuffer.uploadRDRAMChanges(worker, texture, readable == 0 ? nullptr : rdram.base() + framebuffer.address,
                                           readable, 0, framebuffer.height, framebuffer.fmt, false, library);
        const int64_t changedBytes =
            int64_t{framebuffer.rdramChangedBytes} + static_cast<int64_t>((uint64_t{changedPixels} << framebuffer.siz) >> 1);
        framebuffer.rdramChangedBytes = static_cast<int32_t>(std::min<int64_t>(changedBytes, INT32_MAX));
        if (discardAllowed && static_cast<uint32_t>(framebuffer.rdramChangedBytes) >= (framebuffer.maxDrawnBytes >> 2)) {
            eraseList.push_back(framebuffer.address);
            continue;
        }
        FramebufferOperation operation;
        operation.kind = FramebufferOperation::WriteChanges;
        operation.address = framebuffer.address;
        operation.textureId = texture.id;
        operations.push_back(operation);
    }
}

void FramebufferManager::eraseFramebuffers(const std::vector<uint32_t>& addresses) {
    for (uint32_t address : addresses) framebuffers.erase(address);
}

}  // namespace Vexa
