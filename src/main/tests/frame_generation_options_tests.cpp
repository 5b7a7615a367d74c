// The frame-generation options on the real Graphics tab, the settings record
// they hand the renderer, and installing the player's Lossless.dll into an
// app folder of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "frame_generation.h"
#include "frame_generation_options.h"
#include "graphics_tab.h"
#include "kestro/app_folder.h"
#include "kestroui/config/config.h"
#include "kestroui/config/config_registry.h"
#include "kestroui/config/graphics_config.h"
#include "velmoran_test/files.h"

namespace {

namespace fs = std::filesystem;
using kestro::config::ConfigValue;

kestro::config::Config& graphics() { return velmoran_test::graphics_tab(); }
std::size_t index_of(const std::string& id) { return velmoran_test::option_index(id); }

FrameGenerationSettings pushed() {
    std::lock_guard lock(frameGenerationMutex);
    return frameGenerationSettings;
}

void choose(const std::string& id, std::uint32_t value) {
    graphics().set_option_value(id, ConfigValue(value));
    graphics().apply_option(id);
}

// The app folder is the test's own (portable mode: the current folder).
struct FrameGenerationTest : ::testing::Test {
    velmoran_test::TempFolder folder{"velmoran-lsfg", true};
    std::vector<std::pair<std::string, std::string>> messages;

    FrameGenerationTest() {
        graphics();
        std::ofstream("portable.txt") << "";
        velmoran::set_frame_generation_seams({[](const fs::path& dll, const fs::path&, std::string& error) {
                                                  if (velmoran_test::read_file(dll).rfind("usable", 0) == 0) return true;
                                                  error = "Lossless.dll couldn't be opened.";
                                                  return false;
                                              },
                                              [this](const std::string& header, const std::string& text) {
                                                  messages.push_back({header, text});
                                              },
                                              nullptr});
    }
    ~FrameGenerationTest() override { velmoran::set_frame_generation_seams({}); }
    fs::path app_copy() { return velmoran::get_lossless_dll_path(); }
};

TEST_F(FrameGenerationTest, TheOptionsComeInOrderAndDisableEachOther) {
    const std::size_t mode = index_of("frame_generation");
    EXPECT_EQ(index_of("lsfg_multiplier"), mode + 1);
    EXPECT_EQ(index_of("lsfg_quality"), mode + 2);
    for (const std::uint32_t value : {1u, 0u}) {
        choose("frame_generation", value);
        EXPECT_EQ(graphics().is_option_disabled(index_of("lsfg_multiplier")), value == 0) << value;
        EXPECT_EQ(graphics().is_option_disabled(index_of("lsfg_quality")), value == 0);
        EXPECT_EQ(graphics().is_option_disabled(index_of("rr_option")), value == 1);
    }
    EXPECT_EQ(kestroui::config::find_option_button("frame_generation")->label, "Load Lossless.dll");
}

TEST_F(FrameGenerationTest, ChoosingLosslessScalingOnThePageSetsVulkanAndTheOriginalFramerate) {
    choose("api_option", 1);
    choose("rr_option", 2);
    choose("frame_generation", 1);
    EXPECT_EQ(graphics().get_temp_option_value("api_option"), ConfigValue(std::uint32_t{2}));
    EXPECT_EQ(graphics().get_temp_option_value("rr_option"), ConfigValue(std::uint32_t{0}));
    EXPECT_TRUE(pushed().enabled);
    choose("lsfg_multiplier", 4);
    choose("lsfg_quality", 1);
    EXPECT_EQ(pushed().generatedFrames, 3) << "4x pushes 3";
    EXPECT_TRUE(pushed().performance);
    EXPECT_TRUE(pushed().dllPath.empty()) << "no copied library: empty paths";
    EXPECT_TRUE(pushed().cachePath.empty());
    choose("frame_generation", 0);
    EXPECT_FALSE(pushed().enabled);
}

TEST_F(FrameGenerationTest, InstallingTheLibraryChecksCopiesAndSays) {
    velmoran::install_lossless_dll(false, "usable.dll");
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(fs::exists("lossless_scaling")) << "a cancelled dialog does nothing";

    std::ofstream("usable.dll") << "usable library";
    velmoran::install_lossless_dll(true, fs::absolute("usable.dll"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.back(), std::make_pair(std::string("Lossless.dll"),
                                              std::string("Lossless.dll is ready. Set Frame Generation to Lossless "
                                                          "Scaling to use it.")));
    EXPECT_EQ(velmoran_test::read_file(app_copy()), "usable library");
    EXPECT_EQ(pushed().dllPath, app_copy());
    EXPECT_EQ(pushed().cachePath, velmoran::get_lossless_cache_path());

    std::ofstream("broken.dll") << "broken";
    velmoran::install_lossless_dll(true, fs::absolute("broken.dll"));
    EXPECT_EQ(messages.back().second, "This file can't be used: Lossless.dll couldn't be opened.");
    EXPECT_EQ(velmoran_test::read_file(app_copy()), "usable library") << "the earlier copy stays";

    messages.clear();
    velmoran::install_lossless_dll(true, app_copy());
    EXPECT_EQ(messages.size(), 1u) << "the app folder's own copy is not copied onto itself";
    EXPECT_EQ(messages.back().second.rfind("Lossless.dll is ready.", 0), 0u);
    EXPECT_EQ(velmoran_test::read_file(app_copy()), "usable library");

    fs::remove(app_copy());
    fs::create_directory(app_copy());  // a folder where the copy should go
    velmoran::install_lossless_dll(true, fs::absolute("usable.dll"));
    EXPECT_EQ(messages.back().second, "Failed to copy Lossless.dll into the app folder.");
}

TEST_F(FrameGenerationTest, WithoutTheLoaderSeamTheRenderersReasonIsShown) {
    velmoran::set_frame_generation_seams({nullptr,
                                          [this](const std::string& header, const std::string& text) {
                                              messages.push_back({header, text});
                                          },
                                          nullptr});
    std::ofstream("usable.dll") << "usable library";
    velmoran::install_lossless_dll(true, fs::absolute("usable.dll"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.back().second.rfind("This file can't be used: ", 0), 0u);
    EXPECT_FALSE(fs::exists(app_copy()));
}

// Values read from the settings file reach the callbacks without changing the
// other options.
TEST(FrameGenerationAtStartUp, ALoadedChoiceLeavesTheApiAndFramerateAsSaved) {
    velmoran_test::TempFolder folder("velmoran-lsfg-load", true);
    std::ofstream("portable.txt") << "";
    kestro::set_app_folder(folder.path());
    std::ofstream(folder.path() / "graphics.json")
        << R"({"frame_generation": "LosslessScaling", "api_option": "D3D12", "rr_option": "Display", "lsfg_multiplier": "3x"})";
    graphics();
    kestroui::config::finalize();
    EXPECT_EQ(graphics().get_option_value("frame_generation"), ConfigValue(std::uint32_t{1}));
    EXPECT_EQ(graphics().get_option_value("api_option"), ConfigValue(std::uint32_t{1}));
    EXPECT_EQ(graphics().get_option_value("rr_option"), ConfigValue(std::uint32_t{1}));
    EXPECT_TRUE(pushed().enabled);
    EXPECT_EQ(pushed().generatedFrames, 2);
}

}  // namespace
