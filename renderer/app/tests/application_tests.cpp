// The renderer application and its context on the software Vulkan device, with
// recording stand-ins for the parts that other subsystems build.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "application.h"
#include "gpu_fixture.h"
#include "recording_services.h"
#include "texture_pack_actions.h"
#include "tidewright/graphics_actions.h"
#include "vexa_context.h"

namespace Vexa {
namespace {

using test::CallLog;
using test::RecordingServices;
using UC = UserConfiguration;
using kestroui::renderer::TexturePackAction;
using kestroui::renderer::VexaContext;
using tidewright::renderer::GraphicsConfig;

CallLog* g_hook_log = nullptr;
void log_deinit() {
    if (g_hook_log != nullptr) g_hook_log->add("UI deinit");
}
void log_init(vorne::RenderInterface*, vorne::RenderDevice*) {
    if (g_hook_log != nullptr) g_hook_log->add("UI init");
}

std::vector<uint32_t> g_refresh_reports;
void record_refresh_rate(uint32_t hz) { g_refresh_reports.push_back(hz); }
std::vector<bool> g_msaa_reports;
void record_msaa(bool sampleLocations) { g_msaa_reports.push_back(sampleLocations); }
std::vector<int> g_msaa_levels;
void record_msaa_level(int level) { g_msaa_levels.push_back(level); }

uint32_t g_vi[14];

ApplicationCore core_for(SDL_Window* window) {
    static uint32_t registers[9];
    uint32_t* vi = g_vi;
    static uint8_t rdram[64];
    ApplicationCore core;
    core.window = window;
    core.rdram = rdram;
    for (size_t i = 0; i < 9; ++i) core.registers[i] = &registers[i];
    for (size_t i = 0; i < 14; ++i) core.viRegisters[i] = &vi[i];
    return core;
}

ApplicationConfiguration no_files() {
    ApplicationConfiguration config;
    config.useSystemDataFolder = false;
    config.useConfigurationFile = false;
    return config;
}

SDL_Event key_down(int scancode) {
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    return event;
}

class ApplicationTest : public test::RendererGpuTest {
protected:
    void SetUp() override {
        RendererGpuTest::SetUp();
        g_hook_log = &services_.log;
    }
    void TearDown() override {
        g_hook_log = nullptr;
        setRenderHooks(nullptr, nullptr, nullptr);
        RendererGpuTest::TearDown();
    }
    RecordingServices services_;
};

TEST_F(ApplicationTest, SetupBuildsThePartsInOrderOnVulkan) {
    setRenderHooks(log_init, nullptr, log_deinit);
    Application app(core_for(window()), no_files(), services_);
    testing::internal::CaptureStdout();
    const auto result = app.setup(0);
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(result, Application::SetupResult::Success);
    EXPECT_EQ(app.chosenGraphicsAPI, static_cast<uint32_t>(UC::GraphicsAPI::Vulkan));
    EXPECT_EQ(printed.rfind("Device Name: ", 0), 0u) << printed;
    EXPECT_NE(printed.find("\nDevice Vendor: 0x"), std::string::npos) << printed;
    EXPECT_NE(printed.find("\nDriver Version: 0x"), std::string::npos) << printed;
    ASSERT_NE(app.swapChain, nullptr);

    const std::vector<std::string> lines = services_.log.lines();
    const std::vector<std::string> order = {"create Interpreter",
                                            "create InterpreterState",
                                            "Interpreter setState",
                                            "createRenderInterface 1",
                                            "UI init",
                                            "create BufferUploader",
                                            "create ShaderLibrary",
                                            "ShaderLibrary create",
                                            "ShaderLibrary setup 1",
                                            "create ShaderCache",
                                            "ShaderCache setup 1",
                                            "create TextureCache",
                                            "create WorkloadQueue",
                                            "create PresentQueue",
                                            "create RenderTargetManager",
                                            "RenderTargetManager setMultisampling 1",
                                            "WorkloadQueue setup",
                                            "PresentQueue setup",
                                            "InterpreterState setup"};
    auto at = lines.begin();
    for (const std::string& line : order) {
        at = std::find(at, lines.end(), line);
        ASSERT_NE(at, lines.end()) << "missing or out of order: " << line;
    }
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "create BufferUploader"), 6);
    const uint32_t h = app.hardwareThreads;
    EXPECT_EQ(services_.log.linesStartingWith("ShaderCache threads")[0],
              "ShaderCache threads " + std::to_string(h >= 2 ? h / 2 : 1) + " " + std::to_string(h >= 4 ? h - 2 : 1));
    EXPECT_EQ(services_.log.linesStartingWith("TextureCache setMemoryBudget").size(), 1u);
    {
        std::lock_guard lock(app.sharedResources->mutex);
        EXPECT_EQ(app.sharedResources->swapChainWidth, app.swapChain->get_width());
        EXPECT_TRUE(app.sharedResources->configurationChanged);
        EXPECT_FALSE(app.sharedResources->targetsNeedReset);
    }

