// What the framebuffer renderer records for hand-prepared pairs, how it
// keeps the texture array, and how a pair's draws become instructions:
// rectangles converted to target pixels with wide-screen compression around
// screen origins, the horizontal factor, RSP projections, clears, vertex tests,
// pipelines and the draw limit; on the recording device.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "command_worker.h"
#include "framebuffer_renderer.h"
#include "gpu_vertex_processor.h"
#include "loaded_texture.h"
#include "raster_ubershader.h"
#include "recording_device.h"
#include "shader_cache.h"
#include "shader_library.h"

namespace Vexa {
namespace {

constexpr uint32_t kWidth = 64;
constexpr uint32_t kHeight = 48;
constexpr uint32_t kDecal = 3u << 10;
constexpr uint32_t kDepthUpdate = 0x20;

class FramebufferRendererTest : public ::testing::Test {
protected:
    FramebufferRendererTest()
        : log_(std::make_shared<test::RecordingLog>()),
          device_(test::makeRecordingDevice(log_)),
          worker_(device_.get(), "Frame", vorne::RenderCommandListType::DIRECT),
          library_(false, false),
          ubershader_(device_.get(), vorne::RenderShaderFormat::SPIRV, {}, nullptr, 1),
          renderer_(device_.get(), library_, ubershader_),
          uploader_(device_.get()),
          objects_(device_.get()),
          color_(1, RenderTarget::Color, {}, false),
          depth_(2, RenderTarget::Depth, {}, false) {
        color_.resize(&worker_, kWidth, kHeight);
        depth_.resize(&worker_, kWidth, kHeight);
        workload_.begin(1);
        workload_.drawData.worldIndices.resize(30, 0);
        workload_.drawData.faceIndices.resize(30, 0);
        workload_.vertexTestIndexCount = 30;
        workload_.growOutputBuffers(device_.get());
        workload_.updateUploadRanges();
        workload_.uploadDrawData(&worker_, uploader_);
        uploader_.waitForIdle();
        renderer_.resetFrame(&worker_, false, 1.0f, {});
    }

    DrawInstruction draw(uint32_t kind, uint32_t otherModeL = 0, uint8_t flags = 0) {
        DrawInstruction instruction;
        instruction.kind = kind;
        instruction.payload.renderParams.otherModeL = otherModeL;
        instruction.scissor[2] = kWidth;
        instruction.scissor[3] = kHeight;
        instruction.triangleCount = 1;
        instruction.flags = flags;
        return instruction;
    }
    DrawInstruction clear(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        DrawInstruction instruction;
        instruction.kind = DrawInstructionKind::Clear;
        instruction.payload.clear = {{x0, y0, x1, y1}, {0.25f, 0.5f, 0.75f, 1.0f}};
        return instruction;
    }

    // One pair of one list holding `list`, recorded; the commands it gave.
    std::vector<std::string> record(const std::vector<DrawInstruction>& list, bool withColor = true) {
        FramebufferPairRecord& pair = renderer_.addPreparedPair();
        FramebufferObjectKey key;
        key.tag = withColor ? 0 : 1;
        pair.targets = &objects_.get(key, withColor ? &color_ : nullptr, &depth_);
        pair.viewport = {0.0f, 0.0f, float(kWidth), float(kHeight), 0.0f, 1.0f};
        if (pair.instructionLists.empty()) pair.instructionLists.emplace_back();
        for (const DrawInstruction& instruction : list) {
            pair.instructionLists[0].push_back(uint32_t(renderer_.instructions.size()));
            renderer_.instructions.push_back(instruction);
        }
        pair.listEntries.push_back(0);
        renderer_.submitBufferUploads(&worker_, workload_);
        renderer_.waitForUploaders();
        log_->clear();
        renderer_.recordFramebufferPair(&worker_, renderer_.preparedPairCount - 1);
        return log_->lines();
    }

