#include "workload_pacing.h"

#include <algorithm>

namespace Vexa {

WorkloadSettings computeWorkloadSettings(const UserConfiguration& user, const EmulatorConfiguration& emulator,
                                         const DisplayState& display, uint32_t imageWidth, uint32_t imageHeight) {
    WorkloadSettings s;
    const float game = imageHeight == 0 ? 1.3333334f : static_cast<float>(imageWidth) / static_cast<float>(imageHeight);
    const uint32_t nativeHeight = imageHeight == 0 ? 240 : std::max<uint32_t>(imageHeight, 60);
    const bool hasSize = display.swapChainWidth != 0 && display.swapChainHeight != 0;

    float target = game;
    switch (user.aspectRatio) {
    case UserConfiguration::AspectRatio::Manual: target = static_cast<float>(user.aspectTarget); break;
    case UserConfiguration::AspectRatio::Expand:
        if (hasSize) {
            float window = static_cast<float>(display.swapChainWidth) / static_cast<float>(display.swapChainHeight);
            if (user.aspectExpandCap) window = std::min(window, 1.7777778f);
            target = std::max(game, window);
        }
        break;
    default: break;
    }

    float extended = 0.0f;
    switch (user.extAspectRatio) {
    case UserConfiguration::AspectRatio::Expand: extended = 1.0f; break;
    case UserConfiguration::AspectRatio::Manual: {
        const float wanted = static_cast<float>(user.extAspectTarget) - game;
        const float available = target - game;
        if (wanted > 0.0f && available > 0.0f && hasSize) extended = std::clamp(wanted / available, 0.0f, 1.0f);
        break;
    }
    default: break;
    }

    float multiplier = 1.0f;
    switch (user.resolution) {
    case UserConfiguration::Resolution::Manual: multiplier = static_cast<float>(user.resolutionMultiplier); break;
    case UserConfiguration::Resolution::WindowIntegerScale:
        if (display.swapChainHeight != 0) {
            multiplier =
                static_cast<float>(std::max<uint32_t>(1, (display.swapChainHeight + nativeHeight - 1) / nativeHeight));
        }
        break;
    default: break;
    }

    s.gameAspectRatio = game;
    s.targetAspectRatio = target;
    s.extendedAspectPercentage = extended;
    s.aspectScale = target / game;
    s.resolutionScale[0] = s.aspectScale * multiplier;
    s.resolutionScale[1] = multiplier;
    s.downsampleMultiplier = static_cast<uint32_t>(std::max(user.downsampleMultiplier, 1));

    switch (user.refreshRate) {
    case UserConfiguration::RefreshRate::Manual: {
        uint32_t rate = static_cast<uint32_t>(std::max(user.refreshRateTarget, 0));
        if (display.displayRefreshRate != 0) rate = std::min(rate, display.displayRefreshRate);
        s.targetRefreshRate = rate;
        break;
    }
    case UserConfiguration::RefreshRate::Display: s.targetRefreshRate = display.displayRefreshRate; break;
    default: s.targetRefreshRate = 0; break;
    }
    s.postBlendNoise = emulator.postBlendNoise;
    s.postBlendNoiseNegative = emulator.postBlendNoiseNegative;
    return s;
}

FramePacing::Plan FramePacing::plan(uint32_t gameRate, uint32_t targetRate, bool paused, bool candidate) {
    Plan plan;
    const float fallbackStep = gameRate != 0 ? 1.0f / static_cast<float>(gameRate) : 0.033333335f;
    plan.timeStep = fallbackStep;
    if (targetRate == 0) return plan;
    const bool possible = !paused && gameRate != 0 && gameRate < targetRate && candidate;
    if (targetRate != targetRate_ || gameRate != gameRate_ || !possible) {
        display_ = 0;
        game_ = 0;
        targetRate_ = targetRate;
        gameRate_ = gameRate;
    }
    if (!possible) return plan;
    display_ += targetRate;
    uint64_t count = display_ > game_ ? (display_ - game_) / gameRate : 0;
    if (count > 1 && late_) {
        game_ += gameRate;
        --count;
        late_ = false;
    }
    plan.count = static_cast<uint32_t>(count);
    plan.interpolate = true;
    plan.timeStep = 1.0f / static_cast<float>(targetRate);
    return plan;
}

void FramePacing::nextWeights(float& previous, float& current) {
    const auto weight = [&] {
        const double t = static_cast<double>(targetRate_);
        const double position = static_cast<double>(game_) + t - static_cast<double>(display_);
        return static_cast<float>(std::clamp(position / t, 0.0, 1.0));
    };
    previous = targetRate_ == 0 ? 0.0f : weight();
    game_ += gameRate_;
    current = targetRate_ == 0 ? 1.0f : weight();
}

}  // namespace Vexa
