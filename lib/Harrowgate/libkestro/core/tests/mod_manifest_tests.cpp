#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kestro/mod_manifest.h"
#include "kestroui/config/config.h"

using namespace kestro;
using mods::ModOpenError;
using nlohmann::json;

namespace {

const char* const kBase = R"({
    "game_id": "mm", "id": "my_mod", "display_name": "My Mod", "version": "1.2.3-beta",
    "authors": ["Ann", "Bo"], "minimum_kestro_version": "0.1.0"
})";

struct Case {
    const char* name;
    // Either a whole text, or members set on the base manifest (null removes one).
    const char* text;
    json changes;
    ModOpenError code;
    std::string error_param;
    std::function<void(const mods::ModManifest&)> check = {};
};

std::vector<std::uint8_t> text_of(const Case& c) {
    std::string text = c.text ? c.text : "";
    if (!c.text) {
        json document = json::parse(kBase);
        for (const auto& [key, value] : c.changes.items()) {
            if (value.is_null()) {
                document.erase(key);
            } else {
                document[key] = value;
            }
        }
        text = document.dump();
    }
    return {text.begin(), text.end()};
}

TEST(ModManifestTest, ManifestsGiveTheirCodeErrorParameterAndFields) {
    using M = const mods::ModManifest&;
    const Case cases[] = {
        {"the base", nullptr, json::object(), ModOpenError::Good, "",
         [](M m) {
             EXPECT_EQ(m.mod_game_ids, std::vector<std::string>{"mm"});
             EXPECT_EQ(m.mod_id, "my_mod");
             EXPECT_EQ(m.display_name, "My Mod");
             EXPECT_EQ(m.description, "");
             EXPECT_EQ(m.version, (Version{1, 2, 3, "-beta"}));
             EXPECT_EQ(m.minimum_kestro_version, (Version{0, 1, 0, {}}));
             EXPECT_EQ(m.authors, (std::vector<std::string>{"Ann", "Bo"}));
             EXPECT_TRUE(m.enabled_by_default);
             EXPECT_FALSE(m.custom_gamemode);
             EXPECT_TRUE(m.dependencies.empty());
             EXPECT_TRUE(m.native_libraries.empty());
         }},
        {"an empty file", "", {}, ModOpenError::ManifestParseFailed, ""},
        {"an array", "[]", {}, ModOpenError::ManifestSchemaInvalid, ""},
        {"a comment", "{\"game_id\": \"mm\" // the game\n}", {}, ModOpenError::ManifestParseFailed, ""},
        {"no game id", nullptr, {{"game_id", nullptr}}, ModOpenError::ManifestFieldMissing, "game_id"},
        {"a numeric id", nullptr, {{"id", 5}}, ModOpenError::ManifestFieldTypeIncorrect, "id"},
        {"any id", nullptr, {{"id", "../odd id!"}}, ModOpenError::Good, "", [](M m) { EXPECT_EQ(m.mod_id, "../odd id!"); }},
        {"an empty id", nullptr, {{"id", ""}}, ModOpenError::Good, "", [](M m) { EXPECT_EQ(m.mod_id, ""); }},
        {"no display name", nullptr, {{"display_name", nullptr}}, ModOpenError::ManifestFieldMissing, "display_name"},
        {"a numeric description", nullptr, {{"description", 1}}, ModOpenError::ManifestFieldTypeIncorrect, "description"},
        {"descriptions",
         nullptr,
         {{"description", "Long"}, {"short_description", "Short"}},
         ModOpenError::Good,
         "",
         [](M m) {
             EXPECT_EQ(m.description, "Long");
             EXPECT_EQ(m.short_description, "Short");
         }},
        {"version 1.0", nullptr, {{"version", "1.0"}}, ModOpenError::VersionStringInvalid, "1.0"},
        {"version as a number", nullptr, {{"version", 1}}, ModOpenError::ManifestFieldTypeIncorrect, "version"},
        {"version 65536.0.0", nullptr, {{"version", "65536.0.0"}}, ModOpenError::VersionStringInvalid, "65536.0.0"},
        {"version 0.0.65535",
         nullptr,
         {{"version", "0.0.65535"}},
         ModOpenError::Good,
         "",
         [](M m) {
             EXPECT_EQ(m.version, (Version{0, 0, 65535, {}}));
         }},
        {"version 1.2.3.4", nullptr, {{"version", "1.2.3.4"}}, ModOpenError::VersionStringInvalid, "1.2.3.4"},
        {"no version", nullptr, {{"version", nullptr}}, ModOpenError::ManifestFieldMissing, "version"},
        {"authors with a number", nullptr, {{"authors", {"Ann", 3}}}, ModOpenError::ManifestFieldTypeIncorrect, "authors"},
        {"no authors", nullptr, {{"authors", nullptr}}, ModOpenError::ManifestFieldMissing, "authors"},
        {"empty authors",
         nullptr,
         {{"authors", json::array()}},
         ModOpenError::Good,
         "",
         [](M m) { EXPECT_TRUE(m.authors.empty()); }},
        {"no minimum version",
         nullptr,
         {{"minimum_kestro_version", nullptr}},
         ModOpenError::ManifestFieldMissing,
         "minimum_kestro_version"},
        {"a bad minimum version",
         nullptr,
         {{"minimum_kestro_version", "v1.0.0"}},
         ModOpenError::MinimumVersionStringInvalid,
         "v1.0.0"},
        {"the switches",
         nullptr,
         {{"enabled_by_default", false}, {"custom_gamemode", true}},
         ModOpenError::Good,
         "",
         [](M m) {
             EXPECT_FALSE(m.enabled_by_default);
             EXPECT_TRUE(m.custom_gamemode);
         }},
        {"a game mode switch as text",
         nullptr,
         {{"custom_gamemode", "true"}},
         ModOpenError::ManifestFieldTypeIncorrect,
         "custom_gamemode"},
        {"dependencies",
         nullptr,
         {{"dependencies", {"other_mod", "newer:1.2.0", "*", "both"}}, {"optional_dependencies", {"both:2.0.0", "."}}},
         ModOpenError::Good,
         "",
         [](M m) {
             ASSERT_EQ(m.dependencies.size(), 6u);
             EXPECT_EQ(m.dependencies[0].mod_id, "other_mod");
             EXPECT_EQ(m.dependencies[0].version, (Version{0, 0, 0, {}}));
             EXPECT_FALSE(m.dependencies[0].optional);
             EXPECT_EQ(m.dependencies[1].version, (Version{1, 2, 0, {}}));
             EXPECT_EQ(m.dependencies[2].mod_id, "*");
             EXPECT_EQ(m.dependencies[4].mod_id, "both");
             EXPECT_TRUE(m.dependencies[4].optional);
             EXPECT_EQ(m.dependencies[4].version, (Version{2, 0, 0, {}}));
             EXPECT_EQ(m.dependencies_by_id.at("both"), 3u) << "the required entry";
             EXPECT_EQ(m.dependencies_by_id.at("."), 5u);
         }},
        {"a dash in a dependency",
         nullptr,
         {{"dependencies", {"other-mod"}}},
         ModOpenError::DependencyStringInvalid,
         "other-mod"},
        {"a colon and nothing else",
         nullptr,
         {{"optional_dependencies", {"other_mod:"}}},
         ModOpenError::DependencyStringInvalid,
         "other_mod:"},
        {"a digit first", nullptr, {{"dependencies", {"9lives"}}}, ModOpenError::DependencyStringInvalid, "9lives"},
        {"dependencies as text",
         nullptr,
         {{"dependencies", "other_mod"}},
         ModOpenError::ManifestFieldTypeIncorrect,
         "dependencies"},
        {"native libraries in key order",
         R"({"game_id": "mm", "id": "a", "display_name": "A", "version": "1.0.0",
            "authors": [], "minimum_kestro_version": "0.0.0", "native_libraries": {"b": ["f"], "a": [], "b": ["g"]}})",
         {},
         ModOpenError::Good,
         "",
         [](M m) {
             ASSERT_EQ(m.native_libraries.size(), 2u);
             EXPECT_EQ(m.native_libraries[0].name, "a");
             EXPECT_TRUE(m.native_libraries[0].exports.empty());
             EXPECT_EQ(m.native_libraries[1].name, "b");
             EXPECT_EQ(m.native_libraries[1].exports, std::vector<std::string>{"g"}) << "the last of a repeated key";
         }},
        {"a native library of numbers",
         nullptr,
         {{"native_libraries", {{"lib", {1}}}}},
         ModOpenError::ManifestFieldTypeIncorrect,
         "native_libraries"},
        {"native libraries as a list",
         nullptr,
         {{"native_libraries", {"lib"}}},
         ModOpenError::ManifestFieldTypeIncorrect,
         "native_libraries"},
        {"a config schema",
         nullptr,
         {{"config_schema", {{"options", {{{"id", "o"}, {"name", "O"}, {"type", "Bool"}}}}}}},
         ModOpenError::Good,
         ""},
        {"a config schema without options",
         nullptr,
         {{"config_schema", json::object()}},
         ModOpenError::ConfigSchemaFieldMissing,
         "options"},
        {"a config schema that is text",
         nullptr,
         {{"config_schema", "none"}},
         ModOpenError::ManifestFieldTypeIncorrect,
         "config_schema"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mods::ModManifest manifest;
        config::Config config;
        std::string error_param = "untouched";
        EXPECT_EQ(mods::parse_mod_manifest(manifest, text_of(c), error_param, &config), c.code);
        EXPECT_EQ(error_param, c.error_param.empty() ? "untouched" : c.error_param) << "written only on failure";
        if (c.check) c.check(manifest);
    }
}

