#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <tuple>
#include <unordered_set>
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

}  // namespace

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
    config.set_option_value("no_such_option", 1.0);  // nothing to store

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

TEST(ConfigSchema, EnumOptionIsNewOnlyWhenNeitherKeyNorValueIsTaken) {
    const std::vector<ConfigOptionEnumOption> off_only = {{0, "Off", "Off"}};
    const struct {
        std::vector<ConfigOptionEnumOption> list;
        const char* key;
        std::uint32_t value;
        bool is_new;
    } cases[] = {
        {{}, "Off", 0, true},                                     // an empty list takes anything
        {{}, "", 7, true},          {off_only, "off", 7, false},  // the key matches ignoring case
        {off_only, "On", 0, false},                               // the value is taken
        {off_only, "On", 1, true},  {off_only, "Off ", 1, true},  // no trimming
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kestro::config::enum_option_is_new(c.list, c.key, c.value), c.is_new) << c.key << " " << c.value;
    }
}

TEST(ConfigSchema, DependencyDeclarationsAreRecordedByIndexAndReplaceTheTriggerList) {
    Config config("Graphics", "graphics", false);
    config.add_enum_option("a", "A", "", {}, 0, false);
    config.add_enum_option("b", "B", "", {}, 0, false);
    config.add_bool_option("x", "X", "", false, false);

    config.add_option_disable_dependency("x", "a", 1u);
    config.add_option_disable_dependency("x", "b", std::vector<ConfigValue>{2u});
    config.add_option_hidden_dependency("x", "b", 0u, 1u);

    const auto& schema = config.get_schema();
    EXPECT_EQ(schema.disable_dependencies.dependents_by_source.at(0), (std::unordered_set<std::size_t>{2}));
    EXPECT_EQ(schema.disable_dependencies.dependents_by_source.at(1), (std::unordered_set<std::size_t>{2}));
    EXPECT_EQ(schema.disable_dependencies.trigger_values.at(2), (std::vector<ConfigValue>{2u}));
    EXPECT_EQ(schema.hidden_dependencies.trigger_values.at(2), (std::vector<ConfigValue>{0u, 1u}));
    // Nothing is evaluated at declaration time.
    EXPECT_FALSE(config.is_option_hidden(2));

    // A change of the earlier source is tested against the newer list.
    config.set_option_value("a", 1u);
    EXPECT_FALSE(config.is_option_disabled(2));
    config.set_option_value("a", 2u);
    EXPECT_TRUE(config.is_option_disabled(2));

    EXPECT_THROW(config.add_option_disable_dependency("x", "missing", 1u), std::out_of_range);
    EXPECT_THROW(config.add_option_hidden_dependency("missing", "a", 1u), std::out_of_range);
}

TEST(ConfigSchema, CopiesAndMovesCarryEverythingAndStayIndependent) {
    Config original("Graphics", "graphics", true);
    original.add_enum_option("res_option", "Resolution", "", {}, 2, false);
    original.add_bool_option("ds_option", "Downsampling", "", false, false);
    original.add_option_disable_dependency("ds_option", "res_option", 2u);
    original.set_option_value("res_option", 2u);
    original.set_option_status_text("ds_option", "text");

    Config copy = original;
    EXPECT_EQ(copy.id, "graphics");
    EXPECT_EQ(copy.file_name, "graphics.json");
    EXPECT_EQ(copy.get_option_status_text(1), "text");
    EXPECT_TRUE(copy.is_option_disabled(1));
    copy.set_option_value("res_option", 0u);  // the copy's dependency works on the copy
    EXPECT_FALSE(copy.is_option_disabled(1));
    EXPECT_TRUE(original.is_option_disabled(1));

    Config moved = std::move(copy);
    EXPECT_EQ(moved.get_temp_option_value("res_option"), ConfigValue(0u));
    Config assigned("Other", "other", false);
    assigned = original;
    EXPECT_EQ(assigned.id, "graphics");
    EXPECT_TRUE(assigned.is_option_disabled(1));
    assigned = std::move(moved);
    EXPECT_FALSE(assigned.is_option_disabled(1));
}

TEST(ConfigSchema, AModConfigStartsWithoutAnIdentity) {
    Config config;
    EXPECT_EQ(config.name, "Mod Config");
    EXPECT_TRUE(config.is_mod_config);
    EXPECT_FALSE(config.requires_confirmation);
    EXPECT_EQ(config.id, "");
    EXPECT_EQ(config.file_name, "");
    config.set_id("betterfog");
    config.set_mod_version("1.0.2");
    EXPECT_EQ(config.file_name, "betterfog.json");
    EXPECT_EQ(config.mod_version, "1.0.2");
    EXPECT_FALSE(Config("Sound", "sound", false).is_mod_config);
}
