#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kestro/mod_context.h"
#include "kestro/mod_handle.h"
#include "mod_test_mods.h"
#include "platform/message_box.h"

using namespace kestro;
using mod_test::add_mod;

namespace {

TEST(ModContextTest, AFreshContextHasTheTwoContentTypesTheNkmContainerAndNothingElse) {
    ModContext context;
    ASSERT_EQ(context.content_types().size(), 2u);
    EXPECT_EQ(context.content_types()[0].content_filename, "mod_syms.bin");
    EXPECT_EQ(context.content_types()[1].content_filename, "patch.bps");
    EXPECT_EQ(context.mod_syms_content_type(), 0u);
    EXPECT_EQ(context.patch_bps_content_type(), 1u);
    EXPECT_FALSE(context.content_types()[0].allow_runtime_toggle);
    EXPECT_TRUE(context.content_types()[0].on_enabled);
    EXPECT_FALSE(context.content_types()[1].on_enabled);
    const ModContainerType* nkm = context.find_container_type(".nkm");
    ASSERT_NE(nkm, nullptr);
    EXPECT_TRUE(nkm->supported_content_types.empty());
    EXPECT_TRUE(nkm->requires_manifest);
    EXPECT_EQ(context.opened_mod_count(), 0u);
    EXPECT_FALSE(context.get_game_index("mm"));
    EXPECT_EQ(context.loaded_game_index(), -1);
    EXPECT_EQ(context.get_latest_game_mode(), "");
}

TEST(ModContextTest, RefusedContainerRegistrationsStoreNothing) {
    struct Case {
        std::string extension;
        std::vector<std::size_t> content_types;
        std::string stored_as;
    };
    const Case cases[] = {
        {"n.km", {}, ".n.km"}, {".zip", {}, "..zip"}, {"zip", {0, 2}, ".zip"},  // only two content types exist
    };
    for (const Case& c : cases) {
        ModContext context;
        EXPECT_FALSE(context.register_container_type(c.extension, c.content_types, false)) << c.extension;
        EXPECT_EQ(context.find_container_type(c.stored_as), nullptr) << c.extension;
    }
    ModContext context;
    EXPECT_FALSE(context.register_container_type("nkm", {1}, false));
    EXPECT_TRUE(context.find_container_type(".nkm")->requires_manifest) << "the first registration stays";
    EXPECT_TRUE(context.find_container_type(".nkm")->supported_content_types.empty());
    EXPECT_TRUE(context.register_container_type("zip", {0, 1}, false));
    ASSERT_NE(context.find_container_type(".zip"), nullptr);
    EXPECT_EQ(context.find_container_type(".zip")->supported_content_types, (std::vector<std::size_t>{0, 1}));
}

TEST(ModContextTest, GameIdsKeepTheirFirstIndex) {
    ModContext context;
    for (const char* id : {"A", "B", "A"}) context.register_game_id(id);
    EXPECT_EQ(context.get_game_index("A"), 0u);
    EXPECT_EQ(context.get_game_index("B"), 1u);
    EXPECT_FALSE(context.get_game_index("C"));
}

TEST(ModContextTest, UnknownIdsGetEmptyAnswersWhoseReferencesStayValid) {
    ModContext context;
    const std::vector<std::uint8_t>& thumbnail = context.get_mod_thumbnail("nobody");
    const config::ConfigSchema& schema = context.get_mod_config_schema("nobody");
    add_mod(context, {"known", "/mods/known.nkm", {"mm"}});
    for (const char* id : {"nobody", "", "KNOWN"}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(context.get_mod_details(id));
        EXPECT_EQ(context.get_mod_order_index(id), -1);
        EXPECT_EQ(context.get_mod_config(id), nullptr);
        EXPECT_EQ(context.get_mod_path_for_id(id), std::filesystem::path());
        EXPECT_FALSE(context.is_mod_enabled(id));
        EXPECT_FALSE(context.is_mod_installed(id));
        EXPECT_EQ(context.get_known_issue(id), 0);
        EXPECT_EQ(&context.get_mod_thumbnail(id), &thumbnail);
        EXPECT_EQ(&context.get_mod_config_schema(id), &schema);
    }
    EXPECT_TRUE(thumbnail.empty());
    EXPECT_TRUE(schema.options.empty());
    context.reset();
    EXPECT_EQ(&context.get_mod_thumbnail("known"), &thumbnail);
    EXPECT_TRUE(thumbnail.empty());
}

TEST(ModContextTest, KnownModsAnswerByIdIndexAndFileName) {
    ModContext context;
    const std::size_t first = add_mod(context, {"first", "/mods/first.nkm", {"mm"}, {}, {2, 1, 0, "-rc1"}});
    const std::size_t second = add_mod(context, {"second", "/mods/second_folder", {"mm"}});
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 1u);

