// Fill and texture rectangles: two triangles of a rectangle projection each,
// in the rectangle's own normalised space, with texture coordinates from the
// rectangle's steps.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "configurations.h"
#include "interpreter_state.h"
#include "rdp.h"

namespace Vexa {

namespace {

// The texture coordinate (texels) `pixels` along an axis from the rectangle's
// start S (1/32 texel) with step `step` (1/1024 texel per pixel).
float texcoordAt(double pixels, int32_t start, int32_t step) {
    return static_cast<float>(std::floor((pixels * step * 4.0 + double(start) * 128.0) / 128.0) / 32.0);
}

}  // namespace

void RDP::fillRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) { fillRectAligned(ulx, uly, lrx, lry, rectAlign); }

void RDP::fillRectAligned(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, const AlignRecord& align) {
    if (lrx < ulx || lry < uly) return;
    if ((otherModeH & (1u << 21)) != 0) {
        lrx |= 3;
        lry |= 3;
    }
    drawRect(ulx, uly, lrx, lry, 0, 0, 0, 0, 0, false, align);
}

void RDP::texRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s, int16_t t, int16_t dsdx,
                  int16_t dtdy, bool flip) {
    texRectAligned(ulx, uly, lrx, lry, tile, s, t, dsdx, dtdy, flip, rectAlign);
}

void RDP::texRectAligned(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s, int16_t t,
                         int16_t dsdx, int16_t dtdy, bool flip, const AlignRecord& align) {
    DrawCall& draw = state->drawState;
    if (draw.textureOn != 1 || draw.textureTile != tile || draw.textureLevels != 1) {
        draw.textureOn = 1;
        draw.textureTile = tile;
        draw.textureLevels = 1;
        state->markDrawAttribute(DrawAttribute::Texture);
    }
    if (((otherModeH >> 20) & 3) == 2) {
        lrx |= 3;
        lry |= 3;
        dsdx = static_cast<int16_t>(dsdx >> 2);
    }
    drawRect(ulx, uly, lrx, lry, tile, s, t, dsdx, dtdy, flip, align);
}

