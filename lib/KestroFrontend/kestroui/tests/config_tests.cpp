#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "kestroui/config/config.h"

using kestro::config::Config;
using kestro::config::ConfigOptionEnumOption;
using kestro::config::ConfigOptionNumberData;
using kestro::config::ConfigOptionType;
using kestro::config::ConfigValue;
using kestro::config::OptionChangeContext;

namespace {

using Change = std::tuple<ConfigValue, ConfigValue, OptionChangeContext>;

std::vector<ConfigOptionEnumOption> api_choices() {
    return {{0, "Auto", "Auto"}, {1, "D3D12", "D3D12"}, {2, "Vulkan", "Vulkan"}};
}

// Records every change reported for one option.
std::vector<Change>* watch(Config& config, const std::string& id, std::vector<Change>& changes) {
    config.add_option_change_callback(id, [&changes](ConfigValue n, ConfigValue o, OptionChangeContext c) {
        changes.emplace_back(std::move(n), std::move(o), c);
    });
    return &changes;
}

} // namespace

TEST(ConfigSchema, PercentOptionIsANumberFromZeroToHundredInWholeSteps) {
    Config sound("Sound", "sound", false);
    sound.add_percent_option("main_volume", "Main Volume", "", 100.0, false);

    const auto& option = sound.get_option_by_id("main_volume");
    EXPECT_EQ(option.type, ConfigOptionType::Number);
    const auto& number = std::get<ConfigOptionNumberData>(option.data);
    EXPECT_EQ(number.min, 0.0);
    EXPECT_EQ(number.max, 100.0);
    EXPECT_EQ(number.step, 1.0);
    EXPECT_EQ(number.precision, 0);
    EXPECT_TRUE(number.percent);
    EXPECT_EQ(sound.get_option_value("main_volume"), ConfigValue(100.0));
}

TEST(ConfigSchema, LookupsOfMissingOptionsFailClearly) {
    Config config("General", "general", false);
    for (const char* id : {"a", "b", "c", "d", "e"}) config.add_bool_option(id, id, "", false, false);

    EXPECT_EQ(config.get_option_by_index(4).id, "e");
    try {
        config.get_option_by_index(5);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Option index out of range: 5");
    }
    try {
        config.get_option_by_id("missing");
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Option ID not found: missing");
    }
    EXPECT_FALSE(config.has_option("missing"));
    EXPECT_EQ(config.get_option_default_value("missing"), ConfigValue(std::monostate{}));
    EXPECT_EQ(config.get_option_value("missing"), ConfigValue(std::monostate{}));
}

TEST(ConfigSchema, OptionsKeepTheirOrderAndDefaults) {
    Config config("Graphics", "graphics", true);
    config.add_enum_option("api_option", "Graphics API", "", api_choices(), 7, false);  // default among no choice
    config.add_string_option("name", "Name", "", "player", true);
    config.add_number_option("rr_manual_value", "Manual", "", 20.0, 360.0, 1.0, 0, false, 60.0, false);

    ASSERT_EQ(config.get_schema().options.size(), 3u);
    EXPECT_EQ(config.get_option_by_index(0).id, "api_option");
    EXPECT_EQ(config.get_option_by_index(2).id, "rr_manual_value");
    EXPECT_TRUE(config.get_option_by_id("name").hidden);
    EXPECT_EQ(config.get_option_value("api_option"), ConfigValue(7u));
    EXPECT_EQ(config.get_temp_option_value("name"), ConfigValue(std::string("player")));
    EXPECT_EQ(config.get_option_value("rr_manual_value"), ConfigValue(60.0));
    EXPECT_THROW(config.add_bool_option("name", "Again", "", false, false), std::invalid_argument);
}

TEST(ConfigSchema, EnumKeysMatchIgnoringAsciiCaseOnly) {
    const auto choices = api_choices();
    for (const char* key : {"auto", "AUTO", "Auto"}) {
        const auto it = kestro::config::find_enum_option_by_key(choices, key);
        ASSERT_NE(it, choices.end()) << key;
        EXPECT_EQ(it->value, 0u);
    }
    EXPECT_EQ(kestro::config::find_enum_option_by_key(choices, "Auto "), choices.end());
    EXPECT_EQ(kestro::config::find_enum_option_by_value(choices, 2)->key, "Vulkan");
    EXPECT_EQ(kestro::config::find_enum_option_by_value(choices, 3), choices.end());
}

