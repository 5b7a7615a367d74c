#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kestro/app_folder.h"
#include "kestro/mod_context.h"
#include "kestro/mod_handle.h"
#include "mod_test_mods.h"

using namespace kestro;
using mod_test::add_mod;
using mod_test::ModSetup;
using mod_test::needs;

namespace {

using Ids = std::vector<std::string>;

Ids sorted(Ids ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

Ids enabled_of(const ModContext& context, const Ids& candidates, bool automatic) {
    Ids out;
    for (const std::string& id : candidates) {
        if (automatic ? context.is_mod_auto_enabled(id) : context.is_mod_enabled(id)) out.push_back(id);
    }
    return out;
}

ModSetup mod(const std::string& id, std::vector<mods::ModDependency> dependencies = {}) {
    return {id, "/mods/" + id, {"mm"}, std::move(dependencies)};
}

TEST(ModEnablingTest, DependenciesSwitchOnWithTheModsThatNeedThem) {
    struct Step {
        std::string id;
        bool enabled;
    };
    struct Case {
        const char* name;
        std::vector<ModSetup> mods;
        std::vector<Step> steps;
        Ids enabled;
        Ids auto_enabled;
    };
    const Case cases[] = {
        {"a chain", {mod("A", {needs("B")}), mod("B", {needs("C")}), mod("C")}, {{"A", true}}, {"A"}, {"B", "C"}},
        {"a chain switched off again",
         {mod("A", {needs("B")}), mod("B", {needs("C")}), mod("C")},
         {{"A", true}, {"A", false}},
         {},
         {}},
        {"the player also enables the needed mod",
         {mod("A", {needs("B")}), mod("B")},
         {{"A", true}, {"B", true}},
         {"A", "B"},
         {"B"}},
        {"disabling the mod that needs it",
         {mod("A", {needs("B")}), mod("B")},
         {{"A", true}, {"B", true}, {"A", false}},
         {"B"},
         {}},
        {"disabling the needed mod keeps it on",
         {mod("A", {needs("B")}), mod("B")},
         {{"A", true}, {"B", true}, {"B", false}},
         {"A"},
         {"B"}},
        {"an optional dependency enables nothing",
         {mod("A", {needs("B", {-1, -1, -1, {}}, true)}), mod("B")},
         {{"A", true}},
         {"A"},
         {}},
        {"a missing dependency is auto-enabled all the same", {mod("A", {needs("gone")})}, {{"A", true}}, {"A"}, {"gone"}},
        {"two mods need one",
         {mod("A", {needs("C")}), mod("B", {needs("C")}), mod("C")},
         {{"A", true}, {"B", true}, {"A", false}},
         {"B"},
         {"C"}},
        {"a dependency cycle", {mod("A", {needs("B")}), mod("B", {needs("A")})}, {{"A", true}}, {"A"}, {"A", "B"}},
        {"a dependency with a known issue at its needed version",
         {mod("A", {needs("bad", {1, 0, 0, {}}), needs("B")}), mod("bad"), mod("B")},
         {{"A", true}},
         {"A"},
         {"B"}},
        {"a mod with a known issue stays off", {mod("bad")}, {{"bad", true}}, {}, {}},
        {"an unknown id changes nothing", {mod("A")}, {{"nobody", true}}, {}, {}},
    };
    const Ids all = {"A", "B", "C", "bad", "gone", "nobody"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModContext context;
        context.set_known_issue("bad", {2, {1, 5, 0, {}}});
        for (const ModSetup& setup : c.mods) add_mod(context, setup);
        for (const Step& step : c.steps) context.enable_mod(step.id, step.enabled, false);
        EXPECT_EQ(enabled_of(context, all, false), sorted(c.enabled));
        EXPECT_EQ(enabled_of(context, all, true), sorted(c.auto_enabled));
        EXPECT_EQ(context.mod_list_save_requests(), 0u) << "no save was asked for";
    }
}

TEST(ModEnablingTest, SavingIsAskedForEvenWhenNothingChanges) {
    ModContext context;
    add_mod(context, mod("A"));
    context.enable_mod("A", true, true);
    EXPECT_EQ(context.mod_list_save_requests(), 1u);
    context.enable_mod("A", true, true);
    EXPECT_EQ(context.mod_list_save_requests(), 2u);
    EXPECT_TRUE(context.is_mod_enabled("A"));
    context.enable_mod("nobody", true, true);
    EXPECT_EQ(context.mod_list_save_requests(), 2u) << "an unknown id posts nothing";
}

struct Recorder {
    Ids log;
    ModContentType type(const std::string& file, bool runtime_toggle) {
        ModContentType t;
        t.content_filename = file;
        t.allow_runtime_toggle = runtime_toggle;
        t.on_enabled = [this](ModContext&, const ModHandle& m) { log.push_back("on " + m.manifest.mod_id); };
        t.on_disabled = [this](ModContext&, const ModHandle& m) { log.push_back("off " + m.manifest.mod_id); };
        t.on_reordered = [this](ModContext&) { log.push_back("moved"); };
        return t;
    }
};

TEST(ModEnablingTest, WhileAGameRunsOnlySwitchableModsOfThatGameChangeAndTheirCallbacksRun) {
    Recorder recorder;
    ModContext context;
    const std::size_t textures = context.register_content_type(recorder.type("textures.bin", true));
    const std::size_t code = context.mod_syms_content_type();
    const std::size_t patch = context.patch_bps_content_type();
    add_mod(context, {"tex", "/mods/tex", {"mm"}, {needs("texdep"), needs("plain")}, {1, 0, 0, {}}, false, {textures}});
    add_mod(context, {"texdep", "/mods/texdep", {"mm"}, {}, {1, 0, 0, {}}, false, {textures}});
    add_mod(context, {"plain", "/mods/plain", {"mm"}});
    add_mod(context, {"code", "/mods/code", {"mm"}, {}, {1, 0, 0, {}}, false, {code}});
    add_mod(context, {"patch", "/mods/patch", {"mm"}, {}, {1, 0, 0, {}}, false, {patch}});
    add_mod(context, {"other", "/mods/other", {"oot"}, {}, {1, 0, 0, {}}, false, {textures}});
    context.set_loaded_game_index(static_cast<std::int64_t>(*context.get_game_index("mm")));

    struct Step {
        std::string id;
        bool enabled;
        bool now_enabled;
        Ids callbacks;
    };
    const Step steps[] = {
        {"code", true, false, {}},
        {"patch", true, false, {}},
        {"other", true, false, {}},
        {"plain", true, true, {}},
        {"tex", true, true, {"on tex", "on texdep"}},
        {"tex", false, false, {"off tex", "off texdep"}},
        {"plain", false, false, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.id + (step.enabled ? " on" : " off"));
        recorder.log.clear();
        context.enable_mod(step.id, step.enabled, false);
        EXPECT_EQ(context.is_mod_enabled(step.id), step.now_enabled);
        EXPECT_EQ(recorder.log, step.callbacks);
    }
    EXPECT_FALSE(context.is_mod_auto_enabled("texdep"));

    // Before the game runs the same mods switch without callbacks.
    context.set_loaded_game_index(-1);
    recorder.log.clear();
    context.enable_mod("tex", true, false);
    context.enable_mod("code", true, false);
    EXPECT_TRUE(context.is_mod_enabled("code"));
    EXPECT_TRUE(context.is_mod_auto_enabled("texdep"));
    EXPECT_TRUE(recorder.log.empty());
}

TEST(ModEnablingTest, DependencyStatusComparesTheLoadedVersionNumberByNumber) {
    struct Case {
        Version loaded;  // major -1: not loaded
        std::string dependency;
        std::uint32_t status;
    };
    const Case cases[] = {
        {{1, 10, 0, {}}, "B", 0}, {{1, 2, 0, "-rc1"}, "B", 0}, {{1, 1, 9, {}}, "B", 3},   {{0, 99, 99, {}}, "B", 3},
        {{-1, 0, 0, {}}, "B", 2}, {{1, 10, 0, {}}, "C", 1},    {{0, 0, 0, {}}, "any", 0},  // no needed version: every
                                                                                           // version meets it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(to_string(c.loaded) + " " + c.dependency);
        ModContext context;
        add_mod(context, mod("A", {needs("B", {1, 2, 0, {}}), needs("any", {-1, -1, -1, {}}, true)}));
        add_mod(context, {"B", "/mods/B", {"mm"}, {}, c.loaded});
        add_mod(context, {"any", "/mods/any", {"mm"}, {}, c.loaded});
        if (c.loaded.major != -1) {
            context.set_loaded_mod_index("B", 1);
            context.set_loaded_mod_index("any", 2);
        }
        EXPECT_EQ(context.get_dependency_status(0, c.dependency), c.status);
    }
}

TEST(ModEnablingTest, LoadingChecksTheMinimumProgramVersion) {
    const Version program = get_project_version();
    set_project_version({0, 1, 9, {}});
    struct Case {
        Version minimum;
        std::uint32_t result;
        std::string text;
    };
    const Case cases[] = {
        {{0, 2, 0, {}}, 2, "0.2.0"}, {{0, 1, 10, "-beta"}, 2, "0.1.10-beta"},
        {{0, 1, 9, {}}, 0, ""},      {{0, 1, 9, "-rc1"}, 0, ""},
        {{0, 0, 0, {}}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(to_string(c.minimum));
        ModContext context;
        add_mod(
            context,
            {"code", "/mods/code", {"mm"}, {}, {1, 0, 0, {}}, false, {context.mod_syms_content_type()}, true, c.minimum});
        context.set_loaded_mod_index("code", 0);
        ModHandle& handle = *context.get_mod_handle(0);
        handle.section_load_addresses = {0x81000000u};
        std::string text;
        EXPECT_EQ(context.load_mod_content(handle, text), c.result);
        EXPECT_EQ(text, c.text);
        EXPECT_TRUE(handle.section_load_addresses.empty());
        // A loaded mod with symbols is handed to the code loader.
        EXPECT_EQ(context.code_mod_indices(), c.result == 0 ? std::vector<std::size_t>{0} : std::vector<std::size_t>{});
    }
    set_project_version(program);
}

TEST(ModEnablingTest, GameModeModsCountWhenEnabledOrAutoEnabled) {
    ModContext context;
    add_mod(context, {"A", "/mods/A", {"mm"}, {needs("B")}, {1, 0, 0, {}}, true});
    add_mod(context, {"B", "/mods/B", {"mm"}, {}, {1, 0, 0, {}}, true});
    add_mod(context, {"C", "/mods/C", {"mm"}, {}, {1, 0, 0, {}}, true});
    add_mod(context, {"D", "/mods/D", {"mm"}});
    add_mod(context, {"E", "/mods/E", {"oot"}, {}, {1, 0, 0, {}}, true});
    context.enable_mod("A", true, false);
    context.enable_mod("D", true, false);
    context.enable_mod("E", true, false);
    struct Case {
        std::string game;
        bool include_disabled;
        std::size_t count;
    };
    const Case cases[] = {
        {"mm", false, 2}, {"mm", true, 3}, {"", false, 3}, {"", true, 4}, {"oot", false, 1}, {"sm64", true, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(context.count_game_mode_mods(c.game, c.include_disabled), c.count) << c.game << " " << c.include_disabled;
    }
}

TEST(ModEnablingTest, MovingAModPlacesItAmongTheGamesModsAndAsksForOneSave) {
    struct Case {
        bool other_game_between;  // opened A, B, X (another game's), C, D instead of A, B, C, D
        std::string game;
        std::string id;
        std::size_t position;
        Ids order;
    };
    const Case cases[] = {
        {false, "mm", "A", 2, {"B", "C", "A", "D"}},
        {false, "mm", "D", 1, {"A", "D", "B", "C"}},
        {false, "mm", "B", 10, {"A", "C", "D", "B"}},
        {false, "mm", "A", 0, {"A", "B", "C", "D"}},
        {false, "mm", "C", 0, {"C", "A", "B", "D"}},
        {true, "mm", "A", 2, {"B", "X", "C", "A", "D"}},
        {true, "mm", "D", 1, {"A", "D", "B", "X", "C"}},
        {true, "mm", "B", 10, {"A", "X", "C", "D", "B"}},
        // Every mod counts for the empty game id; none for an unregistered one.
        {true, "", "D", 2, {"A", "B", "D", "X", "C"}},
        {true, "sm64", "A", 0, {"B", "X", "C", "D", "A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game + " " + c.id + " to " + std::to_string(c.position) + (c.other_game_between ? " mixed" : ""));
        Recorder recorder;
        ModContext context;
        const std::size_t textures = context.register_content_type(recorder.type("textures.bin", true));
        for (const char* id : {"A", "B"}) add_mod(context, mod(id));
        if (c.other_game_between) add_mod(context, {"X", "/mods/X", {"oot"}});
        add_mod(context, {"C", "/mods/C", {"mm"}, {}, {1, 0, 0, {}}, false, {textures}});
        add_mod(context, mod("D"));
        context.set_mod_order(c.game, c.id, c.position);
        Ids order;
        for (const mods::ModDetails& d : context.get_mod_details_for_game("")) order.push_back(d.mod_id);
        EXPECT_EQ(order, c.order);
        for (std::size_t i = 0; i < order.size(); ++i) {
            const std::string id = context.get_mod_id(i);
            const auto place = std::find(order.begin(), order.end(), id) - order.begin();
            EXPECT_EQ(context.get_mod_order_position(i), place) << id;
        }
        EXPECT_EQ(context.mod_list_save_requests(), 1u);
        EXPECT_EQ(recorder.log, c.id == "C" ? Ids{"moved"} : Ids{}) << "the moved mod's content types are told";
    }
    ModContext context;
    add_mod(context, mod("A"));
    context.set_mod_order("mm", "nobody", 0);
    EXPECT_EQ(context.mod_list_save_requests(), 0u) << "an unknown id posts nothing";
}

}  // namespace
