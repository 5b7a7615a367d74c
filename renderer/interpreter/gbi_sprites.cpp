// The sprite microcodes' commands: two-dimensional objects drawn from console
// records instead of vertices (object rectangles and sprites with their texture
// loads) and scrolling, scaled background images. Everything ends up as RDP
// texture or fill rectangles.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "configurations.h"
#include "display_list_interpreter.h"
#include "gbi_commands.h"
#include "gbi_families.h"
#include "gbi_sprites.h"
#include "interpreter_state.h"
#include "rdp.h"
#include "rsp.h"
#include "user_configuration.h"
#include "widescreen_offsets.h"

namespace Vexa {

namespace {

// The current command record, copied from guest memory in the console's byte order.
class Record {
public:
    Record(const RSP& rsp, uint32_t offset) : bytes_(rsp.objectRecord), offset_(offset) {}
    uint8_t u8(uint32_t at) const { return bytes_[(offset_ + at) & 0xFF]; }
    uint16_t u16(uint32_t at) const { return static_cast<uint16_t>(u8(at) << 8 | u8(at + 1)); }
    int16_t s16(uint32_t at) const { return static_cast<int16_t>(u16(at)); }
    uint32_t u32(uint32_t at) const { return uint32_t{u16(at)} << 16 | u16(at + 2); }
    int32_t s32(uint32_t at) const { return static_cast<int32_t>(u32(at)); }

private:
    const std::array<uint8_t, 256>& bytes_;
    uint32_t offset_;
};

// Copies `count` bytes of the record at a segmented guest address into the
// current object record; bytes outside guest memory read as 0.
void copyRecord(InterpreterState* state, uint32_t address, uint32_t count) {
    RSP& rsp = *state->rsp;
    const uint32_t physical = rsp.fromSegmentedMasked(address);
    count = std::min<uint32_t>(count, static_cast<uint32_t>(rsp.objectRecord.size()));
    for (uint32_t i = 0; i < count; ++i) rsp.objectRecord[i] = state->rdram.readByte(uint64_t{physical} + i);
}

// Rounds to the nearest integer within 32 bits (0 for what is not a number).
int32_t roundToInt(double value) {
    if (std::isnan(value)) return 0;
    return static_cast<int32_t>(std::lround(std::clamp(value, -2147483648.0, 2147483647.0)));
}
// A tile coordinate or TMEM word as its command field holds it.
uint16_t tileField(int64_t value) { return static_cast<uint16_t>(value & 0xFFF); }
uint16_t tmemField(int64_t value) { return static_cast<uint16_t>(value & 0x1FF); }
int16_t stepField(int64_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF)); }

// An object record: position in pixels, scales, image size in texels and tile.
struct ObjectRecord {
    double x, y;
    double scaleX, scaleY;
    double width, height;
    uint16_t stride, tmem;
    uint8_t fmt, siz, palette, flags;
};

ObjectRecord readObject(const Record& r) {
    const auto scale = [](uint16_t value) { return value == 0 ? 1.0 : value / 1024.0; };
    return {r.s16(0) / 4.0, r.s16(8) / 4.0, scale(r.u16(2)), scale(r.u16(10)), r.u16(4) / 32.0, r.u16(12) / 32.0,
            r.u16(16),      r.u16(18),      r.u8(20),        r.u8(21),         r.u8(22),        r.u8(23)};
}

// A background record; positions and sizes in quarter pixels, scales 5.10.
struct BackgroundRecord {
    uint16_t imageX, imageWidth;
    int16_t frameX;
    uint16_t frameWidth;
    uint16_t imageY, imageHeight;
    int16_t frameY;
    uint16_t frameHeight;
    uint32_t image;
    uint8_t fmt, siz;
    uint16_t palette, flip;
    uint16_t scaleX, scaleY;  // scaled background
    int32_t imageYOrigin;
    uint16_t tmemHeight;  // copy background: rows per load
};

BackgroundRecord readBackground(const Record& r) {
    return {r.u16(0), r.u16(2), r.s16(4),  r.u16(6),  r.u16(8),  r.u16(10), r.s16(12), r.u16(14), r.u32(16),
            r.u8(22), r.u8(23), r.u16(24), r.u16(26), r.u16(28), r.u16(30), r.s32(32), r.u16(30)};
}

// The host address of a record, naming the draw group of its draws.
const void* groupOwner(const InterpreterState* state, uint32_t address) {
    const uint32_t physical = state->rsp->fromSegmentedMasked(address);
    return reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(state->rdram.base()) + physical);
}

// Sets the RDP's rectangle mode for one command when none is set, and restores it.
class RectModeScope {
public:
    RectModeScope(RDP& rdp, uint8_t mode) : rdp_(rdp), saved_(rdp.rectAlignMode) {
        if (saved_ == 0) rdp_.setRectAlignMode(mode);
    }
    ~RectModeScope() { rdp_.setRectAlignMode(saved_); }
    RectModeScope(const RectModeScope&) = delete;
    RectModeScope& operator=(const RectModeScope&) = delete;

private:
    RDP& rdp_;
    uint8_t saved_;
};

