// The game editor's window, drawn headless into the program's inspector (a
// Dear ImGui context without back ends) of a renderer application running on
// the software Vulkan device.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "application.h"
#include "editor_driver.h"
#include "editor_inspector.h"
#include "game_editor.h"
#include "gpu_fixture.h"
#include "pass_through_device.h"
#include "present_queue.h"
#include "vi_pictures.h"
#include "workload_frame.h"

namespace Vexa {
namespace {

using editor_driver::DrawnLine;
using editor_driver::drawnLines;
using editor_driver::showTab;

using UC = UserConfiguration;

TEST(GameEditorChecks, DearImGuiChecksStayOnInEveryBuild) {
    EXPECT_DEATH(
        {
            ImVector<int> empty;
            static_cast<void>(empty.front());
        },
        "Dear ImGui check failed: Size > 0");
}

// A swap chain of a given size, for the inspector to read.
class SizedSwapChain final : public vorne::RenderSwapChain {
public:
    bool present(uint32_t, vorne::RenderCommandSemaphore**, uint32_t) override { return false; }
    void wait_for_present() override {}
    bool resize() override { return false; }
    bool needs_resize() const override { return false; }
    void set_vsync_enabled(bool) override {}
    bool is_vsync_enabled() const override { return false; }
    uint32_t get_width() const override { return width; }
    uint32_t get_height() const override { return height; }
    vorne::RenderTexture* get_texture(uint32_t) override { return nullptr; }
    uint32_t get_texture_count() const override { return 0; }
    bool acquire_texture(vorne::RenderCommandSemaphore*, uint32_t*) override { return false; }
    vorne::RenderWindow get_window() const override { return {}; }
    bool is_empty() const override { return width == 0 || height == 0; }
    uint32_t get_refresh_rate() const override { return 0; }

