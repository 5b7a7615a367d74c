// The vertex processor's jobs on the recording device: the range each job
// covers, the cursors it moves and what it records.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "command_worker.h"
#include "gpu_vertex_processor.h"
#include "recording_device.h"
#include "shader_library.h"

namespace Vexa {
namespace {

class GpuVertexProcessorTest : public ::testing::Test {
protected:
    GpuVertexProcessorTest()
        : log_(std::make_shared<test::RecordingLog>()),
          device_(test::makeRecordingDevice(log_)),
          worker_(device_.get(), "Vertices", vorne::RenderCommandListType::DIRECT),
          library_(false, false),
          processor_(device_.get()) {
        workload_.begin(1);
    }

    void setVertices(size_t count, size_t modifyEntries = 0) {
        workload_.drawData.worldIndices.resize(count, 0);
        workload_.drawData.modifyOverrides.resize(modifyEntries);
        workload_.growOutputBuffers(device_.get());
    }

    // The commands one job records.
    std::vector<std::string> record() {
        log_->clear();
        processor_.recordJob(&worker_, library_, workload_.outputBuffers);
        std::vector<std::string> commands;
        for (const std::string& line : log_->lines()) {
            for (const char* prefix : {"barriers", "dispatch", "set_compute_push_constants"}) {
                if (line.rfind(prefix, 0) == 0) commands.push_back(line);
            }
        }
        return commands;
    }

    std::shared_ptr<test::RecordingLog> log_;
    std::unique_ptr<vorne::RenderDevice> device_;
    CommandWorker worker_;
    ShaderLibrary library_;
    GpuVertexProcessor processor_;
    Workload workload_;
};

TEST_F(GpuVertexProcessorTest, EachJobCoversTheVerticesAppendedSinceTheLast) {
    setVertices(100);
    workload_.resetScreenCursors();
    processor_.setupJob(workload_, 0.0f, 1.0f);
    EXPECT_EQ(processor_.vertexStart, 0u);
    EXPECT_EQ(processor_.vertexCount, 100u);
    EXPECT_EQ(workload_.outputBuffers[0].cursor, 1600u);
    EXPECT_EQ(workload_.outputBuffers[1].cursor, 800u);
    EXPECT_EQ(workload_.outputBuffers[2].cursor, 1600u);
    EXPECT_EQ(record().at(2), "dispatch 2 1 1");

    // 30 more fit the buffers (130 x 16 <= 2560), so the cursors carry on.
    setVertices(130);
    processor_.setupJob(workload_, 0.25f, 0.75f);
    EXPECT_EQ(processor_.vertexStart, 100u);
    EXPECT_EQ(processor_.vertexCount, 30u);
    EXPECT_EQ(processor_.prevFrameWeight, 0.25f);
    const std::vector<std::string> commands = record();
    EXPECT_EQ(commands.at(1), "set_compute_push_constants 0 0 16 [0x64 0x1e 0x3e800000 0x3f400000]");
    EXPECT_EQ(commands.at(2), "dispatch 1 1 1");
}

TEST_F(GpuVertexProcessorTest, GroupsAreSixtyFourVerticesWide) {
    for (const auto& [vertices, groups] : {std::pair{64u, 1u}, std::pair{65u, 2u}, std::pair{1u, 1u}}) {
        Workload workload;
        workload.begin(1);
        workload.drawData.worldIndices.resize(vertices, 0);
        workload.growOutputBuffers(device_.get());
        processor_.setupJob(workload, 0.0f, 1.0f);
        log_->clear();
        processor_.recordJob(&worker_, library_, workload.outputBuffers);
        EXPECT_EQ(log_->linesStartingWith("dispatch"),
                  std::vector<std::string>{"dispatch " + std::to_string(groups) + " 1 1"})
            << vertices;
    }
}

TEST_F(GpuVertexProcessorTest, NothingToDoRecordsNothing) {
    processor_.setupJob(workload_, 0.0f, 1.0f);
    log_->clear();
    processor_.recordJob(&worker_, library_, workload_.outputBuffers);
    EXPECT_TRUE(log_->lines().empty());
}

TEST_F(GpuVertexProcessorTest, TheModifyPassFollowsTheVertexPassOnScreenPositions) {
    setVertices(10, 3);
    processor_.setupJob(workload_, 0.0f, 1.0f);
    EXPECT_EQ(processor_.modifyCount, 3u);
    const std::string position = std::to_string(test::recordedId(workload_.outputBuffers[0].buffer.get()));
    const std::string texcoord = std::to_string(test::recordedId(workload_.outputBuffers[1].buffer.get()));
    const std::string color = std::to_string(test::recordedId(workload_.outputBuffers[2].buffer.get()));
    EXPECT_EQ(record(),
              (std::vector<std::string>{
                  "barriers stages 0x2 buffer #" + position + " 2 buffer #" + texcoord + " 2 buffer #" + color + " 2",
                  "set_compute_push_constants 0 0 16 [0x0 0xa 0x0 0x3f800000]",
                  "dispatch 1 1 1",
                  "barriers stages 0x1 buffer #" + position + " 1 buffer #" + texcoord + " 1 buffer #" + color + " 1",
                  "barriers stages 0x2 buffer #" + position + " 2",
                  "set_compute_push_constants 0 0 4 [0x3]",
                  "dispatch 1 1 1",
                  "barriers stages 0x1 buffer #" + position + " 1",
              }));
}

TEST_F(GpuVertexProcessorTest, ACursorPastTheVertexCountGivesAnEmptyJob) {
    setVertices(100);
    processor_.setupJob(workload_, 0.0f, 1.0f);
    // The same workload begun again with fewer vertices, without a cursor reset.
    workload_.drawData.worldIndices.resize(40);
    processor_.setupJob(workload_, 0.0f, 1.0f);
    EXPECT_EQ(processor_.vertexCount, 0u);
    EXPECT_EQ(workload_.outputBuffers[0].cursor, 1600u);
    EXPECT_TRUE(record().empty());
}

}  // namespace
}  // namespace Vexa
