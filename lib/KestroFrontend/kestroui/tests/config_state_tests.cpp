// What a Config keeps for the settings page: disabled and hidden options,
// status texts, descriptions, disabled choices, the dependencies that change
// them and the queue of updates the page drains.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "kestro/app_folder.h"
#include "kestroui/config/config.h"
#include "velmoran_test/files.h"

using kestro::config::Config;
using kestro::config::ConfigOptionUpdate;
using kestro::config::ConfigValue;
using kestro::config::OptionUpdateType;
using U = kestro::config::OptionUpdateType;

namespace kestro::config {
bool operator==(const ConfigOptionUpdate& a, const ConfigOptionUpdate& b) {
    return a.option_index == b.option_index && a.updates == b.updates;
}
void PrintTo(const ConfigOptionUpdate& u, std::ostream* os) {
    *os << "{" << u.option_index << ":";
    for (OptionUpdateType t : u.updates) *os << " " << static_cast<int>(t);
    *os << "}";
}
}  // namespace kestro::config

namespace {

using Queue = std::vector<ConfigOptionUpdate>;

// The graphics tab's two dependencies: downsampling is disabled at the Auto
// resolution, the manual rate shown only in Manual mode.
Config make_graphics(bool requires_confirmation) {
    Config config("Graphics", "graphics", requires_confirmation);
    config.add_enum_option("res_option", "Resolution", "",
                           {{0, "Original", "Original"}, {1, "Original2x", "Original 2x"}, {2, "Auto", "Auto"}}, 2, false);
    config.add_enum_option("ds_option", "Downsampling", "", {{0, "Off", "Off"}, {2, "2x", "2x"}, {4, "4x", "4x"}}, 0, false);
    config.add_option_disable_dependency("ds_option", "res_option", 2u);
    config.add_enum_option("rr_option", "Framerate", "",
                           {{0, "Original", "Original"}, {1, "Display", "Display"}, {2, "Manual", "Manual"}}, 1, false);
    config.add_number_option("rr_manual_value", "", "", 20, 240, 1, 0, false, 60, false);
    config.add_option_hidden_dependency("rr_manual_value", "rr_option", 0u, 1u);
    return config;
}

constexpr std::size_t kDs = 1, kManual = 3;

}  // namespace

TEST(ConfigState, ASourceChangeSwitchesItsDependentOnceEachWay) {
    for (bool confirmation : {false, true}) {
        SCOPED_TRACE(confirmation);
        Config config = make_graphics(confirmation);
        EXPECT_FALSE(config.is_option_disabled(kDs));  // nothing evaluated yet

        const struct {
            std::uint32_t res;
            bool disabled;
            Queue queued;
        } steps[] = {
            {2, true, {{kDs, {U::Disabled}}}},
            {2, true, {}},  // the same value again: nothing more
            {1, false, {{kDs, {U::Disabled}}}},
            {0, false, {}},
        };
        for (const auto& step : steps) {
            config.set_option_value("res_option", step.res);
            EXPECT_EQ(config.is_option_disabled(kDs), step.disabled) << step.res;
            EXPECT_EQ(config.take_pending_option_updates(), step.queued) << step.res;
        }
    }
}

TEST(ConfigState, HiddenDependencyFollowsTheTemporaryValueAndRevert) {
    Config config = make_graphics(true);
    config.set_option_value("rr_option", 0u);
    EXPECT_TRUE(config.is_option_hidden(kManual));
    config.set_option_value("rr_option", 2u);  // not applied, already shown
    EXPECT_FALSE(config.is_option_hidden(kManual));
    EXPECT_EQ(config.get_option_value("rr_option"), ConfigValue(1u));
    config.take_pending_option_updates();

    // Discarding asks every widget to re-read its value, in index order, and
    // re-evaluates every dependency (downsampling at the Auto resolution
    // meets its own for the first time).
    config.revert_pending_values();
    EXPECT_TRUE(config.is_option_hidden(kManual));
    EXPECT_EQ(config.take_pending_option_updates(),
              (Queue{{0, {U::Value}}, {1, {U::Value, U::Disabled}}, {2, {U::Value}}, {3, {U::Value, U::Hidden}}}));
}

TEST(ConfigState, AnOptionHiddenByItsOwnFlagIgnoresHiddenDependencies) {
    Config config("Graphics", "graphics", false);
    config.add_enum_option("rr_option", "Framerate", "", {}, 1, false);
    config.add_bool_option("secret", "Secret", "", false, true);
    config.add_option_hidden_dependency("secret", "rr_option", 2u);
    for (std::uint32_t value : {2u, 1u, 2u}) {
        config.set_option_value("rr_option", value);
        EXPECT_TRUE(config.is_option_hidden(1));
    }
    EXPECT_TRUE(config.hidden_options.empty());
    EXPECT_TRUE(config.take_pending_option_updates().empty());
}

