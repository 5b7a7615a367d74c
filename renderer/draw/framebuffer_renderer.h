#pragma once
// Turns a workload's prepared framebuffer pairs into GPU commands. A frame is
// prepared on the CPU first (every draw becomes an instruction with its
// pipeline, scissor and push constants), then its uploads are staged and
// recorded, and then pair by pair, between the pairs' framebuffer operations,
// the instructions are recorded into the worker's list. Recording binds
// vertex buffers, index buffers, scissors, pipelines and descriptor sets only
// when they change from the previous instruction.
//
// Order for one frame: copyTextureCacheState, resetFrame, the pairs'
// preparation, prepareDrawTextures (then the caller uploads the samplings),
// submitBufferUploads, recordUploads, recordFramebufferPair per pair,
// waitForUploaders before the list runs, nextFrame at the end. One thread uses
// a renderer; only copyTextureCacheState takes a lock.
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "buffer_uploader.h"
#include "descriptor_sets.h"
#include "framebuffer_manager.h"
#include "multisampling.h"
#include "render_target_manager.h"
#include "shader_library.h"
#include "workload.h"

namespace Vexa {

class CommandWorker;
class GpuVertexProcessor;
class RasterUbershader;
class ShaderCache;
class TextureCache;
struct LoadedTexture;

// What one instruction draws or does.
namespace DrawInstructionKind {
enum : uint32_t {
    EndVertexTest = 0,  // end of the draws that depend on a vertex test; no GPU work
    RSPDraw = 2,        // indexed, from the vertex processor's outputs
    Triangles = 3,      // screen-space triangles from the raw vertex buffers
    Rectangle = 4,      // an RDP rectangle from the raw vertex buffers
    Clear = 5,
    VertexTest = 6,  // the depth test of one vertex that decides whether later draws are drawn
};
}  // namespace DrawInstructionKind

// The bits of `DrawInstruction::flags`.
namespace DrawInstructionFlag {
enum : uint8_t {
    TestIndices = 1 << 0,      // indices from the vertex-test index buffer
    PostBlend = 1 << 1,        // post-blend passes after the draw
    PostBlendSingle = 1 << 2,  // only the alternative post-blend pass
};
}  // namespace DrawInstructionFlag

struct DrawInstruction {
    uint32_t kind = DrawInstructionKind::EndVertexTest;
    union Payload {
        ShaderDescription renderParams;  // kinds 2 to 4
        struct {
            int32_t rect[4];  // x0, y0, x1, y1 in target pixels
            float color[4];   // or the depth value in color[0] without a colour target
        } clear;
        RSPVertexTestZCB vertexTest;  // kind 6
        Payload() : clear{} {}
    } payload;
    vorne::RenderPipeline* pipeline = nullptr;
    float screenScale[2] = {1.0f, 1.0f};
    float screenOffset[2] = {0.0f, 0.0f};
    int32_t scissor[4] = {};  // left, top, right, bottom in target pixels
    uint32_t first = 0;       // first index (kind 2) or vertex (kinds 3 and 4)
    uint32_t triangleCount = 0;
    uint8_t flags = 0;
};

// A rectangle in target pixels: left, top, right, bottom.
using PixelRect = std::array<int32_t, 4>;

// `rect` in target pixels at `resolutionScale` (x, y), compressed by
// `horizontalScale` around each edge's screen origin (1/1024 of
// `nativeWidth`; 2048 and above: none, the picture's centre), the origin
// pulled towards the centre as `extensionWeight` falls from 1 to 0. Edges
// with an origin are snapped to whole native pixels of the scaled grid and
// then moved left by `misalignment` columns. A null rectangle gives zeros.
PixelRect convertRect(const FixedRect& rect, const float resolutionScale[2], float horizontalScale, float extensionWeight,
                      int32_t misalignment, uint16_t leftOrigin, uint16_t rightOrigin, uint32_t nativeWidth);

// The colours a fill clears to. Red in the top byte, each channel / 255.
std::array<float, 4> rgba32ToFloat4(uint32_t color);
// RGBA 5551: each 5-bit channel widened to (c x 8) OR (c / 4), / 255; alpha 1
// when bit 0 is set.
std::array<float, 4> rgba16ToFloat4(uint16_t color);
// The console's 16-bit depth (exponent bits 13-15, mantissa bits 2-12) as 0 to 1.
float depth16ToFloat(uint16_t depth);

// What the shaders read of an instruction's draw, one per instruction.
struct RenderIndices {
    uint32_t instanceIndex;
    uint32_t faceIndicesStart;
    uint32_t rdpTileIndex;
    uint32_t rdpTileCount;
    uint32_t highlightColor;
};
static_assert(sizeof(RenderIndices) == 20);

// The pair's "FramebufferParams".
struct FramebufferParams {
    float resolution[2];
    float resolutionScale[2];
    float horizontalMisalignment;
};

// One prepared pair, reused by the pair of the same number in later frames.
struct FramebufferPairRecord {
    std::unique_ptr<vorne::RenderBuffer> paramsBuffer;            // 256 bytes of upload memory
    std::unique_ptr<FramebufferPairDescriptorSet> depthReadSet;   // the real depth texture
    std::unique_ptr<FramebufferPairDescriptorSet> depthWriteSet;  // the depth dummy
    FramebufferObjectCache::Entry* targets = nullptr;
    std::vector<std::vector<uint32_t>> instructionLists;  // indices into the instructions
    std::vector<uint32_t> listEntries;                    // lists to record, in order
    vorne::RenderViewport viewport;
};

// What a caller gives the preparation of one pair.
struct FramebufferPairInputs {
    CommandWorker* worker = nullptr;
    // Colour target (may be absent), depth target (a pair without a depth
    // image passes its caller's shared depth target) and framebuffer objects.
    FramebufferObjectCache::Entry* targets = nullptr;
    Workload* workload = nullptr;
    uint32_t pairIndex = 0;
    uint32_t nativeWidth = 0;  // of the pair's colour image
    uint32_t targetWidth = 0;
    uint32_t targetHeight = 0;
    ShaderCache* shaderCache = nullptr;
    float resolutionScale[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // x and y are used
    float nativeAspect = 4.0f / 3.0f;
    float targetAspect = 4.0f / 3.0f;
    float extensionWeight = 0.0f;  // between a screen origin (1) and the centre (0)
    float horizontalMisalignment = 0.0f;
    bool ubershadersOnly = false;
    bool postBlendNoise = false;
    bool postBlendNoiseNegative = false;
    uint32_t drawLimit = 0xFFFFFFFF;  // the most draw calls of the pair to prepare
};

class FramebufferRenderer {
public:
    // `ubershader` gives the raster layout and the post-blend pipelines.
    FramebufferRenderer(vorne::RenderDevice* device, const ShaderLibrary& library, const RasterUbershader& ubershader);
    ~FramebufferRenderer();
    FramebufferRenderer(const FramebufferRenderer&) = delete;
    FramebufferRenderer& operator=(const FramebufferRenderer&) = delete;

