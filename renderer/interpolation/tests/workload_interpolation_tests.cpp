// The workload thread's side of interpolation: which stages run for an output
// frame, the frame's upload list, and the world matrices uploaded at each
// output frame's weight when the game runs at half the display rate.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

#include "matching_fixture.h"
#include "shared_frame_state.h"
#include "workload_frame.h"

namespace Vexa {
namespace {

using test::objectScene;
using test::translated;

constexpr uint32_t kShown = 0x100000;  // where objectScene draws

// The program's services, remembering each frame's upload list and, once the
// uploaders copied, the first matrix of the world buffer's staging copy.
class UploadRecordingServices final : public ProgramFrameServices {
public:
    explicit UploadRecordingServices(CommandWorker* worker) : ProgramFrameServices(parts(worker)) {}
    void recordUploads(const std::vector<BufferUploader*>& uploaders, VertexInterpolationJob* vertexInterpolation,
                       Workload& workload) override {
        ProgramFrameServices::recordUploads(uploaders, vertexInterpolation, workload);
        std::lock_guard lock(mutex);
        uploadLists.push_back(uploaders);
        workload_ = &workload;
    }
    void waitForUploaders() override {
        ProgramFrameServices::waitForUploaders();
        std::lock_guard lock(mutex);
        UploadTarget& world = workload_->interpolated.worldBuffer;
        if (world.stagingBuffer == nullptr) return;
        Float4x4 m;
        std::memcpy(&m, world.stagingBuffer->map(), sizeof m);
        world.stagingBuffer->unmap();
        worldMatrices.push_back(m);
    }

    static FrameServiceParts parts(CommandWorker* worker) {
        FrameServiceParts parts;
        parts.worker = worker;
        return parts;
    }

    std::mutex mutex;
    std::vector<std::vector<BufferUploader*>> uploadLists;
    std::vector<Float4x4> worldMatrices;

private:
    Workload* workload_ = nullptr;
};

class WorkloadInterpolationTest : public test::MatchingTest {
protected:
    WorkloadInterpolationTest() : shared_(std::make_unique<RenderTargetManager>()) {
        auto services = std::make_unique<UploadRecordingServices>(&worker_);
        services_ = services.get();
        FrameRendererParts parts;
        parts.shared = &shared_;
        parts.workloads = &workloads;
        parts.worker = &worker_;
        parts.matchingUploader = &uploader_;
        renderer_ = std::make_unique<WorkloadFrameRenderer>(parts, std::move(services));
    }

    // Renders one output frame of the game frame in `record` (the other
    // record holds the one before) and returns its upload list.
    std::vector<BufferUploader*> render(uint32_t slot, uint32_t record, const MatchResult& matching = {},
                                        float aspectScale = 1.0f) {
        WorkloadSettings settings;
        settings.aspectScale = aspectScale;
        OutputFrame frame;
        frame.workload = &workloads[slot];
        frame.workloadIndex = slot;
        frame.currentGameFrame = record;
        frame.previousGameFrame = record ^ 1;
        frame.settings = &settings;
        frame.limits = workloads[slot].debuggerLimits;
        frame.weight = 0.5f;
        frame.matching = matching;
        renderer_->processWorkload(frame);
        return services_->uploadLists.back();
    }
    BufferUploader* projections() { return renderer_->stages().projections.uploader(); }
    BufferUploader* worldTransforms() { return renderer_->stages().worldTransforms.uploader(); }