    EXPECT_EQ(context.get_mod_id_for_path("first.nkm"), "first");
    EXPECT_EQ(context.get_mod_id_for_path("second_folder"), "second");
    EXPECT_EQ(context.get_mod_id_for_path("/mods/first.nkm"), "") << "a full path finds nothing";
    EXPECT_EQ(context.get_mod_path_for_id("second"), std::filesystem::path("/mods/second_folder"));
    EXPECT_EQ(context.get_mod_order_index("second"), 1);
    EXPECT_EQ(context.get_mod_id(0), "first");
    EXPECT_EQ(context.get_mod_display_name(1), "second display");
    EXPECT_EQ(context.get_mod_version(0), (Version{2, 1, 0, "-rc1"}));
    EXPECT_EQ(context.get_mod_thumbnail("first").size(), 4u);
    ASSERT_NE(context.get_mod_config("first"), nullptr);
    EXPECT_EQ(context.get_mod_config_schema("first").options.size(), 1u);
    EXPECT_TRUE(context.has_mod_version("first", {2, 1, 0, {}})) << "the suffix takes no part";
    EXPECT_FALSE(context.has_mod_version("first", {2, 1, 1, {}}));

    // Out-of-range indices give empty answers.
    EXPECT_EQ(context.get_mod_id(2), "");
    EXPECT_EQ(context.get_mod_display_name(2), "");
    EXPECT_EQ(context.get_mod_path(2), std::filesystem::path());
    EXPECT_EQ(context.get_mod_version(2), Version{});
}

TEST(ModContextTest, ConfigValuesByIndexWithOnePastTheEndEmpty) {
    ModContext context;
    add_mod(context, {"a", "/mods/a", {"mm"}});
    EXPECT_EQ(context.get_config_value(0, "flag"), config::ConfigValue(true));
    context.get_mod_config("a")->set_option_value("flag", false);
    EXPECT_EQ(context.get_config_value(0, "flag"), config::ConfigValue(false));
    EXPECT_EQ(context.get_config_value(1, "flag").index(), 0u);
}

