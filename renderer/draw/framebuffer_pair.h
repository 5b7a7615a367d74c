#pragma once
// One colour/depth image pair of a game frame with the projections it drew
// under and their draw calls.
#include <cstdint>
#include <vector>

#include "draw_call.h"
#include "fixed_rect.h"
#include "framebuffer_operation.h"
#include "reused_list.h"

namespace Vexa {

// One light of a scene, as the renderer's lights presets store it.
struct SceneLight {
    float position[3] = {};
    float direction[3] = {};
    float diffuseColor[3] = {};
    float attenuationRadius = 0.0f;
    float pointRadius = 0.0f;
    float spotFalloffCosine = 0.0f;
    float spotMaxCosine = 0.0f;
    float specularColor[3] = {};
    float shadowOffset = 0.0f;
    float attenuationExponent = 0.0f;
    float flickerIntensity = 0.0f;
    uint32_t groupBits = 0;
};
static_assert(sizeof(SceneLight) == 80);

// The RSP lights a projection's draws used, from which one scene light is
// estimated at the frame's end. Lights are the RSP's 16-byte records in the
// host order of RDRAM words: byte 0 the type, bytes 1-3 blue, green and red,
// bytes 9-11 the signed direction z, y and x.
struct LightAccumulator {
    struct DirectionalLight {
        float direction[4];  // x, y, z, 0
        float colorSum[4];   // colours weighted by their squared length
        float weightSum;
    };
    std::vector<DirectionalLight> directionalLights;
    std::vector<DirectionalLight> pointLights;  // emptied with the rest; not gathered yet
    float ambientSum[4] = {};
    uint32_t ambientCount = 0;

    void reset();
    // Lights of one direction add up; with `skipPointLights` a light whose
    // type byte is not 0 is left out.
    void addDirectionalLight(const uint8_t* light, bool skipPointLights);
    void addAmbientLight(const uint8_t* light);
    // A far light along the heaviest direction, with its mean colour times
    // `intensity` and half of that as specular colour; a default light from
    // above when no direction has weight.
    SceneLight estimate(float intensity, float distance) const;
};

// A light that the interpreter estimated for a workload, as the shaders read
// it (80 bytes).
struct EstimatedLight {
    uint8_t bytes[80] = {};
};
static_assert(sizeof(EstimatedLight) == 80);

struct Projection {
    // ScreenTriangles: triangles sent straight to the RDP, in native pixels.
    enum Kind : uint32_t { Perspective = 1, Orthographic = 2, Rectangle = 3, ScreenTriangles = 4 };
    uint32_t kind = Perspective;
    uint32_t transformIndex = 0;  // also the index into the workload's viewport records
    ReusedList<DrawCall> drawCalls;
    LightAccumulator lightAccumulator;
    // The estimated lights; the first `lightCount` are live.
    std::vector<SceneLight> lights;
    uint32_t lightCount = 0;
    FixedRect scissor;
    std::vector<EstimatedLight> estimatedLights;
    // How many of the lights above the game frame's camera grouping added
    // (the last ones), so that grouping the same frame again replaces them.
    uint32_t groupedLightCount = 0;

    void addLight(const EstimatedLight& light) { estimatedLights.push_back(light); }

    // Drawn through the RSP rather than as a rectangle.
    bool isRSPDraw() const { return kind == Perspective || kind == Orthographic; }
    void addLight(const SceneLight& light);
    // Empty for reuse: no kind, draws or lights, an empty rectangle; the
    // storage of draws and lights stays.
    void reset();
};

struct FramebufferPair {
    uint32_t colorAddress = 0;
    uint8_t colorFormat = 0;
    uint8_t colorSiz = 0;
    uint16_t colorWidth = 0;
    uint32_t depthAddress = 0;
    bool colorChanged = false;  // the colour framebuffer was new, resized or overwritten
    bool depthChanged = false;
    bool syncRequired = false;  // framebuffers must be synchronised before drawing
    bool depthCompare = false;
    bool depthUpdate = false;
    bool fillRectOnly = true;  // every draw is a fill-mode rectangle
    bool depthClear = false;
    bool depthOnly = false;
    std::vector<FramebufferOperation> startOperations;
    std::vector<FramebufferOperation> endOperations;
    std::vector<uint32_t> discards;  // RDRAM addresses of framebuffers erased before the pair
    ReusedList<Projection> projections;
    FixedRect scissor;
    FixedRect drawColorRect;
    FixedRect drawDepthRect;
    uint32_t cycleTypeCounts[4] = {};
    // Draws per RDP colour-dither selection (other-mode high bits 6-7: magic
    // square, Bayer, noise, none).
    uint32_t ditherCounts[4] = {};
    uint32_t drawCallCount = 0;
    uint32_t displayListAddress = 0;
    uint64_t displayListCounter = 0;
    uint32_t flushReason = 0;

    // Empty for reuse, keeping the storage of its lists; the colour and depth
    // images are the caller's to set.
    void reset();
    // Appends a projection; returns its index.
    uint32_t addProjection(uint32_t kind, uint32_t transformIndex);
    // The last projection has that kind and transform.
    bool findLastProjection(uint32_t kind, uint32_t transformIndex) const;
    // Appends a draw to the last projection (there must be one) and keeps the
    // pair's counts and depth flags.
    void addDrawCall(const DrawCall& call);
    // No draw and no framebuffer operation (the erase list does not count).
    bool isEmpty() const { return drawCallCount == 0 && startOperations.empty() && endOperations.empty(); }
    // False when the pair is one rectangle that only overlays its image with
    // the blend colour wherever the framebuffer's alpha is not zero, which
    // searches for the picture shown pass over.
    bool isBlenderSafe() const;
};

// Why a framebuffer pair was closed.
namespace FlushReason {
enum : uint32_t {
    None = 0,
    SamplesColorImage = 1,
    SamplesDepthImage = 2,
    ColorImageChanged = 3,
    DepthImageChanged = 4,
    ProcessedAllDisplayLists = 5,
};
}  // namespace FlushReason

}  // namespace Vexa
