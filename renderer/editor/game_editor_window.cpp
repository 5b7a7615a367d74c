// The game editor's Dear ImGui window: one frame of drawing collects the
// labels of the controls that changed, which game_editor.cpp then applies.
#include <imgui.h>

#include <algorithm>
#include <cinttypes>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "application.h"
#include "editor_inspector.h"
#include "game_editor.h"
#include "present_queue.h"
#include "vi_output.h"
#include "workload_frame.h"

namespace Vexa {

namespace {

using UC = UserConfiguration;

// The colour format the program started with (3: not seen yet): a change of
// it needs a restart.
int g_firstColorFormat = 3;

constexpr const char* kRestartText = "You must restart the application for this change to be applied.";

// One frame of drawing: the controls edit the application's records in place
// and their labels are collected when they changed.
class EditorFrame {
public:
    EditorFrame(Application& app, InterpreterState& state, ChangedControls& changed)
        : app_(app), state_(state), changed_(changed) {}

    void draw(bool selectDebugger);

private:
    template <typename Enum>
    void combo(const char* label, Enum& value, const char* const* items, int count) {
        int index = static_cast<int>(value);
        if (ImGui::Combo(label, &index, items, count)) {
            value = static_cast<Enum>(index);
            changed_.insert(label);
        }
    }
    void checkbox(const char* label, bool& value) {
        if (ImGui::Checkbox(label, &value)) changed_.insert(label);
    }
    void inputDouble(const char* label, double& value) {
        if (ImGui::InputDouble(label, &value, 0.0, 0.0, "%.6f")) changed_.insert(label);
    }
    void inputInt(const char* label, int32_t& value) {
        int v = value;
        if (ImGui::InputInt(label, &v, 1, 100)) {
            value = v;
            changed_.insert(label);
        }
    }

    // A heading with its checkboxes indented under it.
    struct Box {
        const char* label;
        bool* value;
    };
    void group(const char* heading, std::initializer_list<Box> boxes) {
        ImGui::TextUnformatted(heading);
        ImGui::Indent();
        for (const Box& box : boxes) checkbox(box.label, *box.value);
        ImGui::Unindent();
    }

    void configurationTab();
    void userConfiguration();
    void antialiasing();
    void texturesTab();
    void debuggerTab();
    void renderTab();
    void frameTimes();
    void deviceInformation();

