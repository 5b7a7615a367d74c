// The game editor's effects on a renderer application set up on the software
// Vulkan device with recording stand-ins for the parts other subsystems build.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "application.h"
#include "game_editor.h"
#include "gpu_fixture.h"
#include "recording_services.h"

namespace Vexa {
namespace {

using UC = UserConfiguration;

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
    test::RecordingServices services_;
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
    services_.log.clear();
    const uint32_t before = app_->userConfig.msaaSampleCount();
    app_->userConfig.antialiasing = UC::Antialiasing::MSAA4X;
    applyGameEditorChanges(*app_, before, {"Antialiasing"});
    const std::vector<std::string> lines = services_.log.lines();
    // Without sample locations the application keeps single sampling.
    const bool rebuilt = std::find(lines.begin(), lines.end(), "InterpreterState updateMultisampling") != lines.end();
    EXPECT_EQ(rebuilt, app_->device->get_capabilities().sampleLocations);
    services_.log.clear();
    applyGameEditorChanges(*app_, app_->userConfig.msaaSampleCount(), {"Antialiasing"});
    EXPECT_TRUE(services_.log.linesStartingWith("InterpreterState updateMultisampling").empty());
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

class RecordingTextureCache final : public TextureCache {
public:
    void setMemoryBudget(uint64_t) override {}
    void loadReplacementDirectories(const std::vector<ReplacementDirectory>& directories) override {
        loads.push_back(directories);
    }
    void clearReplacements() override {}
    std::vector<std::vector<ReplacementDirectory>> loads;
};

// A dialog that answers with the given paths in turn, then cancels.
PathChooser answers(std::vector<std::wstring> paths) {
    auto remaining = std::make_shared<std::vector<std::wstring>>(std::move(paths));
    return [remaining] {
        if (remaining->empty()) return std::wstring();
        std::wstring next = remaining->front();
        remaining->erase(remaining->begin());
        return next;
    };
}

TEST(GameEditorTextures, LoadPackReplacesTheSourcesUnlessCancelled) {
    RecordingTextureCache cache;
    EXPECT_FALSE(loadReplacementSource(cache, answers({})));
    EXPECT_TRUE(cache.loads.empty());
    EXPECT_TRUE(loadReplacementSource(cache, answers({L"/packs/a.vtz", L"/packs/b.vtz"})));
    ASSERT_EQ(cache.loads.size(), 1u);
    ASSERT_EQ(cache.loads[0].size(), 1u);
    EXPECT_EQ(cache.loads[0][0].path, std::filesystem::path(L"/packs/a.vtz"));
    EXPECT_TRUE(cache.singleDirectory);
}

TEST(GameEditorTextures, LoadPacksAsksUntilCancelledThenLoadsTogether) {
    RecordingTextureCache cache;
    EXPECT_EQ(loadReplacementSources(cache, answers({})), 0u);
    EXPECT_TRUE(cache.loads.empty());
    EXPECT_EQ(loadReplacementSources(cache, answers({L"/packs/b.vtz", L"/packs/a.vtz"})), 2u);
    ASSERT_EQ(cache.loads.size(), 1u);
    ASSERT_EQ(cache.loads[0].size(), 2u);
    EXPECT_EQ(cache.loads[0][0].path, std::filesystem::path(L"/packs/b.vtz"));
    EXPECT_EQ(cache.loads[0][1].path, std::filesystem::path(L"/packs/a.vtz"));
}

TEST_F(GameEditorTest, TextureDumpsStartAndStop) {
    InterpreterState& state = *app_->state;
    state.dumpedTextureHashes = {1, 2};
    startTextureDump(state, answers({}));
    EXPECT_TRUE(state.textureDumpFolder.empty());
    EXPECT_EQ(state.dumpedTextureHashes.size(), 2u);
    startTextureDump(state, answers({L"/dumps"}));
    EXPECT_EQ(state.textureDumpFolder, std::filesystem::path(L"/dumps"));
    EXPECT_TRUE(state.dumpedTextureHashes.empty());
    stopTextureDump(state);
    EXPECT_TRUE(state.textureDumpFolder.empty());
}

}  // namespace
}  // namespace Vexa
