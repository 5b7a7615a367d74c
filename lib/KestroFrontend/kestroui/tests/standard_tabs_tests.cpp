// The General, Graphics and Sound tabs as main builds them, loaded from
// throw-away app folders, and what they hand to the renderer.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "kestro/app_folder.h"
#include "kestroui/config/config_registry.h"
#include "kestroui/config/graphics_config.h"
#include "kestroui/config/standard_tabs.h"
#include "tidewright/renderer.h"
#include "velmoran_test/files.h"

namespace fs = std::filesystem;
namespace cfg = kestroui::config;
using kestro::config::Config;
using kestro::config::ConfigValue;
using velmoran_test::read_file;

namespace {

// The tabs are process-wide: built once, as main builds them.
struct Tabs {
    Config& general;
    Config& graphics;
    Config& sound;
};

Tabs& tabs() {
    static Tabs built{cfg::create_general_tab({.rumble = true, .gyro = false, .mouse = false}, "General"),
                      cfg::create_graphics_tab("Graphics"), cfg::create_sound_tab("Sound")};
    return built;
}

// Each test loads the tabs from an app folder of its own, starting from the
// defaults whatever an earlier test in this process left.
class StandardTabs : public testing::Test {
protected:
    void SetUp() override {
        kestro::set_app_folder(folder_.path());
        Tabs& t = tabs();
        for (Config* config : {&t.general, &t.graphics, &t.sound}) {
            write(config->file_name, "{}");
            ASSERT_TRUE(config->load_config());
            fs::remove(folder_.path() / config->file_name);
        }
        t.graphics.set_option_status_text("ds_option", "");
        t.graphics.take_pending_option_updates();
    }
    void write(const std::string& name, const std::string& text) { std::ofstream(folder_.path() / name) << text; }
    std::string file(const std::string& name) { return read_file(folder_.path() / name); }

    velmoran_test::TempFolder folder_{"velmoran-tabs"};
};

tidewright::renderer::GraphicsConfig default_record() {
    tidewright::renderer::GraphicsConfig r;
    r.developer_mode = false;
    r.res_option = 2;
    r.wm_option = 0;
    r.hr_option = 1;
    r.api_option = 0;
    r.ar_option = 0;
    r.msaa_option = 1;
    r.rr_option = 1;
    r.hpfb_option = 2;
    r.rr_manual_value = 60;
    r.ds_option = 0;
    return r;
}

std::uint32_t temp_choice(Config& config, const char* id) {
    return std::get<std::uint32_t>(config.get_temp_option_value(id));
}

std::size_t index_of(Config& config, const char* id) { return config.get_schema().options_by_id.at(id); }

}  // namespace

// The expected texts are python3's json.dumps(json.load(f), indent=4, sort_keys=True).
TEST_F(StandardTabs, WithoutFilesEveryTabStartsAtItsDefaultsAndWritesThem) {
    Tabs& t = tabs();
    for (Config* config : {&t.general, &t.graphics, &t.sound}) ASSERT_TRUE(config->load_config());

    EXPECT_EQ(file("general.json"), R"({
    "background_input_mode": "On",
    "debug_mode": false,
    "joystick_deadzone": 5,
    "rumble_strength": 25
})");
    EXPECT_EQ(file("sound.json"), "{\n    \"main_volume\": 100\n}");
    EXPECT_EQ(file("graphics.json"), R"({
    "api_option": "Auto",
    "ar_option": "Original",
    "developer_mode": false,
    "ds_option": 0,
    "hpfb_option": "Off",
    "hr_option": "Clamp16x9",
    "msaa_option": "MSAA2X",
    "res_option": "Auto",
    "rr_manual_value": 60,
    "rr_option": "Display",
    "wm_option": "Windowed"
})");

    EXPECT_EQ(cfg::get_rumble_strength(), 25.0);
    EXPECT_TRUE(cfg::has_rumble_strength());
    EXPECT_FALSE(cfg::has_mouse_sensitivity());
    EXPECT_THROW(cfg::get_mouse_sensitivity(), std::bad_variant_access);
    EXPECT_FALSE(t.general.has_option("gyro_sensitivity"));
    EXPECT_EQ(cfg::get_joystick_deadzone(), 5.0);
    EXPECT_TRUE(cfg::get_background_input_mode());
    EXPECT_FALSE(cfg::get_debug_mode());
    EXPECT_EQ(cfg::get_main_volume(), 100.0);

    // Downsampling is off and disabled at the Auto resolution, without a
    // status text; the manual rate is hidden; the renderer has the defaults.
    Config& g = t.graphics;
    EXPECT_TRUE(g.is_option_disabled(index_of(g, "ds_option")));
    EXPECT_EQ(g.get_option_status_text(index_of(g, "ds_option")), "");
    EXPECT_TRUE(g.is_option_hidden(index_of(g, "rr_manual_value")));
    EXPECT_TRUE(g.is_option_hidden(index_of(g, "hpfb_option")));
    EXPECT_TRUE(g.is_option_hidden(index_of(g, "developer_mode")));
    EXPECT_TRUE(tidewright::renderer::get_graphics_config() == default_record());
    EXPECT_FALSE(use_platform_defaults());
}

