// A game frame of stable size, filled and uploaded again and again, allocates
// nothing after the first: checked by counting the test thread's allocations
// (the uploader's own thread only copies; the recording device's log lines are
// the test device's, not the workload's).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>

#include "buffer_uploader.h"
#include "command_worker.h"
#include "recording_device.h"
#include "workload.h"

namespace {

thread_local bool t_counting = false;
thread_local size_t t_allocations = 0;

void* countedAllocation(std::size_t size) {
    if (t_counting) ++t_allocations;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return countedAllocation(size); }
void* operator new[](std::size_t size) { return countedAllocation(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace Vexa {
namespace {

// One frame as the interpreter builds it: pairs, projections, draws with their
// per-draw records, vertices and rectangles, then the upload of its draw data.
void buildFrame(Workload& workload, uint64_t id, CommandWorker& worker, BufferUploader& uploader,
                vorne::RenderDevice* device) {
    workload.begin(id);
    DrawData& d = workload.drawData;
    for (uint32_t p = 0; p < 3; p++) {
        workload.addFramebufferPair(0x100000 + p * 0x40000, 0, 2, 320, 0x300000);
        FramebufferPair& pair = workload.framebufferPairs.back();
        for (uint32_t j = 0; j < 4; j++) {
            pair.addProjection(j % 2 == 0 ? Projection::Perspective : Projection::Rectangle, j);
            for (uint32_t k = 0; k < 5; k++) {
                DrawCall call;
                call.callIndex = workload.drawCallCount++;
                call.scissor = {0, 0, 1280, 960};
                pair.addDrawCall(call);
                workload.drawParameters.emplace_back();
                workload.shaderDescriptions.emplace_back();
                workload.gpuTiles.emplace_back();
                for (uint32_t v = 0; v < 6; v++) {
                    d.positions.push_back({float(v), float(k), float(j)});
                    d.positionDeltas.push_back({});
                    d.texcoords.push_back({});
                    d.texcoordDeltas.push_back({});
                    d.colors.push_back({255, 128, 64, 255});
                    d.viewProjIndices.push_back(0);
                    d.worldIndices.push_back(0);
                    d.fogIndices.push_back(0);
                    d.lightIndices.push_back(0);
                    d.lightCounts.push_back(0);
                    d.lookAtIndices.push_back(0);
                    d.faceIndices.push_back(v);
                    d.rectPositions.push_back({});
                    d.rectTexcoords.push_back({});
                    d.rectColors.push_back({});
                }
            }
            pair.projections.back().addLight(pair.projections.back().lightAccumulator.estimate(1.0f, 100.0f));
        }
    }
    workload.updateUploadRanges();
    workload.uploadDrawData(&worker, uploader);
    workload.growOutputBuffers(device);
    uploader.waitForIdle();
    workload.advanceUploadRanges();
}

TEST(SteadyFrame, AllocatesNothingAfterTheFirst) {
    auto log = std::make_shared<test::RecordingLog>();
    std::unique_ptr<vorne::RenderDevice> device = test::makeRecordingDevice(log);
    CommandWorker worker(device.get(), "Draw Data", vorne::RenderCommandListType::DIRECT);
    BufferUploader uploader(device.get());
    Workload workload;

    t_counting = true;
    buildFrame(workload, 1, worker, uploader, device.get());
    const size_t first = t_allocations;
    size_t later[3] = {};
    for (size_t& count : later) {
        t_allocations = 0;
        buildFrame(workload, 2, worker, uploader, device.get());
        count = t_allocations;
    }
    t_counting = false;

    EXPECT_GT(first, 0u) << "the counter sees the first frame's storage";
    for (size_t count : later) EXPECT_EQ(count, 0u);
}

}  // namespace
}  // namespace Vexa
