// A workload's reset, its pairs in reused storage and its upload batch, on the
// recording device.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "buffer_uploader.h"
#include "command_worker.h"
#include "recording_device.h"
#include "workload.h"

namespace Vexa {
namespace {

using vorne::RenderBufferFlags;
using vorne::RenderFormat;

class WorkloadTest : public ::testing::Test {
protected:
    WorkloadTest()
        : log_(std::make_shared<test::RecordingLog>()),
          device_(test::makeRecordingDevice(log_)),
          worker_(device_.get(), "Draw Data", vorne::RenderCommandListType::DIRECT),
          uploader_(device_.get()) {
        workload_.begin(1);
    }

    void upload() {
        workload_.updateUploadRanges();
        workload_.uploadDrawData(&worker_, uploader_);
        uploader_.waitForIdle();
        workload_.advanceUploadRanges();
    }

    std::shared_ptr<test::RecordingLog> log_;
    std::unique_ptr<vorne::RenderDevice> device_;
    CommandWorker worker_;
    BufferUploader uploader_;
    Workload workload_;
};

TEST_F(WorkloadTest, ResetLeavesTheEntriesThatDrawsWithoutTheirOwnUse) {
    workload_.addFramebufferPair(0x100000, 0, 2, 320, 0x200000);
    workload_.framebufferPairs.back().addProjection(Projection::Perspective, 1);
    workload_.framebufferPairs.back().addDrawCall(DrawCall());
    workload_.drawData.viewports.push_back({});
    workload_.vertexTestIndexCount = 9;
    workload_.ditherNoiseStrength = 0.5f;
    workload_.uploadRanges[3] = {4, 8};
    workload_.outputBuffers[4].cursor = 64;
    workload_.begin(7);

    EXPECT_EQ(workload_.frameNumber, 7u);
    EXPECT_EQ(workload_.framebufferPairCount(), 0u);
    EXPECT_EQ(workload_.currentFramebufferPairIndex(), 0u) << "although no pair is live";
    EXPECT_EQ(workload_.vertexTestIndexCount, 0u);
    EXPECT_EQ(workload_.ditherNoiseStrength, 1.0f);
    EXPECT_EQ(workload_.outputBuffers[4].cursor, 0u);
    for (const UploadRange& range : workload_.uploadRanges) EXPECT_EQ(range.end, 0u);

    const DrawData& d = workload_.drawData;
    const Float4x4 identity = Float4x4::identity();
    for (const std::vector<Float4x4>* matrices :
         {&d.viewTransforms, &d.projectionTransforms, &d.viewProjTransforms, &d.worldTransforms}) {
        ASSERT_EQ(matrices->size(), 1u);
        EXPECT_EQ(std::memcmp(&matrices->front(), &identity, sizeof(Float4x4)), 0);
    }
    ASSERT_EQ(d.viewports.size(), 1u);
    EXPECT_EQ(d.viewports[0].scale[0], 1.0f);
    EXPECT_EQ(d.viewports[0].scale[2], 1.0f);
    EXPECT_EQ(d.viewports[0].translate[1], 0.0f);
    EXPECT_EQ(d.clipRatios, (std::vector<std::array<int16_t, 4>>{{1, 1, -1, -1}}));
    EXPECT_EQ(d.viewportOrigins, std::vector<uint16_t>{0});
    for (const std::vector<uint32_t>* list : {&d.projectionGroupIndices, &d.worldGroupIndices, &d.worldSegmentedAddresses,
                                              &d.worldPhysicalAddresses, &d.worldFirstVertices}) {
        EXPECT_EQ(*list, std::vector<uint32_t>{0});
    }
    EXPECT_TRUE(d.positions.empty());
    EXPECT_TRUE(d.fogs.empty());

    // The default group, byte for byte.
    ASSERT_EQ(workload_.transformGroups.size(), 1u);
    const uint8_t expected[20] = {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 2, 2, 2, 2, 0, 0, 2, 2, 1, 0, 0, 0, 0, 0};
    ASSERT_EQ(sizeof(TransformGroup), sizeof(expected));
    uint8_t bytes[sizeof(TransformGroup)] = {};
    const TransformGroup& group = workload_.transformGroups[0];
    const uint8_t fields[] = {group.mode,        group.position, group.rotation, group.scale, group.skew,
                              group.perspective, group.vertex,   group.texcoord, group.tile,  group.lookAt,
                              group.order,       group.aspect,   group.editable};
    std::memcpy(bytes, &group.id, 4);
    std::memcpy(bytes + 4, fields, sizeof(fields));
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof(expected)), 0);
}

