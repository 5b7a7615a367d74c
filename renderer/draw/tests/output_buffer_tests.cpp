// The vertex processor's output buffers of a workload, on the recording device.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "recording_device.h"
#include "workload.h"

namespace Vexa {
namespace {

class OutputBufferTest : public ::testing::Test {
protected:
    OutputBufferTest() : log_(std::make_shared<test::RecordingLog>()), device_(test::makeRecordingDevice(log_)) {}

    void setVertices(size_t count) { workload_.drawData.worldIndices.assign(count, 0); }

    std::vector<uint64_t> capacities() const {
        std::vector<uint64_t> sizes;
        for (const VertexOutputBuffer& output : workload_.outputBuffers) sizes.push_back(output.capacity);
        return sizes;
    }

    std::shared_ptr<test::RecordingLog> log_;
    std::unique_ptr<vorne::RenderDevice> device_;
    Workload workload_;
};

TEST_F(OutputBufferTest, BuffersGrowByHalfInWhole256BytesAndNeverShrink) {
    struct Case {
        size_t vertices;
        uint32_t testIndices;
        std::vector<uint64_t> capacities;
        size_t created;
    };
    const Case cases[] = {
        {0, 0, {0, 0, 0, 0, 0, 0, 0}, 0},
        {100, 0, {2560, 1280, 2560, 2560, 2560, 2560, 0}, 6},
        {106, 0, {2560, 1280, 2560, 2560, 2560, 2560, 0}, 0},  // 1696 bytes fit
        {161, 10, {4096, 2048, 4096, 4096, 4096, 4096, 256}, 7},
        {20, 0, {4096, 2048, 4096, 4096, 4096, 4096, 256}, 0},
    };
    for (const Case& c : cases) {
        log_->clear();
        for (VertexOutputBuffer& output : workload_.outputBuffers) output.cursor = 64;
        setVertices(c.vertices);
        workload_.vertexTestIndexCount = c.testIndices;
        workload_.growOutputBuffers(device_.get());
        EXPECT_EQ(capacities(), c.capacities) << c.vertices << " vertices";
        EXPECT_EQ(log_->linesStartingWith("create_buffer").size(), c.created) << c.vertices << " vertices";
        for (const VertexOutputBuffer& output : workload_.outputBuffers) {
            // A new buffer is written again from its first vertex; kept ones keep their cursor.
            const uint64_t cursor = c.created != 0 && output.capacity != 0 ? 0 : 64;
            EXPECT_EQ(output.cursor, cursor) << c.vertices << " vertices";
        }
    }
}

TEST_F(OutputBufferTest, BuffersAreMadeForTheirUses) {
    setVertices(4);
    workload_.vertexTestIndexCount = 3;
    workload_.growOutputBuffers(device_.get());
    // Device memory; vertex buffers 0-2 and the index buffer 6, all written by shaders.
    EXPECT_EQ(log_->linesStartingWith("create_buffer"),
              (std::vector<std::string>{
                  "create_buffer #1 size 256 heap 1 flags 0x205", "create_buffer #2 size 256 heap 1 flags 0x205",
                  "create_buffer #3 size 256 heap 1 flags 0x205", "create_buffer #4 size 256 heap 1 flags 0x204",
                  "create_buffer #5 size 256 heap 1 flags 0x204", "create_buffer #6 size 256 heap 1 flags 0x204",
                  "create_buffer #7 size 256 heap 1 flags 0x206"}));
}

TEST_F(OutputBufferTest, CursorResetsTouchTheirOwnBuffersAndAFrameResetBoth) {
    for (VertexOutputBuffer& output : workload_.outputBuffers) output.cursor = 32;
    workload_.resetScreenCursors();
    EXPECT_EQ(workload_.outputBuffers[0].cursor + workload_.outputBuffers[1].cursor + workload_.outputBuffers[2].cursor, 0u);
    EXPECT_EQ(workload_.outputBuffers[3].cursor, 32u);
    workload_.resetWorldCursors();
    EXPECT_EQ(workload_.outputBuffers[3].cursor + workload_.outputBuffers[4].cursor + workload_.outputBuffers[5].cursor, 0u);
    EXPECT_EQ(workload_.outputBuffers[6].cursor, 32u) << "no job uses the test index buffer's cursor";
    for (VertexOutputBuffer& output : workload_.outputBuffers) output.cursor = 32;
    setVertices(10);
    workload_.growOutputBuffers(device_.get());
    workload_.begin(1);
    for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(workload_.outputBuffers[i].cursor, 0u) << i;
    EXPECT_EQ(workload_.outputBuffers[0].capacity, 256u) << "buffers survive the frame's reset";
}

}  // namespace
}  // namespace Vexa
