// The game editor's effects on a renderer application set up on the software
// Vulkan device with recording stand-ins for the parts other subsystems build.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "application.h"
#include "editor_driver.h"
#include "editor_inspector.h"
#include "file_dialog.h"
#include "game_editor.h"
#include "gpu_fixture.h"
#include "pass_through_device.h"
#include "recording_services.h"

namespace Vexa {
namespace {

using UC = UserConfiguration;

// The recording stand-ins with the program's own inspector, for the window to draw into.
class EditorServices : public test::RecordingServices {
public:
    std::unique_ptr<Inspector> createInspector(vorne::RenderDevice* device, vorne::RenderSwapChain* swapChain,
                                               uint32_t graphicsAPI, SDL_Window* window) override {
        return createEditorInspector(device, swapChain, graphicsAPI, window);
    }
};

class GameEditorTest : public test::RendererGpuTest {
protected:
    void SetUp() override {
        RendererGpuTest::SetUp();
        if (IsSkipped()) return;
        ApplicationCore core;
        core.window = window();
        core.rdram = rdram_;
        for (size_t i = 0; i < core.registers.size(); ++i) core.registers[i] = &registers_[i];
        for (size_t i = 0; i < core.viRegisters.size(); ++i) core.viRegisters[i] = &vi_[i];
        ApplicationConfiguration config;
        config.useSystemDataFolder = false;
        config.useConfigurationFile = !dataFolder_.empty();
        config.appDataPath = dataFolder_;
        app_ = std::make_unique<Application>(core, config, services_);
        app_->userConfig.developerMode = developerMode_;
        testing::internal::CaptureStdout();
        ASSERT_EQ(app_->setup(0), Application::SetupResult::Success);
        testing::internal::GetCapturedStdout();
        // As after the frame threads took the configuration of the set-up.
        std::lock_guard lock(app_->sharedResources->mutex);
        app_->sharedResources->configurationChanged = false;
        app_->sharedResources->targetsNeedReset = false;
        app_->sharedResources->configurationApplied = true;
    }
    void TearDown() override {
        if (app_ != nullptr) app_->end();
        app_.reset();
        RendererGpuTest::TearDown();
    }

