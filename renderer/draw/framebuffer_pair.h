#pragma once
// One colour/depth image pair of a game frame with the projections it drew
// under and their draw calls.
#include <cstdint>
#include <vector>

#include "draw_call.h"
#include "fixed_rect.h"
#include "framebuffer_operation.h"

namespace Vexa {

// The lights seen by a projection's draws. The estimate built from them is
// the frame processing's; until it exists the lights are kept as they came.
struct LightAccumulator {
    struct Light {
        uint8_t bytes[16];
        bool point;
    };
    std::vector<Light> lights;
    uint32_t estimatedCount = 0;

    void add(const uint8_t* light, bool point);
    void estimate(uint32_t lightCount) { estimatedCount = lightCount; }
};

// A light that the interpreter estimated for a workload, as the shaders read
// it (80 bytes).
struct EstimatedLight {
    uint8_t bytes[80] = {};
};
static_assert(sizeof(EstimatedLight) == 80);

struct Projection {
    enum Kind : uint32_t { Perspective = 1, Orthographic = 2, Rectangle = 3 };
    uint32_t kind = Perspective;
    uint32_t transformIndex = 0;
    std::vector<DrawCall> drawCalls;
    LightAccumulator lights;
    FixedRect scissor;
    std::vector<EstimatedLight> estimatedLights;
    // How many of the lights above the game frame's camera grouping added
    // (the last ones), so that grouping the same frame again replaces them.
    uint32_t groupedLightCount = 0;

    void addLight(const EstimatedLight& light) { estimatedLights.push_back(light); }

    // Drawn through the RSP rather than as a rectangle.
    bool isRSPDraw() const { return kind == Perspective || kind == Orthographic; }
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
    std::vector<uint32_t> discards;
    std::vector<Projection> projections;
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
} // namespace FlushReason

} // namespace Vexa
