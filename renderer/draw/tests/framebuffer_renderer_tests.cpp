// What the framebuffer renderer records for hand-prepared pairs, and how it
// keeps the texture array, on the recording device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "command_worker.h"
#include "framebuffer_renderer.h"
#include "gpu_vertex_processor.h"
#include "loaded_texture.h"
#include "raster_ubershader.h"
#include "recording_device.h"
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

}  // namespace
}  // namespace Vexa
