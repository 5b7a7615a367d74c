#include "framebuffer.h"

#include <algorithm>
#include <cstring>

#include "rdram_snapshot_buffer.h"
#include "shader_library.h"
#include "texture_pool.h"

namespace Vexa {

uint32_t Framebuffer::dominantDitherPattern() const {
    uint32_t best = 0;
    for (uint32_t i = 1; i < 4; i++) {
        if (static_cast<uint32_t>(ditherCounts[i]) > static_cast<uint32_t>(ditherCounts[best])) best = i;
    }
    return best;
}

namespace {

// Where console byte `i` of the image at `address` lies, relative to the host
// pointer of `address`: RDRAM words keep host order, so a byte's position is
// its address XOR 3.
int64_t hostOffset(uint32_t address, uint64_t i) {
    return static_cast<int64_t>((uint64_t{address} + i) ^ 3) - int64_t{address};
}

// Pixels whose bytes differ between two images of `length` bytes.
uint32_t countChangedPixels(const uint8_t* a, const uint8_t* b, uint64_t length, uint8_t siz) {
    uint32_t count = 0;
    if (siz == 0) {
        for (uint64_t i = 0; i < length; i++) {
            count += ((a[i] ^ b[i]) & 0xF0) != 0;
            count += ((a[i] ^ b[i]) & 0x0F) != 0;
        }
        return count;
    }
    const uint64_t pixelBytes = uint64_t{1} << (siz - 1);
    for (uint64_t i = 0; i + pixelBytes <= length; i += pixelBytes) {
        count += std::memcmp(a + i, b + i, pixelBytes) != 0;
    }
    return count;
}

}  // namespace

uint64_t Framebuffer::stageRDRAM(const uint8_t* source, size_t sourceBytes, uint32_t sourceAddress, uint32_t rows) {
    const uint64_t bytes = imageByteSize(width, rows, siz);
    if (rdramStaging.size() < bytes) rdramStaging.resize(bytes);
    // The image in the console's byte order, the bytes of a trailing partial
    // word included. What lies past the readable memory stays zero.
    std::fill(rdramStaging.begin(), rdramStaging.begin() + static_cast<std::ptrdiff_t>(bytes), uint8_t{0});
    for (uint64_t i = 0; i < bytes; i++) {
        const int64_t at = hostOffset(sourceAddress, i);
        if (at >= 0 && static_cast<uint64_t>(at) < sourceBytes) rdramStaging[i] = source[at];
    }
    return bytes;
}

uint32_t Framebuffer::uploadRDRAMChanges(CommandWorker* worker, PooledTexture& texture, const uint8_t* source,
                                         size_t sourceBytes, uint32_t firstRow, uint32_t rows, uint8_t format,
                                         bool noCompare, const ShaderLibrary* library) {
    const uint64_t bytes = stageRDRAM(source, sourceBytes, address + firstRow * imageRowBytes(width), rows);
    if (worker != nullptr && library != nullptr && texture.valueTexture != nullptr) {
        return storage.upload(worker, texture, width, rows, siz, format, rdramStaging.data(), noCompare, *library);
    }
    const bool first = noCompare || storage.uploadCount == 0 || rdramPrevious.size() != bytes;
    storage.uploadCount++;
    const uint32_t count = first ? width * rows : countChangedPixels(rdramStaging.data(), rdramPrevious.data(), bytes, siz);
    rdramPrevious.assign(rdramStaging.begin(), rdramStaging.begin() + static_cast<std::ptrdiff_t>(bytes));
    return count;
}

PooledTexture* Framebuffer::uploadRDRAM(CommandWorker* worker, TexturePool& pool, uint32_t kind, uint8_t format,
                                        const uint8_t* source, size_t sourceBytes, uint32_t firstRow, uint32_t rows,
                                        const ShaderLibrary& library) {
    PooledTexture& texture = pool.useTexture(worker, kind == 2, width, rows, library.usesHDR);
    const uint32_t count = uploadRDRAMChanges(worker, texture, source, sourceBytes, firstRow, rows, format, true, &library);
    return count != 0 ? &texture : nullptr;
}

PooledTexture* Framebuffer::uploadFromSnapshot(CommandWorker* worker, const RDRAMSnapshotBuffer& snapshots,
                                               TexturePool& pool, uint32_t kind, uint8_t format, uint32_t version,
                                               uint32_t firstRow, uint32_t rows, const ShaderLibrary& library) {
    const uint32_t rowBytes = imageRowBytes(width);
    const RDRAMSnapshotEntry* entry = snapshots.find(version, address + firstRow * rowBytes);
    if (entry == nullptr || rowBytes == 0) return nullptr;
    // A shorter span gives its whole rows only; nothing is read past it.
    const uint32_t saved = std::min(rows, entry->length / rowBytes);
    if (saved == 0) return nullptr;
    // The span holds the console's image as RDRAM does, words in host order.
    return uploadRDRAM(worker, pool, kind, format, snapshots.data(*entry), entry->length, firstRow, saved, library);
}

void Framebuffer::recordReadback(CommandWorker* worker, RenderTarget& target, uint32_t readWidth, uint32_t firstRow,
                                 uint32_t endRow, uint8_t format, uint32_t ditherRandomSeed, const ShaderLibrary& library) {
    storage.recordReadback(worker, target, readWidth, firstRow, endRow, siz, format, dominantDitherPattern(),
                           ditherRandomSeed, library);
}

void Framebuffer::writeReadbackToRDRAM(uint8_t* destination, size_t destinationBytes, uint32_t readWidth, uint32_t firstRow,
                                       uint32_t endRow) {
    if (endRow <= firstRow) return;
    const uint64_t rowBytes = imageRowBytes(readWidth);
    const uint64_t begin = firstRow * rowBytes;
    const uint64_t length = (endRow - firstRow) * rowBytes;
    thread_local std::vector<uint8_t> rows;
    if (rows.size() < length) rows.resize(length);
    const uint64_t copied = storage.copyReadbackRows(firstRow, endRow, readWidth, siz, rows.data());
    for (uint64_t i = 0; i < copied; i++) {
        const int64_t at = hostOffset(address, begin + i);
        if (at >= 0 && static_cast<uint64_t>(at) < destinationBytes) destination[at] = rows[i];
    }
}

}  // namespace Vexa