// Numbers edited by hand outside their options' ranges are held at the
// ends on load: the game never sees a negative dead zone (a held stick) or a
// rumble strength past 100 (a wrapped motor value).
TEST_F(StandardTabs, HandEditedNumbersAreHeldInTheirRangesOnLoad) {
    Tabs& t = tabs();
    struct Case {
        const char* text;
        double deadzone, rumble, volume;
    };
    const Case cases[] = {
        {R"({"joystick_deadzone": -20, "rumble_strength": 150})", 0.0, 100.0, 100.0},
        {R"({"joystick_deadzone": 1e308, "rumble_strength": -1e308})", 100.0, 0.0, 100.0},
        {R"({"joystick_deadzone": 40, "rumble_strength": 60})", 40.0, 60.0, 100.0},
    };
    for (const Case& c : cases) {
        write("general.json", c.text);
        write("sound.json", R"({"main_volume": 400})");
        testing::internal::CaptureStderr();
        ASSERT_TRUE(t.general.load_config());
        ASSERT_TRUE(t.sound.load_config());
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(cfg::get_joystick_deadzone(), c.deadzone) << c.text;
        EXPECT_EQ(cfg::get_rumble_strength(), c.rumble) << c.text;
        EXPECT_EQ(cfg::get_main_volume(), c.volume) << c.text;
        // One line per held number, naming the file and the setting.
        EXPECT_NE(log.find("sound.json: main_volume is 400"), std::string::npos) << log;
        EXPECT_EQ(log.find("joystick_deadzone") != std::string::npos, c.deadzone != 40.0) << log;
    }
}

TEST_F(StandardTabs, DownsamplingIsStoredAsItsNumber) {
    const struct {
        const char* stored;
        std::uint32_t loaded;
    } cases[] = {{"4", 4},
                 {"4.9", 4},
                 {"true", 1},
                 {"false", 0},
                 {R"("x")", 0},
                 {R"("4x")", 0},
                 {"null", 0},
                 {"-2", 0},
                 {"-0.5", 0},
                 {"5e20", 0},
                 {"4294967295", 4294967295u}};
    Config& g = tabs().graphics;
    for (const auto& c : cases) {
        write("graphics.json", std::string(R"({"res_option": "Original", "ds_option": )") + c.stored + "}");
        ASSERT_TRUE(g.load_config()) << c.stored;
        EXPECT_EQ(g.get_option_value("ds_option"), ConfigValue(c.loaded)) << c.stored;
        EXPECT_EQ(tidewright::renderer::get_graphics_config().ds_option, c.loaded) << c.stored;
    }
    g.set_option_value("ds_option", 2u);
    ASSERT_TRUE(g.save_config());
    EXPECT_NE(file("graphics.json").find("\n    \"ds_option\": 2,\n"), std::string::npos);
}