    // Copies the texture map's indices, versions and textures under its mutex.
    void copyTextureCacheState(TextureCache& cache);
    // Starts a frame (or a chunk of one): no instructions, no prepared pairs,
    // and the 4 x 4 placeholder targets made when missing.
    void resetFrame(CommandWorker* worker, bool viewUbershaders, float ditherNoiseStrength,
                    const Multisampling& multisampling);
    // The record of the next prepared pair (the caller fills its lists,
    // viewport, targets and parameters), reused across frames.
    FramebufferPairRecord& addPreparedPair();
    // Prepares the next pair: its record's parameters, descriptor sets,
    // viewport and targets, and one instruction (and render-index entry) per
    // draw call, at most `drawLimit` of them. Returns how many draw calls it
    // prepared. Uses a compiled specialised pipeline when the shader cache
    // holds one, else the ubershader's; it never waits for either.
    uint32_t prepareFramebufferPair(const FramebufferPairInputs& inputs);
    // Fills the texture samplings of draw textures [first, first + count):
    // tile copies (by id, from the framebuffer manager's copies) take free
    // texture indices for this frame, cached textures are marked used.
    void prepareDrawTextures(const std::vector<TextureTile>& drawTextures, uint32_t first, uint32_t count,
                             std::vector<TextureSampling>& samplings,
                             const std::unordered_map<uint64_t, TileCopy>& tileCopies, TextureCache* cache, uint64_t frame);
    // Stages the render indices and frame parameters and writes the descriptor
    // sets; the draws read `rdpTiles` in place of the workload's recorded tiles
    // when given (an output frame's interpolated tiles).
    void submitBufferUploads(CommandWorker* worker, Workload& workload, const UploadTarget* rdpTiles = nullptr);
    // Records the dummies' first barriers, the uploads' barriers and copies
    // and the vertex processor's job.
    void recordUploads(CommandWorker* worker, const std::vector<BufferUploader*>& uploaders,
                       const GpuVertexProcessor* vertexProcessor, const Workload& workload);
    void recordFramebufferPair(CommandWorker* worker, uint32_t preparedPairIndex);
    // Waits until every uploader of this frame has copied its data.
    void waitForUploaders();
    void nextFrame() { frameCount++; }
    // The next resetFrame makes them again (after a multisampling or format change).
    void releaseDummyTargets();