    // With a folder the application reads and writes its configuration file there.
    std::filesystem::path dataFolder_;
    bool developerMode_ = false;
    EditorServices services_;
    std::unique_ptr<Application> app_;
    uint8_t rdram_[64] = {};
    uint32_t registers_[9] = {};
    uint32_t vi_[14] = {};
};

TEST_F(GameEditorTest, ChangedControlsReachTheFrameThreads) {
    const struct {
        const char* control;
        std::function<void(Application&)> change;
        bool userPushed, resetTargets, enhancementPushed, emulatorPushed;
    } cases[] = {
        {"Filtering", [](Application& a) { a.userConfig.filtering = UC::Filtering::Nearest; }, true, false, false, false},
        {"Resolution Multiplier", [](Application& a) { a.userConfig.resolutionMultiplier = 3.0; }, true, true, false, false},
        {"Aspect Ratio Mode", [](Application& a) { a.userConfig.aspectRatio = UC::AspectRatio::Expand; }, true, true, false,
         false},
        {"Force Branch", [](Application& a) { a.enhancementConfig.forceBranch = true; }, false, false, false, false},
        {"Mode##Presentation",
         [](Application& a) { a.enhancementConfig.presentationMode = EnhancementConfiguration::Presentation::Console; },
         false, false, true, false},
        {"Scale LOD", [](Application& a) { a.enhancementConfig.scaleLOD = true; }, false, false, true, false},
        {"Render to RAM", [](Application& a) { a.emulatorConfig.renderToRAM = false; }, false, false, false, true},
        {"Post Blend Noise Negative", [](Application& a) { a.emulatorConfig.postBlendNoiseNegative = true; }, false, false,
         false, true},
    };
    for (const auto& c : cases) {
        SharedFrameState& shared = *app_->sharedResources;
        const UserConfiguration userBefore = app_->userConfig;
        const EnhancementConfiguration enhancementBefore = app_->enhancementConfig;
        const EmulatorConfiguration emulatorBefore = app_->emulatorConfig;
        app_->state->saveConfiguration = false;
        c.change(*app_);
        applyGameEditorChanges(*app_, app_->userConfig.msaaSampleCount(), {c.control});
        std::lock_guard lock(shared.mutex);
        EXPECT_EQ(app_->state->saveConfiguration, c.userPushed) << c.control;
        EXPECT_EQ(shared.configurationChanged, c.userPushed) << c.control;
        EXPECT_EQ(shared.configurationApplied, !c.userPushed) << c.control;
        EXPECT_EQ(shared.targetsNeedReset, c.resetTargets) << c.control;
        EXPECT_TRUE(shared.userConfig == (c.userPushed ? app_->userConfig : userBefore)) << c.control;
        EXPECT_EQ(shared.enhancementConfig.presentationMode,
                  (c.enhancementPushed ? app_->enhancementConfig : enhancementBefore).presentationMode)
            << c.control;
        EXPECT_EQ(shared.enhancementConfig.scaleLOD,
                  (c.enhancementPushed ? app_->enhancementConfig : enhancementBefore).scaleLOD)
            << c.control;
        EXPECT_EQ(shared.enhancementConfig.forceBranch,
                  (c.enhancementPushed ? app_->enhancementConfig : enhancementBefore).forceBranch)
            << c.control;
        EXPECT_EQ(shared.emulatorConfig.renderToRAM, (c.emulatorPushed ? app_->emulatorConfig : emulatorBefore).renderToRAM)
            << c.control;
        // The next case starts from what the frame threads hold now.
        shared.configurationChanged = false;
        shared.targetsNeedReset = false;
        shared.configurationApplied = true;
        shared.enhancementConfig = app_->enhancementConfig;
        shared.emulatorConfig = app_->emulatorConfig;
    }
}

TEST_F(GameEditorTest, MetalIsStoredThenValidatedToAutomatic) {
    app_->userConfig.graphicsAPI = UC::GraphicsAPI::Metal;
    applyGameEditorChanges(*app_, app_->userConfig.msaaSampleCount(), {"Graphics API"});
    EXPECT_EQ(app_->userConfig.graphicsAPI, UC::GraphicsAPI::Automatic);
    std::lock_guard lock(app_->sharedResources->mutex);
    EXPECT_EQ(app_->sharedResources->userConfig.graphicsAPI, UC::GraphicsAPI::Automatic);
}

TEST_F(GameEditorTest, HardwareResolveSwitchesTheTargetsAtOnce) {
    for (const auto value : {UC::HardwareResolve::Disabled, UC::HardwareResolve::Enabled}) {
        app_->userConfig.hardwareResolve = value;
        applyGameEditorChanges(*app_, app_->userConfig.msaaSampleCount(), {"Hardware Resolve"});
        EXPECT_EQ(app_->shaderLibrary->usesHardwareResolve, value == UC::HardwareResolve::Enabled);
    }
}

TEST_F(GameEditorTest, ANewSampleCountRebuildsMultisampling) {
    // The device as seen by the application, with and without programmable
    // sample positions (the software device has none).
    std::unique_ptr<vorne::RenderDevice> real = std::move(app_->device);
    auto device = std::make_unique<test::PassThroughDevice>(*real);
    test::PassThroughDevice& seen = *device;
    app_->device = std::move(device);
    for (const bool sampleLocations : {true, false}) {
        SCOPED_TRACE(sampleLocations);
        seen.capabilities.sampleLocations = sampleLocations;
        app_->userConfig.antialiasing = UC::Antialiasing::None;
        services_.log.clear();
        const uint32_t before = app_->userConfig.msaaSampleCount();
        app_->userConfig.antialiasing = UC::Antialiasing::MSAA4X;
        applyGameEditorChanges(*app_, before, {"Antialiasing"});
        // Without sample positions the application keeps single sampling.
        EXPECT_EQ(services_.log.linesStartingWith("InterpreterState updateMultisampling").size(), sampleLocations ? 1u : 0u);
        EXPECT_EQ(services_.log.linesStartingWith("RenderTargetManager setMultisampling"),
                  sampleLocations ? std::vector<std::string>{"RenderTargetManager setMultisampling 4"}
                                  : std::vector<std::string>{});
        // The same count again rebuilds nothing.
        services_.log.clear();
        applyGameEditorChanges(*app_, app_->userConfig.msaaSampleCount(), {"Antialiasing"});
        EXPECT_TRUE(services_.log.linesStartingWith("InterpreterState updateMultisampling").empty());
    }
    app_->device = std::move(real);
}

class GameEditorSaveTest : public GameEditorTest {
protected:
    void SetUp() override {
        dataFolder_ = std::filesystem::path(::testing::TempDir()) / "game_editor_save";
        std::filesystem::remove_all(dataFolder_);
        GameEditorTest::SetUp();
    }
    void TearDown() override {
        GameEditorTest::TearDown();
        std::filesystem::remove_all(dataFolder_);
    }
};

TEST_F(GameEditorSaveTest, AnEditedConfigurationIsSavedOnceTheFrameThreadsAppliedIt) {
    const std::filesystem::path file = app_->paths.configurationFile;
    std::filesystem::remove(file);
    app_->userConfig.filtering = UC::Filtering::Nearest;
    applyGameEditorChanges(*app_, app_->userConfig.msaaSampleCount(), {"Filtering"});
    ASSERT_TRUE(app_->state->saveConfiguration);
    // Not yet applied by the frame threads: nothing is written.
    app_->processDisplayLists(rdram_, 0);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(app_->state->saveConfiguration);
    {
        std::lock_guard lock(app_->sharedResources->mutex);
        app_->sharedResources->configurationApplied = true;
    }
    app_->processDisplayLists(rdram_, 0);
    EXPECT_FALSE(app_->state->saveConfiguration);
    std::ifstream in(file);
    UserConfiguration saved;
    ASSERT_TRUE(saved.read(in));
    EXPECT_EQ(saved.filtering, UC::Filtering::Nearest);
}

// The dialog program answers with the given paths in turn, then is
// cancelled; it keeps the arguments of every dialog it showed.
class FakeDialogs {
public:
    explicit FakeDialogs(std::vector<std::string> answers) : answers_(std::move(answers)) {
        FileDialog::setCommandRunner([this](const std::vector<std::string>& args) {
            shown.push_back(args);
            platform::CommandResult result;
            result.started = true;
            result.exit_status = next_ < answers_.size() ? 0 : 1;
            if (next_ < answers_.size()) result.output = answers_[next_++] + "\n";
            return result;
        });
    }
    ~FakeDialogs() { FileDialog::setCommandRunner({}); }