    services_.log.clear();
    app.end();
    EXPECT_EQ(
        services_.log.lines(),
        (std::vector<std::string>{
            "destroy InterpreterState", "joined Vexa Workload", "joined Vexa Idle", "destroy WorkloadQueue",
            "joined Vexa Present", "destroy PresentQueue", "UI deinit", "destroy BufferUploader", "destroy BufferUploader",
            "destroy BufferUploader", "destroy BufferUploader", "destroy BufferUploader", "destroy BufferUploader",
            "destroy RenderTargetManager", "destroy ShaderCache", "destroy TextureCache", "destroy ShaderLibrary"}));
    EXPECT_EQ(app.device, nullptr);
    EXPECT_EQ(app.swapChain, nullptr);
    EXPECT_EQ(app.renderInterface, nullptr);
    EXPECT_NE(app.window, nullptr);  // stays until the destructor
}

TEST_F(ApplicationTest, GraphicsApiTable) {
    struct Case {
        uint32_t api;
        RecordingServices::Interface kind;
        Application::SetupResult result;
        uint32_t chosen;
        const char* message;
    } cases[] = {
        {3, RecordingServices::Interface::Vulkan, Application::SetupResult::Success, 1, ""},
        {0, RecordingServices::Interface::Vulkan, Application::SetupResult::Success, 1, "D3D12 is not available"},
        {1, RecordingServices::Interface::Vulkan, Application::SetupResult::Success, 1, ""},
        {2, RecordingServices::Interface::Vulkan, Application::SetupResult::InvalidGraphicsAPI, 2,
         "Metal is not supported on this platform. Please select a different Graphics API.\n"},
        {9, RecordingServices::Interface::Vulkan, Application::SetupResult::InvalidGraphicsAPI, 9,
         "Unknown Graphics API specified in configuration.\n"},
        {3, RecordingServices::Interface::None, Application::SetupResult::GraphicsAPIFailure, 1,
         "Unable to initialize graphics API.\n"},
        {3, RecordingServices::Interface::NoDevice, Application::SetupResult::GraphicsDeviceNotFound, 1,
         "Unable to find compatible graphics device.\n"},
    };
    for (const Case& c : cases) {
        RecordingServices services(c.kind);
        Application app(core_for(window()), no_files(), services);
        app.userConfig.graphicsAPI = static_cast<UC::GraphicsAPI>(c.api);
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const auto result = app.setup(0);
        testing::internal::GetCapturedStdout();
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, c.result) << c.api;
        EXPECT_EQ(app.chosenGraphicsAPI, c.chosen) << c.api;
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.api << ": " << errors;
        if (c.result != Application::SetupResult::Success) {
            EXPECT_EQ(app.swapChain, nullptr);
        }
    }
}