TEST(ConfigValues, WithoutConfirmationAChangeIsAppliedAndReportedOnce) {
    Config config("General", "general", false);
    config.add_percent_option("rumble_strength", "Rumble", "", 25.0, false);
    std::vector<Change> changes;
    watch(config, "rumble_strength", changes);

    config.set_option_value("rumble_strength", 25.0);  // same value: not a change
    config.set_option_value("rumble_strength", 80.0);
    config.set_option_value("no_such_option", 1.0);     // nothing to store

    EXPECT_EQ(config.get_option_value("rumble_strength"), ConfigValue(80.0));
    EXPECT_THAT(changes, testing::ElementsAre(Change{80.0, 25.0, OptionChangeContext::Permanent}));
    EXPECT_FALSE(config.is_dirty());
    EXPECT_FALSE(config.has_option("no_such_option"));
}

TEST(ConfigValues, WithConfirmationAChangeWaitsUntilApplied) {
    Config config("Graphics", "graphics", true);
    config.add_enum_option("api_option", "Graphics API", "", api_choices(), 0, false);
    std::vector<Change> changes;
    watch(config, "api_option", changes);

    config.set_option_value("api_option", 2u);
    EXPECT_EQ(config.get_option_value("api_option"), ConfigValue(0u));
    EXPECT_EQ(config.get_temp_option_value("api_option"), ConfigValue(2u));
    EXPECT_TRUE(config.is_dirty());

    config.set_option_value("api_option", 0u);  // back to the applied value
    EXPECT_FALSE(config.is_dirty());

    config.set_option_value("api_option", 1u);
    config.apply_option("api_option");
    EXPECT_EQ(config.get_option_value("api_option"), ConfigValue(1u));
    EXPECT_FALSE(config.is_dirty());

    EXPECT_THAT(changes, testing::ElementsAre(Change{2u, 0u, OptionChangeContext::Temporary},
                                              Change{0u, 2u, OptionChangeContext::Temporary},
                                              Change{1u, 0u, OptionChangeContext::Temporary},
                                              Change{1u, 0u, OptionChangeContext::Permanent}));
}

TEST(ConfigValues, RevertRestoresTheAppliedValues) {
    Config config("Graphics", "graphics", true);
    config.add_bool_option("developer_mode", "Developer", "", false, true);
    config.add_percent_option("hybrid_dimming", "Dimming", "", 50.0, false);
    std::vector<Change> dimming;
    watch(config, "hybrid_dimming", dimming);

    config.set_option_value("hybrid_dimming", 10.0);
    config.revert_pending_values();

    EXPECT_FALSE(config.is_dirty());
    EXPECT_EQ(config.get_temp_option_value("hybrid_dimming"), ConfigValue(50.0));
    EXPECT_THAT(dimming, testing::ElementsAre(Change{10.0, 50.0, OptionChangeContext::Temporary},
                                              Change{50.0, 10.0, OptionChangeContext::Temporary}));
}

TEST(ConfigValues, ANaNIsAChangeEveryTime) {
    Config config("Sound", "sound", false);
    config.add_percent_option("main_volume", "Volume", "", 100.0, false);
    int calls = 0;
    config.add_option_change_callback("main_volume", [&](ConfigValue, ConfigValue, OptionChangeContext) { ++calls; });
    config.set_option_value("main_volume", std::nan(""));
    config.set_option_value("main_volume", std::nan(""));
    EXPECT_EQ(calls, 2);
}

TEST(ConfigValues, ApplyingOnAConfigWithoutConfirmationChangesNothing) {
    Config config("Sound", "sound", false);
    config.add_percent_option("main_volume", "Volume", "", 100.0, false);
    config.set_option_value("main_volume", 30.0);
    config.apply_option("main_volume");
    config.apply_option("missing");
    EXPECT_EQ(config.get_option_value("main_volume"), ConfigValue(30.0));
    EXPECT_EQ(config.get_temp_option_value("main_volume"), ConfigValue(100.0));  // no temporary values: the default
}