TEST_F(StandardTabs, TheRendererGetsTheAppliedValuesAfterEveryLoadAndApply) {
    write("graphics.json", R"({"developer_mode": true, "res_option": "original2x", "ds_option": 4,
        "ar_option": "Expand", "wm_option": "Fullscreen", "rr_option": "Manual", "rr_manual_value": 59.9,
        "msaa_option": "None", "hr_option": "Expand", "api_option": "Vulkan", "hpfb_option": "On"})");
    Config& g = tabs().graphics;
    ASSERT_TRUE(g.load_config());
    tidewright::renderer::GraphicsConfig expected;
    expected.developer_mode = true;
    expected.res_option = 1;
    expected.ds_option = 4;
    expected.ar_option = 1;
    expected.wm_option = 1;
    expected.rr_option = 2;
    expected.rr_manual_value = 59;  // cut toward zero
    expected.msaa_option = 0;
    expected.hr_option = 2;
    expected.api_option = 2;
    expected.hpfb_option = 1;
    EXPECT_TRUE(tidewright::renderer::get_graphics_config() == expected);
    EXPECT_FALSE(g.is_option_hidden(index_of(g, "rr_manual_value")));
    EXPECT_EQ(g.get_option_status_text(index_of(g, "ds_option")), "Rendered in 4K and scaled to 480p");

    // A pending change reaches the renderer only when the tab is applied.
    g.set_option_value("rr_manual_value", -3.7);
    g.set_option_value("ar_option", 4u);
    EXPECT_TRUE(tidewright::renderer::get_graphics_config() == expected);
    ASSERT_TRUE(g.save_config());
    expected.rr_manual_value = -3;
    expected.ar_option = 4;
    EXPECT_TRUE(tidewright::renderer::get_graphics_config() == expected);
    EXPECT_NE(file("graphics.json").find("\"rr_manual_value\": -3"), std::string::npos);
}

TEST_F(StandardTabs, TheDownsamplingTextFollowsTheTemporaryValues) {
    Config& g = tabs().graphics;
    ASSERT_TRUE(g.load_config());
    const std::size_t ds = index_of(g, "ds_option");
    const struct {
        std::uint32_t res, ds;
        const char* text;
        bool disabled;
    } cases[] = {
        {0, 2, "Rendered in 480p and scaled to 240p", false},
        {0, 4, "Rendered in 960p and scaled to 240p", false},
        {0, 0, "", false},
        {1, 2, "Rendered in 960p and scaled to 480p", false},
        {1, 4, "Rendered in 4K and scaled to 480p", false},
        {1, 0, "", false},
        {2, 4, "Downsampling is not available at auto resolution", true},
        {2, 0, "Downsampling is not available at auto resolution", true},
    };
    for (const auto& c : cases) {
        g.set_option_value("ds_option", c.ds);
        g.set_option_value("res_option", c.res);
        g.set_option_value("ds_option", c.ds);
        EXPECT_EQ(g.get_option_status_text(ds), c.text) << c.res << " " << c.ds;
        EXPECT_EQ(g.is_option_disabled(ds), c.disabled) << c.res << " " << c.ds;
        EXPECT_EQ(temp_choice(g, "ds_option"), c.ds);  // the value itself is kept
    }
    g.revert_pending_values();
}

