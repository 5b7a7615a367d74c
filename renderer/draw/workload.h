#pragma once
// One game frame's content, as the interpreter fills it and the workload thread
// renders it, and the ring of four such frames.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framebuffer_pair.h"
#include "hand_over_ring.h"
#include "interpolated_lists.h"
#include "matrix.h"
#include "rdram_snapshot_buffer.h"
#include "texture_pool.h"
#include "texture_tile.h"
#include "transform_group.h"

namespace Vexa {

struct DebuggerLimits {
    uint32_t reserved = 0;
    int32_t framebufferPairLimit = -1;  // negative: no limit
    uint32_t limitColorAddress = 0;
    int32_t drawCallLimit = -1;
    float interpolationWeight = 1.0f;
};

// kind 0: a load operation (values[0] its index); 1: a texture tile (its
// index); 2: blender (pair, projection and draw-call indices).
struct WorkloadMessage {
    uint32_t kind = 0;
    std::string text;
    uint32_t values[3] = {};
};

// Consecutive draws of one owner (a sprite-microcode background or object).
struct DrawGroup {
    uint32_t pairIndex = 0;
    uint32_t projectionIndex = 0;
    uint32_t firstCall = 0;
    uint32_t drawCount = 0;
    const void* owner = nullptr;
};

struct RSPViewport {
    float scale[3];
    float translate[3];
};
struct RSPFog {
    float mul;
    float offset;
};
struct RSPLight {
    float posDir[3];
    float col[3];
    float colc[3];
    uint32_t kc, kl, kq;
};
struct RSPLookAt {
    float x[3];
    float y[3];
};

// The frame's draw content: per-vertex lists (one entry per workload vertex)
// and the records the vertices index.
struct DrawData {
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 3>> positionDeltas;
    std::vector<std::array<float, 2>> texcoords;
    std::vector<std::array<float, 2>> texcoordDeltas;
    std::vector<std::array<uint8_t, 4>> colors;  // colours or normals
    std::vector<uint16_t> viewProjIndices;
    std::vector<uint16_t> worldIndices;
    std::vector<uint16_t> fogIndices;
    std::vector<uint16_t> lightIndices;
    std::vector<uint8_t> lightCounts;
    std::vector<uint16_t> lookAtIndices;
    std::vector<std::array<float, 4>> transformedPositions;
    std::vector<std::array<float, 4>> screenPositions;
    std::vector<uint32_t> faceIndices;
    // {component index (2 x vertex, + 1 for z), raw value} of modified vertices.
    std::vector<std::array<uint32_t, 2>> modifyOverrides;

    std::vector<Float4x4> worldTransforms;
    std::vector<uint32_t> worldGroupIndices;
    std::vector<uint32_t> worldSegmentedAddresses;
    std::vector<uint32_t> worldPhysicalAddresses;
    std::vector<uint32_t> worldFirstVertices;
    std::vector<RSPFog> fogs;
    std::vector<RSPLight> lights;
    std::vector<RSPLookAt> lookAts;

    std::vector<Float4x4> viewTransforms;
    std::vector<Float4x4> projectionTransforms;
    std::vector<Float4x4> viewProjTransforms;
    std::vector<uint32_t> projectionGroupIndices;
    std::vector<RSPViewport> viewports;
    std::vector<uint16_t> viewportOrigins;
    std::vector<std::array<int16_t, 4>> clipRatios;

    // Rectangle geometry: six vertices per rectangle.
    std::vector<std::array<float, 4>> rectPositions;
    std::vector<std::array<float, 4>> rectColors;
    std::vector<std::array<float, 2>> rectTexcoords;

    size_t vertexCount() const { return positions.size(); }
    // Empties every list and keeps its storage for the next frame.
    void clear();
};

struct Workload {
    std::vector<FramebufferPair> framebufferPairs;
    uint32_t submittedPairCount = 0;
    uint32_t drawCallCount = 0;
    std::vector<TextureTile> textureTiles;
    std::vector<GpuTile> gpuTiles;
    std::vector<LoadOperation> loadOperations;
    std::vector<DrawGroup> drawGroups;
    std::vector<WorkloadMessage> messages;
    uint32_t lastLoadOperationCount = 0;
    uint32_t vertexTestIndexCount = 0;
    DrawData drawData;
    std::vector<TransformGroup> transformGroups;
    // RDRAM address of a projection or world transform -> its index in the
    // matching group-index list; equal keys kept in insertion order.
    std::multimap<uint32_t, uint32_t> transformAddressMap;
    uint64_t frameNumber = 0;
    // Frame matching's index of world transforms by explicit group id (the
    // lowest index of each id) and the transforms whose group id is 0; rebuilt
    // by matching, emptied with the frame.
    std::map<uint32_t, uint32_t> transformIdMap;
    std::vector<uint32_t> unidentifiedTransforms;
    // Lights the interpreter estimated for this frame's perspective cameras.
    std::vector<EstimatedLight> estimatedLights;
    // The inspector's free camera as it was when the frame was submitted.
    InspectorCamera inspectorCamera;
    // What the interpolation stages and matching produce for one output frame.
    InterpolatedLists interpolated;

    uint32_t gameFrameRate = 0;  // 0: none given
    uint32_t viImageWidth = 0;
    uint32_t viImageHeight = 0;
    DebuggerLimits debuggerLimits;
    uint64_t workloadId = 0;
    uint64_t presentId = 0;
    bool paused = false;
    float renderScale = 1.0f;
    float texcoordPeriod[4] = {};
    // Per draw call, in draw order: filled at the frame's end.
    std::vector<ShaderDescription> shaderDescriptions;
    std::vector<DrawParameters> drawParameters;
    // Receives the interpreter's uploads of framebuffers the CPU wrote into.
    TexturePool texturePool;
    // Framebuffer memory as it was while this frame was built.
    RDRAMSnapshotBuffer rdramSnapshots;

    uint32_t framebufferPairCount() const { return static_cast<uint32_t>(framebufferPairs.size()); }
    // Opens a pair for these images, or gives them to the last pair when that
    // one has drawn nothing yet.
    void addFramebufferPair(uint32_t colorAddress, uint8_t format, uint8_t siz, uint16_t width, uint32_t depthAddress);
    // The last pair's index; 0 without pairs.
    uint32_t currentFramebufferPairIndex() const {
        return framebufferPairs.empty() ? 0 : framebufferPairCount() - 1;
    }
    void addMessage(uint32_t kind, std::string text, uint32_t value1 = 0, uint32_t value2 = 0, uint32_t value3 = 0) {
        messages.push_back({kind, std::move(text), {value1, value2, value3}});
    }
    // Empties the draw content for a new frame.
    void resetForFrame(uint64_t frame);
    // Rebuilds `transformIdMap` and `unidentifiedTransforms` from the world
    // transforms' groups.
    void buildTransformIdMap();
};

// The four workloads that the interpreter fills in turn and the workload
// thread renders (a workload completed last starts at slot 3).
class WorkloadRing : public HandOverRing {
public:
    WorkloadRing() : HandOverRing(kSize - 1) {}

    std::array<Workload, kSize> workloads;

    Workload& writeWorkload() { return workloads[writeCursor()]; }
    uint32_t lastWorkloadIndex() const { return lastIndex(); }
    void advanceToNextWorkload() { advance(); }
    void repeatLastWorkload() { repeatLast(); }
};

} // namespace Vexa