void RDP::drawRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t, int16_t s, int16_t t, int16_t dsdx,
                   int16_t dtdy, bool flip, const AlignRecord& align) {
    if ((otherModeH & (1u << 21)) != 0) {
        ulx &= ~3;
        uly &= ~3;
    }
    ulx += align.leftOffset;
    uly += align.topOffset;
    lrx += align.rightOffset;
    lry += align.bottomOffset;
    const FixedRect sc = scissor();
    if (!sc.isEmpty() && state->enhancementConfig->fixLRWithScissor) {
        if (std::abs(int64_t{sc.lrx} - lrx) < 5 && sc.lrx > ulx) lrx = sc.lrx;
        if (std::abs(int64_t{sc.lry} - lry) < 5 && sc.lry > uly) lry = sc.lry;
    }
    const FixedRect r(ulx + originShift(align.leftOrigin), uly, lrx + originShift(align.rightOrigin), lry);
    if (r.isEmpty()) {
        explicitQuad = 0;
        return;
    }
    checkFramebufferPair();
    state->flush();
    FramebufferPair& pair = state->currentFramebufferPair();
    if (!pair.findLastProjection(Projection::Rectangle, 0)) pair.addProjection(Projection::Rectangle, 0);
    if (!sc.isEmpty()) {
        pair.scissor.merge(sc);
        const FixedRect inside = r.intersection(sc);
        if (!inside.isEmpty()) {
            pair.drawColorRect.merge(inside);
            if ((otherModeL & 0x20) != 0) pair.drawDepthRect.merge(inside);
        }
    }
    const bool pending = state->flushIfAttributesChanged();
    DrawCall& draw = state->drawState;
    draw.minWorldMatrix = 0;
    draw.maxWorldMatrix = 0;
    draw.rect = r;
    draw.rectDsdx = dsdx;
    draw.rectDtdy = dtdy;
    draw.rectLeftOrigin = align.leftOrigin;
    draw.rectRightOrigin = align.rightOrigin;
    draw.rectAlignMode = rectAlignMode;
    if (pending) state->applyDrawAttributes();

    DrawData& data = state->workload().drawData;
    static constexpr float kCorners[6][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}, {1, 1}, {-1, -1}};
    const size_t firstVertex = data.rectPositions.size();
    for (const auto& corner : kCorners) {
        data.rectPositions.push_back({corner[0], corner[1], 0.0f, 1.0f});
        data.rectColors.push_back({0.0f, 0.0f, 0.0f, 0.0f});
    }
    const float tFix = (uly & 3) != 0 ? static_cast<float>(dtdy >> 5) / 32.0f : 0.0f;
    int32_t w = r.width(true, true);
    int32_t h = r.height(true, true);
    if (flip) std::swap(w, h);
    const float s0 = static_cast<float>(s) / 32.0f;
    const float t0 = static_cast<float>(t) / 32.0f + tFix;
    const float s1 = static_cast<float>((int64_t{w} * dsdx * 4 + int64_t{s} * 128) >> 7) / 32.0f;
    const float t1 = static_cast<float>((int64_t{h} * dtdy * 4 + int64_t{t} * 128) >> 7) / 32.0f + tFix;
    std::array<float, 2> texcoords[6] = {{s0, t0}, {s1, t0}, {s0, t1}, {s1, t1}, {s1, t0}, {s0, t1}};
    if (flip) {
        texcoords[1] = texcoords[4] = {s0, t1};
        texcoords[2] = texcoords[5] = {s1, t0};
    }
    for (const auto& texcoord : texcoords) data.rectTexcoords.push_back(texcoord);
    draw.triangleCount += 2;

    if (explicitQuad != 0) {
        explicitQuad = 0;
        const float left = static_cast<float>(r.left(false));
        const float top = static_cast<float>(r.top(false));
        const float width = static_cast<float>(std::max(r.width(false, false), 1));
        const float height = static_cast<float>(std::max(r.height(false, false), 1));
        static constexpr int kOrder[6] = {0, 1, 2, 3, 1, 2};
        for (int i = 0; i < 6; ++i) {
            const int c = kOrder[i];
            data.rectPositions[firstVertex + i] = {2.0f * (quadPositions[c][0] - left) / width - 1.0f,
                                                   1.0f - 2.0f * (quadPositions[c][1] - top) / height, 0.0f, 1.0f};
            data.rectTexcoords[firstVertex + i] = {quadTexcoords[c][0], quadTexcoords[c][1]};
        }
    }

    FixedRect visible = sc.isEmpty() ? FixedRect() : r.intersection(sc);
    if (!visible.isEmpty()) {
        if (scissorLeftOrigin() < kNoOrigin) visible.ulx = r.ulx;
        if (scissorRightOrigin() < kNoOrigin) visible.lrx = r.lrx;
    }
    if (!visible.isEmpty() && !(visible == r)) {
        double dx0 = (visible.ulx - r.ulx) / 4.0, dy0 = (visible.uly - r.uly) / 4.0;
        double dx1 = (visible.lrx - r.ulx) / 4.0, dy1 = (visible.lry - r.uly) / 4.0;
        if (flip) {
            std::swap(dx0, dy0);
            std::swap(dx1, dy1);
        }
        extendTexelRange(texcoordAt(dx0, s, dsdx), texcoordAt(dy0, t, dtdy) + tFix);
        extendTexelRange(texcoordAt(dx1, s, dsdx), texcoordAt(dy1, t, dtdy) + tFix);
    } else {
        extendTexelRange(s0, t0);
        extendTexelRange(s1, t1);
    }
}

void RDP::extendTexelRange(float s, float t) {
    const DrawCall& draw = state->drawState;
    std::vector<TextureTile>& tiles = state->workload().textureTiles;
    const size_t end = std::min<size_t>(size_t{draw.firstTextureTile} + draw.textureTileCount, tiles.size());
    for (size_t i = draw.firstTextureTile; i < end; ++i) tiles[i].extendTexelRange(s, t);
}

}  // namespace Vexa