TEST_F(StandardTabs, ExpandIsOfferedOnlyWhileTheGameAllowsIt) {
    Config& g = tabs().graphics;
    const std::size_t ar = index_of(g, "ar_option");
    const std::size_t expand_position = 3;  // Original, Stretch, Hybrid, Expand
    const std::string plain = g.get_option_description(ar);
    g.take_pending_option_updates();
    const struct {
        std::vector<bool> requests;  // before one page update
        bool expand_disabled;
        bool changed;
    } steps[] = {
        {{true}, false, false},       // allowed at start: nothing to do
        {{}, false, false},           // no request
        {{true, false}, true, true},  // the latest request counts
        {{false}, true, false},       // the same again
        {{false, false, true}, false, true},
        {{true}, false, false},
    };
    for (const auto& step : steps) {
        for (bool allowed : step.requests) cfg::request_expand_aspect_allowed(allowed);
        cfg::update_aspect_ratio_option();
        EXPECT_EQ(g.is_enum_value_disabled(ar, expand_position), step.expand_disabled);
        const auto updates = g.take_pending_option_updates();
        EXPECT_EQ(!updates.empty(), step.changed);
        const std::string description = g.get_option_description(ar);
        if (step.expand_disabled) {
            EXPECT_EQ(description, plain +
                                       "<br /><br /><kestro-color primary>Expand can only be turned on outside a "
                                       "level.</kestro-color> Quit to the menu or course select to choose it.");
        } else {
            EXPECT_EQ(description, plain);
        }
        for (std::uint32_t position : {0u, 1u, 2u}) EXPECT_FALSE(g.is_enum_value_disabled(ar, position));
    }
}

namespace {
std::uint32_t g_device_msaa_level = 0;
std::uint32_t device_msaa_level() { return g_device_msaa_level; }
}  // namespace

// A graphics API this build cannot draw with is offered as not available,
// as MSAA's unavailable levels are, also after the settings were read.
TEST_F(StandardTabs, OnlyTheGraphicsApisOfThisBuildAreAvailable) {
    Config& g = tabs().graphics;
    write("graphics.json", R"({"api_option": "D3D12"})");
    ASSERT_TRUE(g.load_config());
    const std::size_t api = index_of(g, "api_option");
    EXPECT_FALSE(g.is_enum_value_disabled(api, 0));  // Auto
    EXPECT_TRUE(g.is_enum_value_disabled(api, 1));   // D3D12
    EXPECT_FALSE(g.is_enum_value_disabled(api, 2));  // Vulkan
    EXPECT_FALSE(g.is_option_disabled(api));
}

TEST_F(StandardTabs, MsaaChoicesFollowTheDevice) {
    Config& g = tabs().graphics;
    cfg::set_max_msaa_level_source(&device_msaa_level);
    const std::size_t msaa = index_of(g, "msaa_option");
    const struct {
        bool sample_positions;
        std::uint32_t level;
        bool two_x_disabled, four_x_disabled, option_disabled;
        const char* status;
    } cases[] = {
        {true, 0, true, true, false, ""},
        {true, 1, false, true, false, ""},
        {true, 2, false, false, false, ""},
        {true, 3, false, false, false, ""},
        {false, 3, false, false, true, "Not available (missing sample positions support)"},
    };
    for (const auto& c : cases) {
        // A fresh device check each time.
        g.set_enum_value_disabled("msaa_option", 1, false);
        g.set_enum_value_disabled("msaa_option", 2, false);
        g.set_option_disabled("msaa_option", false);
        g.set_option_status_text("msaa_option", "");
        g_device_msaa_level = c.level;

        cfg::update_msaa_availability(c.sample_positions);
        EXPECT_EQ(g.is_enum_value_disabled(msaa, 1), c.two_x_disabled) << c.level;
        EXPECT_EQ(g.is_enum_value_disabled(msaa, 2), c.four_x_disabled) << c.level;
        EXPECT_FALSE(g.is_enum_value_disabled(msaa, 0));
        EXPECT_EQ(g.is_option_disabled(msaa), c.option_disabled) << c.level;
        EXPECT_EQ(g.get_option_status_text(msaa), c.status) << c.level;
        // The selected level is kept and still handed over.
        EXPECT_EQ(g.get_option_value("msaa_option"), g.get_option_default_value("msaa_option"));
    }
    g.set_option_disabled("msaa_option", false);
    cfg::set_max_msaa_level_source(nullptr);
}

