#pragma once
// How the workload thread turns one game frame into output frames: the
// settings derived from the configuration and the shown image, and the pacing
// that decides how many frames to render at which interpolation weights when
// the display runs faster than the game.
#include <cstdint>

#include "configurations.h"
#include "user_configuration.h"

namespace Vexa {

struct WorkloadSettings {
    float resolutionScale[2] = {1.0f, 1.0f};
    uint32_t downsampleMultiplier = 1;
    float gameAspectRatio = 1.0f;
    float targetAspectRatio = 1.0f;
    float aspectScale = 1.0f;  // target / game
    float extendedAspectPercentage = 1.0f;
    uint32_t targetRefreshRate = 0;
    bool postBlendNoise = false;
    bool postBlendNoiseNegative = false;
};

// What the window and the display offer the settings.
struct DisplayState {
    uint32_t swapChainWidth = 0;
    uint32_t swapChainHeight = 0;
    uint32_t displayRefreshRate = 0;  // 0: unknown
};

// The settings for an image of `imageWidth` x `imageHeight` (0 x 0: none shown).
WorkloadSettings computeWorkloadSettings(const UserConfiguration& user, const EmulatorConfiguration& emulator,
                                         const DisplayState& display, uint32_t imageWidth, uint32_t imageHeight);

// The display and game accumulators of the workload thread. Each game frame at
// rate R adds the target rate T to the display side; every output frame moves
// the game side on by R, and its weight is how far it lies between the
// previous game frame (0) and the current one (1).
class FramePacing {
public:
    struct Plan {
        uint32_t count = 1;
        bool interpolate = false;
        float timeStep = 0.0f;  // seconds per output frame
    };
    // `candidate`: a shown framebuffer to interpolate exists.
    Plan plan(uint32_t gameRate, uint32_t targetRate, bool paused, bool candidate);
    // The previous and current weights of the next output frame.
    void nextWeights(float& previous, float& current);
    // An output frame not rendered (too late, or a newer game frame waits).
    void skipFrames(uint32_t count) { game_ += uint64_t{count} * gameRate_; }
    // A frame had to wait for the present thread: the next game frame drops one.
    void setLate() { late_ = true; }

private:
    uint64_t display_ = 0;
    uint64_t game_ = 0;
    uint32_t targetRate_ = 0;
    uint32_t gameRate_ = 0;
    bool late_ = false;
};

}  // namespace Vexa