    uint32_t width = 0, height = 0;
};

// The swap chain belongs to the present thread, which resizes it: the
// inspector's frames, begun on the thread of the game's graphics, take the
// size the present thread last drew the inspector into.
TEST(EditorInspector, FramesTakeTheSizeThePresentThreadDrewInto) {
    SizedSwapChain swapChain;
    swapChain.width = 640;
    swapChain.height = 480;
    std::unique_ptr<Inspector> inspector = createEditorInspector(nullptr, &swapChain, 1, nullptr);
    const auto frameSize = [&] {
        EXPECT_TRUE(inspector->newFrame());
        const ImVec2 size = ImGui::GetIO().DisplaySize;
        inspector->endFrame();
        return std::make_pair(size.x, size.y);
    };
    EXPECT_EQ(frameSize(), std::make_pair(1280.0f, 720.0f));
    std::thread([&] { inspector->draw(nullptr); }).join();
    EXPECT_EQ(frameSize(), std::make_pair(640.0f, 480.0f));
    // A resize shows from the next frame the present thread draws.
    swapChain.width = 800;
    swapChain.height = 600;
    EXPECT_EQ(frameSize(), std::make_pair(640.0f, 480.0f));
    std::thread([&] { inspector->draw(nullptr); }).join();
    EXPECT_EQ(frameSize(), std::make_pair(800.0f, 600.0f));
    // A minimised window (no area) keeps the last size.
    swapChain.width = 0;
    std::thread([&] { inspector->draw(nullptr); }).join();
    EXPECT_EQ(frameSize(), std::make_pair(800.0f, 600.0f));
}

std::string withoutSpaces(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// The texts the last frame drew in the window `name`, read back from its draw
// list: each letter is a quad whose texture corners are its glyph's. Spaces
// draw nothing and are left out.
std::string drawnText(const char* name) {
    const ImGuiWindow* window = ImGui::FindWindowByName(name);
    if (window == nullptr) return {};
    const ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
    std::map<std::pair<float, float>, const ImFontGlyph*> byCorner;
    for (const ImFontGlyph& glyph : font->Glyphs) {
        if (glyph.Visible) byCorner[{glyph.U0, glyph.V0}] = &glyph;
    }
    const ImVector<ImDrawVert>& vertices = window->DrawList->VtxBuffer;
    std::string text;
    for (int i = 0; i + 3 < vertices.Size; ++i) {
        const auto found = byCorner.find({vertices[i].uv.x, vertices[i].uv.y});
        if (found == byCorner.end()) continue;
        const ImFontGlyph& glyph = *found->second;
        if (vertices[i + 2].uv.x != glyph.U1 || vertices[i + 2].uv.y != glyph.V1) continue;
        text += static_cast<char>(glyph.Codepoint);
        i += 3;
    }
    return text;
}

TEST(GameEditorPicking, MapsTheOutputRectangleOntoTheImage) {
    const std::array<float, 4> rectangle = {100.0f, 50.0f, 640.0f, 480.0f};
    const struct {
        std::array<float, 2> mouse;
        float aspectScale;
        std::array<float, 2> expected;
    } cases[] = {
        {{100.0f, 50.0f}, 1.0f, {0.0f, 0.0f}},
        {{420.0f, 290.0f}, 1.0f, {160.0f, 120.0f}},
        {{740.0f, 530.0f}, 1.0f, {320.0f, 240.0f}},
        // A wider picture than the image: its left edge lies left of the image.
        {{100.0f, 290.0f}, 1.5f, {-80.0f, 120.0f}},
        {{420.0f, 290.0f}, 1.5f, {160.0f, 120.0f}},
    };
    for (const auto& c : cases) {
        std::array<float, 2> position = {-1.0f, -1.0f};
        ASSERT_TRUE(pickingPosition(c.mouse, rectangle, c.aspectScale, 320, 240, position));
        EXPECT_FLOAT_EQ(position[0], c.expected[0]);
        EXPECT_FLOAT_EQ(position[1], c.expected[1]);
    }
}

TEST(GameEditorPicking, NothingIsPickedWithoutAPicture) {
    std::array<float, 2> position = {7.0f, 7.0f};
    for (const std::array<float, 4>& rectangle :
         {std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f}, std::array<float, 4>{10.0f, 10.0f, 640.0f, 0.0f},
          std::array<float, 4>{10.0f, 10.0f, 0.0f, 480.0f}}) {
        EXPECT_FALSE(pickingPosition({10.0f, 10.0f}, rectangle, 1.0f, 320, 240, position));
    }
    EXPECT_FALSE(pickingPosition({10.0f, 10.0f}, {0.0f, 0.0f, 640.0f, 480.0f}, INFINITY, 320, 240, position));
    EXPECT_FLOAT_EQ(position[0], 7.0f);
}

const char* const kFrameTimeNames[] = {"Present",
                                       "Renderer (CPU)",
                                       "Renderer (GPU)",
                                       "Matching",
                                       "Workload",
                                       "Display List (API)",
                                       "Display List (CPU)",
                                       "Update Screen (API)",
                                       "Update Screen (VI Changed)",
                                       "Update Screen (CPU)"};
const char* const kAverageNames[] = {"Average Present (OS)",
                                     "Average Renderer (CPU)",
                                     "Average Renderer (GPU)",
                                     "Average Matching (CPU)",
                                     "Average Workload",
                                     "Average Display List (API)",
                                     "Average Display List (CPU)",
                                     "Average Update Screen (API)",
                                     "Average Update Screen (VI Changed)",
                                     "Average Update Screen (CPU)"};

// Timer t of the plot's order holds 130 values written one after the other,
// value k being (k + t) % 25 ms: the ring's oldest value is the 11th written.
void fillTimers(Application& app) {
    auto& workloads = dynamic_cast<RenderWorkloadQueue&>(*app.workloadQueue);
    auto& presents = dynamic_cast<RenderPresentQueue&>(*app.presentQueue);
    auto& renderer = dynamic_cast<WorkloadFrameRenderer&>(*workloads.frameProcessing());
    InterpreterState& state = *app.state;
    // The frame threads are idle: their timers can be filled from here.
    ProfilingTimer* timers[] = {&presents.presentTimer,     &renderer.cpuTimer,       &renderer.gpuTimer,
                                &workloads.matchingTimer,   &workloads.workloadTimer, &app.displayListTimer,
                                &state.displayListCPUTimer, &app.screenUpdateTimer,   &state.viChangedTimer,
                                &state.screenUpdateCPUTimer};
    for (size_t t = 0; t < std::size(timers); ++t) {
        for (int k = 0; k < 130; ++k) timers[t]->addValue(static_cast<double>((k + t) % 25));
    }
}

double expectedAverage(size_t timer) {
    double sum = 0.0;
    for (int k = 10; k < 130; ++k) sum += static_cast<double>((k + timer) % 25);
    return sum / 120.0;
}

// The program's application with the program's developer tools installed.
class GameEditorWindowTest : public test::RendererGpuTest {
protected:
    void SetUp() override {
        RendererGpuTest::SetUp();
        if (IsSkipped()) return;
        installGameEditor();
        ApplicationCore core;
        core.window = window();
        core.rdram = rdram_.get();
        for (size_t i = 0; i < core.registers.size(); ++i) core.registers[i] = &registers_[i];
        for (size_t i = 0; i < core.viRegisters.size(); ++i) core.viRegisters[i] = &vi_[i];
        ApplicationConfiguration config;
        config.useSystemDataFolder = false;
        config.useConfigurationFile = false;
        app_ = std::make_unique<Application>(core, config);
        app_->userConfig.developerMode = true;
        ::testing::internal::CaptureStdout();
        ASSERT_EQ(app_->setup(0), Application::SetupResult::Success);
        ::testing::internal::GetCapturedStdout();
    }
    void TearDown() override {
        if (app_ != nullptr) app_->end();
        app_.reset();
        setDeveloperTools({});
        RendererGpuTest::TearDown();
    }

