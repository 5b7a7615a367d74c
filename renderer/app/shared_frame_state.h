#pragma once
// What the application shares between the frame threads, the screen update and
// the game editor.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "configurations.h"
#include "framebuffer_manager.h"
#include "render_target.h"
#include "services.h"
#include "user_configuration.h"

namespace Vexa {

struct PresentFrameCounter {
    uint32_t presented = 0;
    uint32_t produced = 0;
    uint32_t total = 0;
    bool skipRemaining = false;
};

struct SharedFrameState {
    explicit SharedFrameState(std::unique_ptr<RenderTargetManager> renderTargets)
        : renderTargetManager(std::move(renderTargets)) {}

    // Guarded by `mutex`.
    uint32_t swapChainWidth = 0;
    uint32_t swapChainHeight = 0;
    uint32_t displayRefreshRate = 0;
    float resolutionScaleX = 1.0f;
    float resolutionScaleY = 1.0f;
    uint32_t targetRefreshRate = 0;
    UserConfiguration userConfig;
    EnhancementConfiguration enhancementConfig;
    EmulatorConfiguration emulatorConfig;
    bool sizeChanged = false;
    bool configurationChanged = true;
    bool targetsNeedReset = true;
    bool configurationApplied = false;
    std::mutex mutex;

    // Guarded by `renderTargetMutex`: the workload thread's framebuffers and
    // targets, the colour images of the last workload that may be shown
    // (newest first) and the targets of the interpolated frames.
    FramebufferManager framebufferManager;
    std::unique_ptr<RenderTargetManager> renderTargetManager;
    std::mutex renderTargetMutex;
    std::vector<uint32_t> displayedFramebuffers;
    std::unordered_set<uint32_t> displayedAddresses;
    std::vector<std::unique_ptr<RenderTarget>> interpolationTargets;

    // The rate of the workload being rendered; the workload thread writes it
    // while the present thread reads it.
    std::atomic<uint32_t> gameFrameRate{0};

    // Guarded by `counterMutex`; `counterCondition` is broadcast on every change.
    // Only the workload thread flips the index; the present thread reads it.
    PresentFrameCounter presentFrameCounters[2];
    std::atomic<uint32_t> currentCounterIndex{0};
    std::mutex counterMutex;
    std::condition_variable counterCondition;

    std::mutex frameMutex;
};

}  // namespace Vexa
