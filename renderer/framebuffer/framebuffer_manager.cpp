#include "framebuffer_manager.h"

#include <algorithm>

namespace Vexa {

Framebuffer& FramebufferManager::get(uint32_t address, uint8_t siz, uint32_t width, uint32_t height) {
    std::unique_ptr<Framebuffer>& slot = framebuffers_[address];
    if (slot == nullptr) {
        slot = std::make_unique<Framebuffer>();
        slot->address = address;
        slot->siz = siz;
        slot->width = width;
        slot->height = height;
        slot->bytesNotWritten = slot->byteSize();
        return *slot;
    }
    Framebuffer& framebuffer = *slot;
    if (framebuffer.siz != siz || framebuffer.width != width) {
        framebuffer.siz = siz;
        framebuffer.width = width;
        framebuffer.height = height;
        framebuffer.resized = true;
        framebuffer.maxWrittenBytes = 0;
        framebuffer.bytesNotWritten = framebuffer.byteSize();
    } else if (height > framebuffer.height) {
        framebuffer.bytesNotWritten += uint64_t{framebuffer.rowBytes()} * (height - framebuffer.height);
        framebuffer.height = height;
        framebuffer.resized = true;
    }
    return framebuffer;
}

Framebuffer* FramebufferManager::find(uint32_t address) {
    const auto it = framebuffers_.find(address);
    return it == framebuffers_.end() ? nullptr : it->second.get();
}

Framebuffer* FramebufferManager::findNewestContaining(uint32_t start, uint32_t end) {
    Framebuffer* newest = nullptr;
    for (const auto& [address, framebuffer] : framebuffers_) {
        if (!framebuffer->contains(start, end)) continue;
        if (newest == nullptr || framebuffer->modificationId > newest->modificationId) newest = framebuffer.get();
    }
    return newest;
}

bool FramebufferManager::computeLoadRegion(const Framebuffer& framebuffer, uint32_t start, uint32_t end,
                                           uint32_t lineWidth, uint32_t rows, LoadRegion& region) {
    const uint32_t rowBytes = framebuffer.rowBytes();
    if (rowBytes == 0 || !framebuffer.contains(start, end)) return false;
    const uint32_t offset = start - framebuffer.address;
    const uint32_t bytesPerPixel = std::max(1u, (1u << framebuffer.siz) >> 1);
    region.left = static_cast<int32_t>((offset % rowBytes) / bytesPerPixel);
    region.top = static_cast<int32_t>(offset / rowBytes);
    region.right = region.left + static_cast<int32_t>(lineWidth == 0 ? (end - start) / bytesPerPixel : lineWidth);
    region.bottom = region.top + static_cast<int32_t>(std::max(rows, 1u));
    region.address = framebuffer.address;
    region.siz = framebuffer.siz;
    region.format = framebuffer.format;
    return true;
}

void FramebufferManager::collectTileCopies(uint32_t, uint32_t tmemWord, uint32_t wordCount, uint32_t, bool, bool,
                                           std::vector<TileCopyRecord>* out) {
    wordCount = std::min(wordCount, 512u);
    backedRegions_[tmemWord] = wordCount;
    if (out != nullptr) out->push_back({tmemWord, wordCount, {}, 0});
}

TileCopyLookup FramebufferManager::findTileCopy(uint32_t startWord, uint32_t endWord, uint32_t, uint8_t, uint8_t,
                                                uint16_t, bool, uint8_t) {
    TileCopyLookup lookup;
    for (const auto& [word, count] : backedRegions_) {
        if (word < endWord && startWord < word + count) lookup.overlap = true;
    }
    return lookup;
}

void FramebufferManager::invalidateTMEMRange(uint32_t tmemWord, uint32_t wordCount, uint32_t) {
    for (auto it = backedRegions_.begin(); it != backedRegions_.end();) {
        if (it->first < tmemWord + wordCount && tmemWord < it->first + it->second) {
            it = backedRegions_.erase(it);
        } else {
            ++it;
        }
    }
}

void FramebufferManager::uploadRDRAM(const std::vector<Framebuffer*>& framebuffers, const uint8_t*,
                                     std::vector<FramebufferOperation>& operations, std::vector<uint32_t>&) {
    for (const Framebuffer* framebuffer : framebuffers) {
        FramebufferOperation operation;
        operation.kind = FramebufferOperation::WriteChanges;
        operation.address = framebuffer->address;
        operations.push_back(operation);
    }
}

void FramebufferManager::eraseFramebuffers(const std::vector<uint32_t>& addresses) {
    for (uint32_t address : addresses) framebuffers_.erase(address);
}

} // namespace Vexa