TEST_F(WorkloadTest, APairWithoutDrawsOrOperationsIsReusedByTheNextOpening) {
    struct Case {
        const char* name;
        void (*between)(FramebufferPair& pair);
        uint32_t pairs;
    };
    const Case cases[] = {
        {"nothing", [](FramebufferPair&) {}, 1},
        {"an erased address", [](FramebufferPair& pair) { pair.discards.push_back(0x1000); }, 1},
        {"a draw",
         [](FramebufferPair& pair) {
             pair.addProjection(Projection::Rectangle, 0);
             pair.addDrawCall(DrawCall());
         },
         2},
        {"an end operation", [](FramebufferPair& pair) { pair.endOperations.emplace_back(); }, 2},
    };
    for (const Case& c : cases) {
        workload_.begin(2);
        EXPECT_TRUE(workload_.addFramebufferPair(0x100000, 0, 2, 320, 0x200000)) << c.name;
        c.between(workload_.framebufferPairs.back());
        const bool appended = workload_.addFramebufferPair(0x300000, 0, 3, 640, 0x400000);
        EXPECT_EQ(appended, c.pairs == 2) << c.name;
        EXPECT_EQ(workload_.framebufferPairCount(), c.pairs) << c.name;
        const FramebufferPair& last = workload_.framebufferPairs.back();
        EXPECT_EQ(last.colorAddress, 0x300000u) << c.name;
        EXPECT_EQ(last.colorWidth, 640u) << c.name;
        EXPECT_TRUE(last.isEmpty()) << c.name;
        EXPECT_TRUE(last.discards.empty()) << c.name;
    }
}

TEST_F(WorkloadTest, PairsProjectionsAndDrawsReuseTheirStorageAcrossFrames) {
    const auto fill = [this](uint32_t pairs) {
        for (uint32_t p = 0; p < pairs; p++) {
            workload_.addFramebufferPair(0x100000 + p, 0, 2, 320, 0);
            FramebufferPair& pair = workload_.framebufferPairs.back();
            pair.addProjection(Projection::Perspective, p);
            DrawCall call;
            call.otherModeL = 0x30;
            call.scissor = {0, 0, 40, 40};
            pair.addDrawCall(call);
            pair.addDrawCall(call);
            pair.projections.back().addLight(SceneLight());
            pair.startOperations.emplace_back();
        }
    };
    fill(3);
    const Projection* firstProjection = &workload_.framebufferPairs[0].projections[0];
    const DrawCall* firstDraw = &workload_.framebufferPairs[0].projections[0].drawCalls[0];
    workload_.begin(3);
    EXPECT_EQ(workload_.framebufferPairs.storageSize(), 3u) << "storage outlives the frame";

    // The next frame's records are the stale ones, reset before use.
    workload_.addFramebufferPair(0x500000, 0, 2, 320, 0);
    FramebufferPair& pair = workload_.framebufferPairs.back();
    EXPECT_FALSE(pair.depthCompare);
    EXPECT_TRUE(pair.fillRectOnly);
    EXPECT_TRUE(pair.startOperations.empty());
    EXPECT_TRUE(pair.scissor.isEmpty());
    EXPECT_EQ(pair.drawCallCount, 0u);
    EXPECT_TRUE(pair.projections.empty());
    EXPECT_EQ(pair.addProjection(Projection::Rectangle, 0), 0u);
    const Projection& projection = pair.projections[0];
    EXPECT_EQ(&projection, firstProjection);
    EXPECT_EQ(projection.kind, uint32_t(Projection::Rectangle));
    EXPECT_TRUE(projection.drawCalls.empty());
    EXPECT_EQ(projection.lightCount, 0u);
    EXPECT_TRUE(projection.scissor.isEmpty());
    EXPECT_GE(projection.drawCalls.storageSize(), 2u);
    pair.addDrawCall(DrawCall());
    EXPECT_EQ(&pair.projections[0].drawCalls[0], firstDraw);
    EXPECT_EQ(pair.ditherCounts[0], 1u);
}

