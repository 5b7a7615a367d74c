#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kestro/mod_config_schema.h"
#include "kestroui/config/config.h"

using namespace kestro;
using config::ConfigValue;
using mods::ModOpenError;
using nlohmann::json;

namespace {

struct SchemaCase {
    const char* schema;
    ModOpenError code;
    const char* error_param;  // checked when the code is not Good
};

TEST(ModConfigSchemaTest, SchemasGiveTheirCodeAndNameTheOffendingKey) {
    const SchemaCase cases[] = {
        {R"({})", ModOpenError::ConfigSchemaFieldMissing, "options"},
        {R"({"options": {}})", ModOpenError::ManifestFieldTypeIncorrect, "options"},
        {R"([])", ModOpenError::ManifestFieldTypeIncorrect, "config_schema"},
        {R"({"options": []})", ModOpenError::Good, ""},
        {R"({"options": [3]})", ModOpenError::ConfigSchemaFieldMissing, "id"},
        {R"({"options": [{"name": "N", "type": "Bool"}]})", ModOpenError::ConfigSchemaFieldMissing, "id"},
        {R"({"options": [{"id": 1, "name": "N", "type": "Bool"}]})", ModOpenError::ConfigSchemaFieldTypeIncorrect, "id"},
        {R"({"options": [{"id": "a", "type": "Bool"}]})", ModOpenError::ConfigSchemaFieldMissing, "name"},
        {R"({"options": [{"id": "a", "name": "N", "description": 5, "type": "Bool"}]})",
         ModOpenError::ConfigSchemaFieldTypeIncorrect, "description"},
        {R"({"options": [{"id": "a", "name": "N"}]})", ModOpenError::ConfigSchemaFieldMissing, "type"},
        {R"({"options": [{"id": "a", "name": "N", "type": "bool"}]})", ModOpenError::ConfigSchemaFieldTypeIncorrect, "type"},
        {R"({"options": [{"id": "a", "name": "N", "type": 4}]})", ModOpenError::ConfigSchemaFieldTypeIncorrect, "type"},
        {R"({"options": [{"id": "a", "name": "N", "type": "Enum", "options": ["Low", "Medium", "low"]}]})",
         ModOpenError::DuplicateEnumStrings, "options"},
        {R"({"options": [{"id": "a", "name": "N", "type": "Enum", "options": ["Low", 2]}]})",
         ModOpenError::ConfigSchemaFieldTypeIncorrect, "options"},
        {R"({"options": [{"id": "a", "name": "N", "type": "Enum", "options": "Low"}]})",
         ModOpenError::ConfigSchemaFieldTypeIncorrect, "options"},
        {R"({"options": [{"id": "a", "name": "N", "type": "Enum", "default": "Low"}]})",
         ModOpenError::ConfigSchemaDefaultInvalid, "default"},
        {R"({"options": [{"id": "a", "name": "N", "type": "Enum", "options": ["Low"], "default": 0}]})",
         ModOpenError::ConfigSchemaFieldTypeIncorrect, "default"},
        {R"({"options": [{"id": "a", "name": "N", "type": "Number", "min": "0"}]})",
         ModOpenError::ConfigSchemaFieldTypeIncorrect, "min"},
        {R"({"options": [{"id": "a", "name": "N", "type": "Number", "precision": true}]})",
         ModOpenError::ConfigSchemaFieldTypeIncorrect, "precision"},
        {R"({"options": [{"id": "a", "name": "N", "type": "Number", "percent": 1}]})",
         ModOpenError::ConfigSchemaFieldTypeIncorrect, "percent"},
        {R"({"options": [{"id": "a", "name": "N", "type": "String", "default": 1}]})",
         ModOpenError::ConfigSchemaFieldTypeIncorrect, "default"},
        {R"({"options": [{"id": "a", "name": "N", "type": "Bool", "default": "true"}]})",
         ModOpenError::ConfigSchemaFieldTypeIncorrect, "default"},
        {R"({"options": [{"id": "a", "name": "N", "type": "Bool"}, {"id": "a", "name": "M", "type": "String"}]})",
         ModOpenError::ConfigSchemaFieldTypeIncorrect, "id"},
        // Dependencies (found only with a config).
        {R"({"options": [{"id": "a", "name": "N", "type": "Bool", "disabled_from": {"id": "n", "matches": true}},
                         {"id": "n", "name": "N", "type": "Number"}]})",
         ModOpenError::DisableOptionDependencyInvalid, "disabled_from"},
        {R"({"options": [{"id": "a", "name": "N", "type": "Bool", "hidden_from": {"id": "s", "matches": true}},
                         {"id": "s", "name": "S", "type": "String"}]})",
         ModOpenError::HiddenOptionDependencyInvalid, "hidden_from"},
        {R"({"options": [{"id": "a", "name": "N", "type": "Bool", "disabled_from": {"id": "missing", "matches": true}}]})",
         ModOpenError::DisableOptionDependencyInvalid, "disabled_from"},
        {R"({"options": [{"id": "a", "name": "N", "type": "Bool", "disabled_from": {"id": "a"}}]})",
         ModOpenError::DisableOptionDependencyInvalid, "disabled_from"},
        {R"({"options": [{"id": "a", "name": "N", "type": "Bool", "disabled_from": {"id": "a", "matches": [true]}}]})",
         ModOpenError::DisableOptionDependencyInvalid, "disabled_from"},
        {R"({"options": [{"id": "a", "name": "N", "type": "Bool", "disabled_from": "a"}]})",
         ModOpenError::DisableOptionDependencyInvalid, "disabled_from"},
        {R"({"options": [{"id": "a", "name": "N", "type": "Bool", "hidden_from": {"id": "e", "matches": ["Nope", "Low"]}},
                         {"id": "e", "name": "E", "type": "Enum", "options": ["Low", "High"]}]})",
         ModOpenError::HiddenOptionDependencyInvalid, "hidden_from"},
        {R"({"options": [{"id": "a", "name": "N", "type": "Bool", "hidden_from": {"id": "e", "matches": "Low"}},
                         {"id": "e", "name": "E", "type": "Enum", "options": ["Low", "High"]}]})",
         ModOpenError::HiddenOptionDependencyInvalid, "hidden_from"},
        {R"({"options": [{"id": "a", "name": "N", "type": "Bool", "hidden_from": {"id": "e", "matches": ["low", "Nope"]}},
                         {"id": "e", "name": "E", "type": "Enum", "options": ["Low", "High"]}]})",
         ModOpenError::Good, ""},
        {R"({"options": [{"id": "a", "name": "N", "type": "Bool", "disabled_from": {"id": "a", "matches": false}}]})",
         ModOpenError::Good, ""},
    };
    for (const SchemaCase& c : cases) {
        SCOPED_TRACE(c.schema);
        const json schema = json::parse(c.schema);
        config::Config config;
        std::string error_param = "stale";
        EXPECT_EQ(mods::parse_mod_config_schema(schema, &config, error_param), c.code);
        if (c.code != ModOpenError::Good) {
            EXPECT_EQ(error_param, c.error_param);
        }

        // Without a config the options are only checked: dependency faults go unseen.
        const bool dependency_fault =
            c.code == ModOpenError::DisableOptionDependencyInvalid || c.code == ModOpenError::HiddenOptionDependencyInvalid;
        EXPECT_EQ(mods::parse_mod_config_schema(schema, nullptr, error_param),
                  dependency_fault ? ModOpenError::Good : c.code);
    }
}

