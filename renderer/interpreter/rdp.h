#pragma once
// The interpreter's model of the console's rasteriser state: TMEM, the images,
// the eight tiles, other modes, combine, colours and scissor with their stacks,
// and the renderer's own alignment records and flags. Setters mark the draw
// attribute the value feeds, so the next draw flushes the previous one.
#include <array>
#include <climits>
#include <cstdint>
#include <vector>

#include "draw_call.h"
#include "fixed_rect.h"
#include "framebuffer_manager.h"
#include "texture_tile.h"

namespace Vexa {

class InterpreterState;

// Moves rectangles and scissors for wide screens: an origin places an edge at
// a fraction (x/1024) of the colour image's width; offsets move edges
// (quarter pixels); the result is clamped to the bounds.
struct AlignRecord {
    uint16_t leftOrigin = kNoOrigin;
    uint16_t rightOrigin = kNoOrigin;
    int32_t leftOffset = 0;
    int32_t topOffset = 0;
    int32_t rightOffset = 0;
    int32_t bottomOffset = 0;
    int32_t minX = INT_MIN;
    int32_t minY = INT_MIN;
    int32_t maxX = INT_MAX;
    int32_t maxY = INT_MAX;
};

class RDP {
public:
    static constexpr int32_t kStackDepth = 16;

    explicit RDP(InterpreterState* state);

    void reset();
    // The per-frame part of reset: alignment, extended flags, rectangle mode.
    void resetAlign();

    // Guest addresses keep 24 bits, or 31 with bit 31 set under extended addressing.
    uint32_t maskAddress(uint32_t address) const;

    void setColorImage(uint8_t format, uint8_t siz, uint16_t width, uint32_t address);
    void setDepthImage(uint32_t address);
    void setTextureImage(uint8_t format, uint8_t siz, uint16_t width, uint32_t address);
    // Opens a new framebuffer pair when an image changed (or none is open yet).
    void checkFramebufferPair();
    // x moved by `origin` 1024ths of the colour image's width (none from 2048).
    uint32_t movedFromOrigin(uint32_t x, uint16_t origin) const;
    // Closes the current pair when a load reads rows it drew.
    void checkImageOverlap(uint32_t start, uint32_t end);

