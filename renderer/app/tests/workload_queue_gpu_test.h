#pragma once
// The workload queue with its thread on a test's device, set up as the
// application sets it up, for the tests that render through it.
#include <array>
#include <memory>

#include "buffer_uploader.h"
#include "command_worker.h"
#include "shared_frame_state.h"
#include "workload_queue.h"

namespace Vexa::test {

// Shows every present at once.
class ImmediatePresentQueue final : public PresentQueue {
public:
    void setup(const PresentQueueSetup&) override {}
    void waitForPresentId(uint64_t) override {}
    void waitForIdle() override {}
};

// The queue over a worker and uploaders of its own and shared state without
// idle work, presenting at once; its thread stops before the parts it uses go.
struct WorkloadQueueOnDevice {
    WorkloadQueueOnDevice(vorne::RenderDevice* device, ShaderLibrary* library, ShaderCache* cache)
        : worker(device, "Workload Graphics", vorne::RenderCommandListType::DIRECT),
          shared(std::make_unique<RenderTargetManager>()) {
        for (uint32_t i = 0; i < 3; ++i) {
            uploaders[i] = std::make_unique<BufferUploader>(device);
            uploaderList[i] = uploaders[i].get();
        }
        shared.userConfig.idleWorkActive = false;
        WorkloadQueueSetup setup{};
        setup.device = device;
        setup.worker = &worker;
        setup.uploaders = uploaderList;
        setup.presentQueue = &present;
        setup.shared = &shared;
        setup.shaderCache = cache;
        setup.shaderLibrary = library;
        queue.setup(setup);
    }

    CommandWorker worker;
    std::array<std::unique_ptr<BufferUploader>, 3> uploaders;
    BufferUploader* uploaderList[3] = {};
    SharedFrameState shared;
    ImmediatePresentQueue present;
    RenderWorkloadQueue queue;
};

}  // namespace Vexa::test
