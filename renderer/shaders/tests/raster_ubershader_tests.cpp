// The generic raster pipelines on the recording device: how the jobs are dealt
// to the pre-compile threads, what is created, and the lifecycle of the threads.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "raster_ubershader.h"
#include "recording_device.h"
#include "shader_library.h"

namespace Vexa {
namespace {

using vorne::RenderBlend;
using vorne::RenderBlendOperation;

vorne::RenderMultisampling samples(uint32_t count) {
    vorne::RenderMultisampling multisampling;
    multisampling.sampleCount = count;
    return multisampling;
}

class RasterUbershaderTest : public ::testing::Test {
protected:
    RasterUbershaderTest() : log_(std::make_shared<test::RecordingLog>()), device_(test::makeRecordingDevice(log_)) {}

    std::unique_ptr<RasterUbershader> make(uint32_t threads, uint32_t sampleCount = 1,
                                           vorne::RenderShaderFormat format = vorne::RenderShaderFormat::SPIRV) {
        return std::make_unique<RasterUbershader>(device_.get(), format, samples(sampleCount), &library_, threads);
    }

    std::shared_ptr<test::RecordingLog> log_;
    std::unique_ptr<vorne::RenderDevice> device_;
    ShaderLibrary library_{false, false};
};

TEST(RasterUbershaderJobs, SlotsAreDealtRoundRobinOverAtMostEightThreads) {
    using Lists = std::vector<std::vector<uint32_t>>;
    const struct {
        uint32_t threads;
        Lists lists;
    } cases[] = {
        {1, {{0, 1, 2, 3, 4, 5, 6, 7}}},
        {3, {{0, 3, 6}, {1, 4, 7}, {2, 5}}},
        {20, {{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}}},
        // No threads asked: one does the work.
        {0, {{0, 1, 2, 3, 4, 5, 6, 7}}},
    };
    for (const auto& c : cases) EXPECT_EQ(RasterUbershader::jobSlots(c.threads), c.lists) << c.threads << " threads";
}

TEST_F(RasterUbershaderTest, JobListsCarryTheOptionsOfTheirSlots) {
    std::unique_ptr<RasterUbershader> ubershader = make(3);
    ASSERT_EQ(ubershader->jobLists.size(), 3u);
    EXPECT_EQ(ubershader->threads.size(), 3u);
    const std::vector<std::vector<uint32_t>> slots = RasterUbershader::jobSlots(3);
    for (size_t k = 0; k < slots.size(); k++) {
        ASSERT_EQ(ubershader->jobLists[k].size(), slots[k].size());
        for (size_t j = 0; j < slots[k].size(); j++) {
            const RasterPipelineSetup& job = ubershader->jobLists[k][j];
            EXPECT_EQ(RasterUbershader::pipelineSlot(job.depthTest, job.depthWrite, job.coverageWrapAlpha), slots[k][j]);
            EXPECT_TRUE(job.dualSourceBlend);
            EXPECT_TRUE(job.noDepthClip);
            EXPECT_FALSE(job.cullFront);
            EXPECT_TRUE(job.specConstants.empty());
            EXPECT_EQ(job.pipelineLayout, ubershader->pipelineLayout.get());
        }
    }
    ubershader->stopThreads();
    EXPECT_TRUE(ubershader->jobLists.empty());
    EXPECT_TRUE(ubershader->threads.empty());
}

TEST_F(RasterUbershaderTest, BuildsElevenPipelinesOnOneLayoutAndReleasesTheProgramsWhenStopped) {
    std::unique_ptr<RasterUbershader> ubershader = make(8);
    ubershader->stopThreads();
    EXPECT_EQ(
        log_->linesStartingWith("create_pipeline_layout"),
        std::vector<std::string>{"create_pipeline_layout #" +
                                 std::to_string(test::recordedId(ubershader->pipelineLayout.get())) + " sets 4 push 1"});
    const std::vector<std::string> pipelines = log_->linesStartingWith("create_graphics_pipeline");
    EXPECT_EQ(pipelines.size(), 11u);
    const std::string layout = " layout #" + std::to_string(test::recordedId(ubershader->pipelineLayout.get())) + " ";
    for (const std::string& line : pipelines) EXPECT_NE(line.find(layout), std::string::npos) << line;
    for (const auto& pipeline : ubershader->pipelines) EXPECT_NE(pipeline, nullptr);
    EXPECT_NE(ubershader->postBlendAddPipeline, nullptr);
    EXPECT_NE(ubershader->postBlendSubtractPipeline, nullptr);
    EXPECT_NE(ubershader->postBlendSubtractAltPipeline, nullptr);
    EXPECT_EQ(ubershader->vertexShader, nullptr);
    EXPECT_EQ(ubershader->pixelShader, nullptr);

    // Each slot has its own depth state; every one blends dual-source.
    const struct {
        bool test, write, coverage;
        std::string depth;
    } slots[] = {
        {false, false, false, "test 0 write 0 function 8"},
        {true, true, true, "test 1 write 1 function 2"},
        {true, false, true, "test 1 write 0 function 2"},
        {false, true, false, "test 1 write 1 function 8"},
    };
    for (const auto& s : slots) {
        const vorne::RenderPipeline* pipeline = ubershader->getPipeline(s.test, s.write, s.coverage);
        ASSERT_NE(pipeline, nullptr);
        EXPECT_EQ(pipeline, ubershader->pipelines[RasterUbershader::pipelineSlot(s.test, s.write, s.coverage)].get());
        const std::string id = "create_graphics_pipeline #" + std::to_string(test::recordedId(pipeline)) + " ";
        const std::vector<std::string> lines = log_->linesStartingWith(id);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(s.depth), std::string::npos) << lines[0];
    }
    EXPECT_EQ(ubershader->getPipeline(false, false, false), ubershader->pipelines[0].get());
    EXPECT_EQ(ubershader->getPipeline(true, true, true), ubershader->pipelines[7].get());
    EXPECT_EQ(ubershader->getPipeline(true, false, true), ubershader->pipelines[5].get());
}

TEST_F(RasterUbershaderTest, TheSampleCountChoosesThePixelProgram) {
    make(1, 1).reset();
    make(1, 4).reset();
    const std::vector<std::string> shaders = log_->linesStartingWith("create_shader");
    // Vertex, pixel, three post-blend programs, twice.
    ASSERT_EQ(shaders.size(), 10u);
    const auto sizeAndEntry = [](const std::string& line) { return line.substr(line.find(' ', 15) + 1); };
    EXPECT_EQ(sizeAndEntry(shaders[0]), sizeAndEntry(shaders[5])) << "one vertex program";
    EXPECT_NE(sizeAndEntry(shaders[1]), sizeAndEntry(shaders[6])) << "a multisampled pixel program";
    EXPECT_NE(shaders[0].find(" VSMain "), std::string::npos) << shaders[0];
    for (size_t i : {1, 2, 3, 4}) EXPECT_NE(shaders[i].find(" PSMain "), std::string::npos) << shaders[i];
    for (const std::string& line : log_->linesStartingWith("create_graphics_pipeline #")) {
        EXPECT_NE(line.find(" samples 1 ") == std::string::npos, line.find(" samples 4 ") == std::string::npos) << line;
    }
}

TEST_F(RasterUbershaderTest, FormatsWithoutProgramsLeaveTheObjectEmpty) {
    for (const vorne::RenderShaderFormat format : {vorne::RenderShaderFormat::DXIL, vorne::RenderShaderFormat::UNKNOWN}) {
        std::unique_ptr<RasterUbershader> ubershader = make(4, 1, format);
        ubershader->stopThreads();
        EXPECT_EQ(ubershader->pipelineLayout, nullptr);
        EXPECT_EQ(ubershader->getPipeline(false, false, false), nullptr);
        EXPECT_EQ(ubershader->postBlendAddPipeline, nullptr);
        EXPECT_TRUE(ubershader->threads.empty());
    }
    RasterUbershader withoutDevice(nullptr, vorne::RenderShaderFormat::SPIRV, samples(1), &library_, 4);
    EXPECT_EQ(withoutDevice.pipelineLayout, nullptr);
    EXPECT_TRUE(log_->lines().empty());
}

TEST_F(RasterUbershaderTest, ThreadsStopOnceAndDestructionRightAfterConstructionJoinsThem) {
    std::unique_ptr<RasterUbershader> ubershader = make(8);
    ubershader->stopThreads();
    const vorne::RenderPipeline* first = ubershader->pipelines[0].get();
    ubershader->stopThreads();
    EXPECT_EQ(ubershader->pipelines[0].get(), first);
    ubershader.reset();
    for (uint32_t threads : {1u, 3u, 8u}) make(threads).reset();
    EXPECT_EQ(log_->linesStartingWith("create_graphics_pipeline").size(), 4u * 11u);
}

TEST_F(RasterUbershaderTest, ConstructionRunsBesideOtherPipelineCreationOnTheDevice) {
    std::unique_ptr<RasterUbershader> other;
    std::thread neighbour([&] {
        other = make(4, 4);
        RasterPipelineSetup setup;
        setup.device = device_.get();
        for (int i = 0; i < 16; i++) createRasterPipeline(setup);
    });
    std::unique_ptr<RasterUbershader> ubershader = make(4);
    neighbour.join();
    ubershader->stopThreads();
    other->stopThreads();
    for (uint32_t slot = 0; slot < RasterUbershader::PipelineCount; slot++) {
        EXPECT_NE(ubershader->pipelines[slot], nullptr);
        EXPECT_NE(other->pipelines[slot], nullptr);
    }
    EXPECT_EQ(log_->linesStartingWith("create_graphics_pipeline").size(), 2u * 11u + 16u);
}

TEST(PostBlendPipeline, AddsOrSubtractsColourAndKeepsAlpha) {
    const struct {
        RenderBlendOperation operation;
    } cases[] = {{RenderBlendOperation::ADD}, {RenderBlendOperation::REV_SUBTRACT}};
    for (const auto& c : cases) {
        RasterPipelineSetup setup;
        setup.depthTest = true;
        setup.depthWrite = true;
        setup.dualSourceBlend = true;
        setup.highPrecisionColor = true;
        setup.multisampling = makeMultisampling(4, true);
        const vorne::RenderGraphicsPipelineDesc desc = describePostBlendPipeline(setup, c.operation);
        EXPECT_FALSE(desc.depthEnabled);
        EXPECT_FALSE(desc.depthWriteEnabled);
        EXPECT_FALSE(desc.depthClipEnabled);
        EXPECT_EQ(desc.depthFunction, vorne::RenderComparisonFunction::NEVER);
        EXPECT_EQ(desc.depthTargetFormat, vorne::RenderFormat::D32_FLOAT);
        EXPECT_EQ(desc.renderTargetFormat[0], vorne::RenderFormat::R16G16B16A16_UNORM);
        EXPECT_EQ(desc.multisampling.sampleCount, 4u);
        EXPECT_EQ(desc.cullMode, vorne::RenderCullMode::NONE);
        EXPECT_EQ(desc.inputSlotsCount, 3u);
        const vorne::RenderBlendDesc& blend = desc.renderTargetBlend[0];
        EXPECT_TRUE(blend.blendEnabled);
        EXPECT_EQ(blend.srcBlend, RenderBlend::ONE);
        EXPECT_EQ(blend.dstBlend, RenderBlend::ONE);
        EXPECT_EQ(blend.blendOp, c.operation);
        EXPECT_EQ(blend.srcBlendAlpha, RenderBlend::ZERO);
        EXPECT_EQ(blend.dstBlendAlpha, RenderBlend::ONE);
        EXPECT_EQ(blend.blendOpAlpha, RenderBlendOperation::ADD);
    }
}

}  // namespace
}  // namespace Vexa
