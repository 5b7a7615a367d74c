#pragma once
// A draw call as the interpreter fills it, and the bits of the state changes
// that end one draw and start the next.
#include <cstdint>

#include "fixed_rect.h"

namespace Vexa {

// Bit numbers of the pending draw attributes.
namespace DrawAttribute {
enum : uint32_t {
    Zero = 0,
    UID = 1,
    Tris = 2,
    Scissor = 5,
    Combine = 7,
    Texture = 8,
    OtherMode = 9,
    GeometryMode = 11,
    PrimColor = 12,
    EnvColor = 13,
    FogColor = 14,
    FillColor = 15,
    BlendColor = 16,
    Lights = 18,
    FramebufferPair = 21,
    PrimDepth = 22,
    Convert = 23,
    Key = 24,
    ObjectRenderMode = 25,
    Extended = 26,
    ExtendedFlags = 27,
};
// Every attribute: the first draw applies them all.
inline constexpr uint32_t kAll = 0x0FFFFFFF;
}  // namespace DrawAttribute

// An origin of 2048 or more places nothing.
inline constexpr uint16_t kNoOrigin = 2048;

// The key of a specialised raster shader: the combiner words, the other modes
// and the shader flags of a draw, as the frame's end builds them.
struct ShaderDescription {
    uint32_t combine[2] = {};
    uint32_t otherModeL = 0;
    uint32_t otherModeH = 0;
    uint32_t flags = 0;

    bool operator==(const ShaderDescription&) const = default;
    // XXH3-64 of the 20 bytes: the shader cache's key.
    uint64_t hash() const;
};
static_assert(sizeof(ShaderDescription) == 20);

// The bits of `ShaderDescription::flags`.
namespace ShaderFlag {
enum : uint32_t {
    Rectangle = 1u << 0,
    NoNearClipping = 1u << 1,
    Culling = 1u << 2,
    SmoothShading = 1u << 3,
    LinearFiltering = 1u << 4,
    BlenderApproximationShift = 5,
    DifferentTiles = 1u << 7,
    TMEMOverflow = 1u << 8,
    Tile0ModesShift = 9,
    Tile1ModesShift = 13,
    UsesTexel0 = 1u << 17,
    UsesTexel1 = 1u << 18,
    Tile0SamplerShift = 19,
    Tile1SamplerShift = 23,
    Upscaled = 1u << 27,
    ScaleLOD = 1u << 28,
    HDR = 1u << 29,
    SampleCountShift = 30,
};
}  // namespace ShaderFlag

// What the GPU reads of a draw's colours and constants.
struct DrawParameters {
    float primColor[4] = {};
    float primLODFrac = 0.0f;
    float primMinLevel = 0.0f;
    float primDepthZ = 0.0f;
    float primDepthDeltaZ = 0.0f;
    float envColor[4] = {};
    float fogColor[4] = {};
    float blendColor[4] = {};
    float keyCenter[3] = {};
    float keyScale[3] = {};
    int32_t convertK[6] = {};
};

struct DrawCall {
    uint32_t callIndex = 0;
    uint16_t minWorldMatrix = 0xFFFF;
    uint16_t maxWorldMatrix = 0;
    uint32_t triangleCount = 0;
    FixedRect rect;
    int16_t rectDsdx = 0;
    int16_t rectDtdy = 0;
    uint16_t rectLeftOrigin = kNoOrigin;
    uint16_t rectRightOrigin = kNoOrigin;
    FixedRect scissor;
    uint16_t scissorLeftOrigin = kNoOrigin;
    uint16_t scissorRightOrigin = kNoOrigin;
    uint32_t combine[2] = {};
    uint32_t otherModeL = 0;
    uint32_t otherModeH = 0;
    float primColor[4] = {};
    float primLODFrac = 0.0f;
    float primMinLevel = 0.0f;
    float primDepthZ = 0.0f;
    float primDepthDeltaZ = 0.0f;
    float envColor[4] = {};
    float fogColor[4] = {};
    float blendColor[4] = {};
    float keyCenter[3] = {};
    float keyScale[3] = {};
    int32_t convertK[6] = {};
    uint32_t fillColor = 0;
    uint32_t firstTextureTile = 0;
    uint32_t textureTileCount = 0;
    uint32_t firstLoadOperation = 0;
    uint32_t loadOperationCount = 0;
    uint8_t rectAlignMode = 0;
    uint8_t scissorMode = 0;
    uint8_t textureOn = 0;
    uint8_t textureTile = 0;
    uint8_t textureLevels = 0;
    uint8_t noNearClipping = 0;
    uint32_t geometryMode = 0;
    uint32_t objRenderMode = 0;
    uint32_t cullMask = 0;
    uint32_t shadingSmoothMask = 0;
    uint8_t vertexTestMode = 0;
    uint32_t vertexTestIndex = 0;
    uint32_t extendedFlags = 0;
    uint32_t changedAttributes = 0;
    // Completed at the frame's end.
    ShaderDescription shaderDescription;
    uint32_t rasterIndexStart = 0;  // first index in the rectangle index list
    uint32_t rspIndexStart = 0;     // first index in the RSP face-index list
    uint32_t presetMatch = 0;
    uint8_t presetEnabled = 1;
    // RGBA8 colour that replaces the draw's output while the inspector
    // highlights it; 0 = none.
    uint32_t highlightColor = 0;

    // Other-mode high bits 20-21: 0 one cycle, 1 two cycles, 2 copy, 3 fill.
    uint32_t cycleType() const { return (otherModeH >> 20) & 3; }
    // Both texture steps of a rectangle are one texel per pixel, either way.
    bool isRectOneToOne() const {
        return (rectDsdx == 1024 || rectDsdx == -1024) && (rectDtdy == 1024 || rectDtdy == -1024);
    }
};

}  // namespace Vexa