TEST(ModConfigSchemaTest, OptionsReachTheConfigWithTheirDefaultsAndChoices) {
    const json schema = json::parse(R"({"options": [
        {"id": "quality", "name": "Quality", "description": "How it looks", "type": "Enum",
         "options": ["Low", "High"], "default": "high"},
        {"id": "plain", "name": "Plain", "type": "Enum"},
        {"id": "speed", "name": "Speed", "type": "Number", "precision": 2.7},
        {"id": "scale", "name": "Scale", "type": "Number", "min": -1, "max": 18446744073709551615, "step": 0.5,
         "precision": 1e12, "percent": true, "default": 3},
        {"id": "low", "name": "Low", "type": "Number", "precision": -1e12},
        {"id": "title", "name": "Title", "type": "String", "default": "Hello"},
        {"id": "on", "name": "On", "type": "Bool"}
    ]})");
    config::Config config;
    std::string error_param;
    ASSERT_EQ(mods::parse_mod_config_schema(schema, &config, error_param), ModOpenError::Good) << error_param;
    const config::ConfigSchema& s = config.get_schema();
    ASSERT_EQ(s.options.size(), 7u);

    const config::ConfigOption& quality = config.get_option_by_id("quality");
    EXPECT_EQ(quality.type, config::ConfigOptionType::Enum);
    EXPECT_EQ(quality.description, "How it looks");
    EXPECT_FALSE(quality.hidden);
    const auto& choices = std::get<config::ConfigOptionEnumData>(quality.data);
    ASSERT_EQ(choices.options.size(), 2u);
    EXPECT_EQ(choices.options[1].value, 1u);
    EXPECT_EQ(choices.options[1].key, "High");
    EXPECT_EQ(choices.options[1].name, "High");
    EXPECT_EQ(config.get_option_value("quality"), ConfigValue(std::uint32_t{1}));

    const auto& plain = std::get<config::ConfigOptionEnumData>(config.get_option_by_id("plain").data);
    EXPECT_TRUE(plain.options.empty());
    EXPECT_EQ(plain.default_value, 0u);

    struct NumberCase {
        const char* id;
        double min, max, step;
        int precision;
        bool percent;
        double default_value;
    };
    const NumberCase numbers[] = {
        {"speed", 0, 0, 0, 2, false, 0},
        {"scale", -1, 18446744073709551615.0, 0.5, 2147483647, true, 3},
        {"low", 0, 0, 0, -2147483647 - 1, false, 0},
    };
    for (const NumberCase& n : numbers) {
        SCOPED_TRACE(n.id);
        const auto& data = std::get<config::ConfigOptionNumberData>(config.get_option_by_id(n.id).data);
        EXPECT_EQ(data.min, n.min);
        EXPECT_EQ(data.max, n.max);
        EXPECT_EQ(data.step, n.step);
        EXPECT_EQ(data.precision, n.precision);
        EXPECT_EQ(data.percent, n.percent);
        EXPECT_EQ(data.default_value, n.default_value);
    }
    EXPECT_EQ(config.get_option_value("title"), ConfigValue(std::string("Hello")));
    EXPECT_EQ(config.get_option_value("on"), ConfigValue(false));
}

