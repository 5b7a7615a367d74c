#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "kestro/game_registry.h"
#include "kestroui/config/config_registry.h"

namespace fs = std::filesystem;
namespace cfg = kestroui::config;

// The registry is process-wide and finalize runs once per process, so its
// whole life is one test.
TEST(ConfigRegistry, RegistersFindsAndLoadsEachConfigOnce) {
    std::string templ = (fs::temp_directory_path() / "velmoran-registry-XXXXXX").string();
    const fs::path dir = mkdtemp(templ.data());
    kestro::set_app_folder(dir);
    std::ofstream(dir / "sound.json") << R"({"main_volume": 40})";

    kestro::config::Config& general = cfg::register_config("General", "general", false);
    general.add_bool_option("background_input_mode", "Background Input", "", true, false);
    kestro::config::Config& sound = cfg::register_config("Sound", "sound", false);
    sound.add_percent_option("main_volume", "Main Volume", "", 100.0, false);
    EXPECT_THROW(cfg::register_config("Sound again", "sound", false), std::runtime_error);

    EXPECT_EQ(&cfg::get_config("general"), &general);  // earlier references stay valid
    EXPECT_EQ(cfg::find_config("cheats"), nullptr);
    try {
        cfg::get_config("cheats");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Could not find config with ID 'cheats'.");
    }

    EXPECT_FALSE(cfg::configs_loaded());
    cfg::finalize();
    EXPECT_TRUE(cfg::configs_loaded());
    EXPECT_EQ(sound.get_option_value("main_volume"), kestro::config::ConfigValue(40.0));
    EXPECT_TRUE(fs::exists(dir / "general.json"));  // written with its defaults

    std::ofstream(dir / "sound.json") << R"({"main_volume": 5})";
    try {
        cfg::finalize();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Configurations have already been loaded.");
    }
    EXPECT_EQ(sound.get_option_value("main_volume"), kestro::config::ConfigValue(40.0));  // nothing read again
    fs::remove_all(dir);
}