TEST_F(ApplicationTest, DebugKeysAndTheInspector) {
    Application app(core_for(window()), no_files(), services_);
    app.userConfig.developerMode = true;
    testing::internal::CaptureStdout();
    ASSERT_EQ(app.setup(0), Application::SetupResult::Success);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(app.usesWindowMessageFilter());

    EXPECT_TRUE(app.processSDLEvent(key_down(SDL_SCANCODE_F1)));
    EXPECT_NE(app.presentQueue->inspector, nullptr);
    EXPECT_TRUE(app.inspectorOpened);
    SDL_Event wheel = {};
    wheel.type = SDL_MOUSEWHEEL;
    EXPECT_TRUE(app.processSDLEvent(wheel));  // the inspector takes it
    EXPECT_TRUE(app.processSDLEvent(key_down(SDL_SCANCODE_F1)));
    EXPECT_EQ(app.presentQueue->inspector, nullptr);
    EXPECT_FALSE(app.processSDLEvent(wheel));
    EXPECT_FALSE(app.processSDLEvent(key_down(SDL_SCANCODE_F5)));

    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(app.processSDLEvent(key_down(SDL_SCANCODE_F2)));
        EXPECT_TRUE(app.processSDLEvent(key_down(SDL_SCANCODE_F3)));
        EXPECT_TRUE(app.processSDLEvent(key_down(SDL_SCANCODE_F4)));
        EXPECT_EQ(app.workloadQueue->debugSwitch.load(), round == 0);
        EXPECT_EQ(app.presentQueue->debugSwitch.load(), round == 0);
        EXPECT_EQ(app.textureCache->debugSwitch.load(), round == 0);
    }
    EXPECT_TRUE(app.processWindowMessage(0x0100, 113, 0));  // F2 as a key-down message
    EXPECT_TRUE(app.workloadQueue->debugSwitch.load());

    // Developer mode switched off later: F1 only explains.
    app.userConfig.developerMode = false;
    app.updateUserConfiguration(false);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(app.processSDLEvent(key_down(SDL_SCANCODE_F1)));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Inspector is not available: developer mode is not enabled in the configuration.\n");
    EXPECT_EQ(app.presentQueue->inspector, nullptr);
    app.end();
    EXPECT_FALSE(app.processSDLEvent(key_down(SDL_SCANCODE_F2)));
}

// Under ThreadSanitizer: the event pump's listener against the Gfx Thread's end.
TEST_F(ApplicationTest, ListenerRacingEndIsSafe) {
    Application app(core_for(window()), no_files(), services_);
    app.userConfig.developerMode = true;
    testing::internal::CaptureStdout();
    ASSERT_EQ(app.setup(0), Application::SetupResult::Success);
    testing::internal::GetCapturedStdout();
    std::atomic<bool> started{false}, done{false};
    std::thread pump([&] {
        const SDL_Event keys[] = {key_down(SDL_SCANCODE_F1), key_down(SDL_SCANCODE_F2), key_down(SDL_SCANCODE_F4)};
        for (int i = 0; !done; ++i) {
            app.processSDLEvent(keys[i % 3]);
            app.usesWindowMessageFilter();
            started = true;
        }
    });
    while (!started) std::this_thread::yield();
    app.end();
    EXPECT_FALSE(app.processSDLEvent(key_down(SDL_SCANCODE_F2)));
    done = true;
    pump.join();
}

TEST_F(ApplicationTest, MultisamplingNeedsSampleLocations) {
    Application app(core_for(window()), no_files(), services_);
    testing::internal::CaptureStdout();
    ASSERT_EQ(app.setup(0), Application::SetupResult::Success);
    testing::internal::GetCapturedStdout();
    services_.log.clear();
    app.userConfig.antialiasing = UC::Antialiasing::MSAA4X;
    app.updateMultisampling();
    if (!app.device->get_capabilities().sampleLocations) {
        EXPECT_TRUE(services_.log.lines().empty());
    } else {
        EXPECT_EQ(services_.log.lines().front(), "WorkloadQueue waitForWorkloadId 7");
        EXPECT_EQ(services_.log.lines().back(), "ShaderCache stopUbershaderThreads");
    }
}

