// One output frame of the workload thread on the software Vulkan device,
// under the validation layer: the frame's uploads reach the GPU and its GPU
// time comes from the two timestamps around its commands; then the idle
// dispatch.
#include <cstring>

#include "command_worker.h"
#include "library_gpu_test.h"
#include "shared_frame_state.h"
#include "workload_frame.h"

namespace Vexa {
namespace {

class WorkloadFrameGpuTest : public test::LibraryGpuTest {};

TEST_F(WorkloadFrameGpuTest, AFrameIsSubmittedWithItsUploadsAndTimedOnTheGPU) {
    if (device_ == nullptr) GTEST_SKIP() << "no Vulkan device";
    CommandWorker worker(device_.get(), "Workload Graphics", vorne::RenderCommandListType::DIRECT);
    SharedFrameState shared(std::make_unique<RenderTargetManager>());
    auto slots = std::make_unique<WorkloadSlots>();
    Workload& workload = (*slots)[0];
    workload.addFramebufferPair(0x100000, 0, 2, 320, 0);
    workload.framebufferPairs[0].drawColorRect = FixedRect(0, 0, 320 * 4, 240 * 4);
    Float4x4 viewProj = Float4x4::identity();
    viewProj.m[3][0] = 0.25f;
    workload.drawData.viewTransforms = {Float4x4::identity()};
    workload.drawData.projectionTransforms = {Float4x4::identity()};
    workload.drawData.viewProjTransforms = {viewProj};

    FrameRendererParts parts;
    parts.shared = &shared;
    parts.workloads = slots.get();
    parts.worker = &worker;
    parts.library = library_.get();
    WorkloadFrameRenderer renderer(parts, std::make_unique<ProgramFrameServices>(&worker));
    renderer.setWorkloads(0, 0);
    // A wide screen: the projections are corrected, so their stage uploads.
    WorkloadSettings settings;
    settings.aspectScale = 4.0f / 3.0f;
    OutputFrame frame;
    frame.workload = &workload;
    frame.settings = &settings;
    frame.limits = workload.debuggerLimits;
    renderer.processWorkload(frame);

    ASSERT_EQ(renderer.gpuTimer.index(), 1u);
    const double milliseconds = renderer.gpuTimer.data()[0];
    EXPECT_GE(milliseconds, 0.0);
    EXPECT_LT(milliseconds, 10000.0);  // the end timestamp follows the start

    vorne::RenderBuffer* uploaded = workload.interpolated.viewProjBuffer.gpuBuffer.get();
    ASSERT_NE(uploaded, nullptr);
    vorne::RenderBufferDesc desc;
    desc.size = sizeof(Float4x4);
    desc.heapType = vorne::RenderHeapType::READBACK;
    std::unique_ptr<vorne::RenderBuffer> readback = device_->create_buffer(desc);
    const vorne::RenderBufferBarrier toCopy = {uploaded, vorne::RenderBufferAccess::READ};
    list().barriers(vorne::RenderBarrierStages::COPY, &toCopy, 1, nullptr, 0);
    list().copy_buffer_region({readback.get(), 0}, {uploaded, 0}, sizeof(Float4x4));
    run();
    const std::vector<uint32_t> words = vorne::test::read_words(*readback, 16);
    Float4x4 onGpu;
    std::memcpy(onGpu.m, words.data(), sizeof onGpu.m);
    EXPECT_EQ(onGpu, viewProj);

    // The idle thread's dispatch between frames runs on the same worker.
    renderer.dispatchIdle();
}

} // namespace
} // namespace Vexa