TEST(ModContextTest, DetailsForTheEmptyARegisteredAndAnUnregisteredGameId) {
    ModContext context;
    add_mod(context,
            {"a", "/mods/a", {"mm"}, {{"b", {1, 2, 0, {}}, false}, {"c", {-1, -1, -1, {}}, true}}, {1, 0, 0, {}}, true});
    add_mod(context, {"b", "/mods/b", {"oot"}});
    add_mod(context, {"c", "/mods/c", {"mm", "oot"}});

    auto ids = [](const std::vector<mods::ModDetails>& details) {
        std::vector<std::string> out;
        for (const auto& d : details) out.push_back(d.mod_id);
        return out;
    };
    EXPECT_EQ(ids(context.get_mod_details_for_game("")), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(ids(context.get_mod_details_for_game("mm")), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(ids(context.get_mod_details_for_game("oot")), (std::vector<std::string>{"b", "c"}));
    EXPECT_TRUE(context.get_mod_details_for_game("sm64").empty());

    const mods::ModDetails a = *context.get_mod_details("a");
    EXPECT_EQ(a.display_name, "a display");
    EXPECT_TRUE(a.authors.empty());
    EXPECT_TRUE(a.custom_gamemode);
    EXPECT_TRUE(a.enabled_by_default);
    EXPECT_TRUE(a.runtime_toggleable) << "a mod without content types";
    ASSERT_EQ(a.dependencies.size(), 2u);
    EXPECT_FALSE(a.dependencies[0].optional);
    EXPECT_EQ(a.dependencies[0].version, (Version{1, 2, 0, {}}));
    EXPECT_TRUE(a.dependencies[1].optional);
}

TEST(ModContextTest, ContentTypesDecideWhetherAModMayBeSwitchedWhileAGameRuns) {
    ModContext context;
    ModContentType toggleable;
    toggleable.content_filename = "textures.bin";
    toggleable.allow_runtime_toggle = true;
    const std::size_t textures = context.register_content_type(toggleable);
    EXPECT_EQ(textures, 2u);
    add_mod(context, {"tex", "/mods/tex", {"mm"}, {}, {1, 0, 0, {}}, false, {textures}});
    add_mod(context, {"code", "/mods/code", {"mm"}, {}, {1, 0, 0, {}}, false, {textures, 0}});
    EXPECT_TRUE(context.get_mod_details("tex")->runtime_toggleable);
    EXPECT_FALSE(context.get_mod_details("code")->runtime_toggleable);
}

TEST(ModContextTest, ResetForgetsModsButKeepsGameIdsAndTheLatestGameMode) {
    ModContext context;
    context.register_game_id("mm");
    add_mod(context, {"a", "/mods/a", {"mm"}});
    context.opened_mod_ids().insert("a");
    context.set_latest_game_mode("randomizer");
    context.reset();
    EXPECT_EQ(context.opened_mod_count(), 0u);
    EXPECT_FALSE(context.get_mod_details("a"));
    EXPECT_EQ(context.get_mod_id_for_path("a"), "");
    EXPECT_TRUE(context.opened_mod_ids().empty());
    EXPECT_TRUE(context.get_mod_details_for_game("").empty());
    EXPECT_EQ(context.get_game_index("mm"), 0u);
    EXPECT_EQ(context.get_latest_game_mode(), "randomizer");
    add_mod(context, {"b", "/mods/b", {"mm"}});
    EXPECT_EQ(context.get_mod_order_index("b"), 0) << "indices start over";
}

TEST(ModContextTest, KnownIssuesCoverVersionsUpToTheirOwnOrEveryVersion) {
    ModContext context;
    context.set_known_issue("old", {2, {1, 2, 0, {}}});
    context.set_known_issue("any", {3, {-1, -1, -1, {}}});
    context.set_known_issue("none", {0, {-1, -1, -1, {}}});
    struct Case {
        const char* id;
        Version version;
        bool expected;
    };
    const Case cases[] = {
        {"old", {1, 2, 0, "-beta"}, true}, {"old", {1, 1, 9, {}}, true},  {"old", {1, 2, 1, {}}, false},
        {"old", {1, 10, 0, {}}, false},    {"any", {99, 0, 0, {}}, true}, {"none", {0, 0, 0, {}}, false},
        {"other", {0, 0, 0, {}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(context.has_known_issue(c.id, c.version), c.expected) << c.id << " " << to_string(c.version);
    }
    EXPECT_EQ(context.get_known_issue("old"), 2);
    EXPECT_EQ(context.get_known_issue("none"), 0);
}

TEST(ModVersionTest, TextsAndComparisonsIgnoringTheSuffix) {
    const std::pair<Version, const char*> texts[] = {
        {{0, 1, 9, {}}, "0.1.9"},
        {{-1, -1, -1, {}}, "-1.-1.-1"},
        {{1, 2, 3, "-beta"}, "1.2.3-beta"},
    };
    for (const auto& [version, text] : texts) EXPECT_EQ(to_string(version), text);

    struct Case {
        Version a, b;
        int sign;
    };
    const Case cases[] = {
        {{1, 2, 3, "-beta"}, {1, 2, 3, {}}, 0},
        {{1, 10, 0, {}}, {1, 2, 0, {}}, 1},
        {{0, 1, 9, {}}, {0, 2, 0, {}}, -1},
        {{-1, -1, -1, {}}, {0, 0, 0, {}}, -1},
    };
    for (const Case& c : cases) {
        const int result = mods::compare_versions(c.a, c.b);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << to_string(c.a) << " vs " << to_string(c.b);
    }
}

std::vector<std::string> g_boxes;
void capture_box(const char*, const char* text) { g_boxes.emplace_back(text); }

TEST(TexturePackToggleTest, OnlyTheSpecialIdOnABoolOrATwoChoiceEnumIsTheSwitch) {
    platform::set_message_box_func(capture_box);
    const std::string id = "_kestro_texture_pack_enabled";
    const std::string prefix =
        "Mod has the special config option id for enabling an HD texture pack (\"_kestro_texture_pack_enabled\"), ";
    auto make = [](const std::string& option_id, config::ConfigOptionType type, std::size_t choices) {
        config::ConfigOption option;
        option.id = option_id;
        option.type = type;
        if (type == config::ConfigOptionType::Enum) {
            config::ConfigOptionEnumData data;
            for (std::size_t i = 0; i < choices; ++i)
                data.options.push_back({static_cast<std::uint32_t>(i), "k" + std::to_string(i), "n"});
            option.data = data;
        } else if (type == config::ConfigOptionType::Number) {
            option.data = config::ConfigOptionNumberData{};
        } else if (type == config::ConfigOptionType::String) {
            option.data = config::ConfigOptionStringData{};
        }
        return option;
    };
    struct Case {
        config::ConfigOption option;
        bool is_switch;
        std::string message;  // shown once when reporting; "" for none
    };
    const Case cases[] = {
        {make(id, config::ConfigOptionType::Bool, 0), true, ""},
        {make(id, config::ConfigOptionType::Enum, 2), true, ""},
        {make(id, config::ConfigOptionType::Enum, 3), false,
         prefix + "but the config option doesn't have exactly 2 values."},
        {make(id, config::ConfigOptionType::Number, 0), false, prefix + "but the config option is not an enum."},
        {make(id, config::ConfigOptionType::String, 0), false, prefix + "but the config option is not an enum."},
        {make("texture_pack", config::ConfigOptionType::Bool, 0), false, ""},
        {make("texture_pack", config::ConfigOptionType::Number, 0), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option.id + " type " + std::to_string(static_cast<int>(c.option.type)));
        g_boxes.clear();
        EXPECT_EQ(c.option.is_texture_pack_toggle(false), c.is_switch);
        EXPECT_TRUE(g_boxes.empty());
        EXPECT_EQ(c.option.is_texture_pack_toggle(true), c.is_switch);
        if (c.message.empty()) {
            EXPECT_TRUE(g_boxes.empty());
        } else {
            EXPECT_EQ(g_boxes, std::vector<std::string>{c.message});
        }
    }
    platform::set_message_box_func(nullptr);
}

}  // namespace