TEST_F(ApplicationTest, DisplayListsRaiseInterruptsAndPauseSkipsThem) {
    ApplicationCore core = core_for(window());
    Application app(core, no_files(), services_);
    testing::internal::CaptureStdout();
    ASSERT_EQ(app.setup(0), Application::SetupResult::Success);
    testing::internal::GetCapturedStdout();
    services_.log.clear();
    *core.registers[0] = 0;
    app.processDisplayLists(core.rdram, 0x1234);
    EXPECT_EQ(services_.log.lines(),
              (std::vector<std::string>{"Interpreter processDisplayList 4660", "InterpreterState raiseSPInterrupt"}));
    EXPECT_EQ(*core.registers[0], 0x01u);
    services_.log.clear();
    app.state->debuggerPaused = true;
    app.processDisplayLists(core.rdram, 0x1234);
    EXPECT_EQ(services_.log.lines(),
              (std::vector<std::string>{"InterpreterState raiseDPInterrupt", "InterpreterState raiseSPInterrupt"}));
    EXPECT_EQ(*core.registers[0], 0x21u);
}

TEST_F(ApplicationTest, ScreenUpdateMasksTheVideoRegisters) {
    Application app(core_for(window()), no_files(), services_);
    testing::internal::CaptureStdout();
    ASSERT_EQ(app.setup(0), Application::SetupResult::Success);
    testing::internal::GetCapturedStdout();
    services_.log.clear();
    std::fill(std::begin(g_vi), std::end(g_vi), 0xFFFFFFFFu);
    g_vi[1] = 0xA0123456;  // origin: 24 bits
    g_vi[2] = 0x7140;      // width: 12 bits
    app.updateScreen();
    std::fill(std::begin(g_vi), std::end(g_vi), 0u);
    EXPECT_EQ(services_.log.lines(), std::vector<std::string>{"InterpreterState updateScreen 0x123456 0x140 0x3FF"});
    EXPECT_EQ(app.screenUpdateTimer.index(), 1u);
}

// The context as the Gfx Thread drives it.
class ContextTest : public ApplicationTest {
protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        if (IsSkipped()) return;
        GraphicsConfig config;
        config.res_option = 2;
        tidewright::renderer::set_graphics_config(config);
        kestroui::renderer::set_frontend_hooks({nullptr, record_msaa_level, record_msaa, record_refresh_rate});
        g_refresh_reports.clear();
        g_msaa_reports.clear();
        g_msaa_levels.clear();
        testing::internal::CaptureStdout();
        context_ =
            std::make_unique<VexaContext>(nullptr, tidewright::renderer::WindowHandle{window(), 0}, 2, false, services_);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(context_->valid());
        services_.log.clear();
    }
    void TearDown() override {
        if (context_ != nullptr) {
            context_->shutdown();
            context_.reset();
        }
        kestroui::renderer::set_frontend_hooks({});
        ApplicationTest::TearDown();
    }
    Application& app() { return *context_->application; }

    std::unique_ptr<VexaContext> context_;
};

TEST_F(ContextTest, StartsOnVulkanWithoutMultisampling) {
    EXPECT_EQ(context_->get_setup_result(), tidewright::renderer::SetupResult::Success);
    EXPECT_EQ(context_->get_chosen_graphics_api(), tidewright::renderer::GraphicsApi::Vulkan);
    // The software device cannot place samples.
    EXPECT_EQ(g_msaa_levels, std::vector<int>{0});
    EXPECT_EQ(g_msaa_reports, std::vector<bool>{false});
    EXPECT_TRUE(app().enhancementConfig.forceBranch);
    EXPECT_TRUE(app().enhancementConfig.scaleLOD);
    EXPECT_EQ(app().enhancementConfig.presentationMode, EnhancementConfiguration::Presentation::PresentEarly);
    EXPECT_EQ(app().userConfig.displayBuffering, 1);  // three swap-chain images
}