TEST(ModManifestTest, TheSchemaFillsTheConfigOnlyWhenOneIsGiven) {
    json document = json::parse(kBase);
    document["config_schema"] = {{"options", {{{"id", "o"}, {"name", "O"}, {"type", "Bool"}, {"default", true}}}}};
    const std::string patched = document.dump();
    const std::vector<std::uint8_t> bytes(patched.begin(), patched.end());
    std::string error_param;
    mods::ModManifest with_config;
    config::Config config;
    ASSERT_EQ(mods::parse_mod_manifest(with_config, bytes, error_param, &config), ModOpenError::Good);
    EXPECT_EQ(config.get_option_value("o"), config::ConfigValue(true));
    mods::ModManifest without;
    EXPECT_EQ(mods::parse_mod_manifest(without, bytes, error_param, nullptr), ModOpenError::Good);
}

TEST(ModManifestTest, AFreshManifestHasNoVersionsAndNoSwitches) {
    const mods::ModManifest manifest;
    EXPECT_EQ(manifest.version, (Version{-1, -1, -1, {}}));
    EXPECT_EQ(manifest.minimum_kestro_version, (Version{-1, -1, -1, {}}));
    EXPECT_FALSE(manifest.enabled_by_default);
    EXPECT_FALSE(manifest.custom_gamemode);
    EXPECT_EQ(manifest.file_handle, nullptr);
}

}  // namespace
