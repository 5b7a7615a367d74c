// Texture loads. During the walk a load only updates its tile, checks the RDRAM
// it reads against the framebuffers and is recorded; the recorded loads are
// executed in order later, filling TMEM with the console's layout: texels in
// the console's byte order, the 32-bit halves of each 64-bit word swapped on
// odd rows, 32-bit RGBA split into a red/green and a blue/alpha half, and TLUT
// entries written four times.
#include <xxhash.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "configurations.h"
#include "interpreter_state.h"
#include "rdp.h"
#include "user_configuration.h"

namespace Vexa {

namespace {

bool isRGBA32(const TileDescriptor& tile) { return tile.fmt == 0 && tile.siz == 3; }

// Where a load's rows start in RDRAM and how many there are.
struct RowGeometry {
    uint32_t rowBytes;
    uint32_t start;
    int32_t rows;    // 0 or less: nothing to load
    uint32_t words;  // 64-bit words per row
};

RowGeometry rowGeometry(const TileDescriptor& tile, const TextureImage& image) {
    RowGeometry g;
    const uint32_t siz = image.siz & 3;
    g.rowBytes = (uint32_t{image.width} << siz) >> 1;
    g.start = image.address + (((uint32_t{tile.uls} / 4) << siz) >> 1) + g.rowBytes * (tile.ult / 4);
    g.rows = static_cast<int32_t>(tile.lrt / 4) - static_cast<int32_t>(tile.ult / 4) + 1;
    const int32_t texels = static_cast<int32_t>(tile.lrs / 4) - static_cast<int32_t>(tile.uls / 4);
    g.words = texels < 0 ? 0 : (static_cast<uint32_t>(texels) >> (4 - (tile.siz & 3))) + 1;
    return g;
}

// One 64-bit RDRAM word into TMEM at `dest` (XOR `odd` on odd rows): eight
// bytes, or for 32-bit RGBA the red/green bytes of its two texels into the low
// half and the blue/alpha bytes into the high half.
void copyWord(std::array<uint8_t, 4096>& tmem, const RDRAM& rdram, uint64_t source, uint32_t dest, uint32_t odd,
              bool rgba32) {
    if (!rgba32) {
        for (uint32_t b = 0; b < 8; ++b) tmem[((dest + b) ^ odd) & 4095] = rdram.readByte(source + b);
        return;
    }
    for (uint32_t texel = 0; texel < 2; ++texel) {
        for (uint32_t b = 0; b < 2; ++b) {
            const uint32_t at = ((dest + texel * 2 + b) ^ odd) & 2047;
            tmem[at] = rdram.readByte(source + texel * 4 + b);
            tmem[at + 2048] = rdram.readByte(source + texel * 4 + 2 + b);
        }
    }
}

// A load of more rows than TMEM holds writes only the rows that fit, the last
// ones: the first are skipped in RDRAM, and the kept ones start where they
// would have landed after wrapping.
void keepLastRows(uint32_t tmemWord, uint32_t stride, uint32_t limit, uint32_t rowBytes, uint32_t& rows, uint64_t& start,
                  uint32_t& dest, uint32_t& odd) {
    const uint32_t fit = (limit + stride - 1) / stride;
    if (fit >= rows) return;
    const uint32_t skipped = rows - fit;
    start += uint64_t{skipped} * rowBytes;
    dest = (tmemWord * 8 + skipped * stride) & (limit - 8);
    odd = (skipped & 1) != 0 ? 4 : 0;
    rows = fit;
}

}  // namespace

void RDP::pixelSizeMessage(const char* command, uint8_t tile) {
    if (!state->userConfig->developerMode || tiles[tile].siz == texture.siz) return;
    Workload& w = state->workload();
    const uint32_t number = static_cast<uint32_t>(w.loadOperations.size());
    char text[256];
    std::snprintf(text, sizeof text,
                  "Load Operation #%u: RDP::%s called with texture image siz %u and tile descriptor #%u with siz %u. "
                  "Pixel size mismatch might not work correctly.",
                  number, command, texture.siz, tile, tiles[tile].siz);
    w.addMessage(0, text, number);
}

void RDP::recordLoad(uint32_t type, uint8_t tile) {
    LoadOperation load;
    load.type = type;
    load.tile = tiles[tile];
    load.texture = texture;
    load.tileIndex = tile;
    load.coordinates[0] = tiles[tile].uls;
    load.coordinates[1] = tiles[tile].ult;
    load.coordinates[2] = tiles[tile].lrs;
    load.coordinates[3] = tiles[tile].lrt;
    state->workload().loadOperations.push_back(load);
    state->markDrawAttribute(DrawAttribute::Texture);
}

void RDP::loadTile(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    tile &= 7;
    setTileSize(tile, uls, ult, lrs, lrt);
    if (lrs < uls) return;
    pixelSizeMessage("loadTile", tile);
    loadTileMemory(tiles[tile], texture, TransferMode::Record);
    recordLoad(LoadOperation::Tile, tile);
}

void RDP::loadBlock(uint8_t tile, uint16_t sl, uint16_t tl, uint16_t sh, uint16_t dxt) {
    tile &= 7;
    setTileSize(tile, sl, tl, sh, dxt);
    if (sh < sl || sh >= 2048) return;
    pixelSizeMessage("loadBlock", tile);
    loadBlockMemory(tiles[tile], texture, TransferMode::Record);
    recordLoad(LoadOperation::Block, tile);
}

void RDP::loadTLUT(uint8_t tile, uint16_t sl, uint16_t tl, uint16_t sh, uint16_t th) {
    tile &= 7;
    setTileSize(tile, sl, tl, sh, th);
    if (state->userConfig->developerMode) {
        Workload& w = state->workload();
        const uint32_t number = static_cast<uint32_t>(w.loadOperations.size());
        char text[256];
        if (texture.siz != 2) {
            std::snprintf(text, sizeof text,
                          "Load Operation #%u: RDP::loadTLUT called with incorrect texture image siz %u. Loading "
                          "TLUTs that don't use 16-bit formats might not work correctly.",
                          number, texture.siz);
            w.addMessage(0, text, number);
        }
        if (tiles[tile].siz != 0) {
            std::snprintf(text, sizeof text,
                          "Load Operation #%u: RDP::loadTLUT called with incorrect tile descriptor #%u with siz %u. "
                          "Loading TLUTs that don't use 4-bit formats as their tile size might not work correctly.",
                          number, tile, tiles[tile].siz);
            w.addMessage(0, text, number);
        }
    }
    loadTLUTMemory(tiles[tile], texture, TransferMode::Record);
    recordLoad(LoadOperation::TLUT, tile);
}

void RDP::loadTileMemory(const TileDescriptor& tile, const TextureImage& image, TransferMode mode) {
    const RowGeometry g = rowGeometry(tile, image);
    if (g.rows <= 0 || g.words == 0) return;
    uint32_t rows = static_cast<uint32_t>(g.rows);
    const bool rgba32 = isRGBA32(tile);
    const uint32_t stride = uint32_t{tile.line} * 8;
    if (mode == TransferMode::Record) {
        const uint32_t end = g.start + g.rowBytes * (rows - 1) + g.words * 8;
        checkImageOverlap(g.start, end);
        const uint32_t tmemWords = (stride * (rows - 1) + g.words * (rgba32 ? 4 : 8)) / 8;
        const uint32_t mask = rgba32 ? 255 : 511;
        state->framebufferManager->invalidateTMEMRange(tile.tmem, tmemWords, mask);
        loadFromFramebuffer(tile.tmem, tmemWords, mask, g.start, end,
                            uint32_t{tile.line} << ((rgba32 ? 5 : 4) - (tile.siz & 3)), rows, rgba32, true);
        return;
    }
    const uint32_t limit = rgba32 ? 2048 : 4096;
    uint64_t start = g.start;
    uint32_t dest = (uint32_t{tile.tmem} * 8) & (limit - 8);
    uint32_t odd = 0;
    if (tile.line != 0 && g.words * (rgba32 ? 4 : 8) <= stride) {
        keepLastRows(tile.tmem, stride, limit, g.rowBytes, rows, start, dest, odd);
    }
    const RDRAM& rdram = state->rdram;
    for (uint32_t row = 0; row < rows; ++row) {
        uint32_t d = dest;
        for (uint32_t word = 0; word < g.words; ++word) {
            copyWord(tmem, rdram, start + uint64_t{word} * 8, d, odd, rgba32);
            d = rgba32 ? (d + 4) & 2047 : (d + 8) & 4095;
        }
        start += g.rowBytes;
        dest = (dest + stride) & (limit - 1);
        odd ^= 4;
    }
}

void RDP::loadBlockMemory(const TileDescriptor& tile, const TextureImage& image, TransferMode mode) {
    const uint32_t siz = image.siz & 3;
    const uint32_t rowBytes = (uint32_t{image.width} << siz) >> 1;
    const uint32_t start = image.address + ((uint32_t{tile.uls} << siz) >> 1) + rowBytes * tile.ult;
    if (tile.lrs < tile.uls) return;
    const uint32_t words = ((uint32_t{tile.lrs} - tile.uls) >> (4 - (tile.siz & 3))) + 1;
    const bool rgba32 = isRGBA32(tile);
    if (mode == TransferMode::Record) {
        const uint32_t end = start + words * 8;
        checkImageOverlap(start, end);
        const uint32_t tmemWords = (words * (rgba32 ? 4 : 8)) / 8;
        const uint32_t mask = rgba32 ? 255 : 511;
        state->framebufferManager->invalidateTMEMRange(tile.tmem, tmemWords, mask);
        loadFromFramebuffer(tile.tmem, tmemWords, mask, start, end, 0, 0, rgba32, true);
        return;
    }
    const uint32_t limit = rgba32 ? 2048 : 4096;
    uint32_t dest = (uint32_t{tile.tmem} * 8) & (limit - 8);
    uint32_t odd = 0;
    uint32_t accumulator = 0;
    const RDRAM& rdram = state->rdram;
    for (uint32_t word = 0; word < words; ++word) {
        copyWord(tmem, rdram, uint64_t{start} + uint64_t{word} * 8, dest, odd, rgba32);
        accumulator += tile.lrt;
        while (accumulator >= 2048) {
            accumulator -= 2048;
            dest += uint32_t{tile.line} * 8;
            odd ^= 4;
        }
        dest = (dest + (rgba32 ? 4 : 8)) & (limit - 1);
    }
}

void RDP::loadTLUTMemory(const TileDescriptor& tile, const TextureImage& image, TransferMode mode) {
    const RowGeometry g = rowGeometry(tile, image);
    const int32_t entries = static_cast<int32_t>(tile.lrs / 4) - static_cast<int32_t>(tile.uls / 4) + 1;
    if (g.rows <= 0 || entries <= 0) return;
    uint32_t rows = static_cast<uint32_t>(g.rows);
    const uint32_t count = static_cast<uint32_t>(entries);
    const bool rgba32 = isRGBA32(tile);
    const uint32_t stride = uint32_t{tile.line} * 32;
    if (mode == TransferMode::Record) {
        const uint32_t end = g.start + g.rowBytes * (rows - 1) + count * 8;
        checkImageOverlap(g.start, end);
        const uint32_t tmemWords = (stride * (rows - 1) + count * (rgba32 ? 1 : 2)) / 8;
        const uint32_t mask = rgba32 ? 255 : 511;
        state->framebufferManager->invalidateTMEMRange(tile.tmem, tmemWords, mask);
        // A palette makes no region: it is only remembered as framebuffer data.
        loadFromFramebuffer(tile.tmem, tmemWords, mask, g.start, end, 0, 0, rgba32, false);
        return;
    }
    const uint32_t limit = rgba32 ? 2048 : 4096;
    uint64_t start = g.start;
    uint32_t dest = (uint32_t{tile.tmem} * 8) & (limit - 8);
    uint32_t odd = 0;
    if (tile.line != 0 && count * (rgba32 ? 4 : 8) <= stride) {
        keepLastRows(tile.tmem, stride, limit, g.rowBytes, rows, start, dest, odd);
    }
    const RDRAM& rdram = state->rdram;
    for (uint32_t row = 0; row < rows; ++row) {
        uint32_t d = dest;
        for (uint32_t entry = 0; entry < count; ++entry) {
            const uint64_t source = start + uint64_t{entry} * 2;
            const uint8_t high = rdram.readByte(source);
            const uint8_t low = rdram.readByte(source + 1);
            if (rgba32) {
                for (uint32_t copy = 0; copy < 2; ++copy) {
                    const uint32_t at = ((d + copy * 2) ^ odd) & 2047;
                    tmem[at] = tmem[at + 2048] = high;
                    tmem[(at + 1) & 2047] = tmem[((at + 1) & 2047) + 2048] = low;
                }
                d = (d + 4) & 2047;
            } else {
                for (uint32_t copy = 0; copy < 4; ++copy) {
                    tmem[((d + copy * 2) ^ odd) & 4095] = high;
                    tmem[((d + copy * 2 + 1) ^ odd) & 4095] = low;
                }
                d = (d + 8) & 4095;
            }
        }
        start += g.rowBytes;
        dest = (dest + stride) & (limit - 1);
        odd ^= 4;
    }
}

void RDP::executeLoad(const LoadOperation& load) {
    switch (load.type) {
    case LoadOperation::Tile: loadTileMemory(load.tile, load.texture, TransferMode::Execute); break;
    case LoadOperation::Block: loadBlockMemory(load.tile, load.texture, TransferMode::Execute); break;
    case LoadOperation::TLUT: loadTLUTMemory(load.tile, load.texture, TransferMode::Execute); break;
    default: break;
    }
}

void RDP::loadFromFramebuffer(uint32_t tmemWord, uint32_t wordCount, uint32_t wrapMask, uint32_t start, uint32_t end,
                              uint32_t lineWidth, uint32_t rows, bool rgba32, bool region) {
    // Later loads may cut the regions listed before: none stays listed.
    tileCopies.clear();
    FramebufferManager& manager = *state->framebufferManager;
    Framebuffer* framebuffer = manager.findNewestOverlapping(start, end);
    if (framebuffer == nullptr || !state->emulatorConfig->copyWithGPU) return;
    LoadRegion covered{};
    const bool mapped = region && manager.computeLoadRegion(*framebuffer, start, end, lineWidth, rows, covered);
    // Whether the load reaches the rows drawn in this frame.
    const uint64_t drawnEnd =
        uint64_t{framebuffer->address} + uint64_t{framebuffer->imageRowBytes(framebuffer->width)} * framebuffer->maxHeight;
    const uint8_t drawn = start < drawnEnd && framebuffer->address < end ? 1 : 0;
    manager.collectTileCopies(framebuffer->address, tmemWord, std::min(wordCount, 512u), wrapMask, rgba32 ? 1 : 0, drawn,
                              mapped ? &tileCopies : nullptr);
    if (!mapped) return;
    if (manager.currentFrame() != framebuffer->tileCopyFrame ||
        framebuffer->modificationId != framebuffer->tileCopyModificationId) {
        framebuffer->tileCopyIds.clear();
        framebuffer->tileCopyFrame = manager.currentFrame();
        framebuffer->tileCopyModificationId = framebuffer->modificationId;
    }
    const uint64_t hash = XXH3_64bits(&covered, sizeof covered);
    uint64_t id;
    const auto found = framebuffer->tileCopyIds.find(hash);
    if (found != framebuffer->tileCopyIds.end()) {
        id = found->second;
    } else {
        id = manager.acquireTileCopyId(covered.right - covered.left, covered.bottom - covered.top);
        FramebufferOperation operation;
        makeCreateTileCopyOperation(operation, id, covered);
        state->pendingFramebufferOperations.push_back(operation);
        framebuffer->tileCopyIds.emplace(hash, id);
    }
    for (TMEMRegion* record : tileCopies) {
        record->region = covered;
        record->tileId = id;
    }
}

bool RDP::hashSpriteTexture(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt, uint8_t field1,
                            uint8_t field2, uint16_t field3, uint16_t field4, uint64_t& hash) {
    if (lrs < uls) return false;
    TileDescriptor coordinates = tiles[tile & 7];
    coordinates.uls = static_cast<uint16_t>(((uls / 4) & 0x3FFF) * 4);
    coordinates.ult = static_cast<uint16_t>(((ult / 4) & 0x3FFF) * 4);
    coordinates.lrs = static_cast<uint16_t>(((lrs / 4) & 0x3FFF) * 4);
    coordinates.lrt = static_cast<uint16_t>(((lrt / 4) & 0x3FFF) * 4);
    const RowGeometry g = rowGeometry(coordinates, texture);
    const uint64_t length = g.rows <= 0 ? 0 : uint64_t{g.words} * 8 + uint64_t{g.rowBytes} * (g.rows - 1);
    XXH3_state_t* hasher = XXH3_createState();
    XXH3_64bits_reset(hasher);
    uint8_t buffer[256];
    for (uint64_t done = 0; done < length;) {
        const uint64_t chunk = std::min<uint64_t>(sizeof buffer, length - done);
        for (uint64_t i = 0; i < chunk; ++i) buffer[i] = state->rdram.readByte(uint64_t{g.start} + done + i);
        XXH3_64bits_update(hasher, buffer, chunk);
        done += chunk;
    }
    const uint8_t fields[6] = {field1, field2, uint8_t(field3), uint8_t(field3 >> 8), uint8_t(field4), uint8_t(field4 >> 8)};
    XXH3_64bits_update(hasher, fields, sizeof fields);
    hash = XXH3_64bits_digest(hasher);
    XXH3_freeState(hasher);
    return state->hasReplacement(hash);
}

bool RDP::loadTileCopyFromFramebuffer(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    if (lrs < uls || !state->emulatorConfig->copyWithGPU) return false;
    TileDescriptor coordinates = tiles[tile & 7];
    coordinates.uls = uls;
    coordinates.ult = ult;
    coordinates.lrs = lrs;
    coordinates.lrt = lrt;
    const RowGeometry g = rowGeometry(coordinates, texture);
    if (g.rows <= 0) return false;
    const uint32_t end = g.start + g.rowBytes * (g.rows - 1) + g.words * 8 + 8;
    checkImageOverlap(g.start, end);
    FramebufferManager& manager = *state->framebufferManager;
    const Framebuffer* framebuffer = manager.findNewestOverlapping(g.start, end);
    if (framebuffer == nullptr) return false;
    const bool rgba32 = isRGBA32(coordinates);
    LoadRegion region{};
    return manager.computeLoadRegion(*framebuffer, g.start, end,
                                     uint32_t{coordinates.line} << ((rgba32 ? 5 : 4) - (coordinates.siz & 3)),
                                     static_cast<uint32_t>(g.rows), region);
}

}  // namespace Vexa