TEST(FramebufferPair, TheLastProjectionIsFoundOnlyForItsKindAndViewport) {
    FramebufferPair pair;
    EXPECT_FALSE(pair.findLastProjection(Projection::Perspective, 3)) << "no projection";
    pair.addProjection(Projection::Rectangle, 0);
    pair.addProjection(Projection::Perspective, 3);
    struct Case {
        uint32_t kind;
        uint32_t viewport;
        bool found;
    };
    const Case cases[] = {{1, 3, true}, {1, 0, false}, {2, 3, false}, {3, 0, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(pair.findLastProjection(c.kind, c.viewport), c.found) << c.kind << ", " << c.viewport;
    }
}

TEST(ReusedList, AppendingPastStorageDoublesTheCapacityForTheNewCount) {
    ReusedList<uint32_t> list;
    list.push_back(1);
    EXPECT_EQ(list.capacity(), 2u);
    list.push_back(2);
    list.push_back(3);
    EXPECT_EQ(list.capacity(), 6u);
    list.clear();
    EXPECT_EQ(list.append(), 0u) << "a stale value is reset";
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(list.storageSize(), 3u);
}

TEST_F(WorkloadTest, TheBatchSendsTheTwentyThreeArraysWithTheirStridesUsesAndViews) {
    workload_.drawData.positions.resize(5);
    workload_.drawData.colors.resize(5);
    workload_.drawData.faceIndices.resize(6);
    workload_.drawParameters.resize(2);
    workload_.updateUploadRanges();
    EXPECT_EQ(workload_.uploadRanges[DrawRange::Positions].end, 5u);
    EXPECT_EQ(workload_.uploadRanges[DrawRange::Viewports].end, 1u) << "the default viewport";
    EXPECT_EQ(workload_.uploadRanges[DrawRange::DrawParameters].end, 2u);
    workload_.uploadDrawData(&worker_, uploader_);
    uploader_.waitForIdle();

    const std::vector<BufferUpload>& batch = workload_.uploadBatch;
    ASSERT_EQ(batch.size(), 23u);
    const RenderBufferFlags formatted = RenderBufferFlags::FORMATTED;
    const RenderBufferFlags writable = formatted | RenderBufferFlags::UNORDERED_ACCESS;
    const RenderBufferFlags structured = RenderBufferFlags::STORAGE | RenderBufferFlags::UNORDERED_ACCESS;
    struct Expected {
        uint64_t stride;
        RenderBufferFlags flags;
        std::vector<RenderFormat> views;
        uint32_t buffer;
    };
    const Expected expected[23] = {
        {12, formatted, {RenderFormat::R32_FLOAT}, 0},
        {12, formatted, {RenderFormat::R32_FLOAT}, 1},
        {8, formatted, {RenderFormat::R32_FLOAT}, 2},
        {8, formatted, {RenderFormat::R32_FLOAT}, 3},
        {4, writable, {RenderFormat::R8_UINT, RenderFormat::R8_SINT}, 4},
        {2, writable, {RenderFormat::R16_UINT}, 5},
        {2, writable, {RenderFormat::R16_UINT}, 6},
        {2, writable, {RenderFormat::R16_UINT}, 7},
        {2, writable, {RenderFormat::R16_UINT}, 8},
        {1, writable, {RenderFormat::R8_UINT}, 9},
        {2, writable, {RenderFormat::R16_UINT}, 10},
        {4, RenderBufferFlags::INDEX | structured, {}, 11},
        {8, formatted, {RenderFormat::R32_UINT}, 12},
        {128, structured, {}, 13},
        {20, structured, {}, 16},
        {64, structured, {}, 17},
        {24, structured, {}, 19},
        {8, structured, {}, 20},
        {48, structured, {}, 21},
        {24, structured, {}, 22},
        {16, RenderBufferFlags::VERTEX, {}, 27},
        {8, RenderBufferFlags::VERTEX, {}, 28},
        {16, RenderBufferFlags::VERTEX, {}, 29},
    };
    for (size_t i = 0; i < batch.size(); i++) {
        EXPECT_EQ(batch[i].stride, expected[i].stride) << i;
        EXPECT_EQ(batch[i].bufferFlags, expected[i].flags) << i;
        EXPECT_EQ(batch[i].viewFormats, expected[i].views) << i;
        EXPECT_EQ(batch[i].target, &workload_.gpuBuffers[expected[i].buffer]) << i;
    }
    EXPECT_EQ(workload_.gpuBuffers[DrawBuffer::Colors].formattedViews.size(), 2u);
    // An empty array still gets its smallest buffer, so that every binding has one.
    EXPECT_EQ(workload_.gpuBuffers[DrawBuffer::Fogs].capacity, 256u);
    const size_t created = log_->linesStartingWith("create_buffer").size();
    workload_.updateUploadRanges();
    workload_.uploadDrawData(&worker_, uploader_);
    uploader_.waitForIdle();
    EXPECT_EQ(log_->linesStartingWith("create_buffer").size(), created) << "empty ranges keep their buffers";
}

TEST_F(WorkloadTest, BuffersAreSizedByHalfAgainInWhole256Bytes) {
    struct Case {
        size_t bytes;
        uint64_t capacity;
    };
    for (const Case& c : {Case{171, 256}, Case{172, 512}}) {
        Workload workload;
        workload.begin(1);
        workload.drawData.lightCounts.assign(c.bytes, 3);
        workload.updateUploadRanges();
        workload.uploadDrawData(&worker_, uploader_);
        uploader_.waitForIdle();
        EXPECT_EQ(workload.gpuBuffers[DrawBuffer::LightCounts].capacity, c.capacity) << c.bytes;
    }
}

}  // namespace
}  // namespace Vexa
