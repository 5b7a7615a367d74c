#pragma once
// What the console's geometry microcode keeps between commands: matrix stacks,
// viewports, lights, segments, geometry and other modes, texture and fog
// parameters, transform groups and the vertex buffer. Vertices and the records
// they need are written into the workload being filled; the GPU transforms,
// lights and projects them later.
#include <array>
#include <bitset>
#include <cstdint>

#include "matrix.h"
#include "transform_group.h"

namespace Vexa {

class InterpreterState;
struct GBI;

class RSP {
public:
    static constexpr int32_t kModelViewDepth = 32;
    static constexpr int32_t kStackDepth = 16;
    static constexpr int32_t kGroupDepth = 256;
    static constexpr uint32_t kVertexCount = 256;
    static constexpr uint32_t kLightCount = 8;

    explicit RSP(InterpreterState* state);

    void reset();
    void resetTransformGroups();
    void setGBI(const GBI& gbi);
    void setNoN(bool noN);
    void setSegment(uint32_t index, uint32_t base) { segments[index & 0xF] = base; }
    uint32_t fromSegmented(uint32_t address) const;
    uint32_t fromSegmentedMasked(uint32_t address) const;

    void loadMatrix(uint32_t address, uint8_t parameter);
    void loadFloatMatrix(uint32_t address, uint8_t parameter);
    void applyMatrix(const Float4x4& matrix, uint32_t address, uint8_t parameter);
    void popMatrix(uint32_t count);
    void pushProjectionMatrix();
    void popProjectionMatrix();
    void insertMatrix(uint16_t offset, uint32_t value);
    void forceMatrix(uint32_t address);
    void computeModelViewProjection();
    void setModelViewChanged(bool changed) { modelViewChanged = changed; }
    void setExtendedViewMatrix(uint32_t address);
    void setExtendedProjectionMatrix(uint32_t address);

    void setViewport(uint32_t address);
    void setViewportWithOrigin(uint32_t address, uint16_t origin, int16_t xOffset, int16_t yOffset);
    void setViewportOrigin(uint16_t origin, int16_t xOffset, int16_t yOffset);
    void pushViewport();
    void popViewport();
    void setClipRatio(int16_t ratio);
    void setClipRatioValue(uint32_t index, int16_t value);

    void setLight(uint32_t index, uint32_t address);
    void setLightColor(uint32_t index, uint32_t color);
    void setLightCount(uint32_t count);
    void setLookAt(uint8_t which, uint32_t address);
    void setLookAtVectors(const float x[3], const float y[3]);
    void setFog(int32_t multiplier, int32_t offset);
    void setTexture(uint8_t tile, uint8_t level, uint8_t on, uint16_t sScale, uint16_t tScale);

    void setGeometryMode(uint32_t mask);
    void clearGeometryMode(uint32_t mask);
    void modifyGeometryMode(uint32_t keep, uint32_t set);
    void pushGeometryMode();
    void popGeometryMode();
    void setOtherMode(uint32_t high, uint32_t low);
    void setOtherModeL(uint32_t length, uint32_t shift, uint32_t data);
    void setOtherModeH(uint32_t length, uint32_t shift, uint32_t data);
    void pushOtherMode();
    void popOtherMode();
    void setColorImage(uint32_t format, uint32_t size, uint32_t width, uint32_t address);
    void setTextureImage(uint32_t format, uint32_t size, uint32_t width, uint32_t address);
    void setDepthImage(uint32_t address);

    // Pushes (or, with both trailing flags, edits by address) a transform group.
    void pushTransformGroup(uint32_t id, bool push, bool projection, uint8_t mode, const uint8_t components[12],
                            bool editFlag1, bool editFlag2);
    void popTransformGroups(uint8_t count, bool projection);
    // Records the current projection's transforms (when they changed) and adds
    // a projection of `kind` to the current framebuffer pair.
    void addCurrentProjection(uint32_t kind);
    // 1 (perspective) or 2 (orthographic) for the current projection.
    uint32_t currentProjectionKind() const;

    // Vertices and triangles.
    void loadVertices(uint32_t address, uint32_t count, uint32_t first);
    void loadColorIndexVertices(uint32_t address, uint32_t count, uint32_t first);
    void loadVerticesWithVelocity(uint32_t address, uint32_t count, uint32_t first);
    void setVertexColorBase(uint32_t address) { colorIndexBase = maskIndexAddress(address); }
    void setVertexOverride(uint8_t slot, bool enabled, uint32_t arrayAddress, uint32_t baseAddress);
    void modifyVertex(uint16_t vertex, uint16_t offset, uint32_t value);
    void addTriangle(uint32_t a, uint32_t b, uint32_t c) { drawTriangle(a, b, c, false); }
    void drawTriangle(uint32_t a, uint32_t b, uint32_t c, bool workloadIndices);
    // Return the command pointer to continue from: the branch target (minus one
    // command) when taken, else `command`.
    const uint32_t* branchZ(const uint32_t* command, uint32_t address, uint16_t vertex, uint32_t z);
    const uint32_t* branchW(const uint32_t* command, uint32_t address, uint16_t vertex, uint32_t w);
    void setForceBranch(bool force) { forceBranch = force; }
    void beginVertexTestZ(uint32_t vertex);
    void endVertexTestZ();

