#pragma once
// One game frame's content, as the interpreter fills it and the workload thread
// renders it, and the ring of four such frames.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framebuffer_pair.h"
#include "hand_over_ring.h"
#include "interpolated_lists.h"
#include "matrix.h"
#include "rdram_snapshot_buffer.h"
#include "reused_list.h"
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

// What the framebuffer renderer reads of one texture a draw samples (52
// bytes): how texture coordinates reach the texels of the GPU texture at
// `textureIndex` of the frame's texture array.
struct TextureSampling {
    float ulScale[2];
    float tcScale[2];
    uint32_t texelShift[2];
    uint32_t texelMask[2];
    uint32_t textureIndex;
    float textureDimensions[3];
    uint32_t flags;
};
static_assert(sizeof(TextureSampling) == 52);

// The frame's draw content, in the order of the workload's draw-data arrays:
// per-vertex lists (one entry per workload vertex) and the records the
// vertices index. The per-draw arrays of the same order that the workload keeps
// beside this record are `drawParameters` (RDP constants), `shaderDescriptions`
// (render parameters), `gpuTiles` (RDP tiles), `textureTiles` (draw textures)
// and `transformGroups`.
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
    std::vector<uint32_t> faceIndices;
    // {component index (2 x vertex, + 1 for z), raw value} of modified vertices.
    std::vector<std::array<uint32_t, 2>> modifyOverrides;
    std::vector<std::array<float, 4>> transformedPositions;
    std::vector<std::array<float, 4>> screenPositions;

    std::vector<Float4x4> viewTransforms;
    std::vector<Float4x4> projectionTransforms;
    std::vector<Float4x4> viewProjTransforms;
    std::vector<Float4x4> worldTransforms;
    // Per texture of a draw, filled by the framebuffer renderer.
    std::vector<TextureSampling> textureSamplings;

    std::vector<RSPViewport> viewports;
    std::vector<std::array<int16_t, 4>> clipRatios;
    std::vector<uint16_t> viewportOrigins;
    std::vector<RSPFog> fogs;
    std::vector<RSPLight> lights;
    std::vector<RSPLookAt> lookAts;

    // Screen-space geometry sent straight to the RDP (rectangles: six vertices each).
    std::vector<std::array<float, 4>> rectPositions;
    std::vector<std::array<float, 2>> rectTexcoords;
    std::vector<std::array<float, 4>> rectColors;

    std::vector<uint32_t> projectionGroupIndices;
    std::vector<uint32_t> worldGroupIndices;
    std::vector<uint32_t> worldSegmentedAddresses;
    std::vector<uint32_t> worldPhysicalAddresses;
    std::vector<uint32_t> worldFirstVertices;

    size_t vertexCount() const { return positions.size(); }
    // Empties every list and keeps its storage for the next frame.
    void clear();
};

// The draw-data arrays that reach the GPU: one upload range each, in this
// order. The two thread-sent ranges are kept for per-draw and per-vertex
// records that the workload thread sends itself; no array here feeds them, so
// they stay empty.
namespace DrawRange {
enum : uint32_t {
    Positions,
    PositionDeltas,
    Texcoords,
    TexcoordDeltas,
    Colors,
    ViewProjIndices,
    WorldIndices,
    FogIndices,
    LightIndices,
    LightCounts,
    LookAtIndices,
    FaceIndices,
    ModifyEntries,
    DrawParameters,
    ThreadSentDraws,
    ShaderDescriptions,
    ViewProjTransforms,
    WorldTransforms,
    RDPTiles,
    TextureSamplings,
    TextureTiles,
    Viewports,
    Fogs,
    Lights,
    LookAts,
    ThreadSentRecords,
    RawPositions,
    RawTexcoords,
    RawColors,
};
inline constexpr uint32_t kCount = 29;
}  // namespace DrawRange

// The GPU mirrors of the draw data, by buffer pair number.
namespace DrawBuffer {
enum : uint32_t {
    Positions = 0,
    PositionDeltas,
    Texcoords,
    TexcoordDeltas,
    Colors,
    ViewProjIndices,
    WorldIndices,
    FogIndices,
    LightIndices,
    LightCounts,
    LookAtIndices,
    FaceIndices,
    ModifyEntries,
    DrawParameters,
    ShaderDescriptions = 16,
    RDPTiles,
    TextureSamplings,
    Viewports,
    Fogs,
    Lights,
    LookAts,
    WorldTransforms,
    ViewProjTransforms,
    RawPositions = 27,
    RawTexcoords,
    RawColors,
};
inline constexpr uint32_t kCount = 30;
}  // namespace DrawBuffer