    // The texture map as it was at the frame's start.
    std::vector<uint32_t> textureVersions;
    std::vector<const LoadedTexture*> textures;
    std::vector<const LoadedTexture*> replacementTextures;
    std::vector<uint32_t> freeTextureIndices;
    uint32_t textureCount = 0;
    uint32_t textureGlobalVersion = 0;
    bool replacementsEnabled = false;

    std::vector<DrawInstruction> instructions;
    std::vector<RenderIndices> renderIndices;
    struct TextureArrayUpdate {
        vorne::RenderTexture* texture;
        uint32_t index;
        vorne::RenderTextureView* view;
    };
    std::vector<TextureArrayUpdate> textureArrayUpdates;
    std::vector<vorne::RenderTextureBarrier> textureBarriers;

    std::unique_ptr<TextureArrayDescriptorSet> textureArraySet;
    std::vector<uint32_t> boundTextureVersions;  // 0: not written
    uint32_t boundGlobalVersion = 0;
    bool boundReplacementsEnabled = false;

    std::unique_ptr<vorne::RenderTexture> colorDummy;
    std::unique_ptr<vorne::RenderTexture> depthDummy;
    std::unique_ptr<vorne::RenderTextureView> colorDummyView;
    std::unique_ptr<vorne::RenderTextureView> depthDummyView;
    bool colorDummyReady = false;
    bool depthDummyReady = false;

    // The frame parameters, in the shaders' order.
    uint32_t frameCount = 0;
    uint32_t viewUbershaders = 0;
    float ditherNoiseStrength = 1.0f;

    std::vector<FramebufferPairRecord> pairRecords;
    uint32_t preparedPairCount = 0;

private:
    void writeTextureArray();
    void recordList(CommandWorker* worker, FramebufferPairRecord& record, const std::vector<uint32_t>& list,
                    bool& depthRead);
    void bindRasterState(vorne::RenderCommandList* list, FramebufferPairRecord& record, bool depthRead);
    void setDepthRead(vorne::RenderCommandList* list, FramebufferPairRecord& record, bool depthRead);

    vorne::RenderDevice* device_;
    const ShaderLibrary& library_;
    const RasterUbershader& ubershader_;
    std::unique_ptr<BufferUploader> uploader_;
    std::unique_ptr<RasterDrawDescriptorSet> drawSet_;
    std::unique_ptr<VertexTestZDescriptorSet> bufferSet_;
    UploadTarget renderIndicesBuffer_;
    UploadTarget frameParamsBuffer_;
    std::vector<BufferUpload> uploads_;
    std::vector<BufferUploader*> frameUploaders_;

    // The vertex inputs of the frame's draws.
    std::array<vorne::RenderInputSlot, 3> vertexInputSlots_;
    std::array<vorne::RenderVertexBufferView, 3> rspVertexViews_{};
    std::array<vorne::RenderVertexBufferView, 3> rawVertexViews_{};
    vorne::RenderIndexBufferView faceIndexView_{};
    vorne::RenderIndexBufferView testIndexView_{};
    vorne::RenderBuffer* testIndexBuffer_ = nullptr;
    uint32_t frameParams_[3] = {};
};

}  // namespace Vexa
