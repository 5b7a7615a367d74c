#pragma once
// What the application shares between the frame threads, the screen update and
// the game editor.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "configurations.h"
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

    // Guarded by `renderTargetMutex`.
    std::unique_ptr<RenderTargetManager> renderTargetManager;
    std::mutex renderTargetMutex;
    uint32_t gameFrameRate = 0;
    std::vector<uint32_t> displayedFramebuffers;
    std::unordered_set<uint32_t> displayedAddresses;

    // Guarded by `counterMutex`; `counterCondition` is broadcast on every change.
    PresentFrameCounter presentFrameCounters[2];
    uint32_t currentCounterIndex = 0;
    std::mutex counterMutex;
    std::condition_variable counterCondition;

    std::mutex frameMutex;
};

} // namespace Vexa