    const Float4x4& modelView() const { return modelViewStack[modelViewCount - 1]; }
    uint32_t geometryMode() const { return geometryModeStack[geometryModeCount - 1]; }

    InterpreterState* state;
    Float4x4 modelViewStack[kModelViewDepth];
    uint32_t modelViewSegmented[kModelViewDepth] = {};
    uint32_t modelViewPhysical[kModelViewDepth] = {};
    int32_t modelViewCount = 1;
    Float4x4 viewStack[kStackDepth];
    Float4x4 projectionStack[kStackDepth];
    Float4x4 viewProjStack[kStackDepth];
    Float4x4 inverseViewProjStack[kStackDepth];
    uint32_t projectionSegmented[kStackDepth] = {};
    uint32_t projectionPhysical[kStackDepth] = {};
    int32_t projectionCount = 1;
    uint16_t transformsIndex = 0;
    uint16_t worldIndex = 0;
    uint16_t fogIndex = 0;
    uint16_t lightIndex = 0;
    uint16_t lookAtField = 0;
    uint8_t lightSetCount = 0;
    uint8_t projectionChanged = 0;
    uint8_t inverseValid = 0;
    uint8_t viewportChanged = 0;
    Float4x4 combined;
    uint8_t modelViewChanged = 0;
    uint8_t combinedForced = 0;
    int32_t currentProjectionIndex = -1;
    struct Viewport {
        float scale[3];
        float translate[3];
    } viewports[kStackDepth] = {};
    int32_t viewportCount = 1;
    int16_t clipRatios[4] = {1, 1, -1, -1};
    std::array<std::array<uint8_t, 16>, kVertexCount> vertices{};
    std::array<uint32_t, kVertexCount> vertexWorkloadIndices{};
    std::bitset<kVertexCount> usedVertices;
    std::array<std::array<uint32_t, 4>, kLightCount> lights{};  // host-order words as in RDRAM
    uint32_t lightCount = 0;
    int32_t fogBase = 0;
    int32_t lightBase = 0;
    int32_t lightRecordCount = 0;
    int32_t lookAtBase = 0;
    uint32_t colorIndexBase = 0;
    uint8_t fogChanged = 0;
    uint8_t lightsChanged = 0;
    uint8_t lookAtChanged = 0;
    float lookAtX[3] = {};
    float lookAtY[3] = {};
    struct OtherMode {
        uint32_t low;
        uint32_t high;
    } otherModeStack[kStackDepth] = {};
    int32_t otherModeCount = 1;
    uint32_t geometryModeStack[kStackDepth] = {};
    int32_t geometryModeCount = 1;
    struct {
        uint8_t tile = 0;
        uint8_t levels = 0;
        uint8_t on = 0;
        uint16_t sScale = 0;
        uint16_t tScale = 0;
    } texture;
    uint32_t objRenderMode = 0;
    float fogMultiplier = 0.0f;
    float fogOffset = 0.0f;
    uint8_t noN = 0;
    uint32_t cullBothMask = 0;
    uint32_t cullFrontMask = 0;
    uint32_t projectionMask = 0;
    uint32_t loadMask = 0;
    uint32_t pushMask = 0;
    uint32_t shadingSmoothMask = 0;
    uint32_t segments[16] = {};
    std::array<uint8_t, 256> objectRecord{};
    uint32_t objectStatus[4] = {};
    uint8_t objectTextureLoaded = 0;
    float object2DMatrix[8] = {};
    uint16_t viewportOrigin = 0x0800;
    int16_t viewportOffsetX = 0;
    int16_t viewportOffsetY = 0;
    uint16_t viewportOrigins[kStackDepth] = {};
    uint8_t vertexTestMode = 0;
    uint32_t vertexTestVertex = 0;
    struct GroupStack {
        std::array<TransformGroup, kGroupDepth> groups{};
        int32_t count = 1;
        uint8_t changed = 0;
        int32_t workloadIndex = 0;
        const TransformGroup& top() const { return groups[count - 1]; }
    } modelViewGroups, projectionGroups;
    Float4x4 extendedView;
    Float4x4 extendedProjection;
    Float4x4 extendedViewProj;  // X = extended view x extended projection
    float extendedRows[3][4] = {};
    Float4x4 inverseExtendedView;
    Float4x4 inverseExtendedProjection;
    Float4x4 inverseExtendedViewProj;
    uint32_t overrideArray[2] = {};
    uint32_t overrideBase[2] = {};
    uint8_t overrideEnabled[2] = {};
    uint8_t forceBranch = 0;

private:
    // Which of the three vertex formats a routine processes (its size in bytes).
    enum class VertexFormat : uint32_t { Standard = 16, ColorIndex = 12, WithVelocity = 24 };
    void processVertices(uint32_t source, uint32_t first, uint32_t end, VertexFormat format);
    uint32_t maskIndexAddress(uint32_t address) const;
    // A direction turned by the upper three rows of X (lights and lookats).
    void turnByExtended(const float in[3], float out[3]) const;
    void setExtendedMatrix(uint32_t address, Float4x4& matrix, Float4x4& inverted);
};

}  // namespace Vexa