struct UploadRange {
    uint64_t begin = 0;
    uint64_t end = 0;
};

// A buffer the GPU vertex processor or the world-space pass writes. The cursor
// counts the bytes the last job already wrote, so that a later job of the same
// frame only processes the vertices appended since.
struct VertexOutputBuffer {
    std::unique_ptr<vorne::RenderBuffer> buffer;
    uint64_t capacity = 0;
    uint64_t cursor = 0;
};

struct Workload {
    // The vertex processor's outputs: 0 screen positions, 1 texture
    // coordinates, 2 colours (written per vertex, vertex buffers too); 3 world
    // positions, 4 world normals, 5 world velocities (world-space pass); 6 the
    // index buffer the vertex tests write (`vertexTestIndexCount` entries).
    static constexpr uint32_t kOutputBufferCount = 7;

    // Pairs, projections and draw calls live in storage reused from frame to
    // frame: their counts, not their storage, say what the frame holds.
    ReusedList<FramebufferPair> framebufferPairs;
    uint32_t submittedPairCount = 0;
    uint32_t drawCallCount = 0;
    std::vector<TextureTile> textureTiles;
    std::vector<GpuTile> gpuTiles;
    std::vector<LoadOperation> loadOperations;
    std::vector<DrawGroup> drawGroups;
    std::vector<WorkloadMessage> messages;
    uint32_t lastLoadOperationCount = 0;
    uint32_t vertexTestIndexCount = 0;  // 32-bit indices the vertex tests may write (output buffer 6)
    float ditherNoiseStrength = 1.0f;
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
    std::array<VertexOutputBuffer, kOutputBufferCount> outputBuffers;
    // Per uploaded array, the elements not sent to the GPU yet.
    std::array<UploadRange, DrawRange::kCount> uploadRanges;
    std::array<UploadTarget, DrawBuffer::kCount> gpuBuffers;
    // The upload batch, kept so that sending it again allocates nothing.
    std::vector<BufferUpload> uploadBatch;

    uint32_t framebufferPairCount() const { return static_cast<uint32_t>(framebufferPairs.size()); }
    // Opens a pair for these images: true when a pair was appended, false when
    // the last pair was still empty and took them instead.
    bool addFramebufferPair(uint32_t colorAddress, uint8_t format, uint8_t siz, uint16_t width, uint32_t depthAddress);
    // The last pair's index; 0 without pairs.
    uint32_t currentFramebufferPairIndex() const { return framebufferPairs.empty() ? 0 : framebufferPairCount() - 1; }
    void addMessage(uint32_t kind, std::string text, uint32_t value1 = 0, uint32_t value2 = 0, uint32_t value3 = 0) {
        messages.push_back({kind, std::move(text), {value1, value2, value3}});
    }
    // Starts frame `frame` on an emptied workload.
    void begin(uint64_t frame);
    // Empties the workload for reuse, keeping every storage and GPU buffer.
    void reset();
    // Empties the draw-data arrays and puts back the entries at index 0 that
    // draws without a viewport, matrix, group or origin of their own use.
    void resetDrawData();
    // Every upload range ends at its array's current length.
    void updateUploadRanges();
    // Sends the elements of the 23 arrays in their ranges to their GPU buffers
    // in one batch of `uploader` (buffers made on the worker's device).
    void uploadDrawData(CommandWorker* worker, BufferUploader& uploader);
    // The draws' texture samplings [begin, end), in one batch of `uploader`.
    void uploadTextureSamplings(CommandWorker* worker, BufferUploader& uploader, uint64_t begin, uint64_t end);
    // Both transform arrays, which the draw-data batch leaves out and the
    // vertex pass reads, in one batch of `uploader`.
    void uploadTransforms(CommandWorker* worker, BufferUploader& uploader);
    // Every upload range begins where it ends: a later batch of the frame
    // sends only what was appended since.
    void advanceUploadRanges();
    // Makes every output buffer hold the frame's vertices (16 bytes each, 8
    // for texture coordinates) and vertex-test indices: a short buffer is
    // replaced by one of 1.5 times the need in whole 256 bytes, and its cursor
    // goes back to 0. Buffers never shrink; a need of 0 makes nothing.
    void growOutputBuffers(vorne::RenderDevice* device);
    // Before a vertex-processor job over the whole frame, and before a
    // world-space job.
    void resetScreenCursors();
    void resetWorldCursors();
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

}  // namespace Vexa