    SharedFrameState shared_;
    UploadRecordingServices* services_ = nullptr;
    std::unique_ptr<WorkloadFrameRenderer> renderer_;
};

TEST_F(WorkloadInterpolationTest, OnlyStagesWhoseDataCanChangeRun) {
    objectScene(workloads[0], translated(0, 0, -10), 0.0f);
    renderer_->setWorkloads(0, 0);
    // Nothing matched, no wide-screen correction and no free camera.
    EXPECT_TRUE(render(0, 0).empty());
    EXPECT_TRUE(renderer_->stages().projections.uploads().empty());
    EXPECT_TRUE(workloads[0].interpolated.viewProjTransforms.empty());

    // The projections alone carry the wide-screen correction and the free camera.
    const std::vector<BufferUploader*> projectionsOnly = {projections()};
    EXPECT_EQ(render(0, 0, {}, 4.0f / 3.0f), projectionsOnly);
    workloads[0].inspectorCamera.enabled = true;
    EXPECT_EQ(render(0, 0), projectionsOnly);
}

TEST_F(WorkloadInterpolationTest, TheFirstGameFrameAfterInterpolationStopsRunsTheStagesOnceMore) {
    for (uint32_t slot = 0; slot < 4; ++slot) {
        objectScene(workloads[slot], translated(0.5f * slot, 0, -10), 0.5f * slot, 8.0f * slot, 0.25f * slot);
    }
    renderer_->setWorkloads(0, 0);
    renderer_->match(0, 1);
    renderer_->setWorkloads(1, 1);
    const MatchResult matching = renderer_->match(1, 0);
    ASSERT_TRUE(matching.tileOffsets && matching.lookAtDeltas);
    ASSERT_FALSE(matching.vertexDeltasUploaded);
    const std::vector<BufferUploader*> all = {projections(), worldTransforms(), renderer_->stages().tiles.uploader(),
                                              renderer_->stages().lookAts.uploader()};
    EXPECT_EQ(render(1, 1, matching), all);

    // Interpolation is off from here: nothing is matched any more, but the
    // game frame before was.
    renderer_->setWorkloads(0, 2);
    const std::vector<BufferUploader*> cameraAndWorld = {projections(), worldTransforms()};
    EXPECT_EQ(render(2, 0), cameraAndWorld);
    const std::vector<BufferUpload>& worldUploads = renderer_->stages().worldTransforms.uploads();
    ASSERT_EQ(worldUploads.size(), 3u);
    EXPECT_EQ(worldUploads[0].data, workloads[2].drawData.worldTransforms.data());
    renderer_->setWorkloads(1, 3);
    EXPECT_TRUE(render(3, 1).empty());
}

class ImmediatePresentQueue final : public PresentQueue {
public:
    void setup(const PresentQueueSetup&) override {}
    void waitForPresentId(uint64_t) override {}
    void waitForIdle() override {}
};

TEST_F(WorkloadInterpolationTest, AtHalfTheDisplayRateEachGameFrameUploadsTwoInterpolatedWorlds) {
    shared_.userConfig.idleWorkActive = false;
    shared_.userConfig.refreshRate = UserConfiguration::RefreshRate::Manual;
    shared_.userConfig.refreshRateTarget = 60;
    // The queue releases the present queue's waiters when it stops: the
    // present queue outlives it.
    ImmediatePresentQueue present;
    // A clock that stands still: no output frame is ever late.
    RenderWorkloadQueue queue(nullptr, [] { return uint64_t{1000000000}; });
    auto services = std::make_unique<UploadRecordingServices>(&worker_);
    UploadRecordingServices& recorded = *services;
    queue.frameServices = std::move(services);
    BufferUploader* uploaders[3] = {nullptr, &uploader_, nullptr};
    WorkloadQueueSetup setup{};
    setup.device = device_.get();
    setup.worker = &worker_;
    setup.uploaders = uploaders;
    setup.presentQueue = &present;
    setup.shared = &shared_;
    queue.setup(setup);

    // Three game frames at 30 fps of an object moving 0.5 a frame, each
    // shown before the next arrives.
    for (uint32_t i = 0; i < 3; ++i) {
        {
            std::lock_guard targets(shared_.renderTargetMutex);
            shared_.framebufferManager.get(kShown, 2, 320, 240).presented = 1;
        }
        {
            std::lock_guard counters(shared_.counterMutex);
            for (PresentFrameCounter& counter : shared_.presentFrameCounters) counter.presented = counter.produced;
            shared_.counterCondition.notify_all();
        }
        Workload& w = queue.workloads.writeWorkload();
        objectScene(w, translated(0, 0, -10), 0.5f * i, 8.0f * i, 0.25f * i);
        w.gameFrameRate = 30;
        w.workloadId = i + 1;
        w.presentId = i + 1;
        queue.workloads.advanceToNextWorkload();
        queue.waitForWorkloadId(i + 1);
        queue.waitForIdle();
    }

    std::lock_guard lock(recorded.mutex);
    ASSERT_EQ(recorded.uploadLists.size(), 6u);
    // The last game frame's two output frames: the object halfway from the
    // frame before, then where it was drawn.
    ASSERT_GE(recorded.worldMatrices.size(), 2u);
    const size_t last = recorded.worldMatrices.size() - 1;
    EXPECT_NEAR(recorded.worldMatrices[last - 1].m[3][0], 0.75f, 1e-5f);
    EXPECT_NEAR(recorded.worldMatrices[last].m[3][0], 1.0f, 1e-5f);
}

}  // namespace
}  // namespace Vexa
