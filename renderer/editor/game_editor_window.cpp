// The game editor's Dear ImGui window: one frame of drawing collects the
// labels of the controls that changed, which game_editor.cpp then applies.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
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
    void frameTimePlot(const std::vector<FrameTimeSeries>& series);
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
    const std::vector<FrameTimeSeries> series = frameTimeSeries(app_, state_);
    frameTimePlot(series);
    for (const FrameTimeSeries& line : series) {
        ImGui::Text("%s: %fms (%.1f FPS)\n", line.averageName, line.average, 1000.0 / line.average);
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

// One plot of every line over a shared axis in milliseconds, its legend on
// the right. The axis runs from 0 to 20 ms at first; the mouse wheel over the
// plot zooms it.
void EditorFrame::frameTimePlot(const std::vector<FrameTimeSeries>& series) {
    // A palette of ten colours that stay apart on a dark background.
    static const ImU32 kColors[] = {
        IM_COL32(76, 114, 176, 255),  IM_COL32(221, 132, 82, 255),  IM_COL32(85, 168, 104, 255),
        IM_COL32(196, 78, 82, 255),   IM_COL32(129, 114, 179, 255), IM_COL32(147, 120, 96, 255),
        IM_COL32(218, 139, 195, 255), IM_COL32(140, 140, 140, 255), IM_COL32(204, 185, 116, 255),
        IM_COL32(100, 181, 205, 255),
    };
    const ImGuiStyle& style = ImGui::GetStyle();
    const float line = ImGui::GetTextLineHeight();
    const ImVec2 size(std::max(ImGui::GetContentRegionAvail().x, 200.0f),
                      std::max(220.0f, line * (static_cast<float>(series.size()) + 3.0f)));
    ImGui::InvisibleButton("Frametimes", size);
    // The wheel over the plot zooms it instead of scrolling the window.
    ImGui::SetItemUsingMouseWheel();
    // The axis's top, kept with the window's state between frames.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID topId = ImGui::GetID("Frametimes");
    float top = storage->GetFloat(topId, 20.0f);
    if (ImGui::IsItemHovered() && ImGui::GetIO().MouseWheel != 0.0f) {
        top = std::clamp(top * (ImGui::GetIO().MouseWheel > 0.0f ? 0.8f : 1.25f), 1.0f, 1000.0f);
        storage->SetFloat(topId, top);
    }
    if (!ImGui::IsItemVisible()) return;

    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 frameMin = ImGui::GetItemRectMin(), frameMax = ImGui::GetItemRectMax();
    const ImU32 textColor = ImGui::GetColorU32(ImGuiCol_Text);
    const ImU32 gridColor = ImGui::GetColorU32(ImGuiCol_Border);
    draw->AddRectFilled(frameMin, frameMax, ImGui::GetColorU32(ImGuiCol_FrameBg), style.FrameRounding);

    // Title on top, the axis label and its ticks on the left, the legend on the right.
    const float titleWidth = ImGui::CalcTextSize("Frametimes").x;
    draw->AddText(ImVec2((frameMin.x + frameMax.x - titleWidth) * 0.5f, frameMin.y + style.FramePadding.y), textColor,
                  "Frametimes");
    char tick[32];
    std::snprintf(tick, sizeof(tick), "%g", static_cast<double>(top));
    const float tickWidth = std::max(ImGui::CalcTextSize(tick).x, ImGui::CalcTextSize("ms").x);
    float legendWidth = 0.0f;
    for (const FrameTimeSeries& s : series) legendWidth = std::max(legendWidth, ImGui::CalcTextSize(s.name).x);
    legendWidth += line + style.ItemInnerSpacing.x * 3.0f;
    const ImVec2 plotMin(frameMin.x + style.FramePadding.x * 2.0f + tickWidth,
                         frameMin.y + line + style.FramePadding.y * 2.0f);
    const ImVec2 plotMax(std::max(plotMin.x + 1.0f, frameMax.x - legendWidth - style.FramePadding.x),
                         frameMax.y - style.FramePadding.y - line * 0.5f);
    draw->AddText(ImVec2(frameMin.x + style.FramePadding.x, frameMin.y + style.FramePadding.y), textColor, "ms");
    const auto heightOf = [&](double value) {
        return plotMax.y - static_cast<float>(value / static_cast<double>(top)) * (plotMax.y - plotMin.y);
    };
    for (int step = 0; step <= 4; ++step) {
        const double value = static_cast<double>(top) * step / 4.0;
        const float y = heightOf(value);
        draw->AddLine(ImVec2(plotMin.x, y), ImVec2(plotMax.x, y), gridColor);
        std::snprintf(tick, sizeof(tick), "%g", value);
        draw->AddText(ImVec2(plotMin.x - style.FramePadding.x - ImGui::CalcTextSize(tick).x, y - line * 0.5f), textColor,
                      tick);
    }

    std::vector<ImVec2> points;
    draw->PushClipRect(plotMin, plotMax, true);
    for (size_t i = 0; i < series.size(); ++i) {
        const std::vector<float>& values = series[i].values;
        if (values.size() < 2) continue;
        const float stepX = (plotMax.x - plotMin.x) / static_cast<float>(values.size() - 1);
        points.clear();
        for (size_t v = 0; v < values.size(); ++v) {
            points.emplace_back(plotMin.x + stepX * static_cast<float>(v), heightOf(values[v]));
        }
        draw->AddPolyline(points.data(), static_cast<int>(points.size()), kColors[i % std::size(kColors)], 0, 1.0f);
    }
    draw->PopClipRect();

    ImVec2 entry(plotMax.x + style.ItemInnerSpacing.x * 2.0f, plotMin.y);
    for (size_t i = 0; i < series.size(); ++i) {
        const float inset = line * 0.2f;
        draw->AddRectFilled(ImVec2(entry.x + inset, entry.y + inset), ImVec2(entry.x + line - inset, entry.y + line - inset),
                            kColors[i % std::size(kColors)]);
        draw->AddText(ImVec2(entry.x + line + style.ItemInnerSpacing.x, entry.y), textColor, series[i].name);
        entry.y += line;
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

std::vector<FrameTimeSeries> frameTimeSeries(Application& app, InterpreterState& state) {
    auto* workloads = dynamic_cast<RenderWorkloadQueue*>(app.workloadQueue.get());
    auto* presents = dynamic_cast<RenderPresentQueue*>(app.presentQueue.get());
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
        {"Display List (API)", "Average Display List (API)", &app.displayListTimer},
        {"Display List (CPU)", "Average Display List (CPU)", &state.displayListCPUTimer},
        {"Update Screen (API)", "Average Update Screen (API)", &app.screenUpdateTimer},
        {"Update Screen (VI Changed)", "Average Update Screen (VI Changed)", &state.viChangedTimer},
        {"Update Screen (CPU)", "Average Update Screen (CPU)", &state.screenUpdateCPUTimer},
    };
    std::vector<FrameTimeSeries> series;
    for (const auto& t : timers) {
        FrameTimeSeries line{t.name, t.average, std::vector<float>(120, 0.0f), 0.0};
        if (t.timer != nullptr) {
            // The ring read from its write index: the oldest value first.
            const std::vector<double> ring = t.timer->data();
            const size_t start = t.timer->index() % ring.size();
            line.values.resize(ring.size());
            for (size_t i = 0; i < ring.size(); ++i) line.values[i] = static_cast<float>(ring[(start + i) % ring.size()]);
            line.average = t.timer->average();
        }
        series.push_back(std::move(line));
    }
    return series;
}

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