    Application& app_;
    InterpreterState& state_;
    ChangedControls& changed_;
};

void EditorFrame::draw(bool selectDebugger) {
    ImGui::SetNextWindowSize(ImVec2(560.0f, 640.0f), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Game editor")) {
        if (ImGui::BeginTabBar("##tabs")) {
            if (ImGui::BeginTabItem("Configuration")) {
                configurationTab();
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Textures")) {
                texturesTab();
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Debugger", nullptr, selectDebugger ? ImGuiTabItemFlags_SetSelected : 0)) {
                debuggerTab();
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Render")) {
                renderTab();
                ImGui::EndTabItem();
            }
            ImGui::EndTabBar();
        }
    }
    ImGui::End();
}

void EditorFrame::configurationTab() {
    if (ImGui::CollapsingHeader("User Configuration (persistent)", ImGuiTreeNodeFlags_DefaultOpen)) userConfiguration();
    ImGui::Separator();

    EmulatorConfiguration& emulator = app_.emulatorConfig;
    if (ImGui::CollapsingHeader("Emulator Configuration (not persistent)", ImGuiTreeNodeFlags_DefaultOpen)) {
        group("Dither", {{"Post Blend Noise", &emulator.postBlendNoise},
                         {"Post Blend Noise Negative", &emulator.postBlendNoiseNegative}});
        group("Framebuffer", {{"Render to RAM", &emulator.renderToRAM}, {"Copy with GPU", &emulator.copyWithGPU}});
    }
    ImGui::Separator();

    EnhancementConfiguration& enhancement = app_.enhancementConfig;
    if (ImGui::CollapsingHeader("Enhancement Configuration (not persistent)", ImGuiTreeNodeFlags_DefaultOpen)) {
        static const char* const kPresentation[] = {"Console", "Skip Buffering", "Present Early"};
        group("Framebuffer", {{"Reinterpretation Fix ULS", &enhancement.reinterpretationFixULS}});
        ImGui::TextUnformatted("Presentation");
        ImGui::Indent();
        combo("Mode##Presentation", enhancement.presentationMode, kPresentation, 3);
        checkbox("Remove Black Borders", enhancement.removeBlackBorders);
        ImGui::Unindent();
        group("Rect", {{"Fix LR with Scissor", &enhancement.fixLRWithScissor}});
        group("F3DEX", {{"Force Branch", &enhancement.forceBranch}});
        group("S2DEX", {{"Fix Bilerp Mismatch", &enhancement.fixBilerpMismatch},
                        {"Framebuffer Fast Path", &enhancement.framebufferFastPath}});
        group("Textures", {{"Scale LOD", &enhancement.scaleLOD}});
    }
}

void EditorFrame::userConfiguration() {
    static const char* const kAPIs[] = {"D3D12", "Vulkan", "Metal", "Automatic"};
    static const char* const kResolutions[] = {"Original", "Window Integer Scale", "Manual"};
    static const char* const kFiltering[] = {"Nearest", "Linear", "Pixel Scaling"};
    static const char* const kAspects[] = {"Original", "Expand", "Manual"};
    static const char* const kUpscale[] = {"Original", "Scaled Only", "All"};
    static const char* const kRefresh[] = {"Original", "Display", "Manual"};
    static const char* const kColorFormats[] = {"Standard", "High", "Automatic"};
    static const char* const kResolve[] = {"Disabled", "Enabled", "Automatic"};
    UC& config = app_.userConfig;

    combo("Graphics API", config.graphicsAPI, kAPIs, 4);
    if (!UC::isGraphicsAPISupported(config.graphicsAPI)) {
        ImGui::TextUnformatted("This API is not available on this platform!");
    } else if (static_cast<uint32_t>(UC::resolveGraphicsAPI(config.graphicsAPI)) != app_.chosenGraphicsAPI) {
        ImGui::TextUnformatted(kRestartText);
    }
    combo("Resolution Mode", config.resolution, kResolutions, 3);
    if (config.resolution == UC::Resolution::Manual) inputDouble("Resolution Multiplier", config.resolutionMultiplier);
    inputInt("Downsample Multiplier", config.downsampleMultiplier);
    antialiasing();
    combo("Filtering", config.filtering, kFiltering, 3);
    combo("Aspect Ratio Mode", config.aspectRatio, kAspects, 3);
    if (config.aspectRatio == UC::AspectRatio::Manual) inputDouble("Aspect Ratio", config.aspectTarget);
    combo("Extended GBI Aspect Ratio Mode", config.extAspectRatio, kAspects, 3);
    if (config.extAspectRatio == UC::AspectRatio::Manual) {
        inputDouble("Extended GBI Aspect Ratio", config.extAspectTarget);
    }
    combo("Upscale 2D Mode", config.upscale2D, kUpscale, 3);
    combo("Refresh Rate Mode", config.refreshRate, kRefresh, 3);
    if (config.refreshRate == UC::RefreshRate::Manual) inputInt("Refresh Rate Target", config.refreshRateTarget);
    combo("Color Format", config.internalColorFormat, kColorFormats, 3);
    if (static_cast<int>(config.internalColorFormat) != g_firstColorFormat) ImGui::TextUnformatted(kRestartText);
    combo("Hardware Resolve", config.hardwareResolve, kResolve, 3);
    checkbox("Three-Point Filtering", config.threePointFiltering);
    checkbox("High Performance State", config.idleWorkActive);
}

void EditorFrame::antialiasing() {
    static const char* const kLevels[] = {"None", "MSAA 2X", "MSAA 4X", "MSAA 8X"};
    UC& config = app_.userConfig;
    vorne::RenderDevice* device = app_.device.get();
    const bool sampleLocations = device != nullptr && device->get_capabilities().sampleLocations;
    // A level is offered only when both target formats take its sample count.
    uint32_t sampleMask = 1;
    if (device != nullptr) {
        const bool hdr = app_.shaderLibrary != nullptr && app_.shaderLibrary->usesHDR;
        const vorne::RenderFormat color =
            hdr ? vorne::RenderFormat::R16G16B16A16_UNORM : vorne::RenderFormat::R8G8B8A8_UNORM;
        sampleMask = device->get_format_query(color) & device->get_format_query(vorne::RenderFormat::D32_FLOAT);
    }
    const uint32_t current = static_cast<uint32_t>(config.antialiasing);
    ImGui::BeginDisabled(!sampleLocations);
    if (ImGui::BeginCombo("Antialiasing", current < 4 ? kLevels[current] : "")) {
        for (uint32_t level = 0; level < 4; ++level) {
            const uint32_t count = UC::sampleCountForLevel(level);
            if (count > 1 && (sampleMask & count) == 0) continue;
            const bool selected = level == current;
            if (ImGui::Selectable(kLevels[level], selected) && !selected) {
                config.antialiasing = static_cast<UC::Antialiasing>(level);
                changed_.insert("Antialiasing");
            }
            if (selected) ImGui::SetItemDefaultFocus();
        }
        ImGui::EndCombo();
    }
    ImGui::EndDisabled();
}

void EditorFrame::texturesTab() {
    TextureCache* cache = app_.textureCache.get();
    if (cache == nullptr) return;
    for (const ReplacementDirectory& directory : cache->replacementDirectories) {
        ImGui::Text("Texture replacement path: %s", reinterpret_cast<const char*>(directory.path.u8string().c_str()));
    }
    const bool loaded = !cache->replacementDirectories.empty();
    if (loaded) {
        static const char* const kShifts[] = {"None", "Half"};
        static const char* const kOperations[] = {"Preload", "Stream", "Stall"};
        ImGui::BeginDisabled(!cache->singleDirectory);
        int shift = static_cast<int>(cache->defaultShift);
        if (ImGui::Combo("Default Shift", &shift, kShifts, 2)) cache->setDefaultShift(static_cast<uint32_t>(shift));
        int operation = static_cast<int>(cache->defaultOperation);
        if (ImGui::Combo("Default Operation", &operation, kOperations, 3)) {
            cache->setDefaultOperation(static_cast<uint32_t>(operation));
        }
        if (cache->defaultOperation != 1) {
            ImGui::TextUnformatted("Operation modes other than 'Stream' are not good for performance.");
            ImGui::TextUnformatted("Only set this if you know what you're doing!");
        }
        ImGui::EndDisabled();
        if (!cache->singleDirectory) {
            ImGui::TextUnformatted("Properties can only be edited when loading a texture pack as a single directory.");
        }
    }

    ImGui::BeginChild("##textureReplacements", ImVec2(0.0f, -64.0f));
    ImGui::EndChild();
    if (ImGui::Button("Load pack")) loadReplacementSource(*cache, packDialog());
    ImGui::SameLine();
    if (ImGui::Button("Load directory")) loadReplacementSource(*cache, folderDialog());
    ImGui::SameLine();
    if (ImGui::Button("Save directory")) cache->saveReplacementDatabase();
    ImGui::SameLine();
    if (state_.textureDumpFolder.empty()) {
        if (ImGui::Button("Start dumping textures")) startTextureDump(state_, folderDialog());
    } else if (ImGui::Button("Stop dumping textures")) {
        stopTextureDump(state_);
    }
    if (cache->singleDirectory) {
        ImGui::SameLine();
        if (ImGui::Button("Remove unused entries")) cache->removeUnusedDatabaseEntries();
    }
    if (!cache->replacementDirectories.empty()) {
        ImGui::SameLine();
        if (ImGui::Button("Unload textures")) cache->clearReplacements();
    }
    if (ImGui::Button("Load packs")) loadReplacementSources(*cache, packDialog());
    ImGui::SameLine();
    if (ImGui::Button("Load directories")) loadReplacementSources(*cache, folderDialog());
}

void EditorFrame::debuggerTab() {
    uint64_t key = 0;
    if (DrawCallDebugger::draw(state_.debugger, app_.workloadQueue.get(), key)) {
        PresetEditor::openDrawCall(state_.presetEditor, key);
    }
}

void EditorFrame::renderTab() {
    frameTimes();
    ImGui::Separator();
    if (app_.shaderCache != nullptr) ImGui::Text("Specialized Shaders: %u", app_.shaderCache->compiledShaderCount());
    ImGui::Separator();
    if (auto* queue = dynamic_cast<RenderWorkloadQueue*>(app_.workloadQueue.get())) {
        bool only = queue->ubershadersOnly.load();
        if (ImGui::Checkbox("Ubershaders Only", &only)) queue->ubershadersOnly.exchange(only);
        bool visible = queue->ubershadersVisible.load();
        if (ImGui::Checkbox("Ubershaders Visible", &visible)) queue->ubershadersVisible.exchange(visible);
    }
    ImGui::Separator();
    deviceInformation();
}

void EditorFrame::frameTimes() {
    auto* workloads = dynamic_cast<RenderWorkloadQueue*>(app_.workloadQueue.get());
    auto* presents = dynamic_cast<RenderPresentQueue*>(app_.presentQueue.get());
    auto* renderer = workloads != nullptr ? dynamic_cast<WorkloadFrameRenderer*>(workloads->frameProcessing()) : nullptr;
    const struct {
        const char* name;
        const char* average;
        const ProfilingTimer* timer;
    } timers[] = {
        {"Present", "Average Present (OS)", presents != nullptr ? &presents->presentTimer : nullptr},
        {"Renderer (CPU)", "Average Renderer (CPU)", renderer != nullptr ? &renderer->cpuTimer : nullptr},
        {"Renderer (GPU)", "Average Renderer (GPU)", renderer != nullptr ? &renderer->gpuTimer : nullptr},
        {"Matching", "Average Matching (CPU)", workloads != nullptr ? &workloads->matchingTimer : nullptr},
        {"Workload", "Average Workload", workloads != nullptr ? &workloads->workloadTimer : nullptr},
        {"Display List (API)", "Average Display List (API)", &app_.displayListTimer},
        {"Display List (CPU)", "Average Display List (CPU)", &state_.displayListCPUTimer},
        {"Update Screen (API)", "Average Update Screen (API)", &app_.screenUpdateTimer},
        {"Update Screen (VI Changed)", "Average Update Screen (VI Changed)", &state_.viChangedTimer},
        {"Update Screen (CPU)", "Average Update Screen (CPU)", &state_.screenUpdateCPUTimer},
    };
    // One line per timer over a shared 0 to 20 ms axis; a timer that does not
    // exist here draws as zeros.
    if (ImGui::CollapsingHeader("Frametimes", ImGuiTreeNodeFlags_DefaultOpen)) {
        ImGui::TextUnformatted("ms (0 to 20)");
        for (const auto& t : timers) {
            std::vector<float> values(120, 0.0f);
            int offset = 0;
            if (t.timer != nullptr) {
                const std::vector<double> ring = t.timer->data();
                values.assign(ring.begin(), ring.end());
                offset = static_cast<int>(t.timer->index());
            }
            ImGui::PlotLines(t.name, values.data(), static_cast<int>(values.size()), offset, nullptr, 0.0f, 20.0f,
                             ImVec2(0.0f, 40.0f));
        }
        for (const auto& t : timers) {
            const double average = t.timer != nullptr ? t.timer->average() : 0.0;
            ImGui::Text("%s: %fms (%.1f FPS)\n", t.average, average, 1000.0 / average);
        }
        ImGui::Separator();
        if (const TextureCache* cache = app_.textureCache.get()) {
            const TextureCache::ReplacementStatistics statistics = cache->getReplacementStatistics();
            constexpr double kMB = 1024.0 * 1024.0;
            ImGui::Text("Texture Pool Used: %.1f MB\n", static_cast<double>(statistics.usedBytes) / kMB);
            ImGui::Text("Texture Pool Cached: %.1f MB\n", static_cast<double>(statistics.cachedBytes) / kMB);
            ImGui::Text("Texture Pool Limit: %1.f MB\n", static_cast<double>(statistics.limitBytes) / kMB);
            ImGui::Text("Average Texture Stream: %fms\n", static_cast<double>(cache->averageStreamTime()) / 1000.0);
        }
    }
}

void EditorFrame::deviceInformation() {
    static const char* const kAPIs[] = {"Graphics API: D3D12", "Graphics API: Vulkan", "Graphics API: Metal"};
    ImGui::TextUnformatted(app_.chosenGraphicsAPI <= 2 ? kAPIs[app_.chosenGraphicsAPI] : "Graphics API: Unknown");
    if (app_.window != nullptr) {
        ImGui::Text("Display Refresh Rate (OS): %d\n", static_cast<int>(app_.window->getRefreshRate()));
    }
    vorne::RenderDevice* device = app_.device.get();
    if (device == nullptr) return;
    const vorne::RenderDeviceCapabilities& capabilities = device->get_capabilities();
    if (capabilities.displayTiming && app_.swapChain != nullptr) {
        ImGui::Text("Display Refresh Rate (RHI): %d\n", static_cast<int>(app_.swapChain->get_refresh_rate()));
    }
    const vorne::RenderDeviceDescription& description = device->get_description();
    ImGui::Text("Vendor ID: 0x%08x", description.vendor);
    ImGui::Text("Driver Version: 0x%016" PRIx64, description.driverVersion);
    ImGui::Text("Raytracing: %d", capabilities.raytracing ? 1 : 0);
    ImGui::Text("Raytracing State Update: %d", capabilities.raytracingStateUpdate ? 1 : 0);
    ImGui::Text("Sample Locations: %d", capabilities.sampleLocations ? 1 : 0);
    ImGui::Text("Descriptor Indexing: %d", capabilities.descriptorIndexing ? 1 : 0);
    ImGui::Text("Scalar Block Layout: %d", capabilities.scalarBlockLayout ? 1 : 0);
    ImGui::Text("Sampler Mirror Clamp To Edge: %d", capabilities.samplerMirrorClampToEdge ? 1 : 0);
    ImGui::Text("Present Wait: %d", capabilities.presentWait ? 1 : 0);
    ImGui::Text("Display Timing: %d", capabilities.displayTiming ? 1 : 0);
    ImGui::Text("Prefer HDR: %d", capabilities.preferHDR ? 1 : 0);
}

// The middle of an editor frame: the free camera, picking, then the debugger's tab.
bool followInspector(Application& app, InterpreterState& state) {
    const ImGuiIO& io = ImGui::GetIO();
    CameraControlState& camera = state.cameraControl;
    if (camera.switchOffRequested) {
        camera.active = false;
        camera.switchOffRequested = false;
    }
    if (camera.active) {
        FreeCamera::update(camera, {io.DisplaySize.x, io.DisplaySize.y}, {io.MouseDelta.x, io.MouseDelta.y});
    }
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Right, false) && !io.WantCaptureMouse && app.sharedResources != nullptr) {
        // The swap chain's size as the present thread last saw it: the swap
        // chain itself belongs to that thread.
        uint32_t width, height;
        float scale[2];
        bool removeBlackBorders;
        {
            std::lock_guard lock(app.sharedResources->mutex);
            width = app.sharedResources->swapChainWidth;
            height = app.sharedResources->swapChainHeight;
            scale[0] = app.sharedResources->resolutionScaleX;
            scale[1] = app.sharedResources->resolutionScaleY;
            removeBlackBorders = app.sharedResources->enhancementConfig.removeBlackBorders;
        }
        vorne::RenderViewport viewport;
        vorne::RenderRect scissor;
        VIOutput::computeRects(width, height, state.lastVI, scale,
                               static_cast<uint32_t>(std::max(app.userConfig.downsampleMultiplier, 1)), removeBlackBorders,
                               app.userConfig.aspectFill, viewport, scissor);
        const VI::Size image = state.lastVI.imageSize();
        std::array<float, 2> position;
        if (scale[1] != 0.0f &&
            pickingPosition({io.MousePos.x, io.MousePos.y}, {viewport.x, viewport.y, viewport.width, viewport.height},
                            scale[0] / scale[1], image.width, image.height, position)) {
            DrawCallDebugger::pickDrawCall(state.debugger, app.workloadQueue.get(), position);
        }
    }
    return DrawCallDebugger::hasSelection(state.debugger, app.workloadQueue.get());
}

}  // namespace

void drawGameEditor(InterpreterState& state) {
    Application* app = state.application;
    if (app == nullptr || app->presentQueue == nullptr) return;
    ChangedControls changed;
    uint32_t sampleCountBefore = 0;
    {
        std::lock_guard lock(app->presentQueue->inspectorMutex);
        Inspector* inspector = app->presentQueue->inspector.get();
        if (inspector == nullptr) return;
        if (g_firstColorFormat == 3) g_firstColorFormat = static_cast<int>(app->userConfig.internalColorFormat);
        sampleCountBefore = app->userConfig.msaaSampleCount();
        if (!inspector->newFrame()) return;
        const bool selectDebugger = followInspector(*app, state);
        EditorFrame(*app, state, changed).draw(selectDebugger);
        inspector->endFrame();
    }
    applyGameEditorChanges(*app, sampleCountBefore, changed);
}

void installGameEditor() { setDeveloperTools({createEditorInspector, drawGameEditor}); }

}  // namespace Vexa