    static size_t countOf(const std::vector<std::string>& lines, const std::string& prefix) {
        return size_t(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
    }
    static std::vector<std::string> only(const std::vector<std::string>& lines, std::vector<std::string> prefixes) {
        std::vector<std::string> kept;
        for (const std::string& line : lines) {
            for (const std::string& prefix : prefixes) {
                if (line.rfind(prefix, 0) == 0) kept.push_back(line);
            }
        }
        return kept;
    }
    template <class T>
    static std::string id(const T* object) {
        return "#" + std::to_string(test::recordedId(object));
    }

    std::shared_ptr<test::RecordingLog> log_;
    std::unique_ptr<vorne::RenderDevice> device_;
    CommandWorker worker_;
    ShaderLibrary library_;
    RasterUbershader ubershader_;
    FramebufferRenderer renderer_;
    BufferUploader uploader_;
    FramebufferObjectCache objects_;
    RenderTarget color_;
    RenderTarget depth_;
    Workload workload_;
};

TEST_F(FramebufferRendererTest, AClearOfTheWholeTargetNeedsNoRectangle) {
    struct Case {
        const char* name;
        DrawInstruction clear;
        bool withColor;
        std::string expected;
    };
    const Case cases[] = {
        {"whole colour target", clear(0, 0, kWidth, kHeight), true, "clear_color 0 0.25 0.5 0.75 1"},
        {"part of it", clear(0, 0, 32, kHeight), true, "clear_color 0 0.25 0.5 0.75 1 0 0 32 48"},
        {"whole depth target", clear(0, 0, kWidth, kHeight), false, "clear_depth 1 0 0.25 0"},
        {"part of the depth", clear(8, 8, 16, 16), false, "clear_depth 1 0 0.25 0 8 8 16 16"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = record({c.clear}, c.withColor);
        EXPECT_EQ(only(lines, {"clear_"}), std::vector<std::string>{c.expected}) << c.name;
    }
}

TEST_F(FramebufferRendererTest, AnEmptyClearRecordsNothing) {
    EXPECT_EQ(countOf(record({clear(8, 8, 8, 16), clear(0, 16, 32, 16)}), "clear_"), 0u);
}

TEST_F(FramebufferRendererTest, APreparedPairBindsItsTargetsAndParametersAndRecordsOnlyItsBarriers) {
    struct Case {
        const char* name;
        bool withColor;
    };
    for (const Case& c : {Case{"colour and depth", true}, Case{"depth only", false}}) {
        FramebufferObjectKey key;
        key.tag = c.withColor ? 0 : 1;
        FramebufferObjectCache::Entry& targets = objects_.get(key, c.withColor ? &color_ : nullptr, &depth_);
        FramebufferPairInputs inputs;
        inputs.worker = &worker_;
        inputs.targets = &targets;
        inputs.workload = &workload_;
        inputs.nativeWidth = kWidth / 2;
        inputs.targetWidth = kWidth;
        inputs.targetHeight = kHeight;
        inputs.resolutionScale[0] = inputs.resolutionScale[1] = 2.0f;
        inputs.horizontalMisalignment = 1.0f;
        log_->clear();
        EXPECT_EQ(renderer_.prepareFramebufferPair(inputs), 0u) << c.name;
        const std::vector<std::string> prepared = log_->lines();
        FramebufferPairRecord& record = renderer_.pairRecords[renderer_.preparedPairCount - 1];
        EXPECT_EQ(record.targets, &targets) << c.name;
        EXPECT_TRUE(record.listEntries.empty()) << c.name;
        EXPECT_EQ(record.viewport.width, float(kWidth)) << c.name;
        EXPECT_EQ(record.viewport.height, float(kHeight)) << c.name;
        EXPECT_EQ(record.viewport.maxDepth, 1.0f) << c.name;
        FramebufferParams params;
        std::memcpy(&params, record.paramsBuffer->map(), sizeof(params));
        EXPECT_EQ(params.resolution[0], float(kWidth) / 2.0f) << c.name;
        EXPECT_EQ(params.resolution[1], float(kHeight) / 2.0f) << c.name;
        EXPECT_EQ(params.resolutionScale[1], 2.0f) << c.name;
        EXPECT_EQ(params.horizontalMisalignment, 1.0f) << c.name;

        // The read set samples the real depth, the write set its stand-in;
        // both read the colour target, or the colour dummy without one.
        const auto texturesOf = [&](const FramebufferPairDescriptorSet& set) {
            std::vector<std::string> kept;
            // "set_texture <set> <binding> <texture> layout ..." keeps "<binding> <texture>".
            for (const std::string& line : only(prepared, {"set_texture " + id(set.set.get()) + " "})) {
                std::istringstream words(line);
                std::string command, owner, binding, texture;
                words >> command >> owner >> binding >> texture;
                kept.push_back(binding + " " + texture);
            }
            return kept;
        };
        const std::string colorTexture = id(c.withColor ? color_.texture.get() : renderer_.colorDummy.get());
        EXPECT_EQ(texturesOf(*record.depthReadSet),
                  (std::vector<std::string>{
                      std::to_string(record.depthReadSet->gBackgroundColor) + " " + colorTexture,
                      std::to_string(record.depthReadSet->gBackgroundDepth) + " " + id(depth_.texture.get())}))
            << c.name;
        EXPECT_EQ(texturesOf(*record.depthWriteSet),
                  (std::vector<std::string>{
                      std::to_string(record.depthWriteSet->gBackgroundColor) + " " + colorTexture,
                      std::to_string(record.depthWriteSet->gBackgroundDepth) + " " + id(renderer_.depthDummy.get())}))
            << c.name;

        renderer_.submitBufferUploads(&worker_, workload_);
        renderer_.waitForUploaders();
        log_->clear();
        renderer_.recordFramebufferPair(&worker_, renderer_.preparedPairCount - 1);
        const std::vector<std::string> lines = log_->lines();
        EXPECT_EQ(countOf(lines, "barriers"), 1u) << c.name;
        EXPECT_EQ(only(lines, {"set_framebuffer"}),
                  std::vector<std::string>{"set_framebuffer " + id(targets.framebuffer.get())})
            << c.name;
        EXPECT_EQ(countOf(lines, "draw_") + countOf(lines, "clear_") + countOf(lines, "dispatch"), 0u) << c.name;
    }
}

TEST_F(FramebufferRendererTest, AnEmptyScissorRecordsNoDraw) {
    DrawInstruction empty = draw(DrawInstructionKind::Rectangle);
    empty.scissor[2] = 0;
    DrawInstruction flat = draw(DrawInstructionKind::RSPDraw);
    flat.scissor[1] = flat.scissor[3];
    const std::vector<std::string> lines = record({empty, flat});
    EXPECT_EQ(countOf(lines, "draw_"), 0u);
    EXPECT_EQ(countOf(lines, "set_scissors"), 0u);
    EXPECT_EQ(countOf(lines, "set_graphics_push_constants"), 0u);
}

TEST_F(FramebufferRendererTest, DecalDrawsReadDepthUntilADrawUpdatesIt) {
    const std::string writable = "set_framebuffer " + id(objects_.get({}, &color_, &depth_).framebuffer.get());
    const std::string readOnly = "set_framebuffer " + id(objects_.get({}, &color_, &depth_).readOnlyDepthFramebuffer.get());
    const std::vector<std::string> lines =
        record({draw(DrawInstructionKind::RSPDraw, kDecal), draw(DrawInstructionKind::RSPDraw, kDecal),
                draw(DrawInstructionKind::RSPDraw, 0), draw(DrawInstructionKind::RSPDraw, kDepthUpdate)});
    EXPECT_EQ(
        only(lines, {"set_framebuffer", "draw_"}),
        (std::vector<std::string>{writable, readOnly, "draw_indexed_instanced 3 1 0 0 0", "draw_indexed_instanced 3 1 0 0 0",
                                  "draw_indexed_instanced 3 1 0 0 0", writable, "draw_indexed_instanced 3 1 0 0 0"}));
    // The depth texture is read while the read-only framebuffer is bound.
    const std::string depthTexture = "texture " + id(depth_.texture.get());
    EXPECT_EQ(countOf(only(lines, {"barriers stages 0x1 " + depthTexture + " 5"}), "barriers"), 1u);
}

TEST_F(FramebufferRendererTest, PostBlendFlagsAddTheirPasses) {
    struct Case {
        uint8_t flags;
        size_t draws;
    };
    for (const Case& c : {Case{0, 1}, Case{DrawInstructionFlag::PostBlend, 3},
                          Case{DrawInstructionFlag::PostBlend | DrawInstructionFlag::PostBlendSingle, 2}}) {
        const std::vector<std::string> lines = record({draw(DrawInstructionKind::Rectangle, 0, c.flags)});
        EXPECT_EQ(countOf(lines, "draw_instanced"), c.draws) << int(c.flags);
        // The draw's own pipeline is the cached start state (none); each pass sets its own.
        EXPECT_EQ(countOf(lines, "set_pipeline"), c.draws - 1) << int(c.flags);
    }
}

TEST_F(FramebufferRendererTest, StateIsBoundOnlyWhenItChanges) {
    DrawInstruction narrow = draw(DrawInstructionKind::RSPDraw);
    narrow.scissor[2] = 16;
    const std::vector<std::string> lines =
        record({draw(DrawInstructionKind::RSPDraw), draw(DrawInstructionKind::RSPDraw), narrow,
                draw(DrawInstructionKind::RSPDraw, 0, DrawInstructionFlag::TestIndices),
                draw(DrawInstructionKind::Rectangle), draw(DrawInstructionKind::Triangles)});
    // Views again for the test indices and for each change of draw kind.
    EXPECT_EQ(countOf(lines, "set_vertex_buffers"), 4u);
    EXPECT_EQ(countOf(lines, "set_index_buffer"), 4u) << "faces, test indices, none, none";
    EXPECT_EQ(countOf(lines, "set_index_buffer none"), 2u);
    EXPECT_EQ(countOf(lines, "set_scissors"), 3u) << "full, narrow, full";
    EXPECT_EQ(countOf(lines, "set_pipeline"), 0u) << "every draw keeps the start state's pipeline";
    EXPECT_EQ(countOf(lines, "set_graphics_push_constants"), 6u);
}

TEST_F(FramebufferRendererTest, AVertexTestDispatchesOnceAndRebindsTheRasterState) {
    DrawInstruction test;
    test.kind = DrawInstructionKind::VertexTest;
    test.payload.vertexTest = {{1.0f, 1.0f}, 5, 0, 0, 3};
    const std::vector<std::string> lines = record(
        {draw(DrawInstructionKind::RSPDraw), test, draw(DrawInstructionKind::RSPDraw, 0, DrawInstructionFlag::TestIndices)});
    EXPECT_EQ(countOf(lines, "dispatch 1 1 1"), 1u);
    EXPECT_EQ(countOf(lines, "set_graphics_pipeline_layout"), 2u) << "bound for the list and again after the test";
    EXPECT_EQ(countOf(lines, "set_viewports"), 2u);
    EXPECT_EQ(countOf(lines, "set_vertex_buffers"), 2u) << "the cached draw state is forgotten";
    EXPECT_EQ(countOf(lines, "set_compute_push_constants 0 0 24"), 1u);
    const std::string testBuffer = "buffer " + id(workload_.outputBuffers[6].buffer.get());
    EXPECT_EQ(
        only(lines, {"barriers stages 0x2 " + testBuffer, "barriers stages 0x1 " + testBuffer}),
        (std::vector<std::string>{"barriers stages 0x2 " + testBuffer + " 2", "barriers stages 0x1 " + testBuffer + " 1"}));
}

class TextureArrayTest : public FramebufferRendererTest {
protected:
    TextureArrayTest() {
        for (uint32_t i = 0; i < 3; i++) {
            auto texture = std::make_unique<LoadedTexture>();
            vorne::RenderTextureDesc desc;
            desc.dimension = vorne::RenderTextureDimension::TEXTURE_2D;
            desc.width = desc.height = 8;
            desc.format = vorne::RenderFormat::R8G8B8A8_UNORM;
            texture->texture = device_->create_texture(desc);
            loaded_.push_back(std::move(texture));
        }
        replacement_ = std::make_unique<LoadedTexture>();
        vorne::RenderTextureDesc desc;
        desc.dimension = vorne::RenderTextureDimension::TEXTURE_2D;
        desc.width = desc.height = 16;
        desc.format = vorne::RenderFormat::R8G8B8A8_UNORM;
        replacement_->texture = device_->create_texture(desc);
        renderer_.textures = {loaded_[0].get(), loaded_[1].get(), loaded_[2].get()};
        renderer_.replacementTextures = {nullptr, replacement_.get(), nullptr};
        renderer_.textureVersions = {1, 1, 1};
        renderer_.textureCount = 3;
        renderer_.textureGlobalVersion = 1;
        renderer_.replacementsEnabled = true;
    }

    // The textures written into the array by one frame's uploads.
    std::vector<std::string> writes() {
        log_->clear();
        renderer_.submitBufferUploads(&worker_, workload_);
        renderer_.waitForUploaders();
        return only(log_->lines(), {"set_texture"});
    }
    std::string written(uint32_t index, const vorne::RenderTexture* texture) {
        return "set_texture " + id(renderer_.textureArraySet->set.get()) + " " + std::to_string(index) + " " + id(texture) +
               " layout 2 view none";
    }

    std::vector<std::unique_ptr<LoadedTexture>> loaded_;
    std::unique_ptr<LoadedTexture> replacement_;
};

TEST_F(TextureArrayTest, OnlyChangedVersionsAreWrittenAndTheReplacementSwitchRewritesAll) {
    std::vector<std::string> first = writes();
    EXPECT_EQ(first,
              (std::vector<std::string>{written(0, loaded_[0]->texture.get()), written(1, replacement_->texture.get()),
                                        written(2, loaded_[2]->texture.get())}));
    EXPECT_TRUE(writes().empty()) << "the global version is unchanged";
    renderer_.textureVersions[2] = 2;
    renderer_.textureGlobalVersion = 2;
    EXPECT_EQ(writes(), std::vector<std::string>{written(2, loaded_[2]->texture.get())});
    renderer_.replacementsEnabled = false;
    renderer_.textureGlobalVersion = 3;
    EXPECT_EQ(writes(),
              (std::vector<std::string>{written(0, loaded_[0]->texture.get()), written(1, loaded_[1]->texture.get()),
                                        written(2, loaded_[2]->texture.get())}))
        << "each index once, the replacement off";
}

TEST_F(TextureArrayTest, ATileCopyAtAFreeIndexAndTheCachedTextureTakingItLaterAreBothWritten) {
    writes();
    // Index 1 is free in this frame: the tile copy takes it.
    renderer_.freeTextureIndices = {1};
    std::unordered_map<uint64_t, TileCopy> copies;
    TileCopy& copy = copies[77];
    vorne::RenderTextureDesc desc;
    desc.dimension = vorne::RenderTextureDimension::TEXTURE_2D;
    desc.width = 40;
    desc.height = 20;
    desc.format = vorne::RenderFormat::R8G8B8A8_UNORM;
    copy.texture = device_->create_texture(desc);
    const vorne::RenderTexture* copyTexture = copy.texture.get();
    copy.textureWidth = 40;
    copy.textureHeight = 20;
    copy.width = 20;
    copy.height = 10;
    copy.ulScaleS = 1;
    copy.ulScaleT = 0;
    std::vector<TextureTile> tiles(2);
    tiles[0].used = 1;
    tiles[0].usesTileCopy = 1;
    tiles[0].textureId = 77;
    tiles[0].sampleWidth = 10;
    tiles[0].sampleHeight = 5;
    tiles[1] = tiles[0];
    tiles[1].textureId = 78;  // gone: its sampling stays
    std::vector<TextureSampling> samplings(2);
    samplings[1].textureIndex = 9;
    renderer_.prepareDrawTextures(tiles, 0, 2, samplings, copies, nullptr, 1);
    EXPECT_EQ(samplings[0].textureIndex, 1u);
    EXPECT_EQ(samplings[0].tcScale[0], 2.0f);
    EXPECT_EQ(samplings[0].ulScale[0], 2.0f);
    EXPECT_EQ(samplings[0].ulScale[1], 1.0f);
    EXPECT_EQ(samplings[0].textureDimensions[0], 40.0f);
    EXPECT_EQ(samplings[0].flags & 0x1F, 7u);
    EXPECT_EQ(samplings[1].textureIndex, 9u);
    EXPECT_EQ(writes(), std::vector<std::string>{written(1, copyTexture)});

    // Next frame the cached texture holds index 1 again with an unchanged version.
    renderer_.textureArrayUpdates.clear();
    renderer_.textureGlobalVersion = 2;
    EXPECT_EQ(writes(), std::vector<std::string>{written(1, replacement_->texture.get())});
}

TEST_F(FramebufferRendererTest, UploadsComeBeforeTheVertexJobAndTheOwnCopiesAfterIt) {
    GpuVertexProcessor processor(device_.get());
    processor.setupJob(workload_, 0.0f, 1.0f);
    renderer_.submitBufferUploads(&worker_, workload_);
    renderer_.waitForUploaders();
    log_->clear();
    renderer_.recordUploads(&worker_, {&uploader_}, &processor, workload_);
    const std::vector<std::string> lines = log_->lines();
    const auto position = [&](const std::string& prefix) {
        return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }) -
               lines.begin();
    };
    EXPECT_LT(position("copy_buffer_region"), position("dispatch"));
    EXPECT_EQ(countOf(lines, "dispatch"), 1u);
    // The dummies get their first layouts once.
    log_->clear();
    renderer_.recordUploads(&worker_, {}, nullptr, workload_);
    EXPECT_EQ(countOf(log_->lines(), "barriers stages 0x1 texture"), 0u);
}

using namespace std::chrono_literals;

constexpr uint32_t kFill = 3u << 20;
constexpr uint16_t kNone = kNoOrigin;

FixedRect pixels(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return {left * 4, top * 4, right * 4, bottom * 4};
}

TEST(ConvertRect, CompressesAroundEachEdgesOriginAndSnapsToNativePixels) {
    struct Case {
        const char* name;
        FixedRect rect;
        float scale[2];
        float hs;
        float weight;
        int32_t misalignment;
        uint16_t left, right;
        PixelRect expected;
    };
    const Case cases[] = {
        {"null", FixedRect(), {4, 4}, 1.0f, 1.0f, 0, kNone, kNone, {0, 0, 0, 0}},
        {"whole picture at scale 4", {0, 0, 1280, 960}, {4, 4}, 1.0f, 1.0f, 0, kNone, kNone, {0, 0, 1280, 960}},
        // Native width 320: origin 512 is column 160, 0 the left edge, 1024 the right.
        {"origin 512", pixels(0, 0, 320, 240), {1, 1}, 0.75f, 1.0f, 0, 512, 512, {40, 0, 280, 240}},
        {"origin 0", pixels(0, 0, 320, 240), {1, 1}, 0.75f, 1.0f, 0, 0, 0, {0, 0, 240, 240}},
        {"origin 1024", pixels(0, 0, 320, 240), {1, 1}, 0.75f, 1.0f, 0, 1024, 1024, {80, 0, 320, 240}},
        {"no origin is the centre", pixels(0, 0, 320, 240), {1, 1}, 0.75f, 1.0f, 0, kNone, kNone, {40, 0, 280, 240}},
        {"weight 0: origin 0 as 512", pixels(0, 0, 320, 240), {1, 1}, 0.75f, 0.0f, 0, 0, 0, {40, 0, 280, 240}},
        {"weight 0: origin 1024 as 512", pixels(0, 0, 320, 240), {1, 1}, 0.75f, 0.0f, 0, 1024, 1024, {40, 0, 280, 240}},
        // 401 x 0.8 x 4 = 1283.2: the edge 1283 loses its remainder 3.
        {"edge 1283 snapped", pixels(401, 0, 500, 10), {4, 4}, 0.8f, 1.0f, 0, 0, kNone, {1280, 0, 1728, 40}},
        {"and misaligned by 2", pixels(401, 0, 500, 10), {4, 4}, 0.8f, 1.0f, 2, 0, kNone, {1278, 0, 1728, 40}},
        // Below half a pixel per native pixel the grid step is one pixel.
        {"scale 0.25", pixels(9, 8, 163, 100), {0.25f, 0.25f}, 1.0f, 1.0f, 0, 0, 0, {2, 2, 41, 25}},
        {"scale 0", pixels(9, 8, 163, 100), {0.0f, 0.0f}, 1.0f, 1.0f, 0, 0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(convertRect(c.rect, c.scale, c.hs, c.weight, c.misalignment, c.left, c.right, 320), c.expected) << c.name;
    }
}

TEST(FillColours, AreConvertedFromTheRDPFormats) {
    const auto near = [](std::array<float, 4> a, std::array<float, 4> b) {
        for (int i = 0; i < 4; i++) {
            if (std::fabs(a[i] - b[i]) > 1e-7f) return false;
        }
        return true;
    };
    EXPECT_TRUE(near(rgba32ToFloat4(0xFF000080), {1.0f, 0.0f, 0.0f, 128.0f / 255.0f}));
    EXPECT_TRUE(near(rgba16ToFloat4(0xFFFF), {1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_TRUE(near(rgba16ToFloat4(0x0001), {0.0f, 0.0f, 0.0f, 1.0f}));
    // Red 1: (1 x 8) | (1 / 4) = 8; alpha clear.
    EXPECT_TRUE(near(rgba16ToFloat4(0x0800), {8.0f / 255.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(depth16ToFloat(0), 0.0f);
    EXPECT_EQ(depth16ToFloat(0xFFFF), 1.0f);  // e = 7
    EXPECT_EQ(depth16ToFloat(0x2000), 131072.0f / 262143.0f);
}

// Makes a pipeline for every description, so that a draw can tell it from the
// ubershader's.
class CompilingBuilder final : public RasterShaderBuilder {
public:
    std::unique_ptr<RasterUbershader> createUbershader(vorne::RenderDevice*, vorne::RenderShaderFormat, const Multisampling&,
                                                       ShaderLibrary*, uint32_t) override {
        return std::make_unique<RasterUbershader>(nullptr, vorne::RenderShaderFormat::SPIRV, Multisampling(), nullptr, 1);
    }
    void parseSpirvTemplates(SpirvTemplates&) override {}
    std::unique_ptr<SpecializedRasterShader> buildSpecialized(vorne::RenderDevice* device, const ShaderDescription&,
                                                              const RasterUbershader&, vorne::RenderShaderFormat,
                                                              const Multisampling&, DxcShaderCompiler&,
                                                              const SpirvTemplates&) override {
        auto shader = std::make_unique<SpecializedRasterShader>();
        shader->pipeline = device->create_graphics_pipeline(vorne::RenderGraphicsPipelineDesc());
        return shader;
    }
};

// Pairs of a 320 x 240 picture on a 640 x 240 target for a 16:9 output.
class PairPreparationTest : public FramebufferRendererTest {
protected:
    PairPreparationTest() {
        color_.resize(&worker_, 640, 240);
        depth_.resize(&worker_, 640, 240);
        workload_.addFramebufferPair(0x100000, 0, 2, 320, 0x200000);
        pair().scissor = pixels(0, 0, 320, 240);
        inputs_.worker = &worker_;
        inputs_.targets = &objects_.get({}, &color_, &depth_);
        inputs_.workload = &workload_;
        inputs_.nativeWidth = 320;
        inputs_.targetWidth = 640;
        inputs_.targetHeight = 240;
        inputs_.resolutionScale[0] = 2.0f;
        inputs_.resolutionScale[1] = 1.0f;
        inputs_.nativeAspect = 4.0f / 3.0f;
        inputs_.targetAspect = 16.0f / 9.0f;
        inputs_.extensionWeight = 1.0f;
    }

    FramebufferPair& pair() { return workload_.framebufferPairs[0]; }
    // An RSP viewport over native columns [left, right) and rows [0, 240), with
    // its screen origin; returns its index.
    uint32_t addViewport(float left, float right, uint16_t origin) {
        DrawData& d = workload_.drawData;
        d.viewports.push_back({{(right - left) / 2.0f, 120.0f, 0.5f}, {(right + left) / 2.0f, 120.0f, 0.5f}});
        d.clipRatios.push_back({1, 1, -1, -1});
        d.viewportOrigins.push_back(origin);
        return uint32_t(d.viewports.size() - 1);
    }
    DrawCall& addDraw(uint32_t projectionKind, uint32_t transform, const DrawCall& call) {
        if (!pair().findLastProjection(projectionKind, transform)) pair().addProjection(projectionKind, transform);
        DrawCall copy = call;
        copy.callIndex = workload_.drawCallCount++;
        pair().addDrawCall(copy);
        Projection& last = pair().projections[pair().projections.size() - 1];
        return last.drawCalls[last.drawCalls.size() - 1];
    }
    static DrawCall rectangle(const FixedRect& rect, uint16_t origin = kNone) {
        DrawCall call;
        call.rect = rect;
        call.scissor = pixels(0, 0, 320, 240);
        call.rectLeftOrigin = call.rectRightOrigin = origin;
        call.triangleCount = 2;
        return call;
    }
    static DrawCall fill(const FixedRect& rect, uint32_t color) {
        DrawCall call = rectangle(rect);
        call.otherModeH = kFill;
        call.shaderDescription.otherModeH = kFill;
        call.fillColor = color;
        return call;
    }
    static DrawCall triangles(uint32_t count) {
        DrawCall call;
        call.scissor = pixels(0, 0, 320, 240);
        call.triangleCount = count;
        return call;
    }

    // Prepares the pair; its instructions in order.
    std::vector<DrawInstruction> prepare(uint32_t* count = nullptr) {
        renderer_.resetFrame(&worker_, false, 1.0f, {});
        const uint32_t prepared = renderer_.prepareFramebufferPair(inputs_);
        if (count != nullptr) *count = prepared;
        std::vector<DrawInstruction> list;
        const FramebufferPairRecord& record = renderer_.pairRecords[0];
        for (uint32_t entry : record.listEntries) {
            for (uint32_t index : record.instructionLists[entry]) list.push_back(renderer_.instructions[index]);
        }
        return list;
    }

    FramebufferPairInputs inputs_;
};

TEST_F(PairPreparationTest, OnlyAPairCoveringThePictureIsWidenedToTheOutputsAspect) {
    struct Case {
        const char* name;
        FixedRect scissor;
        int32_t left, right;  // of a clear over native columns [9, 41)
    };
    // e = (16/9) / (4/3) = 4/3: compressed by 3/4 around the centre, column
    // 160, to [46.75, 70.75) and twice that on the target.
    const Case cases[] = {{"320 x 240", pixels(0, 0, 320, 240), 93, 142}, {"64 x 64", pixels(0, 0, 64, 64), 2 * 9, 2 * 41}};
    for (const Case& c : cases) {
        pair().scissor = c.scissor;
        pair().projections.clear();
        addDraw(Projection::Rectangle, 0, fill(pixels(9, 8, 41, 40), 0));
        const std::vector<DrawInstruction> list = prepare();
        ASSERT_EQ(list.size(), 1u) << c.name;
        EXPECT_EQ(list[0].payload.clear.rect[0], c.left) << c.name;
        EXPECT_EQ(list[0].payload.clear.rect[2], c.right) << c.name;
    }
}

TEST_F(PairPreparationTest, AWideRSPProjectionWithoutOriginSpansTheOutputAndATallOneIsCompressed) {
    struct Case {
        const char* name;
        float left, right;
        float scale[2];
        float screenScale[2];
    };
    const Case cases[] = {
        {"wide", 0.0f, 320.0f, {2.0f, 1.5f}, {1.0f, 1.0f}},
        {"tall", 120.0f, 200.0f, {2.0f, 1.5f}, {0.75f, 1.0f}},
    };
    for (const Case& c : cases) {
        pair().projections.clear();
        addDraw(Projection::Perspective, addViewport(c.left, c.right, kNone), triangles(1));
        inputs_.resolutionScale[0] = c.scale[0];
        inputs_.resolutionScale[1] = c.scale[1];
        const std::vector<DrawInstruction> list = prepare();
        ASSERT_EQ(list.size(), 1u) << c.name;
        EXPECT_EQ(list[0].kind, DrawInstructionKind::RSPDraw) << c.name;
        EXPECT_EQ(list[0].screenScale[0], c.screenScale[0]) << c.name;
        EXPECT_EQ(list[0].screenScale[1], c.screenScale[1]) << c.name;
    }
}

TEST_F(PairPreparationTest, AnRSPDrawsScissorIsClampedIntoItsProjectionsBox) {
    // Native columns [120, 200) compressed by 3/4 around the centre: [130, 190),
    // twice as wide on the target.
    addDraw(Projection::Perspective, addViewport(120.0f, 200.0f, kNone), triangles(1));
    const std::vector<DrawInstruction> list = prepare();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].scissor[0], 260);
    EXPECT_EQ(list[0].scissor[2], 380);
    EXPECT_EQ(list[0].scissor[1], 0);
    EXPECT_EQ(list[0].scissor[3], 240);
}

TEST_F(PairPreparationTest, AFillClearsToTheHighlightOrTheFillColourOrDepth) {
    struct Case {
        const char* name;
        bool withColor;
        uint8_t siz;
        uint32_t fillColor;
        uint32_t highlight;
        std::array<float, 4> expected;
    };
    const Case cases[] = {
        {"highlight", true, 2, 0x0001, 0xFF000080, {1.0f, 0.0f, 0.0f, 128.0f / 255.0f}},
        {"highlight without colour", false, 2, 0x0001, 0xFF000080, {1.0f, 0.0f, 0.0f, 128.0f / 255.0f}},
        {"16-bit fill", true, 2, 0x12340001, 0, {0.0f, 0.0f, 0.0f, 1.0f}},
        {"32-bit fill", true, 3, 0x00FF00FF, 0, {0.0f, 1.0f, 0.0f, 1.0f}},
        {"depth fill", false, 2, 0xFFFF, 0, {1.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        pair().projections.clear();
        pair().colorSiz = c.siz;
        DrawCall call = fill(pixels(0, 0, 320, 240), c.fillColor);
        call.highlightColor = c.highlight;
        addDraw(Projection::Rectangle, 0, call);
        FramebufferObjectKey key;
        key.tag = c.withColor ? 0 : 1;
        inputs_.targets = &objects_.get(key, c.withColor ? &color_ : nullptr, &depth_);
        const std::vector<DrawInstruction> list = prepare();
        ASSERT_EQ(list.size(), 1u) << c.name;
        EXPECT_EQ(list[0].kind, DrawInstructionKind::Clear) << c.name;
        for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(list[0].payload.clear.color[i], c.expected[i]) << c.name << " " << i;
        // Spanning the pair: not compressed, the whole target.
        EXPECT_EQ(PixelRect({list[0].payload.clear.rect[0], list[0].payload.clear.rect[1], list[0].payload.clear.rect[2],
                             list[0].payload.clear.rect[3]}),
                  PixelRect({0, 0, 640, 240}))
            << c.name;
    }
    // At recording, a clear without colour target sets depth to the first value.
    log_->clear();
    renderer_.recordFramebufferPair(&worker_, 0);
    const std::vector<std::string> lines = log_->lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "clear_depth 1 0 1 0"), lines.end());
}

TEST_F(PairPreparationTest, DrawsAfterAVertexTestTakeTheirIndicesFromTheTestCursor) {
    const uint32_t viewport = addViewport(0.0f, 320.0f, kNone);
    DrawCall test = triangles(0);
    test.vertexTestMode = 1;
    test.vertexTestIndex = 7;
    DrawCall end = triangles(0);
    end.vertexTestMode = 2;
    DrawCall plain = triangles(5);
    plain.rspIndexStart = 40;
    for (const DrawCall& call : {test, triangles(2), triangles(3), triangles(4), end, plain, test, triangles(1)}) {
        addDraw(Projection::Perspective, viewport, call);
    }
    const std::vector<DrawInstruction> list = prepare();
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list[0].kind, DrawInstructionKind::VertexTest);
    EXPECT_EQ(list[0].payload.vertexTest.vertexIndex, 7u);
    EXPECT_EQ(list[0].payload.vertexTest.dstIndexStart, 0u);
    EXPECT_EQ(list[0].payload.vertexTest.indexCount, 27u);
    const uint32_t firsts[3] = {0, 6, 15};
    for (int i = 1; i <= 3; i++) {
        EXPECT_EQ(list[i].first, firsts[i - 1]) << i;
        EXPECT_EQ(list[i].flags & DrawInstructionFlag::TestIndices, DrawInstructionFlag::TestIndices) << i;
    }
    EXPECT_EQ(list[4].kind, DrawInstructionKind::EndVertexTest);
    EXPECT_EQ(list[5].first, 40u) << "no test: its own face indices";
    EXPECT_EQ(list[5].flags & DrawInstructionFlag::TestIndices, 0);
    EXPECT_EQ(list[6].payload.vertexTest.dstIndexStart, 27u);
    EXPECT_EQ(list[6].payload.vertexTest.indexCount, 3u);
    EXPECT_EQ(list[7].first, 27u);
}

TEST_F(PairPreparationTest, ACompiledShadersPipelineIsUsedUnlessUbershadersOnly) {
    CompilingBuilder builder;
    ShaderCache cache(1, 1, builder);
    cache.setup(device_.get(), vorne::RenderShaderFormat::SPIRV, nullptr, Multisampling());
    DrawCall call = triangles(1);
    call.shaderDescription = {{1, 2}, 3, 4, 5};
    addDraw(Projection::Perspective, addViewport(0.0f, 320.0f, kNone), call);
    cache.submitShaderDescription(call.shaderDescription);
    for (int i = 0; i < 500 && cache.compiledShaderCount() < 1; i++) std::this_thread::sleep_for(10ms);
    const SpecializedRasterShader* compiled = cache.findSpecializedShader(call.shaderDescription);
    ASSERT_NE(compiled, nullptr);
    inputs_.shaderCache = &cache;
    for (bool only : {false, true}) {
        inputs_.ubershadersOnly = only;
        const std::vector<DrawInstruction> list = prepare();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].pipeline, only ? nullptr : compiled->pipeline.get()) << only;
    }
}

TEST_F(PairPreparationTest, TheDrawLimitCutsThePairShort) {
    for (uint32_t i = 0; i < 3; i++) addDraw(Projection::Rectangle, 0, rectangle(pixels(0, 0, 16, 16)));
    inputs_.drawLimit = 2;
    uint32_t count = 0;
    const std::vector<DrawInstruction> list = prepare(&count);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(renderer_.renderIndices.size(), 2u);
}

TEST_F(PairPreparationTest, ARectangleAtOriginZeroStaysAtTheLeftEdge) {
    // Native [0, 40) at origin 0, compressed by 3/4: target [0, 60) at scale 2.
    addDraw(Projection::Rectangle, 0, rectangle(pixels(0, 0, 40, 20), 0));
    const std::vector<DrawInstruction> list = prepare();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].kind, DrawInstructionKind::Rectangle);
    const float W = 640.0f;
    EXPECT_FLOAT_EQ(list[0].screenScale[0], 60.0f / W);
    EXPECT_FLOAT_EQ(list[0].screenScale[1], 20.0f / 240.0f);
    EXPECT_FLOAT_EQ(list[0].screenOffset[0], (30.0f - W / 2) / (W / 2) + 1.0f / W);
    EXPECT_FLOAT_EQ(list[0].screenOffset[1], (120.0f - 10.0f) / 120.0f - 1.0f / 240.0f);
}

TEST_F(PairPreparationTest, AQuarterResolutionScalePreparesCleanly) {
    inputs_.resolutionScale[0] = inputs_.resolutionScale[1] = 0.25f;
    inputs_.targetWidth = 80;
    inputs_.targetHeight = 60;
    addDraw(Projection::Perspective, addViewport(0.0f, 200.0f, 512), triangles(1));
    addDraw(Projection::Rectangle, 0, rectangle(pixels(9, 9, 163, 100), 0));
    uint32_t count = 0;
    const std::vector<DrawInstruction> list = prepare(&count);
    EXPECT_EQ(count, 2u);
    ASSERT_EQ(list.size(), 2u);
    for (const DrawInstruction& instruction : list) {
        for (int32_t edge : instruction.scissor) EXPECT_TRUE(edge >= 0 && edge <= 80);
        EXPECT_TRUE(std::isfinite(instruction.screenScale[0]) && std::isfinite(instruction.screenOffset[0]));
    }
}

}  // namespace
}  // namespace Vexa
