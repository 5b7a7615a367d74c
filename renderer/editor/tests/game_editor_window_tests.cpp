// The game editor's window, drawn headless into the program's inspector (a
// Dear ImGui context without back ends) of a renderer application running on
// the software Vulkan device.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "application.h"
#include "game_editor.h"
#include "gpu_fixture.h"
#include "present_queue.h"
#include "vi_pictures.h"
#include "workload_frame.h"

namespace Vexa {
namespace {

using UC = UserConfiguration;

TEST(GameEditorChecks, DearImGuiChecksStayOnInEveryBuild) {
    EXPECT_DEATH(
        {
            ImVector<int> empty;
            static_cast<void>(empty.front());
        },
        "Dear ImGui check failed: Size > 0");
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

    std::unique_ptr<uint8_t[]> rdram_ = std::make_unique<uint8_t[]>(0x800000);
    uint32_t registers_[9] = {};
    uint32_t vi_[14] = {};
    std::unique_ptr<Application> app_;
};

TEST_F(GameEditorWindowTest, DrawsEveryTabForSeveralFrames) {
    auto& workloads = dynamic_cast<RenderWorkloadQueue&>(*app_->workloadQueue);
    auto& presents = dynamic_cast<RenderPresentQueue&>(*app_->presentQueue);
    auto* renderer = dynamic_cast<WorkloadFrameRenderer*>(workloads.frameProcessing());
    ASSERT_NE(renderer, nullptr);
    InterpreterState& state = *app_->state;
    // The frame threads are idle: their timers can be filled from here.
    ProfilingTimer* timers[] = {&presents.presentTimer,     &renderer->cpuTimer,      &renderer->gpuTimer,
                                &workloads.matchingTimer,   &workloads.workloadTimer, &app_->displayListTimer,
                                &state.displayListCPUTimer, &app_->screenUpdateTimer, &state.viChangedTimer,
                                &state.screenUpdateCPUTimer};
    for (size_t t = 0; t < std::size(timers); ++t) {
        for (int i = 0; i < 130; ++i) timers[t]->addValue(static_cast<double>((i + t) % 25));
    }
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