    // Frames the inspector's context has begun (0 without an inspector).
    int inspectorFrames() {
        std::lock_guard lock(app_->presentQueue->inspectorMutex);
        if (app_->presentQueue->inspector == nullptr || ImGui::GetCurrentContext() == nullptr) return 0;
        return ImGui::GetFrameCount();
    }

    void press(const std::string& label) { editor_driver::press(*app_->state, label); }
    void choose(const std::string& label, const std::string& entry) { editor_driver::choose(*app_->state, label, entry); }
    void type(const std::string& label, const std::string& text) { editor_driver::type(*app_->state, label, text); }
    void openEditor(ImVec2 size) { editor_driver::openEditor(*app_->state, *app_, size); }

    std::unique_ptr<uint8_t[]> rdram_ = std::make_unique<uint8_t[]>(0x800000);
    uint32_t registers_[9] = {};
    uint32_t vi_[14] = {};
    std::unique_ptr<Application> app_;
};

TEST_F(GameEditorWindowTest, DrawsEveryTabForSeveralFrames) {
    InterpreterState& state = *app_->state;
    fillTimers(*app_);
    app_->handleDebugKey(0);
    ASSERT_NE(app_->presentQueue->inspector, nullptr);

    const char* const tabs[] = {"Configuration", "Textures", "Debugger", "Render"};
    for (int frame = 0; frame < 12; ++frame) {
        state.drawGameEditor();
        ImGuiWindow* window = ImGui::FindWindowByName("Game editor");
        ASSERT_NE(window, nullptr);
        ImGuiTabBar* bar = ImGui::GetCurrentContext()->TabBars.GetByKey(window->GetID("##tabs"));
        ASSERT_NE(bar, nullptr);
        ASSERT_EQ(bar->Tabs.Size, 4);
        if (frame >= 2) {
            const ImGuiTabItem* visible = ImGui::TabBarFindTabByID(bar, bar->VisibleTabId);
            ASSERT_NE(visible, nullptr);
            EXPECT_STREQ(bar->GetTabName(visible), tabs[(frame - 1) % 4]);
        }
        // The next frame shows the next tab.
        for (ImGuiTabItem& tab : bar->Tabs) {
            if (std::strcmp(bar->GetTabName(&tab), tabs[frame % 4]) == 0) bar->NextSelectedTabId = tab.ID;
        }
    }
    EXPECT_EQ(inspectorFrames(), 12);
    // The editor's frames changed nothing.
    EXPECT_FALSE(state.saveConfiguration);
}

// Controls worked with the mouse and the keyboard, as a developer does, and
// what each hands to the frame threads once its frame ends.
TEST_F(GameEditorWindowTest, ControlsChangedInTheWindowReachTheFrameThreads) {
    SharedFrameState& shared = *app_->sharedResources;
    InterpreterState& state = *app_->state;
    app_->userConfig.resolution = UC::Resolution::Manual;
    openEditor(ImVec2(900.0f, 600.0f));

    const struct {
        const char* control;  // the label the control shows
        const char* entry;    // the combo's entry to choose; "" a checkbox; "=text" typed into the field
        bool userPushed, resetTargets, enhancementPushed, emulatorPushed;
        std::function<bool(const Application&)> changed;
    } cases[] = {
        {"Filtering", "Nearest", true, false, false, false,
         [](const Application& a) { return a.userConfig.filtering == UC::Filtering::Nearest; }},
        {"Resolution Multiplier", "=3", true, true, false, false,
         [](const Application& a) { return a.userConfig.resolutionMultiplier == 3.0; }},
        {"Force Branch", "", false, false, false, false,
         [](const Application& a) { return a.enhancementConfig.forceBranch; }},
        {"Mode", "Console", false, false, true, false,
         [](const Application& a) {
             return a.enhancementConfig.presentationMode == EnhancementConfiguration::Presentation::Console;
         }},
        {"Scale LOD", "", false, false, true, false, [](const Application& a) { return a.enhancementConfig.scaleLOD; }},
        {"Post Blend Noise", "", false, false, false, true,
         [](const Application& a) { return !a.emulatorConfig.postBlendNoise; }},
        {"Copy with GPU", "", false, false, false, true, [](const Application& a) { return !a.emulatorConfig.copyWithGPU; }},
        // The render targets switch their resolve at once, before any frame thread runs.
        {"Hardware Resolve", "Disabled", true, false, false, false,
         [](const Application& a) { return !a.shaderLibrary->usesHardwareResolve; }},
        {"Hardware Resolve", "Enabled", true, false, false, false,
         [](const Application& a) { return a.shaderLibrary->usesHardwareResolve; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + c.entry);
        {
            // As after the frame threads took what they were given.
            std::lock_guard lock(shared.mutex);
            shared.configurationChanged = false;
            shared.targetsNeedReset = false;
            shared.configurationApplied = true;
        }
        state.saveConfiguration = false;
        const UserConfiguration userBefore = shared.userConfig;
        const EnhancementConfiguration enhancementBefore = shared.enhancementConfig;
        const EmulatorConfiguration emulatorBefore = shared.emulatorConfig;
        if (c.entry[0] == '=') {
            type(c.control, c.entry + 1);
        } else if (c.entry[0] != '\0') {
            choose(c.control, c.entry);
        } else {
            press(c.control);
        }
        ASSERT_TRUE(c.changed(*app_));

        std::lock_guard lock(shared.mutex);
        EXPECT_EQ(state.saveConfiguration, c.userPushed);
        EXPECT_EQ(shared.configurationChanged, c.userPushed);
        EXPECT_EQ(shared.configurationApplied, !c.userPushed);
        EXPECT_EQ(shared.targetsNeedReset, c.resetTargets);
        EXPECT_TRUE(shared.userConfig == (c.userPushed ? app_->userConfig : userBefore));
        const EnhancementConfiguration& enhancement = c.enhancementPushed ? app_->enhancementConfig : enhancementBefore;
        EXPECT_EQ(shared.enhancementConfig.presentationMode, enhancement.presentationMode);
        EXPECT_EQ(shared.enhancementConfig.scaleLOD, enhancement.scaleLOD);
        // "Force Branch" is read by the interpreter from the application's
        // record: the frame threads' copy never takes it on its own.
        EXPECT_EQ(shared.enhancementConfig.forceBranch, enhancement.forceBranch);
        const EmulatorConfiguration& emulator = c.emulatorPushed ? app_->emulatorConfig : emulatorBefore;
        EXPECT_EQ(shared.emulatorConfig.postBlendNoise, emulator.postBlendNoise);
        EXPECT_EQ(shared.emulatorConfig.copyWithGPU, emulator.copyWithGPU);
    }
}

// The device as the application and its interpreter state see it, with
// programmable sample positions (the software device has none), for as long
// as the object lives.
class SampleLocationsDevice {
public:
    explicit SampleLocationsDevice(Application& app) : app_(app), real_(std::move(app.device)) {
        auto device = std::make_unique<test::PassThroughDevice>(*real_);
        device->capabilities.sampleLocations = true;
        app_.device = std::move(device);
        app_.state->sampleLocations = true;
    }
    ~SampleLocationsDevice() {
        app_.device = std::move(real_);
        app_.state->sampleLocations = app_.device->get_capabilities().sampleLocations;
    }

private:
    Application& app_;
    std::unique_ptr<vorne::RenderDevice> real_;
};

TEST_F(GameEditorWindowTest, AnotherAntialiasingLevelRebuildsMultisamplingAtTheFrameEnd) {
    SampleLocationsDevice device(*app_);
    InterpreterState& state = *app_->state;
    ASSERT_EQ(app_->userConfig.antialiasing, UC::Antialiasing::None);
    openEditor(ImVec2(900.0f, 600.0f));
    ASSERT_EQ(state.sampleCountShift, 0u);

    const struct {
        const char* entry;
        UC::Antialiasing level;
        uint32_t samples, shift;
    } cases[] = {{"MSAA 4X", UC::Antialiasing::MSAA4X, 4, 2}, {"None", UC::Antialiasing::None, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        state.saveConfiguration = false;
        choose("Antialiasing", c.entry);
        EXPECT_EQ(app_->userConfig.antialiasing, c.level);
        EXPECT_TRUE(state.saveConfiguration);
        EXPECT_EQ(state.sampleCountShift, c.shift);
        std::lock_guard lock(app_->sharedResources->renderTargetMutex);
        EXPECT_EQ(app_->sharedResources->renderTargetManager->multisampling.sampleCount, c.samples);
        EXPECT_TRUE(app_->sharedResources->renderTargetManager->targets.empty());
    }
}

TEST_F(GameEditorWindowTest, ChoosingMetalShowsItsMessageThenTurnsAutomatic) {
    const std::string notAvailable = "This API is not available on this platform!";
    InterpreterState& state = *app_->state;
    app_->userConfig.graphicsAPI = UC::GraphicsAPI::Vulkan;
    openEditor(ImVec2(900.0f, 2000.0f));
    const auto shown = [](const std::string& text) {
        const std::vector<DrawnLine> lines = drawnLines("Game editor");
        return std::count_if(lines.begin(), lines.end(), [&](const DrawnLine& l) { return l.text == text; });
    };
    EXPECT_EQ(shown(notAvailable), 0);

    choose("Graphics API", "Metal");
    // The frame of the choice shows the message under the combo ...
    EXPECT_EQ(shown(notAvailable), 1);
    // ... and its end validates the stored value, which the frame threads take.
    EXPECT_EQ(app_->userConfig.graphicsAPI, UC::GraphicsAPI::Automatic);
    EXPECT_TRUE(state.saveConfiguration);
    {
        std::lock_guard lock(app_->sharedResources->mutex);
        EXPECT_EQ(app_->sharedResources->userConfig.graphicsAPI, UC::GraphicsAPI::Automatic);
        EXPECT_FALSE(app_->sharedResources->targetsNeedReset);
    }
    state.drawGameEditor();
    EXPECT_EQ(shown(notAvailable), 0);
    EXPECT_EQ(shown("Automatic Graphics API"), 1);
}

TEST_F(GameEditorWindowTest, FrameTimesAreOneLinePerTimerOldestFirst) {
    fillTimers(*app_);
    const std::vector<FrameTimeSeries> series = frameTimeSeries(*app_, *app_->state);
    ASSERT_EQ(series.size(), std::size(kFrameTimeNames));
    for (size_t t = 0; t < series.size(); ++t) {
        SCOPED_TRACE(t);
        EXPECT_STREQ(series[t].name, kFrameTimeNames[t]);
        EXPECT_STREQ(series[t].averageName, kAverageNames[t]);
        ASSERT_EQ(series[t].values.size(), 120u);
        for (size_t i = 0; i < 120; ++i) {
            ASSERT_EQ(series[t].values[i], static_cast<float>((10 + i + t) % 25)) << i;
        }
        EXPECT_DOUBLE_EQ(series[t].average, expectedAverage(t));
    }
}

TEST_F(GameEditorWindowTest, TheFrametimesPlotListsItsLinesThenTheirAverages) {
    fillTimers(*app_);
    InterpreterState& state = *app_->state;
    app_->handleDebugKey(0);
    state.drawGameEditor();
    ImGui::SetWindowPos("Game editor", ImVec2(0.0f, 0.0f));
    ImGui::SetWindowSize("Game editor", ImVec2(900.0f, 2000.0f));
    showTab("Render");
    state.drawGameEditor();
    std::vector<std::string> texts;
    for (const DrawnLine& line : drawnLines("Game editor")) texts.push_back(line.text);

    // The plot's title and axis, its legend in the timers' order, then each
    // timer's average in the same order.
    std::vector<std::string> expected = {"Frametimes", "ms", "20"};
    for (const char* name : kFrameTimeNames) expected.push_back(name);
    for (size_t t = 0; t < std::size(kAverageNames); ++t) {
        char text[128];
        std::snprintf(text, sizeof(text), "%s: %fms (%.1f FPS)", kAverageNames[t], expectedAverage(t),
                      1000.0 / expectedAverage(t));
        expected.push_back(text);
    }
    auto at = texts.begin();
    for (const std::string& text : expected) {
        at = std::find(at, texts.end(), text);
        ASSERT_NE(at, texts.end()) << "missing or out of order: " << text;
    }
    // Nothing is listed twice.
    for (const char* name : kFrameTimeNames) EXPECT_EQ(std::count(texts.begin(), texts.end(), name), 1) << name;

    // The mouse wheel over the plot zooms its axis, which stays zoomed.
    ImVec2 title;
    ASSERT_TRUE(editor_driver::find("Game editor", "Frametimes", title, false));
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = title;
    io.MouseWheel = 1.0f;
    state.drawGameEditor();
    io.MouseWheel = 0.0f;
    state.drawGameEditor();
    texts.clear();
    for (const DrawnLine& line : drawnLines("Game editor")) texts.push_back(line.text);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "20"), 0);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "16"), 1);
}

