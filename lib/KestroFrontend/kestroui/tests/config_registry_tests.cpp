#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kestro/app_folder.h"
#include "kestroui/config/config_registry.h"
#include "kestroui/ui/core/context_id.h"
#include "velmoran_test/errors.h"
#include "velmoran_test/files.h"

namespace fs = std::filesystem;
namespace cfg = kestroui::config;
using kestro::config::ConfigValue;
using velmoran_test::runtime_error_of;

namespace {

std::vector<fs::path> g_controls_reads;
void record_controls_read(const fs::path& path) { g_controls_reads.push_back(path); }

}  // namespace

// The registry is process-wide and finalize runs once per process, so its
// whole life is one test.
TEST(ConfigRegistry, RegistersTabsAndConfigsAndLoadsEachOnce) {
    velmoran_test::TempFolder folder("velmoran-registry");
    const fs::path& dir = folder.path();
    kestro::set_app_folder(dir);
    std::ofstream(dir / "sound.json") << R"({"main_volume": 40})";

    kestro::config::Config& general = cfg::create_config_tab("General", "general", false);
    general.add_bool_option("background_input_mode", "Background Input", "", true, false);
    kestro::config::Config& graphics = cfg::create_config_tab("Graphics", "graphics", true);
    graphics.add_bool_option("developer_mode", "Dev Mode", "", false, true);
    int controls_closed = 0;
    cfg::register_tab("Controls", "controls", nullptr, nullptr, [&](kestroui::TabCloseContext) { ++controls_closed; });
    kestro::config::Config& sound = cfg::create_config_tab("Sound", "sound", false);
    sound.add_percent_option("main_volume", "Main Volume", "", 100.0, false);
    EXPECT_THROW(cfg::create_config_tab("Sound again", "sound", false), std::runtime_error);

    // References stay valid while more tabs register.
    EXPECT_EQ(&cfg::get_config("general"), &general);
    EXPECT_EQ(&cfg::get_config("sound"), &sound);
    EXPECT_EQ(cfg::find_config("controls"), nullptr);  // a tab without a config
    EXPECT_EQ(runtime_error_of([] { cfg::get_config("cheats"); }), "Could not find config with ID 'cheats'.");
    std::vector<std::string> tab_ids;
    for (const cfg::TabEntry& tab : cfg::get_tabs()) tab_ids.push_back(tab.id);
    EXPECT_EQ(tab_ids, (std::vector<std::string>{"general", "graphics", "controls", "sound"}));

    // Option buttons are keyed by option id alone; the later one wins.
    int pressed = 0;
    cfg::add_option_button("fg_option", "Load Lossless.dll", [&] { pressed += 1; });
    cfg::add_option_button("fg_option", "Load again", [&] { pressed += 10; });
    const cfg::OptionButton* button = cfg::find_option_button("fg_option");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->label, "Load again");
    button->callback();
    EXPECT_EQ(pressed, 10);
    EXPECT_EQ(cfg::find_option_button("other"), nullptr);

    // finalize reads every config, then the controller mappings once the
    // input code has said how.
    cfg::set_load_controls_callback(&record_controls_read);
    EXPECT_FALSE(cfg::configs_loaded());
    cfg::finalize();
    EXPECT_TRUE(cfg::configs_loaded());
    EXPECT_EQ(sound.get_option_value("main_volume"), ConfigValue(40.0));
    EXPECT_TRUE(fs::exists(dir / "general.json"));  // written with its defaults
    EXPECT_TRUE(fs::exists(dir / "graphics.json"));
    EXPECT_FALSE(fs::exists(dir / "controls.json"));
    EXPECT_EQ(g_controls_reads, (std::vector<fs::path>{dir / "controls.json"}));

    std::ofstream(dir / "sound.json") << R"({"main_volume": 5})";
    EXPECT_EQ(runtime_error_of([] { cfg::finalize(); }), "Configurations have already been loaded.");
    EXPECT_EQ(sound.get_option_value("main_volume"), ConfigValue(40.0));  // nothing read again
    EXPECT_EQ(g_controls_reads.size(), 1u);

    // Leaving a tab: a config without confirmation is written every time; one
    // with unapplied changes may not be left yet.
    const auto& tabs = cfg::get_tabs();
    sound.set_option_value("main_volume", 70.0);
    ASSERT_TRUE(tabs[3].can_close(kestroui::TabCloseContext::TabSwitch));
    tabs[3].on_close(kestroui::TabCloseContext::TabSwitch);
    EXPECT_EQ(velmoran_test::read_file(dir / "sound.json"), "{\n    \"main_volume\": 70\n}");
    EXPECT_TRUE(tabs[1].can_close(kestroui::TabCloseContext::ModalClose));
    graphics.set_option_value("developer_mode", true);
    EXPECT_FALSE(tabs[1].can_close(kestroui::TabCloseContext::ModalClose));
    const auto graphics_file = velmoran_test::read_file(dir / "graphics.json");
    tabs[1].on_close(kestroui::TabCloseContext::ModalClose);
    EXPECT_EQ(velmoran_test::read_file(dir / "graphics.json"), graphics_file);  // applied only by the player
    tabs[2].on_close(kestroui::TabCloseContext::ModalClose);
    EXPECT_EQ(controls_closed, 1);

    // The settings modal does not exist yet.
    const std::string no_modal = "Config modal has not been initialized.";
    EXPECT_EQ(runtime_error_of([] { cfg::open_modal(); }), no_modal);
    EXPECT_EQ(runtime_error_of([] { cfg::get_modal(); }), no_modal);
    EXPECT_EQ(runtime_error_of([] { cfg::get_modal_context_id(); }), no_modal);
    EXPECT_EQ(runtime_error_of([] { cfg::set_tab("general"); }),
              "No tab with ID 'general' has been added to the config modal.");
}