uint8_t backgroundRectMode(const InterpreterState* state) {
    if (state->userConfig->aspectExpandCap) return 2;
    return state->userConfig->aspectHybrid ? 1 : 0;
}

// x' = scaleX x + offsetX, y' = scaleY y + offsetY.
struct AxisMap {
    double scaleX = 1.0, offsetX = 0.0, scaleY = 1.0, offsetY = 0.0;
};

// Tile 0 and its size for an object's image.
void setObjectTile(InterpreterState* state, const ObjectRecord& o) {
    RDP& rdp = *state->rdp;
    const uint8_t clamp = (state->rsp->objRenderMode & 1) != 0 ? 0 : 2;
    rdp.setTile(0, o.fmt & 7, o.siz & 3, o.stride & 0x1FF, tmemField(o.tmem), o.palette & 0xF, clamp, clamp, 0, 0, 0, 0);
    rdp.setTileSize(0, 0, 0, tileField(roundToInt(std::floor(4.0 * std::max(o.width, 1.0))) - 4),
                    tileField(roundToInt(std::floor(4.0 * std::max(o.height, 1.0))) - 4));
}

// The shrink of the object render mode, in pixels.
double renderModeShrink(uint32_t renderMode) {
    if ((renderMode & 0x20) != 0) return 1.0;
    return (renderMode & 0x10) != 0 ? 0.5 : 0.0;
}
// A shrink limited to `shrink / step` on an axis of that texel step.
double axisShrink(double shrink, double step) { return step > 0.0 ? std::min(shrink, shrink / step) : shrink; }

// Draws the whole-pixel box around the RDP's exact-rectangle corners, which
// the caller has filled, showing a `width` x `height` texel image.
void drawExactBox(RDP& rdp, double minX, double minY, double maxX, double maxY, double width, double height) {
    const int32_t ulx = roundToInt(4.0 * std::floor(minX));
    const int32_t uly = roundToInt(4.0 * std::floor(minY));
    const int32_t lrx = roundToInt(4.0 * std::ceil(maxX));
    const int32_t lry = roundToInt(4.0 * std::ceil(maxY));
    if (int64_t{lrx} - ulx <= 0 || int64_t{lry} - uly <= 0) return;
    rdp.explicitQuad = 1;
    rdp.texRect(ulx, uly, lrx, lry, 0, 0, 0, stepField(roundToInt(width * 4096.0 / (int64_t{lrx} - ulx))),
                stepField(roundToInt(height * 4096.0 / (int64_t{lry} - uly))), false);
    rdp.explicitQuad = 0;
}

// Four corners (upper left, upper right, lower left, lower right) with their
// texture coordinates, the flips swapping the ends of an axis.
void setQuad(RDP& rdp, const double positions[4][2], double s0, double t0, double s1, double t1, bool flipS, bool flipT) {
    if (flipS) std::swap(s0, s1);
    if (flipT) std::swap(t0, t1);
    const double texcoords[4][2] = {{s0, t0}, {s1, t0}, {s0, t1}, {s1, t1}};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 2; ++j) {
            rdp.quadPositions[i][j] = static_cast<float>(positions[i][j]);
            rdp.quadTexcoords[i][j] = static_cast<float>(texcoords[i][j]);
        }
    }
}

}  // namespace