    std::vector<std::vector<std::string>> shown;

private:
    std::vector<std::string> answers_;
    size_t next_ = 0;
};

const std::vector<std::string> kPackDialog = {"zenity", "--file-selection", "--file-filter=VTZ Files | *.vtz"};
const std::vector<std::string> kFolderDialog = {"zenity", "--file-selection", "--directory"};

TEST_F(GameEditorTest, LoadPackReplacesTheSourcesUnlessCancelled) {
    TextureCache& cache = *app_->textureCache;
    services_.log.clear();
    {
        FakeDialogs dialogs({});
        EXPECT_FALSE(loadReplacementSource(cache, packDialog()));
        EXPECT_EQ(dialogs.shown, std::vector<std::vector<std::string>>{kPackDialog});
    }
    EXPECT_TRUE(services_.log.linesStartingWith("TextureCache load").empty());
    EXPECT_FALSE(cache.singleDirectory);

    const struct {
        PathChooser dialog;
        std::vector<std::string> arguments;
        const char* path;
    } cases[] = {{packDialog(), kPackDialog, "/packs/a.vtz"}, {folderDialog(), kFolderDialog, "/packs/caf\xc3\xa9 folder"}};
    for (const auto& c : cases) {
        services_.log.clear();
        FakeDialogs dialogs({c.path, "/packs/never.vtz"});
        EXPECT_TRUE(loadReplacementSource(cache, c.dialog));
        EXPECT_EQ(dialogs.shown, std::vector<std::vector<std::string>>{c.arguments});
        EXPECT_EQ(services_.log.linesStartingWith("TextureCache load"),
                  std::vector<std::string>{std::string("TextureCache loadReplacementDirectories [") + c.path + "]"});
        EXPECT_TRUE(cache.singleDirectory);
    }
}

TEST_F(GameEditorTest, LoadPacksAsksUntilCancelledThenLoadsTogether) {
    services_.log.clear();
    {
        FakeDialogs dialogs({});
        EXPECT_EQ(loadReplacementSources(*app_->textureCache, packDialog()), 0u);
        EXPECT_EQ(dialogs.shown.size(), 1u);
    }
    EXPECT_TRUE(services_.log.linesStartingWith("TextureCache load").empty());

    FakeDialogs dialogs({"/packs/b.vtz", "/packs/a.vtz"});
    EXPECT_EQ(loadReplacementSources(*app_->textureCache, packDialog()), 2u);
    // Two answers, then the cancel that ends the list.
    EXPECT_EQ(dialogs.shown, std::vector<std::vector<std::string>>(3, kPackDialog));
    EXPECT_EQ(services_.log.linesStartingWith("TextureCache load"),
              std::vector<std::string>{"TextureCache loadReplacementDirectories [/packs/b.vtz] [/packs/a.vtz]"});
    EXPECT_FALSE(app_->textureCache->singleDirectory);
}

TEST_F(GameEditorTest, TextureDumpsStartAndStop) {
    InterpreterState& state = *app_->state;
    state.dumpedTextureHashes = {1, 2};
    {
        FakeDialogs dialogs({});
        startTextureDump(state, folderDialog());
        EXPECT_EQ(dialogs.shown, std::vector<std::vector<std::string>>{kFolderDialog});
    }
    EXPECT_TRUE(state.textureDumpFolder.empty());
    EXPECT_EQ(state.dumpedTextureHashes.size(), 2u);
    {
        FakeDialogs dialogs({"/dumps/caf\xc3\xa9"});
        startTextureDump(state, folderDialog());
    }
    EXPECT_EQ(state.textureDumpFolder, std::filesystem::path("/dumps/caf\xc3\xa9"));
    EXPECT_TRUE(state.dumpedTextureHashes.empty());
    stopTextureDump(state);
    EXPECT_TRUE(state.textureDumpFolder.empty());
}

// The texture tab's buttons, clicked in the program's window, with the
// dialogs answered by a fake and the recording texture cache.
class GameEditorTexturesTest : public GameEditorTest {
protected:
    void SetUp() override {
        installGameEditor();
        developerMode_ = true;
        GameEditorTest::SetUp();
        if (IsSkipped()) return;
        editor_driver::openEditor(*app_->state, *app_, ImVec2(900.0f, 600.0f));
        editor_driver::showTab("Textures");
        app_->state->drawGameEditor();
        services_.log.clear();
    }
    void TearDown() override {
        GameEditorTest::TearDown();
        setDeveloperTools({});
    }
    void press(const std::string& button) { editor_driver::press(*app_->state, button); }
};

TEST_F(GameEditorTexturesTest, LoadPacksLoadsEveryChosenPackTogetherOnceCancelled) {
    {
        FakeDialogs dialogs({});
        press("Load packs");
        EXPECT_EQ(dialogs.shown, std::vector<std::vector<std::string>>{kPackDialog});
    }
    EXPECT_TRUE(services_.log.linesStartingWith("TextureCache load").empty());

    {
        FakeDialogs dialogs({"/packs/b.vtz", "/packs/a.vtz"});
        press("Load packs");
        EXPECT_EQ(dialogs.shown, std::vector<std::vector<std::string>>(3, kPackDialog));
    }
    EXPECT_EQ(services_.log.linesStartingWith("TextureCache load"),
              std::vector<std::string>{"TextureCache loadReplacementDirectories [/packs/b.vtz] [/packs/a.vtz]"});

    services_.log.clear();
    {
        FakeDialogs dialogs({"/packs/one", "/packs/two"});
        press("Load directories");
        EXPECT_EQ(dialogs.shown, std::vector<std::vector<std::string>>(3, kFolderDialog));
    }
    EXPECT_EQ(services_.log.linesStartingWith("TextureCache load"),
              std::vector<std::string>{"TextureCache loadReplacementDirectories [/packs/one] [/packs/two]"});
}

TEST_F(GameEditorTexturesTest, DumpsStartInTheChosenFolderAndStop) {
    InterpreterState& state = *app_->state;
    state.dumpedTextureHashes = {1, 2};
    {
        FakeDialogs dialogs({});
        press("Start dumping textures");
        EXPECT_EQ(dialogs.shown, std::vector<std::vector<std::string>>{kFolderDialog});
    }
    EXPECT_TRUE(state.textureDumpFolder.empty());
    EXPECT_EQ(state.dumpedTextureHashes.size(), 2u);
    {
        FakeDialogs dialogs({"/dumps/now"});
        press("Start dumping textures");
    }
    EXPECT_EQ(state.textureDumpFolder, std::filesystem::path("/dumps/now"));
    EXPECT_TRUE(state.dumpedTextureHashes.empty());
    // While dumping, the button stops it.
    press("Stop dumping textures");
    EXPECT_TRUE(state.textureDumpFolder.empty());
}

}  // namespace
}  // namespace Vexa
