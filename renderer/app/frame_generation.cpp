#include "frame_generation.h"

#include <chrono>
#include <cstdio>

FrameGenerationSettings frameGenerationSettings;
uint64_t frameGenerationChangeCount = 0;
std::string frameGenerationStatus;
std::mutex frameGenerationMutex;

namespace {

constexpr const char* kNotAvailable = "Lossless Scaling frame generation is not available on this platform.";

int64_t steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void set_frame_generation_settings(const FrameGenerationSettings& settings) {
    std::lock_guard lock(frameGenerationMutex);
    frameGenerationSettings = settings;
    ++frameGenerationChangeCount;
    if (!settings.enabled) frameGenerationStatus.clear();
}

void set_frame_generation_status(const std::string& text) {
    std::lock_guard lock(frameGenerationMutex);
    if (text == frameGenerationStatus) return;
    frameGenerationStatus = text;
    if (!text.empty()) std::fprintf(stderr, "Frame generation: %s\n", text.c_str());
}

std::string frame_generation_status() {
    std::lock_guard lock(frameGenerationMutex);
    return frameGenerationStatus;
}

FrameGeneratorState* frame_generator_create() { return new FrameGeneratorState(); }

void frame_generator_destroy(FrameGeneratorState* state) { delete state; }

void frame_generator_reset(FrameGeneratorState* state) {
    state->width = 0;
    state->height = 0;
}

int64_t frame_generator_interval(FrameGeneratorState* state, uint32_t frames) {
    const int64_t now = state->clock ? state->clock() : steadyNanoseconds();
    if (state->lastPresentNs != 0) {
        const int64_t interval = now - state->lastPresentNs;
        // A longer gap is a pause or a loading stall, not the game's pace.
        if (interval <= 249999999) {
            state->averageIntervalNs = state->averageIntervalNs > 0.0
                                           ? 0.75 * state->averageIntervalNs + 0.25 * static_cast<double>(interval)
                                           : static_cast<double>(interval);
        }
    }
    state->lastPresentNs = now;
    if (frames == 0 || state->averageIntervalNs <= 0.0) return 0;
    return static_cast<int64_t>(state->averageIntervalNs / frames);
}

bool frame_generator_prepare(FrameGeneratorState* state, vorne::RenderDevice*, vorne::RenderSwapChain*, bool) {
    {
        std::lock_guard lock(frameGenerationMutex);
        if (frameGenerationChangeCount != state->seenChange) {
            state->settings = frameGenerationSettings;
            state->seenChange = frameGenerationChangeCount;
            state->failed = false;
        }
    }
    if (!state->settings.enabled || state->failed) return false;
    state->failed = true;
    set_frame_generation_status(kNotAvailable);
    return false;
}

namespace lsfg {

bool load_shaders_from_dll(const std::filesystem::path&, const std::filesystem::path&,
                           std::map<std::string, std::vector<uint8_t>>& shaders) {
    shaders.clear();
    set_frame_generation_status(kNotAvailable);
    return false;
}

}  // namespace lsfg