namespace GBI_S2DEX {

void loadObjectTexture(InterpreterState* state, uint32_t offset) {
    RSP& rsp = *state->rsp;
    RDP& rdp = *state->rdp;
    const Record r(rsp, offset);
    const uint32_t type = r.u32(0);
    const uint32_t size = r.u16(10);
    const uint32_t line = r.u16(12);
    const uint32_t index = (r.u16(14) >> 2) & 0x3F;
    const uint32_t value = r.u32(16);
    const uint32_t mask = r.u32(20);
    // Only four status words exist: a record naming another loads nothing.
    if (index >= 4) return;
    uint32_t& status = rsp.objectStatus[index];
    if (value == (mask & status)) return;
    status = (value & mask) | (status & ~mask);
    rsp.objectTextureLoaded = 129;

    rdp.setTextureImage(0, 2, static_cast<uint16_t>(size + 1), rsp.fromSegmented(r.u32(4)));
    const uint32_t f = (((size + 1) & ((type >> 16) & 0xFF)) << 7) | r.u16(8);
    const uint32_t e = ((type << 8) & 0xFF0000) | f;
    rdp.setTile(7, static_cast<uint8_t>((e >> 21) & 7), static_cast<uint8_t>((e >> 19) & 3),
                static_cast<uint16_t>((e >> 9) & 0x1FF), tmemField(f), 0, 0, 0, 0, 0, 0, 0);
    const uint16_t h = static_cast<uint16_t>(((size * 4) & 0xFFF) | (line >> 12));
    switch (type & 0x3F) {
    case 0x30: rdp.loadTLUT(7, 0, 0, h, 0); break;
    case 0x34: rdp.loadTile(7, 0, 0, h, static_cast<uint16_t>(line & 0xFFF)); break;
    case 0x33: rdp.loadBlock(7, 0, 0, h, static_cast<uint16_t>(line & 0xFFF)); break;
    default: break;
    }
}

namespace {

void drawRectangle(InterpreterState* state, const ObjectRecord& o, const AxisMap& map) {
    RDP& rdp = *state->rdp;
    const uint32_t renderMode = state->rsp->objRenderMode;
    const bool clamp = (renderMode & 1) == 0;
    setObjectTile(state, o);

    const double g0x = map.scaleX * o.x + map.offsetX;
    const double g0y = map.scaleY * o.y + map.offsetY;
    const double g1x = map.scaleX * (o.x + o.width / o.scaleX) + map.offsetX;
    const double g1y = map.scaleY * (o.y + o.height / o.scaleY) + map.offsetY;
    double minX = std::min(g0x, g1x), maxX = std::max(g0x, g1x);
    double minY = std::min(g0y, g1y), maxY = std::max(g0y, g1y);
    const double rectWidth = maxX - minX;
    const double rectHeight = maxY - minY;
    if (!(rectWidth > 0.0) || !(rectHeight > 0.0)) return;
    const double stepS = o.width / rectWidth;
    const double stepT = o.height / rectHeight;
    int32_t dsdx = roundToInt(1024.0 * stepS);
    int32_t dtdy = roundToInt(1024.0 * stepT);

    const double shrink = renderModeShrink(renderMode);
    double shiftS = 0.0, shiftT = 0.0;
    if (shrink > 0.0) {
        const double shrinkX = axisShrink(shrink, stepS);
        const double shrinkY = axisShrink(shrink, stepT);
        if (rectWidth <= 2.0 * shrinkX || rectHeight <= 2.0 * shrinkY) return;
        minX += shrinkX;
        maxX -= shrinkX;
        minY += shrinkY;
        maxY -= shrinkY;
        shiftS = shrinkX * stepS;
        shiftT = shrinkY * stepT;
    }
    // Corners given right to left (or bottom to top) flip the image already.
    const bool flipS = ((o.flags & 0x01) != 0) != (g0x > g1x);
    const bool flipT = ((o.flags & 0x10) != 0) != (g0y > g1y);

    if (shrink > 0.0 && clamp && o.width >= 64.0) {
        if (std::abs(stepS - 1.0) < 0.05 || std::abs(stepT - 1.0) < 0.05) {
            minX = std::round(minX);
            maxX = std::round(maxX);
            if (!(std::abs((maxY - minY) - (o.height - 2.0 * shiftT)) < 0.01)) {
                minY = std::round(minY);
                maxY = std::round(maxY);
            }
        }
        if (!(maxX > minX) || !(maxY > minY)) return;
        const double corners[4][2] = {{minX, minY}, {maxX, minY}, {minX, maxY}, {maxX, maxY}};
        setQuad(rdp, corners, shiftS, shiftT, o.width - shiftS, o.height - shiftT, flipS, flipT);
        drawExactBox(rdp, minX, minY, maxX, maxY, o.width, o.height);
        return;
    }

    double snapS = 0.0, snapT = 0.0;
    if (clamp) {
        const double snappedX = static_cast<double>((int64_t{roundToInt(4.0 * minX)} + 3) >> 2);
        const double snappedY = static_cast<double>((int64_t{roundToInt(4.0 * minY)} + 3) >> 2);
        snapS = (minX - snappedX) * stepS;
        snapT = (minY - snappedY) * stepT;
        minX = snappedX;
        minY = snappedY;
    }
    int32_t s = roundToInt((shiftS - snapS) * 32.0);
    int32_t t = roundToInt((shiftT - snapT) * 32.0);
    if (flipS) {
        dsdx = -dsdx;
        s = roundToInt((snapS + o.width - shiftS) * 32.0) - 1;
    }
    if (flipT) {
        dtdy = -dtdy;
        t = roundToInt((snapT + o.height - shiftT) * 32.0) - 1;
    }
    rdp.texRect(roundToInt(4.0 * minX), roundToInt(4.0 * minY), roundToInt(4.0 * maxX), roundToInt(4.0 * maxY), 0,
                stepField(s), stepField(t), stepField(dsdx), stepField(dtdy), false);
}

// The rectangle placed by the sub-matrix: x' = x / base scale X + X.
AxisMap subMatrixMap(const RSP& rsp) {
    const float* m = rsp.object2DMatrix;
    const double baseX = m[6] > 0.0f ? m[6] : 1.0;
    const double baseY = m[7] > 0.0f ? m[7] : 1.0;
    return {1.0 / baseX, m[4], 1.0 / baseY, m[5]};
}

}  // namespace

void drawObjectRectangle(InterpreterState* state, uint32_t offset, bool placedBySubMatrix) {
    const ObjectRecord o = readObject(Record(*state->rsp, offset));
    drawRectangle(state, o, placedBySubMatrix ? subMatrixMap(*state->rsp) : AxisMap());
}

void drawObjectSprite(InterpreterState* state, uint32_t offset) {
    RDP& rdp = *state->rdp;
    const RectModeScope mode(rdp, 2);
    const ObjectRecord o = readObject(Record(*state->rsp, offset));
    const float* m = state->rsp->object2DMatrix;
    const double a = m[0], b = m[1], c = m[2], d = m[3], x = m[4], y = m[5];
    if (b == 0.0 && c == 0.0) {
        drawRectangle(state, o, {a, x, d, y});
        return;
    }
    setObjectTile(state, o);
    double x0 = o.x, y0 = o.y;
    double x1 = o.x + o.width / o.scaleX, y1 = o.y + o.height / o.scaleY;
    const double shrink = renderModeShrink(state->rsp->objRenderMode);
    const double shrinkX = axisShrink(shrink, o.scaleX);
    const double shrinkY = axisShrink(shrink, o.scaleY);
    if (!(o.width > 2.0 * shrinkX) || !(o.height > 2.0 * shrinkY)) return;
    x0 += shrinkX;
    x1 -= shrinkX;
    y0 += shrinkY;
    y1 -= shrinkY;
    const double shiftS = shrinkX * o.scaleX, shiftT = shrinkY * o.scaleY;
    const double object[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    double corners[4][2];
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (int i = 0; i < 4; ++i) {
        corners[i][0] = a * object[i][0] + b * object[i][1] + x;
        corners[i][1] = c * object[i][0] + d * object[i][1] + y;
        minX = std::min(minX, corners[i][0]);
        maxX = std::max(maxX, corners[i][0]);
        minY = std::min(minY, corners[i][1]);
        maxY = std::max(maxY, corners[i][1]);
    }
    setQuad(rdp, corners, shiftS, shiftT, o.width - shiftS, o.height - shiftT, (o.flags & 0x01) != 0, (o.flags & 0x10) != 0);
    drawExactBox(rdp, minX, minY, maxX, maxY, o.width, o.height);
}

void bgCopy(InterpreterState* state, const uint32_t*& c) {
    RSP& rsp = *state->rsp;
    RDP& rdp = *state->rdp;
    copyRecord(state, c[1], 40);
    const BackgroundRecord bg = readBackground(Record(rsp, 0));
    const RectModeScope mode(rdp, backgroundRectMode(state));
    const uint8_t fmt = bg.fmt & 7, siz = bg.siz & 3;
    rdp.setTextureImage(fmt, siz, static_cast<uint16_t>(std::min(bg.imageWidth / 4, 4096)), rsp.fromSegmented(bg.image));
    const uint16_t line = static_cast<uint16_t>((bg.imageWidth >> (siz + 1 + (siz != 3 ? 1 : 0))) & 0x1FF);
    rdp.setTile(7, fmt, siz, line, 0, bg.palette & 0xF, 0, 0, 0, 0, 0, 0);
    rdp.setTile(0, fmt, siz, line, 0, bg.palette & 0xF, 0, 0, 0, 0, 0, 0);
    // An image narrower or lower than a pixel has nothing to copy.
    if (bg.imageWidth < 4 || bg.imageHeight < 4) return;
    const uint16_t lrs = tileField(bg.imageWidth - 4);
    const int32_t frameRight = bg.frameX + bg.frameWidth - 4;

    state->beginDrawGroup(groupOwner(state, c[1]));
    if (state->enhancementConfig->framebufferFastPath) {
        const uint16_t lrt = tileField(bg.imageHeight - 4);
        uint64_t hash = 0;
        const bool loaded = rdp.hashSpriteTexture(7, 0, 0, lrs, lrt, fmt, siz, bg.palette, bg.flip, hash) ||
                            rdp.loadTileCopyFromFramebuffer(7, 0, 0, lrs, lrt);
        if (loaded) {
            rdp.setTileTextureHash(0, hash);
            rdp.setTileSize(0, 0, 0, lrs, lrt);
            rdp.loadTile(7, 0, 0, lrs, lrt);
            rdp.texRect(bg.frameX, bg.frameY, frameRight, bg.frameY + bg.frameHeight - 4, 0, 0, 0, 4096, 1024, false);
            rdp.clearTileTextureHash(0);
            state->endDrawGroup();
            return;
        }
    }
    // With no rows per load the image cannot be walked: nothing is drawn.
    const int32_t rows = bg.tmemHeight >> (fmt == 2 ? 1 : 0);
    if (rows > 0) {
        const int32_t loads = bg.imageHeight / rows;
        rdp.setTileSize(0, 0, 0, lrs, tileField(rows - 4));
        for (int32_t i = 0; i < loads; ++i) {
            const int32_t e = rows * i;
            rdp.loadTile(7, 0, tileField(e), lrs, tileField(rows - 4 + e));
            rdp.texRect(bg.frameX, bg.frameY + e, frameRight, bg.frameY + e + rows - 4, 0, 0, 0, 4096, 1024, false);
        }
    }
    state->endDrawGroup();
}

void fillWidescreenStrip(InterpreterState* state, const FixedRect& fill) {
    RDP& rdp = *state->rdp;
    const uint32_t high = rdp.otherModeH, low = rdp.otherModeL, color = rdp.fillColor();
    rdp.setOtherMode(high | 0x00300000, 0);
    rdp.setFillColor(0x00010001);
    rdp.fillRect(fill.ulx, fill.uly, fill.lrx - 1, fill.lry - 1);
    rdp.setFillColor(color);
    rdp.setOtherMode(high, low);
}

namespace {

int64_t floorDivide(int64_t value, int64_t divisor) {
    const int64_t quotient = value / divisor;
    return (value % divisor != 0 && ((value < 0) != (divisor < 0))) ? quotient - 1 : quotient;
}

// Loads of one strip of a scaled background into TMEM: the rows from the
// current row on, wrapping at the image bottom and, with `wrap`, at its right.
struct BackgroundStrip {
    InterpreterState* state;
    uint32_t image;  // image start in guest memory
    uint32_t row;    // current row address, at the strip's x offset
    int64_t left;    // rows left to the image bottom
    int64_t stride;  // bytes per image row
    int64_t x;       // byte offset of the strip in a row
    int64_t rows;    // image rows
    int64_t words;   // TMEM words per row
    int64_t adjust;  // the extra row bilinear filtering reads
    int64_t wrap;    // 1 when a row's words run past the row's end
    uint8_t loadSiz;

    void setImage(uint32_t address) const {
        state->rdp->setTextureImage(0, loadSiz, static_cast<uint16_t>(std::clamp<int64_t>(stride / 2, 1, 4096)), address);
    }
    void setTile(int64_t word) const {
        state->rdp->setTile(7, 0, loadSiz, static_cast<uint16_t>(words & 0x1FF), tmemField(word), 0, 0, 0, 0, 0, 0, 0);
    }
    void loadRows(int64_t lrs, int64_t lrt) const {
        state->rdp->loadTile(7, 0, 0, tileField(lrs), loadSiz == 3 ? 0 : tileField(lrt));
    }
    uint32_t previousRow(uint32_t address) const {
        return ((address - static_cast<uint32_t>(stride)) & 0xFFFFFF) | (address & 0xFF000000);
    }
    // Moves the current row down by `count` rows, wrapping at the image bottom.
    void advance(int64_t count) {
        left -= count;
        if (left > 0) {
            row += static_cast<uint32_t>(count * stride);
            return;
        }
        while (left <= 0) left += rows;
        row = image + static_cast<uint32_t>(x + stride * (rows - left));
    }
    void loadStrip(int64_t count) {
        const int64_t full = words * 16 - 16;
        if (left - wrap >= count + adjust) {
            setImage(row);
            loadRows(full, (count + adjust) * 4 - 1);
            advance(count);
            return;
        }
        int64_t odd = left & 1;
        const uint32_t base = image + static_cast<uint32_t>(x);
        if (count + adjust > left) {
            setTile(words * (left - odd));
            setImage(odd != 0 ? previousRow(base) : base);
            loadRows(full, (count + adjust + odd - left) * 4 - 1);
        }
        if (wrap != 0) {
            const int64_t c = (stride - x) >> 3;
            odd ^= wrap & 1;
            const int64_t d = words * (left - wrap - odd);
            const int64_t lrt = odd != 0 ? 7 : 3;
            setTile(c + d);
            setImage(odd != 0 ? previousRow(image) : image);
            loadRows((words - c) * 16 - 16, lrt);
            setTile(d);
            const uint32_t last = row + static_cast<uint32_t>(stride * (left - wrap));
            setImage(odd != 0 ? last - static_cast<uint32_t>(stride) : last);
            loadRows(c * 16 - 16, lrt);
        }
        setTile(0);
        if (left - wrap > 0) {
            setImage(row);
            loadRows(full, (left - wrap) * 4 - 1);
        }
        advance(count);
    }
};

void drawScaledBackground(InterpreterState* state, const BackgroundRecord& bg, const void* owner) {
    RSP& rsp = *state->rsp;
    RDP& rdp = *state->rdp;
    const int64_t sw = bg.scaleX != 0 ? bg.scaleX : 1;
    const int64_t sh = bg.scaleY != 0 ? bg.scaleY : 1;
    const int64_t imageWidth = bg.imageWidth, imageHeight = bg.imageHeight;
    // An image without a row or a column cannot be walked.
    if (imageWidth == 0 || imageHeight < 4) return;
    const int64_t shownWidth = (((imageWidth << 10) / sw) - 1) & ~int64_t{3};
    const int64_t shownHeight = (((imageHeight << 10) / sh) - 1) & ~int64_t{3};
    const int64_t excess = std::max<int64_t>(bg.frameWidth - shownWidth, 0);
    const bool flip = (bg.flip & 1) != 0;
    const int64_t left = bg.frameX + (flip ? excess : 0);
    const int64_t width = bg.frameWidth - excess;
    const int64_t height = std::min<int64_t>(bg.frameHeight, shownHeight);

    const FixedRect& scissor = rdp.scissor();
    const int64_t leftClip = rdp.scissorLeftOrigin() != 0 ? std::max<int64_t>(scissor.ulx - left, 0) : 0;
    const int64_t rightClip = rdp.scissorRightOrigin() == 0x400 ? 0 : std::max<int64_t>(left + width - scissor.lrx, 0);
    const int64_t topClip = std::max<int64_t>(scissor.uly - bg.frameY, 0);
    const int64_t bottomClip = std::max<int64_t>(bg.frameY + height - scissor.lry, 0);
    const int64_t drawnWidth = width - leftClip - rightClip;
    const int64_t drawnHeight = height - topClip - bottomClip;
    if (drawnWidth <= 0 || drawnHeight <= 0) return;

    int64_t t0 = ((topClip * sh) >> 7) + bg.imageY;
    int64_t s0 = ((sw * (flip ? rightClip : leftClip)) >> 7) + bg.imageX;
    int64_t originY = bg.imageYOrigin;
    const int64_t rowSpan = imageWidth * 8, imageSpan = imageHeight * 8;
    if (s0 >= rowSpan) {
        const int64_t wraps = s0 / rowSpan;
        s0 -= wraps * rowSpan;
        t0 += 32 * wraps;
    }
    if (t0 >= imageSpan) {
        const int64_t wraps = t0 / imageSpan;
        t0 -= wraps * imageSpan;
        originY -= wraps * imageSpan;
    }

    int64_t adjust = 0;
    if ((rsp.objRenderMode & 8) != 0) {
        adjust = (rdp.otherModeH & 0x3000) == 0x2000 ? 1 : (state->enhancementConfig->fixBilerpMismatch ? 0 : 1);
    }
    const uint8_t fmt = bg.fmt & 7, siz = bg.siz & 3;
    const int64_t q = 512 >> siz;
    int64_t covered = 10240, budget = 480;
    if (siz != 3) {
        covered = std::min<int64_t>(int64_t{bg.frameWidth} * sw / 128 + 32 * adjust, rowSpan);
        budget = fmt == 2 ? 256 : 512;
    }
    const int64_t words = (covered + q - 1) / q + 1;
    const int64_t k = budget / words - adjust;
    // Not one row of the image fits TMEM: nothing can be drawn.
    if (k <= 0) return;
    const int64_t stripHeight = (k << 20) / sh;
    const int64_t stride = (rowSpan / q) * 8;
    int64_t m = floorDivide((t0 - originY) * 32, sh) * 1024;
    const int64_t strip = floorDivide(m, stripHeight);
    m -= (stripHeight * strip) & ~int64_t{0x3FF};
    const int64_t imageRows = imageHeight / 4;
    int64_t row = static_cast<int16_t>(((sh * (m >> 10)) >> 10) + k * strip + originY / 32);
    if (row < 0) {
        row += imageRows;
    } else if (row >= imageRows) {
        row -= imageRows;
    }
    // Records that still point outside the image have no row to start from.
    if (row < 0 || row >= imageRows) return;
    const int64_t subRow = ((sh * (m >> 10)) >> 5) & 0x1F;
    const uint32_t image = rsp.fromSegmented(bg.image);
    const int64_t x = (s0 / q) * 8;
    const uint32_t start = image + static_cast<uint32_t>(row * stride + x);
    const int64_t sStart = flip ? -((sw * drawnWidth) >> 7) - (s0 & (q - 1)) : (s0 & (q - 1));
    const uint8_t loadSiz = siz == 3 ? 3 : 2;
    rdp.setTile(7, 0, loadSiz, static_cast<uint16_t>(words), 0, 0, 0, 0, 0, 0, 0, 0);
    rdp.setTile(0, fmt, siz, static_cast<uint16_t>(words), 0, bg.palette & 0xF, 1, 1, 15, 15, 0, 0);

    const int32_t drawLeft = static_cast<int32_t>(left + leftClip);
    const int32_t drawRight = static_cast<int32_t>(left + width - rightClip);
    state->beginDrawGroup(owner);
    if (state->enhancementConfig->framebufferFastPath) {
        const uint16_t imageWords = static_cast<uint16_t>(std::clamp<int64_t>(stride / 2, 1, 4096));
        rdp.setTextureImage(0, loadSiz, imageWords, start);
        rdp.setTileSize(0, tileField(sStart), tileField(subRow), tileField(imageWidth + sStart),
                        tileField(imageHeight + subRow));
        const uint16_t lrs = tileField(int64_t{imageWords} * 4 - 4);
        const uint16_t lrt = tileField(imageHeight - 4);
        uint64_t hash = 0;
        const bool loaded = rdp.hashSpriteTexture(7, 0, 0, lrs, lrt, fmt, siz, bg.palette, bg.flip, hash) ||
                            rdp.loadTileCopyFromFramebuffer(7, 0, 0, lrs, lrt);
        if (loaded) {
            const int32_t top = static_cast<int32_t>((bg.frameY + topClip) & ~int64_t{3});
            rdp.setTileTextureHash(0, hash);
            rdp.loadTile(7, 0, 0, lrs, lrt);
            rdp.texRect(drawLeft, top, drawRight, top + static_cast<int32_t>(drawnHeight), 0, stepField(sStart),
                        stepField(subRow), stepField(sw), stepField(sh), false);
            rdp.clearTileTextureHash(0);
            state->endDrawGroup();
            return;
        }
    }

    rdp.setTileSize(0, 0, 0, 0, 0);
    BackgroundStrip loader{
        state, image, start, imageRows - row, stride, x, imageRows, words, adjust, x + words * 8 > stride ? 1 : 0, loadSiz};
    int64_t top = (bg.frameY + topClip) >> 2;
    const int64_t end = (bg.frameY + topClip + drawnHeight) >> 2;
    int64_t accumulator = ((stripHeight * strip) & 0x3FF) + stripHeight - m;
    int64_t stripRows = k - ((sh * (m >> 10)) >> 10);
    int64_t t = subRow;
    while (top < end) {
        int64_t screenRows = accumulator >> 10;
        accumulator = (accumulator & 0x3FF) + stripHeight;
        if (screenRows <= 0) {
            loader.advance(stripRows);
        } else {
            int64_t count = stripRows;
            if (top + screenRows > end) {
                const int64_t overshoot = top + screenRows - end;
                count = std::clamp<int64_t>(stripRows - ((overshoot * sh) >> 10) + 1, 1, stripRows);
                screenRows = end - top;
            }
            loader.loadStrip(count);
            rdp.texRect(drawLeft, static_cast<int32_t>(top * 4), drawRight, static_cast<int32_t>((top + screenRows) * 4), 0,
                        stepField(sStart), stepField(t), stepField(sw), stepField(sh), false);
            top += screenRows;
        }
        stripRows = k;
        t = 0;
    }
    state->endDrawGroup();
}

}  // namespace

void bg1Cycle(InterpreterState* state, const uint32_t*& c) {
    RSP& rsp = *state->rsp;
    copyRecord(state, c[1], 40);
    const BackgroundRecord bg = readBackground(Record(rsp, 0));
    const RectModeScope mode(*state->rdp, backgroundRectMode(state));
    const int32_t offset = widescreenOffsetFor(rsp.fromSegmented(bg.image));
    const FixedRect fill(bg.frameX, bg.frameY, bg.frameX + std::min<int32_t>(offset, bg.frameWidth),
                         bg.frameY + bg.frameHeight);
    drawScaledBackground(state, bg, groupOwner(state, c[1]));
    if (fill.ulx < fill.lrx) fillWidescreenStrip(state, fill);
}

void objRectangle(InterpreterState* state, const uint32_t*& c) {
    copyRecord(state, c[1], 24);
    drawObjectRectangle(state, 0, false);
}
void objRectangleR(InterpreterState* state, const uint32_t*& c) {
    copyRecord(state, c[1], 24);
    drawObjectRectangle(state, 0, true);
}
void objSprite(InterpreterState* state, const uint32_t*& c) {
    copyRecord(state, c[1], 24);
    drawObjectSprite(state, 0);
}
void objMoveMem(InterpreterState* state, const uint32_t*& c) {
    RSP& rsp = *state->rsp;
    copyRecord(state, c[1], field(c[0], 16, 8) + 1);
    const Record r(rsp, 0);
    float* m = rsp.object2DMatrix;
    uint32_t at = 0;
    if (field(c[0], 0, 16) == 0) {
        for (uint32_t i = 0; i < 4; ++i) m[i] = static_cast<float>(r.s32(i * 4) / 65536.0);
        at = 16;
    }
    m[4] = r.s16(at) / 4.0f;
    m[5] = r.s16(at + 2) / 4.0f;
    m[6] = r.u16(at + 4) / 1024.0f;
    m[7] = r.u16(at + 6) / 1024.0f;
}
void setObjRenderMode(InterpreterState* state, const uint32_t*& c) {
    state->rsp->objRenderMode = c[1];
    state->markDrawAttribute(DrawAttribute::ObjectRenderMode);
}
void moveWord(InterpreterState* state, const uint32_t*& c) {
    if (field(c[0], 0, 8) != 8) {
        GBI_F3D::moveWord(state, c);
        return;
    }
    state->rsp->objectStatus[(field(c[0], 8, 16) & 0xC) / 4] = c[1];
}
// The object texture commands: the texture record, then what follows it.
void objLoadTexture(InterpreterState* state, const uint32_t*& c) {
    copyRecord(state, c[1], (c[0] + 1) & 0xFF);
    loadObjectTexture(state, 0);
}
void objLoadTextureSprite(InterpreterState* state, const uint32_t*& c) {
    objLoadTexture(state, c);
    drawObjectSprite(state, 24);
}
void objLoadTextureRectangle(InterpreterState* state, const uint32_t*& c) {
    objLoadTexture(state, c);
    drawObjectRectangle(state, 24, false);
}
void objLoadTextureRectangleR(InterpreterState* state, const uint32_t*& c) {
    objLoadTexture(state, c);
    drawObjectRectangle(state, 24, true);
}
// A texture rectangle only when its RDP-half commands follow it.
namespace {
void textureRectangleAfter(InterpreterState* state, const uint32_t*& c, uint32_t halfOpcode) {
    if (followingCommandsInside(state, c, 1) && (c[2] >> 24) == halfOpcode) GBI_RDP::textureRectangle(state, c);
}
}  // namespace
void textureRectangle(InterpreterState* state, const uint32_t*& c) { textureRectangleAfter(state, c, 0xB4); }

void taskStart(InterpreterState* state) {
    RSP& rsp = *state->rsp;
    rsp.objRenderMode = 0;
    const float identity[8] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f};
    std::copy(std::begin(identity), std::end(identity), rsp.object2DMatrix);
    std::fill(std::begin(rsp.objectStatus), std::end(rsp.objectStatus), 0u);
    rsp.objectTextureLoaded = 0;
}

void setup(GBI& gbi) {
    GBIHandler* h = gbi.handlers.data();
    h[0x00] = &GBI_F3D::extendedMagic;
    h[0x01] = &bg1Cycle;
    h[0x02] = &bgCopy;
    h[0x03] = &objRectangle;
    h[0x04] = &objSprite;
    h[0x05] = &objMoveMem;
    h[0x06] = &GBI_F3D::displayList;
    h[0xB1] = &setObjRenderMode;
    h[0xB2] = &objRectangleR;
    h[0xB3] = &GBI_F3D::rdpHalf2;
    h[0xB4] = &GBI_F3D::rdpHalf1;
    h[0xB8] = &GBI_F3D::endDisplayList;
    h[0xB9] = &GBI_F3D::setOtherModeL;
    h[0xBA] = &GBI_F3D::setOtherModeH;
    h[0xBC] = &moveWord;
    h[0xC1] = &objLoadTexture;
    h[0xC2] = &objLoadTextureSprite;
    h[0xC3] = &objLoadTextureRectangle;
    h[0xC4] = &objLoadTextureRectangleR;
    h[0xE4] = &textureRectangle;
    h[0xFD] = &GBI_F3D::setTextureImage;
    h[0xFE] = &GBI_F3D::setDepthImage;
    h[0xFF] = &GBI_F3D::setColorImage;
    gbi.constants = {{1, 0x1}, {3, 0x2}, {5, 0x4}, {7, 0x200}, {8, 0x1000}, {10, 0x3000}};
    gbi.taskStartHandler = &taskStart;
}

}  // namespace GBI_S2DEX