TEST(ConfigState, QueuedUpdatesMergePerOptionInFirstQueuedOrder) {
    Config config = make_graphics(false);
    const struct {
        const char* what;
        void (*act)(Config&);
        Queue queue_after;
    } steps[] = {
        {"status text",
         [](Config& c) { c.set_option_status_text("ds_option", "Rendered in 480p"); },
         {{kDs, {U::StatusText}}}},
        {"disable", [](Config& c) { c.set_option_disabled("ds_option", true); }, {{kDs, {U::StatusText, U::Disabled}}}},
        {"disable again",
         [](Config& c) { c.set_option_disabled("ds_option", true); },
         {{kDs, {U::StatusText, U::Disabled}}}},
        {"second option",
         [](Config& c) { c.set_option_description("rr_option", "new"); },
         {{kDs, {U::StatusText, U::Disabled}}, {2, {U::Description}}}},
        {"empty text, same type twice",
         [](Config& c) { c.set_option_status_text("ds_option", ""); },
         {{kDs, {U::StatusText, U::Disabled, U::StatusText}}, {2, {U::Description}}}},
        {"value from code",
         [](Config& c) { c.update_option_value("rr_option", ConfigValue(0u)); },
         {{kDs, {U::StatusText, U::Disabled, U::StatusText}}, {2, {U::Description, U::Value}}, {kManual, {U::Hidden}}}},
    };
    for (const auto& step : steps) {
        step.act(config);
        EXPECT_EQ(config.pending_option_updates, step.queue_after) << step.what;
    }
    EXPECT_EQ(config.get_option_status_text(kDs), "");
    EXPECT_EQ(config.get_option_status_text(0), "");
    EXPECT_EQ(config.get_option_description(2), "new");
    EXPECT_EQ(config.get_option_by_id("rr_option").description, "new");
    EXPECT_EQ(config.take_pending_option_updates().size(), 3u);
    EXPECT_TRUE(config.pending_option_updates.empty());
}

TEST(ConfigState, DisabledChoicesAreKeptByPositionNotValue) {
    Config config("Graphics", "graphics", true);
    // The aspect-ratio choices: positions 0..3 hold the values 0, 3, 4, 1.
    config.add_enum_option(
        "ar_option", "Aspect Ratio", "",
        {{0, "Original", "Original"}, {3, "Stretch", "Stretch"}, {4, "Hybrid", "Hybrid"}, {1, "Expand", "Expand"}}, 0,
        false);
    config.set_enum_value_disabled("ar_option", 3, true);  // Expand, whose value is 1
    EXPECT_TRUE(config.is_enum_value_disabled(0, 3));
    for (std::uint32_t position : {0u, 1u, 2u, 4u}) EXPECT_FALSE(config.is_enum_value_disabled(0, position)) << position;
    EXPECT_FALSE(config.is_enum_value_disabled(7, 3));  // an option without entries

    // Disabling what is already disabled still asks the page to refresh.
    config.set_enum_value_disabled("ar_option", 3, true);
    config.set_enum_value_disabled("ar_option", 3, false);
    EXPECT_FALSE(config.is_enum_value_disabled(0, 3));
    EXPECT_EQ(config.take_pending_option_updates(),
              (Queue{{0, {U::EnumDisabledValues, U::EnumDisabledValues, U::EnumDisabledValues}}}));
}

TEST(ConfigState, DisablingByCodeAndByDependencyShareOneSet) {
    Config config = make_graphics(false);
    config.set_option_value("res_option", 2u);
    config.set_option_disabled("ds_option", false);  // code acts last: enabled
    EXPECT_FALSE(config.is_option_disabled(kDs));
    config.set_option_value("res_option", 2u);  // the dependency acts last
    EXPECT_TRUE(config.is_option_disabled(kDs));
}

TEST(ConfigState, LoadingEvaluatesEveryDependencyAndLeavesTheQueueEmpty) {
    velmoran_test::TempFolder folder("velmoran-config-state");
    kestro::set_app_folder(folder.path());
    const struct {
        const char* what;
        const char* file;  // nullptr: no file at all
    } cases[] = {
        {"first start", nullptr},
        {"a file", R"({"res_option": "Auto", "rr_option": "Original"})"},
        {"an unreadable file", "{"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(folder.path() / "graphics.json");
        std::filesystem::remove(folder.path() / "graphics.json.bak");
        if (c.file) std::ofstream(folder.path() / "graphics.json") << c.file;
        Config config = make_graphics(true);
        config.set_option_status_text("res_option", "queued before the load");
        ASSERT_TRUE(config.load_config()) << c.what;
        EXPECT_TRUE(config.is_option_disabled(kDs)) << c.what;    // res Auto (the default or the file's)
        EXPECT_TRUE(config.is_option_hidden(kManual)) << c.what;  // rr Original or Display
        EXPECT_TRUE(config.pending_option_updates.empty()) << c.what;
    }
}