TEST_F(GameEditorWindowTest, ARightClickOverThePicturePicksAndTheFreeCameraFollows) {
    InterpreterState& state = *app_->state;
    state.lastVI = testing::visiblePicture(0x100000);
    state.cameraControl.active = true;
    app_->handleDebugKey(0);
    state.drawGameEditor();
    EXPECT_EQ(state.cameraControl.updateCount, 1u);
    EXPECT_TRUE(state.debugger.picks.empty());
    // The editor's window out of the way, then a right click.
    ImGui::SetWindowPos("Game editor", ImVec2(0.0f, 0.0f));
    ImGui::SetWindowSize("Game editor", ImVec2(40.0f, 40.0f));
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(400.0f, 300.0f);
    io.MouseDown[ImGuiMouseButton_Right] = true;
    // The test's window is hidden: a swap chain without area shows no
    // picture, and nothing is picked.
    {
        std::lock_guard lock(app_->sharedResources->mutex);
        ASSERT_EQ(app_->sharedResources->swapChainWidth, 0u);
    }
    state.drawGameEditor();
    EXPECT_TRUE(state.debugger.picks.empty());
    io.MouseDown[ImGuiMouseButton_Right] = false;
    state.drawGameEditor();
    // An 800 x 600 swap chain: its centre shows the image's centre.
    {
        std::lock_guard lock(app_->sharedResources->mutex);
        app_->sharedResources->swapChainWidth = 800;
        app_->sharedResources->swapChainHeight = 600;
    }
    io.MouseDown[ImGuiMouseButton_Right] = true;
    state.drawGameEditor();
    ASSERT_EQ(state.debugger.picks.size(), 1u);
    EXPECT_NEAR(state.debugger.picks[0][0], 160.0f, 1.0f);
    EXPECT_NEAR(state.debugger.picks[0][1], 120.0f, 1.0f);
    // Held down, the button is no new click.
    state.drawGameEditor();
    EXPECT_EQ(state.debugger.picks.size(), 1u);
    io.MouseDown[ImGuiMouseButton_Right] = false;
    EXPECT_EQ(state.cameraControl.updateCount, 5u);

    // The application's request switches the camera off.
    state.cameraControl.switchOffRequested = true;
    state.drawGameEditor();
    EXPECT_FALSE(state.cameraControl.active);
    EXPECT_FALSE(state.cameraControl.switchOffRequested);
    EXPECT_EQ(state.cameraControl.updateCount, 5u);
}