TEST_F(StandardTabs, RefreshRateDescriptionsNameTheDisplaysRate) {
    Config& g = tabs().graphics;
    cfg::update_refresh_rate_descriptions(144);
    for (const char* id : {"rr_option", "rr_manual_value"}) {
        const std::string description = g.get_option_description(index_of(g, id));
        EXPECT_TRUE(description.ends_with("Detected display refresh rate: 144hz</kestro-color>")) << id;
        EXPECT_TRUE(description.starts_with("Sets the game's output framerate.")) << id;
    }
    g.take_pending_option_updates();
}

TEST_F(StandardTabs, F11AppliesOnlyTheWindowModeAndWritesNothing) {
    Config& g = tabs().graphics;
    ASSERT_TRUE(g.load_config());
    const std::string on_disk = file("graphics.json");
    g.set_option_value("res_option", 0u);  // another change waits for Apply

    cfg::toggle_window_mode();
    EXPECT_EQ(g.get_option_value("wm_option"), ConfigValue(1u));
    EXPECT_EQ(tidewright::renderer::get_graphics_config().wm_option, 1u);
    EXPECT_EQ(tidewright::renderer::get_graphics_config().res_option, 2u);
    EXPECT_EQ(g.get_option_value("res_option"), ConfigValue(2u));
    EXPECT_TRUE(g.is_dirty());
    EXPECT_EQ(file("graphics.json"), on_disk);

    cfg::toggle_window_mode();
    EXPECT_EQ(tidewright::renderer::get_graphics_config().wm_option, 0u);
    g.revert_pending_values();
    EXPECT_FALSE(g.is_dirty());
}

TEST_F(StandardTabs, GettersFollowLoadsAndChanges) {
    write("general.json", R"({"rumble_strength": 80, "joystick_deadzone": 12.5, "background_input_mode": "off",
                              "debug_mode": true, "gyro_sensitivity": 90})");
    write("sound.json", R"({"main_volume": 35})");
    Tabs& t = tabs();
    ASSERT_TRUE(t.general.load_config());
    ASSERT_TRUE(t.sound.load_config());
    EXPECT_EQ(cfg::get_rumble_strength(), 80.0);
    EXPECT_EQ(cfg::get_joystick_deadzone(), 12.5);
    EXPECT_FALSE(cfg::get_background_input_mode());
    EXPECT_TRUE(cfg::get_debug_mode());
    EXPECT_EQ(cfg::get_main_volume(), 35.0);

    t.sound.set_option_value("main_volume", 60.0);
    t.general.set_option_value("background_input_mode", 1u);
    EXPECT_EQ(cfg::get_main_volume(), 60.0);
    EXPECT_TRUE(cfg::get_background_input_mode());
    ASSERT_TRUE(t.general.save_config());
    EXPECT_EQ(file("general.json").find("gyro"), std::string::npos);  // an option main does not add
}

TEST_F(StandardTabs, GettersReadWhileAnotherThreadEditsAndSaves) {
    Tabs& t = tabs();
    ASSERT_TRUE(t.general.load_config());
    ASSERT_TRUE(t.sound.load_config());
    std::atomic<bool> done{false};
    std::thread editor([&] {
        for (int i = 0; i < 100; ++i) {
            t.sound.set_option_value("main_volume", static_cast<double>(i));
            t.general.set_option_value("joystick_deadzone", static_cast<double>(i));
            if (i % 25 == 0) {
                t.sound.save_config();
                t.general.save_config();
            }
        }
        done = true;
    });
    while (!done) {
        const double volume = cfg::get_main_volume();
        const double deadzone = cfg::get_joystick_deadzone();
        EXPECT_TRUE(volume >= 0.0 && volume <= 100.0);
        EXPECT_TRUE(deadzone >= 0.0 && deadzone <= 100.0);
    }
    editor.join();
    EXPECT_EQ(cfg::get_main_volume(), 99.0);
    EXPECT_EQ(cfg::get_joystick_deadzone(), 99.0);
}
