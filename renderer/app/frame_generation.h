#pragma once
// Frame generation through the user's Lossless Scaling shaders: the settings
// the port's options store, the status text shown for them, and the state the
// present thread keeps between frames. The generator core and the shader
// translator it needs are not available on this platform, so enabling frame
// generation reports that and every present goes the ordinary way.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vorne {
class RenderDevice;
class RenderSwapChain;
}  // namespace vorne

struct FrameGenerationSettings {
    bool enabled = false;
    int32_t generatedFrames = 1;  // per game frame
    bool performance = false;     // the performance shader set
    std::filesystem::path dllPath;
    std::filesystem::path cachePath;  // the SPIR-V cache "shaders.bin"
};

// Guarded by `frameGenerationMutex`.
extern FrameGenerationSettings frameGenerationSettings;
extern uint64_t frameGenerationChangeCount;
extern std::string frameGenerationStatus;
extern std::mutex frameGenerationMutex;

// Stores the settings; every store counts as a change. Disabling empties the status.
void set_frame_generation_settings(const FrameGenerationSettings& settings);
// Replaces the status; a new non-empty text is printed once.
void set_frame_generation_status(const std::string& text);
std::string frame_generation_status();

// What the present thread keeps between frames.
struct FrameGeneratorState {
    FrameGenerationSettings settings;
    uint64_t seenChange = ~uint64_t{0};
    bool failed = false;
    std::map<std::string, std::vector<uint8_t>> shaders;
    std::filesystem::path shadersPath;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = 0;
    int64_t lastPresentNs = 0;
    double averageIntervalNs = 0.0;
    // Steady nanoseconds; tests may put their own clock here.
    std::function<int64_t()> clock;
};

FrameGeneratorState* frame_generator_create();
void frame_generator_destroy(FrameGeneratorState* state);
// Drops what belongs to the device (nothing is made on this platform); the
// settings copy, the shaders and the timing stay.
void frame_generator_reset(FrameGeneratorState* state);
// The time between successive presents when `frames` frames show one game frame.
int64_t frame_generator_interval(FrameGeneratorState* state, uint32_t frames);
// Copies changed settings; false when the present goes the ordinary way
// (always here: an enabled generator reports that it is not available).
bool frame_generator_prepare(FrameGeneratorState* state, vorne::RenderDevice* device, vorne::RenderSwapChain* swapChain,
                             bool vulkan);

namespace lsfg {
// Reads the shaders out of the user's Lossless.dll; not available here, so it
// reports that and returns false.
bool load_shaders_from_dll(const std::filesystem::path& dllPath, const std::filesystem::path& cachePath,
                           std::map<std::string, std::vector<uint8_t>>& shaders);
}  // namespace lsfg