TEST_F(GameEditorWindowTest, NoticesFollowTheGraphicsAPIAndTheColorFormat) {
    const std::string notAvailable = withoutSpaces("This API is not available on this platform!");
    const std::string restart = withoutSpaces("You must restart the application for this change to be applied.");
    InterpreterState& state = *app_->state;
    app_->handleDebugKey(0);
    // The first frame takes the colour format the program started with.
    state.drawGameEditor();
    ImGui::SetWindowSize("Game editor", ImVec2(900.0f, 2000.0f));
    const UC::InternalColorFormat started = app_->userConfig.internalColorFormat;
    const UC::InternalColorFormat other =
        started == UC::InternalColorFormat::High ? UC::InternalColorFormat::Standard : UC::InternalColorFormat::High;
    const struct {
        UC::GraphicsAPI api;
        UC::InternalColorFormat format;
        size_t notAvailable, restart;
    } cases[] = {
        // Every API resolves to the Vulkan the program runs on: none asks for a restart.
        {UC::GraphicsAPI::Vulkan, started, 0, 0}, {UC::GraphicsAPI::Automatic, started, 0, 0},
        {UC::GraphicsAPI::Metal, started, 1, 0},  {UC::GraphicsAPI::D3D12, started, 1, 0},
        {UC::GraphicsAPI::Vulkan, other, 0, 1},   {UC::GraphicsAPI::Metal, other, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.api) * 10 + static_cast<int>(c.format));
        app_->userConfig.graphicsAPI = c.api;
        app_->userConfig.internalColorFormat = c.format;
        state.drawGameEditor();
        const std::string text = drawnText("Game editor");
        ASSERT_NE(text.find("GraphicsAPI"), std::string::npos) << text;
        EXPECT_EQ(occurrences(text, notAvailable), c.notAvailable) << text;
        EXPECT_EQ(occurrences(text, restart), c.restart) << text;
        // Shown, not changed: the value stays until the control changes it.
        EXPECT_EQ(app_->userConfig.graphicsAPI, c.api);
    }
    EXPECT_FALSE(state.saveConfiguration);
}