TEST_F(ContextTest, UpdateConfigCases) {
    GraphicsConfig base;
    base.res_option = 2;
    struct Case {
        const char* name;
        std::function<void(GraphicsConfig&)> change;
        bool result;
        bool resetTargets;
        bool multisampling;
    } cases[] = {
        {"same", [](GraphicsConfig&) {}, false, false, false},
        {"developer", [](GraphicsConfig& c) { c.developer_mode = true; }, true, false, false},
        {"api", [](GraphicsConfig& c) { c.api_option = 1; }, true, false, false},
        {"ds", [](GraphicsConfig& c) { c.ds_option = 3; }, true, true, false},
        {"res", [](GraphicsConfig& c) { c.res_option = 0; }, true, true, false},
        {"ar", [](GraphicsConfig& c) { c.ar_option = 1; }, true, true, false},
        {"msaa", [](GraphicsConfig& c) { c.msaa_option = 2; }, true, true, true},
        {"refresh", [](GraphicsConfig& c) { c.rr_option = 1; }, true, false, false},
    };
    for (const Case& c : cases) {
        GraphicsConfig next = base;
        c.change(next);
        {
            std::lock_guard lock(app().sharedResources->mutex);
            app().sharedResources->configurationChanged = false;
            app().sharedResources->targetsNeedReset = false;
            app().sharedResources->configurationApplied = true;
        }
        services_.log.clear();
        EXPECT_EQ(context_->update_config(base, next), c.result) << c.name;
        std::lock_guard lock(app().sharedResources->mutex);
        EXPECT_EQ(app().sharedResources->configurationChanged, c.result) << c.name;
        EXPECT_EQ(app().sharedResources->configurationApplied, !c.result) << c.name;
        EXPECT_EQ(app().sharedResources->targetsNeedReset, c.resetTargets) << c.name;
        if (c.result) {
            EXPECT_EQ(app().sharedResources->userConfig, app().userConfig) << c.name;
        }
        // The software device cannot place samples, so a new level rebuilds nothing.
        EXPECT_TRUE(services_.log.lines().empty()) << c.name;
        EXPECT_FALSE(app().userConfig.developerMode) << c.name;  // takes effect at the next start
    }
}

TEST_F(ContextTest, ResolutionScale) {
    struct Case {
        UC::Resolution mode;
        double multiplier;
        uint32_t height;
        float scale;
    } cases[] = {
        {UC::Resolution::WindowIntegerScale, 2.0, 720, 3.0f},
        {UC::Resolution::WindowIntegerScale, 2.0, 1080, 5.0f},
        {UC::Resolution::WindowIntegerScale, 2.0, 100, 1.0f},
        {UC::Resolution::WindowIntegerScale, 2.0, 0, 1.0f},
        {UC::Resolution::Manual, 3.5, 720, 3.5f},
        {UC::Resolution::Original, 4.0, 720, 1.0f},
    };
    for (const Case& c : cases) {
        app().userConfig.resolution = c.mode;
        app().userConfig.resolutionMultiplier = c.multiplier;
        {
            std::lock_guard lock(app().sharedResources->mutex);
            app().sharedResources->swapChainHeight = c.height;
        }
        EXPECT_EQ(context_->get_resolution_scale(), c.scale) << c.height;
    }
}

TEST_F(ContextTest, RefreshRateIsReportedWhenItChangesAndNotWhenZero) {
    for (uint32_t rate : {60u, 60u, 0u, 144u}) {
        {
            std::lock_guard lock(app().sharedResources->mutex);
            app().sharedResources->displayRefreshRate = rate;
        }
        context_->update_screen();
        EXPECT_EQ(context_->get_display_framerate(), rate);
        EXPECT_EQ(context_->lastDisplayRefreshRate, rate);
    }
    EXPECT_EQ(g_refresh_reports, (std::vector<uint32_t>{60, 144}));
    EXPECT_EQ(services_.log.linesStartingWith("InterpreterState updateScreen").size(), 4u);
}

