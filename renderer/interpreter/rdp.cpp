#include "rdp.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "interpreter_state.h"
#include "user_configuration.h"

namespace Vexa {

namespace {

void toColor(uint32_t rgba, float out[4]) {
    out[0] = static_cast<float>((rgba >> 24) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((rgba >> 16) & 0xFF) / 255.0f;
    out[2] = static_cast<float>((rgba >> 8) & 0xFF) / 255.0f;
    out[3] = static_cast<float>(rgba & 0xFF) / 255.0f;
}

int32_t clampTo(int32_t value, int32_t low, int32_t high) { return value > high ? high : std::max(value, low); }

// Copies the current entry into the next level; nothing on a full stack.
template <typename Entry>
void push(Entry (&stack)[RDP::kStackDepth], int32_t& level) {
    if (level >= RDP::kStackDepth) return;
    if constexpr (std::is_array_v<Entry>) {
        std::memcpy(stack[level], stack[level - 1], sizeof(Entry));
    } else {
        stack[level] = stack[level - 1];
    }
    ++level;
}

bool pop(int32_t& level) {
    if (level <= 1) return false;
    --level;
    return true;
}

}  // namespace

RDP::RDP(InterpreterState* owner) : state(owner) {
    loadRecord.resize(512);
    reset();
}

void RDP::reset() {
    combineLevel = envColorLevel = primColorLevel = primDepthLevel = 1;
    blendColorLevel = fogColorLevel = fillColorLevel = scissorLevel = 1;
    std::memset(combineStack[0], 0, sizeof combineStack[0]);
    std::memset(envColorStack[0], 0, sizeof envColorStack[0]);
    std::memset(primColorStack[0], 0, sizeof primColorStack[0]);
    std::memset(primLODStack[0], 0, sizeof primLODStack[0]);
    std::memset(primDepthStack[0], 0, sizeof primDepthStack[0]);
    std::memset(blendColorStack[0], 0, sizeof blendColorStack[0]);
    std::memset(fogColorStack[0], 0, sizeof fogColorStack[0]);
    fillColorStack[0] = 0;
    otherModeL = otherModeH = 0;
    std::fill(std::begin(convertK), std::end(convertK), 0);
    std::fill(std::begin(keyCenter), std::end(keyCenter), 0.0f);
    std::fill(std::begin(keyScale), std::end(keyScale), 0.0f);
    scissorStack[0] = FixedRect(0, 0, 8192, 8192);
    scissorModeStack[0] = 0;
    resetAlign();
}

void RDP::resetAlign() {
    rectAlign = AlignRecord();
    scissorAlign = AlignRecord();
    scissorLeftOrigins[0] = kNoOrigin;
    scissorRightOrigins[0] = kNoOrigin;
    extendedFlags = 0;
    rectAlignMode = 0;
}

uint32_t RDP::maskAddress(uint32_t address) const {
    if ((address & 0x80000000u) != 0 && state->extendedRDRAM != 0) return address & 0x7FFFFFFF;
    return address & 0xFFFFFF;
}

void RDP::setColorImage(uint8_t format, uint8_t siz, uint16_t width, uint32_t address) {
    address = maskAddress(address);
    if (colorImage.fmt == format && colorImage.siz == siz && colorImage.width == width && colorImage.address == address) {
        return;
    }
    colorImage.fmt = format;
    colorImage.siz = siz;
    colorImage.width = width;
    colorImage.address = address;
    colorImageChanged = 1;
}

void RDP::setDepthImage(uint32_t address) {
    address = maskAddress(address);
    if (address == depthImageAddress) return;
    depthImageAddress = address;
    depthImageChanged = 1;
}

void RDP::setTextureImage(uint8_t format, uint8_t siz, uint16_t width, uint32_t address) {
    texture.address = maskAddress(address);
    texture.fmt = format;
    texture.siz = siz;
    texture.width = width;
    state->markDrawAttribute(DrawAttribute::Texture);
}

void RDP::checkFramebufferPair() {
    Workload& workload = state->workload();
    // A list that draws before naming any image still draws into a pair: the
    // one of the current images.
    const bool noPair = workload.framebufferPairs.empty();
    if (colorImageChanged == 0 && depthImageChanged == 0 && !noPair) return;
    if (!noPair) {
        state->flush();
        state->submitFramebufferPair(colorImageChanged != 0 ? FlushReason::ColorImageChanged
                                                            : FlushReason::DepthImageChanged);
    }
    workload.addFramebufferPair(colorImage.address, colorImage.fmt, colorImage.siz, colorImage.width, depthImageAddress);
    colorImageChanged = 0;
    depthImageChanged = 0;
    state->markDrawAttribute(DrawAttribute::FramebufferPair);
}

uint32_t RDP::movedFromOrigin(uint32_t x, uint16_t origin) const {
    if (origin >= kNoOrigin) return x;
    return x + static_cast<uint32_t>(uint64_t{origin} * colorImage.width / 256);
}

int32_t RDP::originShift(uint16_t origin) const {
    if (origin >= kNoOrigin) return 0;
    return static_cast<int32_t>(uint64_t{colorImage.width} * origin / 256);
}

void RDP::checkImageOverlap(uint32_t start, uint32_t end) {
    Workload& workload = state->workload();
    if (workload.framebufferPairs.empty()) return;
    const FramebufferPair& pair = workload.framebufferPairs.back();
    if (pair.drawColorRect.isEmpty()) return;
    const auto intersects = [&](uint64_t from, uint64_t to) { return from < end && start < to; };
    const uint64_t rowBytes = (uint64_t{pair.colorWidth} << pair.colorSiz) >> 1;
    const int64_t top = std::max(pair.drawColorRect.top(false), 0);
    const int64_t bottom = std::max(pair.drawColorRect.bottom(true), 0);
    if (intersects(pair.colorAddress + top * rowBytes, pair.colorAddress + bottom * rowBytes)) {
        colorImageChanged = 1;
        state->flush();
        state->submitFramebufferPair(FlushReason::SamplesColorImage);
        return;
    }
    if (!pair.depthUpdate || pair.drawDepthRect.isEmpty()) return;
    const uint64_t depthRow = uint64_t{pair.colorWidth} * 2;
    const int64_t depthTop = std::max(pair.drawDepthRect.top(false), 0);
    const int64_t depthBottom = std::max(pair.drawDepthRect.bottom(true), 0);
    const uint64_t depthStart = pair.depthAddress + depthTop * depthRow;
    if (intersects(depthStart, depthStart + (depthBottom - depthTop) * depthRow)) {
        depthImageChanged = 1;
        state->flush();
        state->submitFramebufferPair(FlushReason::SamplesDepthImage);
    }
}

void RDP::setTile(uint8_t tile, uint8_t fmt, uint8_t siz, uint16_t line, uint16_t tmemWord, uint8_t palette, uint8_t cmt,
                  uint8_t cms, uint8_t maskt, uint8_t masks, uint8_t shiftt, uint8_t shifts) {
    TileDescriptor& t = tiles[tile & 7];
    t.fmt = fmt;
    t.siz = siz;
    t.line = line;
    t.tmem = tmemWord;
    t.palette = palette;
    t.cms = cms;
    t.cmt = cmt;
    t.masks = masks;
    t.maskt = maskt;
    t.shifts = shifts;
    t.shiftt = shiftt;
    state->markDrawAttribute(DrawAttribute::Texture);
}

void RDP::setTileSize(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    TileDescriptor& t = tiles[tile & 7];
    t.uls = uls;
    t.ult = ult;
    t.lrs = lrs;
    t.lrt = lrt;
    state->markDrawAttribute(DrawAttribute::Texture);
}

void RDP::setTileTextureHash(uint8_t tile, uint64_t hash) {
    tileTextureHashes[tile & 7] = hash;
    state->markDrawAttribute(DrawAttribute::Texture);
}

void RDP::clearTileTextureHash(uint8_t tile) { setTileTextureHash(tile, 0); }

void RDP::setOtherMode(uint32_t high, uint32_t low) {
    if (high == otherModeH && low == otherModeL) return;
    otherModeH = high;
    otherModeL = low;
    state->markDrawAttribute(DrawAttribute::OtherMode);
}

void RDP::setCombine(uint64_t value) {
    uint32_t* top = combineStack[combineLevel - 1];
    const uint32_t first = static_cast<uint32_t>(value);
    const uint32_t second = static_cast<uint32_t>(value >> 32);
    if (top[0] == first && top[1] == second) return;
    top[0] = first;
    top[1] = second;
    state->markDrawAttribute(DrawAttribute::Combine);
}

void RDP::setEnvColor(uint32_t color) {
    toColor(color, envColorStack[envColorLevel - 1]);
    state->markDrawAttribute(DrawAttribute::EnvColor);
}

void RDP::setBlendColor(uint32_t color) {
    toColor(color, blendColorStack[blendColorLevel - 1]);
    state->markDrawAttribute(DrawAttribute::BlendColor);
}

void RDP::setFogColor(uint32_t color) {
    toColor(color, fogColorStack[fogColorLevel - 1]);
    state->markDrawAttribute(DrawAttribute::FogColor);
}

void RDP::setPrimColor(uint8_t lodFraction, uint8_t minLevel, uint32_t color) {
    toColor(color, primColorStack[primColorLevel - 1]);
    primLODStack[primColorLevel - 1][0] = static_cast<float>(lodFraction) / 256.0f;
    primLODStack[primColorLevel - 1][1] = static_cast<float>(minLevel) / 32.0f;
    state->markDrawAttribute(DrawAttribute::PrimColor);
}

void RDP::setPrimDepth(uint16_t z, uint16_t dz) {
    float* entry = primDepthStack[primDepthLevel - 1];
    entry[0] = static_cast<float>(double(z & 0x7FFF) * 32769.0 / 1073741824.0);
    entry[1] = static_cast<float>(double(dz) * 65537.0 / 4294967296.0);
    state->markDrawAttribute(DrawAttribute::PrimDepth);
}

void RDP::setFillColor(uint32_t color) {
    fillColorStack[fillColorLevel - 1] = color;
    state->markDrawAttribute(DrawAttribute::FillColor);
}

void RDP::setConvert(int32_t k0, int32_t k1, int32_t k2, int32_t k3, int32_t k4, int32_t k5) {
    const int32_t values[6] = {k0, k1, k2, k3, k4, k5};
    std::copy(std::begin(values), std::end(values), convertK);
    state->markDrawAttribute(DrawAttribute::Convert);
}

void RDP::setKeyR(uint32_t center, uint32_t scale, uint32_t) {
    keyCenter[0] = static_cast<float>(center) / 255.0f;
    keyScale[0] = static_cast<float>(scale) / 255.0f;
    state->markDrawAttribute(DrawAttribute::Key);
}

void RDP::setKeyGB(uint32_t centerG, uint32_t scaleG, uint32_t, uint32_t centerB, uint32_t scaleB) {
    keyCenter[1] = static_cast<float>(centerG) / 255.0f;
    keyScale[1] = static_cast<float>(scaleG) / 255.0f;
    keyCenter[2] = static_cast<float>(centerB) / 255.0f;
    keyScale[2] = static_cast<float>(scaleB) / 255.0f;
    state->markDrawAttribute(DrawAttribute::Key);
}

void RDP::pushCombine() { push(combineStack, combineLevel); }
void RDP::popCombine() {
    if (pop(combineLevel)) state->markDrawAttribute(DrawAttribute::Combine);
}
void RDP::pushEnvColor() { push(envColorStack, envColorLevel); }
void RDP::popEnvColor() {
    if (pop(envColorLevel)) state->markDrawAttribute(DrawAttribute::EnvColor);
}
void RDP::pushPrimColor() {
    int32_t level = primColorLevel;
    push(primLODStack, level);
    push(primColorStack, primColorLevel);
}
void RDP::popPrimColor() {
    if (pop(primColorLevel)) state->markDrawAttribute(DrawAttribute::PrimColor);
}
void RDP::pushBlendColor() { push(blendColorStack, blendColorLevel); }
void RDP::popBlendColor() {
    if (pop(blendColorLevel)) state->markDrawAttribute(DrawAttribute::BlendColor);
}
void RDP::pushFogColor() { push(fogColorStack, fogColorLevel); }
void RDP::popFogColor() {
    if (pop(fogColorLevel)) state->markDrawAttribute(DrawAttribute::FogColor);
}
void RDP::pushFillColor() { push(fillColorStack, fillColorLevel); }
void RDP::popFillColor() {
    if (pop(fillColorLevel)) state->markDrawAttribute(DrawAttribute::FillColor);
}
void RDP::pushScissor() {
    int32_t level = scissorLevel;
    push(scissorModeStack, level);
    level = scissorLevel;
    push(scissorLeftOrigins, level);
    level = scissorLevel;
    push(scissorRightOrigins, level);
    push(scissorStack, scissorLevel);
}
void RDP::popScissor() {
    if (pop(scissorLevel)) state->markDrawAttribute(DrawAttribute::Scissor);
}

void RDP::applyScissor(uint8_t mode, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, const AlignRecord& a,
                       bool allowExpand) {
    const int32_t level = scissorLevel - 1;
    const bool expand = allowExpand && lrx >= 1280 && state->userConfig->aspectExpandCap && a.leftOrigin >= kNoOrigin &&
                        a.rightOrigin >= kNoOrigin && ulx <= 0 && colorImage.width == 320;
    if (expand) {
        scissorStack[level] =
            FixedRect(clampTo(a.leftOffset, a.minX, a.maxX), clampTo(uly + a.topOffset, a.minY, a.maxY),
                      clampTo(1280 + a.rightOffset, a.minX, a.maxX), clampTo(lry + a.bottomOffset, a.minY, a.maxY));
        scissorLeftOrigins[level] = 0;
        scissorRightOrigins[level] = 1024;
    } else {
        scissorStack[level] = FixedRect(clampTo(ulx + originShift(a.leftOrigin) + a.leftOffset, a.minX, a.maxX),
                                        clampTo(uly + a.topOffset, a.minY, a.maxY),
                                        clampTo(lrx + a.rightOffset + originShift(a.rightOrigin), a.minX, a.maxX),
                                        clampTo(lry + a.bottomOffset, a.minY, a.maxY));
        scissorLeftOrigins[level] = a.leftOrigin;
        scissorRightOrigins[level] = a.rightOrigin;
    }
    scissorModeStack[level] = mode;
    state->markDrawAttribute(DrawAttribute::Scissor);
}

void RDP::setScissor(uint8_t mode, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
    applyScissor(mode, ulx, uly, lrx, lry, scissorAlign, true);
}

void RDP::setScissorAligned(uint8_t mode, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, const AlignRecord& align) {
    applyScissor(mode, ulx, uly, lrx, lry, align, false);
}

void RDP::setRectUpscale(bool on) {
    extendedFlags = (extendedFlags & ~1u) | (on ? 1u : 0u);
    state->markDrawAttribute(DrawAttribute::ExtendedFlags);
}

void RDP::setFilterMode(uint32_t mode) {
    extendedFlags = (extendedFlags & ~6u) | ((mode & 3) << 1);
    state->markDrawAttribute(DrawAttribute::ExtendedFlags);
}

void RDP::setScaleLOD(bool on) {
    extendedFlags = (extendedFlags & ~8u) | (on ? 8u : 0u);
    state->markDrawAttribute(DrawAttribute::ExtendedFlags);
}

}  // namespace Vexa