    void setTile(uint8_t tile, uint8_t fmt, uint8_t siz, uint16_t line, uint16_t tmem, uint8_t palette, uint8_t cmt,
                 uint8_t cms, uint8_t maskt, uint8_t masks, uint8_t shiftt, uint8_t shifts);
    void setTileSize(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
    void setTileTextureHash(uint8_t tile, uint64_t hash);
    void clearTileTextureHash(uint8_t tile);

    void setOtherMode(uint32_t high, uint32_t low);
    // The set-combine command's first word in the low half, second in the high.
    void setCombine(uint64_t combine);
    void setEnvColor(uint32_t color);
    void setBlendColor(uint32_t color);
    void setFogColor(uint32_t color);
    void setPrimColor(uint8_t lodFraction, uint8_t minLevel, uint32_t color);
    void setPrimDepth(uint16_t z, uint16_t dz);
    void setFillColor(uint32_t color);
    void setConvert(int32_t k0, int32_t k1, int32_t k2, int32_t k3, int32_t k4, int32_t k5);
    void setKeyR(uint32_t center, uint32_t scale, uint32_t width);
    void setKeyGB(uint32_t centerG, uint32_t scaleG, uint32_t widthG, uint32_t centerB, uint32_t scaleB);

    void pushCombine();
    void popCombine();
    void pushEnvColor();
    void popEnvColor();
    void pushPrimColor();
    void popPrimColor();
    void pushBlendColor();
    void popBlendColor();
    void pushFogColor();
    void popFogColor();
    void pushFillColor();
    void popFillColor();
    void pushScissor();
    void popScissor();

    void setScissor(uint8_t mode, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry);
    void setScissorAligned(uint8_t mode, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, const AlignRecord& align);
    void setRectAlign(const AlignRecord& align) { rectAlign = align; }
    void setScissorAlign(const AlignRecord& align) { scissorAlign = align; }
    void setRectAlignMode(uint8_t mode) { rectAlignMode = mode; }
    void setRectUpscale(bool on);
    void setFilterMode(uint32_t mode);
    void setScaleLOD(bool on);

    // Rectangles: each becomes a draw call of two triangles of a rectangle
    // projection. Coordinates in quarter pixels, S and T in 1/32 texel, the
    // steps in 1/1024 texel per pixel.
    void fillRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry);
    void fillRectAligned(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, const AlignRecord& align);
    void texRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s, int16_t t, int16_t dsdx,
                 int16_t dtdy, bool flip);
    void texRectAligned(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s, int16_t t, int16_t dsdx,
                        int16_t dtdy, bool flip, const AlignRecord& align);
    void drawRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s, int16_t t, int16_t dsdx,
                  int16_t dtdy, bool flip, const AlignRecord& align);
    // Texture loads: each updates the tile, checks what it reads against the
    // framebuffers and is recorded in the workload; TMEM is filled when the
    // recorded loads are executed.
    void loadTile(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
    void loadBlock(uint8_t tile, uint16_t sl, uint16_t tl, uint16_t sh, uint16_t dxt);
    void loadTLUT(uint8_t tile, uint16_t sl, uint16_t tl, uint16_t sh, uint16_t th);
    enum class TransferMode { Record, Execute };
    void loadTileMemory(const TileDescriptor& tile, const TextureImage& image, TransferMode mode);
    void loadBlockMemory(const TileDescriptor& tile, const TextureImage& image, TransferMode mode);
    void loadTLUTMemory(const TileDescriptor& tile, const TextureImage& image, TransferMode mode);
    // Copies a recorded load into TMEM.
    void executeLoad(const LoadOperation& load);
    void loadFromFramebuffer(uint32_t tmemWord, uint32_t wordCount, uint32_t wrapMask, uint32_t start, uint32_t end,
                             uint32_t lineWidth, uint32_t rows, bool rgba32, bool region);
    // The sprite microcode's fast paths: a hash of the sprite's image in RDRAM
    // (true when a texture pack replaces it), and whether a tile copy of a
    // framebuffer covers the load.
    bool hashSpriteTexture(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt, uint8_t field1,
                           uint8_t field2, uint16_t field3, uint16_t field4, uint64_t& hash);
    bool loadTileCopyFromFramebuffer(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);

    // Widens the sampled texel range of every tile of the current draw.
    void extendTexelRange(float s, float t);

    // The entries at the stack positions.
    const uint32_t* combine() const { return combineStack[combineLevel - 1]; }
    const float* envColor() const { return envColorStack[envColorLevel - 1]; }
    const float* primColor() const { return primColorStack[primColorLevel - 1]; }
    const float* primLOD() const { return primLODStack[primColorLevel - 1]; }
    const float* primDepth() const { return primDepthStack[primDepthLevel - 1]; }
    const float* blendColor() const { return blendColorStack[blendColorLevel - 1]; }
    const float* fogColor() const { return fogColorStack[fogColorLevel - 1]; }
    uint32_t fillColor() const { return fillColorStack[fillColorLevel - 1]; }
    const FixedRect& scissor() const { return scissorStack[scissorLevel - 1]; }
    uint8_t scissorMode() const { return scissorModeStack[scissorLevel - 1]; }
    uint16_t scissorLeftOrigin() const { return scissorLeftOrigins[scissorLevel - 1]; }
    uint16_t scissorRightOrigin() const { return scissorRightOrigins[scissorLevel - 1]; }
    // Quarter pixels of a scissor or rectangle origin on the colour image.
    int32_t originShift(uint16_t origin) const;

    std::array<uint8_t, 4096> tmem{};
    TextureImage texture;
    std::array<TileDescriptor, 8> tiles{};
    std::array<uint64_t, 8> tileTextureHashes{};
    struct {
        uint32_t address = 0;
        uint8_t fmt = 0;
        uint8_t siz = 0;
        uint16_t width = 0;
    } colorImage;
    uint8_t colorImageChanged = 0;
    uint32_t depthImageAddress = 0;
    uint8_t depthImageChanged = 0;
    AlignRecord rectAlign;
    AlignRecord scissorAlign;
    uint16_t scissorLeftOrigins[kStackDepth] = {};
    uint16_t scissorRightOrigins[kStackDepth] = {};
    uint8_t rectAlignMode = 0;
    uint32_t extendedFlags = 0;
    std::vector<LoadOperation> loadRecord;  // per TMEM word, the last load replayed there
    InterpreterState* state;
    uint32_t otherModeL = 0;
    uint32_t otherModeH = 0;
    uint32_t combineStack[kStackDepth][2] = {};
    float envColorStack[kStackDepth][4] = {};
    float primColorStack[kStackDepth][4] = {};
    float primLODStack[kStackDepth][4] = {};
    float primDepthStack[kStackDepth][4] = {};
    float blendColorStack[kStackDepth][4] = {};
    float fogColorStack[kStackDepth][4] = {};
    uint32_t fillColorStack[kStackDepth] = {};
    FixedRect scissorStack[kStackDepth];
    uint8_t scissorModeStack[kStackDepth] = {};
    int32_t combineLevel = 1;
    int32_t envColorLevel = 1;
    int32_t primColorLevel = 1;
    int32_t primDepthLevel = 1;
    int32_t blendColorLevel = 1;
    int32_t fogColorLevel = 1;
    int32_t fillColorLevel = 1;
    int32_t scissorLevel = 1;
    int32_t convertK[6] = {};
    float keyCenter[4] = {};
    float keyScale[4] = {};
    // The TMEM regions the last load from a framebuffer recorded.
    std::vector<TMEMRegion*> tileCopies;
    uint8_t explicitQuad = 0;
    float quadPositions[4][2] = {};
    float quadTexcoords[4][2] = {};

private:
    void recordLoad(uint32_t type, uint8_t tile);
    void pixelSizeMessage(const char* command, uint8_t tile);
    void applyScissor(uint8_t mode, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, const AlignRecord& align,
                      bool allowExpand);
};

}  // namespace Vexa