TEST(ModConfigSchemaTest, DependenciesDisableAndHideOptionsAsTheirSourcesChange) {
    const json schema = json::parse(R"({"options": [
        {"id": "detail", "name": "Detail", "type": "Bool",
         "disabled_from": {"id": "mode", "matches": ["off", "LOW", "nope", "High"]},
         "hidden_from": {"id": "simple", "matches": true}},
        {"id": "mode", "name": "Mode", "type": "Enum", "options": ["Off", "Low", "High"], "default": "High"},
        {"id": "simple", "name": "Simple", "type": "Bool"}
    ]})");
    config::Config config;
    std::string error_param;
    ASSERT_EQ(mods::parse_mod_config_schema(schema, &config, error_param), ModOpenError::Good) << error_param;
    const std::size_t detail = config.get_schema().options_by_id.at("detail");

    struct Step {
        const char* source;
        ConfigValue value;
        bool disabled;
        bool hidden;
    };
    const Step steps[] = {
        {"mode", ConfigValue(std::uint32_t{0}), true, false},
        {"mode", ConfigValue(std::uint32_t{1}), true, false},
        // Collection stopped at "nope": High is no trigger.
        {"mode", ConfigValue(std::uint32_t{2}), false, false},
        {"simple", ConfigValue(true), false, true},
        {"simple", ConfigValue(false), false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.source) + " " + std::to_string(step.value.index()));
        config.set_option_value(step.source, step.value);
        EXPECT_EQ(config.is_option_disabled(detail), step.disabled);
        EXPECT_EQ(config.is_option_hidden(detail), step.hidden);
    }
}

}  // namespace