TEST_F(GameEditorWindowTest, TheFrameCallersDrawOnlyInDeveloperMode) {
    InterpreterState& state = *app_->state;
    app_->handleDebugKey(0);
    ASSERT_NE(app_->presentQueue->inspector, nullptr);
    // Developer mode switched off with the inspector still open: neither the
    // full sync of a game frame nor the screen update of a paused game draws.
    app_->userConfig.developerMode = false;
    state.fullSync();
    state.debuggerPaused = true;
    app_->updateScreen();
    EXPECT_EQ(inspectorFrames(), 0);
    app_->userConfig.developerMode = true;
    app_->updateScreen();
    EXPECT_EQ(inspectorFrames(), 1);
    state.debuggerPaused = false;
    state.fullSync();
    EXPECT_EQ(inspectorFrames(), 2);
}

TEST_F(GameEditorWindowTest, NothingIsDrawnWithoutTheInspector) {
    InterpreterState& state = *app_->state;
    state.drawGameEditor();
    EXPECT_EQ(inspectorFrames(), 0);
    app_->handleDebugKey(0);
    state.drawGameEditor();
    state.drawGameEditor();
    EXPECT_EQ(inspectorFrames(), 2);
    // F1 again closes it: no frame is drawn any more.
    app_->handleDebugKey(0);
    state.drawGameEditor();
    EXPECT_EQ(app_->presentQueue->inspector, nullptr);

    // Without developer mode F1 opens no inspector, so nothing is drawn.
    app_->userConfig.developerMode = false;
    app_->updateUserConfiguration(false);
    ::testing::internal::CaptureStdout();
    app_->handleDebugKey(0);
    ::testing::internal::GetCapturedStdout();
    state.drawGameEditor();
    EXPECT_EQ(app_->presentQueue->inspector, nullptr);
}

}  // namespace
}  // namespace Vexa