namespace GBI_S2DEX2 {

void moveWord(InterpreterState* state, const uint32_t*& c) {
    if (field(c[0], 16, 8) != 8) GBI_F3DEX2::moveWord(state, c);
}
void textureRectangle(InterpreterState* state, const uint32_t*& c) { GBI_S2DEX::textureRectangleAfter(state, c, 0xE1); }
void taskStart(InterpreterState* state) {
    GBI_S2DEX::taskStart(state);
    state->rsp->objectTextureLoaded = 0x80;
}

void setup(GBI& gbi) {
    GBI_F3DEX2::setupListCommands(gbi);
    GBIHandler* h = gbi.handlers.data();
    h[0x05] = &GBI_S2DEX::objLoadTexture;
    h[0x06] = &GBI_S2DEX::objLoadTextureSprite;
    h[0x07] = &GBI_S2DEX::objLoadTextureRectangle;
    h[0x08] = &GBI_S2DEX::objLoadTextureRectangleR;
    h[0x09] = &GBI_S2DEX::bg1Cycle;
    h[0x0A] = &GBI_S2DEX::bgCopy;
    h[0x0B] = &GBI_S2DEX::setObjRenderMode;
    h[0xDB] = &moveWord;
    h[0xE4] = &textureRectangle;
    gbi.taskStartHandler = &taskStart;
    gbi.microcodeLoadHandler = &taskStart;
}

}  // namespace GBI_S2DEX2

}  // namespace Vexa