TEST_F(ContextTest, TexturePackActions) {
    using Type = TexturePackAction::Type;
    const auto post = [](Type type, const char* id) { kestroui::renderer::enqueue_texture_pack_action({type, id}); };
    struct Step {
        std::vector<std::pair<Type, const char*>> actions;
        std::string expected;  // the texture cache's call, "" for none
    } steps[] = {
        {{}, ""},
        {{{Type::Enable, "zeta"}, {Type::Enable, "alpha"}},
         "TextureCache loadReplacementDirectories [] []"},  // unknown mods have no folder
        {{{Type::SecondaryDisable, "alpha"}}, "TextureCache loadReplacementDirectories []"},
        {{{Type::SecondaryEnable, "alpha"}}, "TextureCache loadReplacementDirectories [] []"},
        {{{Type::Update, "nothing"}}, "TextureCache loadReplacementDirectories [] []"},
        {{{Type::SecondaryDisable, "alpha"}, {Type::SecondaryDisable, "zeta"}}, "TextureCache clearReplacements"},
        {{{Type::SecondaryEnable, "alpha"}, {Type::Disable, "alpha"}, {Type::Disable, "zeta"}},
         "TextureCache clearReplacements"},
        {{{Type::SecondaryDisable, "beta"}}, "TextureCache clearReplacements"},
    };
    for (const Step& step : steps) {
        for (const auto& [type, id] : step.actions) post(type, id);
        services_.log.clear();
        context_->processTexturePackActions();
        const std::vector<std::string> calls = services_.log.linesStartingWith("TextureCache");
        EXPECT_EQ(calls.empty() ? std::string() : calls[0], step.expected);
        EXPECT_LE(calls.size(), 1u);
    }
    EXPECT_EQ(context_->enabledTexturePacks.size(), 0u);
    EXPECT_EQ(context_->secondaryDisabledTexturePacks.count("beta"), 1u);
}

TEST_F(ContextTest, GraphicsTaskAndPlaceholderFrame) {
    tidewright::OSTask task = {};
    task.words[tidewright::OSTask::kUcode] = 0x80123456;
    task.words[tidewright::OSTask::kUcodeData] = 0x04000100;
    task.words[tidewright::OSTask::kDataPtr] = 0xA0200000;
    context_->send_dl(&task);
    EXPECT_EQ(services_.log.lines(),
              (std::vector<std::string>{
                  "InterpreterState resetRSP",
                  "Interpreter selectMicrocode " + std::to_string(0x00123456) + " " + std::to_string(0x00000100) + " start",
                  "Interpreter processDisplayList " + std::to_string(0x00200000), "InterpreterState raiseSPInterrupt"}));
    services_.log.clear();
    context_->send_dummy_workload(0x80725800);
    EXPECT_EQ(
        services_.log.lines(),
        (std::vector<std::string>{"InterpreterState beginTiming", "InterpreterState setColorImage 0 2 320 0x80725800",
                                  "InterpreterState setOtherMode 0x382C30 0x0", "InterpreterState fillRect 0 0 1280 960",
                                  "InterpreterState fullSync", "InterpreterState endTiming"}));
    // The placeholder frame: one 320-wide pair at the address with one fill rectangle.
    const WorkloadRing& ring = *app().state->workloads;
    const Workload& w = ring.workloads[ring.lastWorkloadIndex()];
    ASSERT_EQ(w.framebufferPairs.size(), 1u);
    EXPECT_EQ(w.framebufferPairs[0].colorAddress, 0x725800u);
    EXPECT_EQ(w.framebufferPairs[0].colorWidth, 320);
    EXPECT_EQ(w.drawCallCount, 1u);
    EXPECT_EQ(w.framebufferPairs[0].projections.at(0).drawCalls.at(0).cycleType(), 3u);
}

}  // namespace
}  // namespace Vexa
