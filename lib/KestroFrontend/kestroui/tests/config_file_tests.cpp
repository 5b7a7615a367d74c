#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "kestro/app_folder.h"
#include "kestroui/config/config.h"
#include "velmoran_test/files.h"

namespace fs = std::filesystem;
using kestro::config::Config;
using kestro::config::ConfigValue;
using kestro::config::OptionChangeContext;

namespace {

using velmoran_test::read_file;

void write_file(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

// Each test gets its own app folder.
class ConfigFile : public testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "velmoran-config-XXXXXX").string();
        dir_ = mkdtemp(templ.data());
        kestro::set_app_folder(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

Config make_graphics() {
    Config config("Graphics", "graphics", true);
    config.add_enum_option("api_option", "Graphics API", "",
                           {{0, "Auto", "Auto"}, {1, "D3D12", "D3D12"}, {2, "Vulkan", "Vulkan"}}, 0, false);
    config.add_number_option("rr_manual_value", "Manual Framerate", "", 20.0, 360.0, 1.0, 0, false, 60.0, false);
    config.add_number_option("gamma", "Gamma", "", 0.5, 3.0, 0.1, 1, false, 1.0, false);
    config.add_bool_option("developer_mode", "Developer", "", false, true);
    config.add_string_option("note", "Note", "", "", false);
    return config;
}

}  // namespace

TEST_F(ConfigFile, FirstStartWritesTheDefaultsWithoutReportingLoads) {
    Config sound("Sound", "sound", false);
    sound.add_percent_option("main_volume", "Main Volume", "", 100.0, false);
    int changes = 0, saves = 0, loads = 0;
    sound.add_option_change_callback("main_volume", [&](ConfigValue, ConfigValue, OptionChangeContext) { ++changes; });
    sound.save_callback = [&] { ++saves; };
    sound.load_callback = [&] { ++loads; };

    EXPECT_TRUE(sound.load_config());
    EXPECT_EQ(read_file(dir_ / "sound.json"), "{\n    \"main_volume\": 100\n}");
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(loads, 0);
}

TEST_F(ConfigFile, LoadsEachMemberByItsTypeAndFallsBackToDefaults) {
    write_file(dir_ / "graphics.json", R"({"api_option": "vULKAN", "rr_manual_value": 55.9, "gamma": "2.0",
                                           "developer_mode": 1, "note": "hi", "stale": 3})");
    Config config = make_graphics();
    config.set_option_value("gamma", 2.5);  // a pending value is replaced by the file's
    std::vector<std::pair<std::string, OptionChangeContext>> loaded;
    for (const char* id : {"api_option", "note"}) {
        config.add_option_change_callback(id, [&loaded, id](ConfigValue n, ConfigValue o, OptionChangeContext c) {
            EXPECT_EQ(n, o);
            loaded.emplace_back(id, c);
        });
    }
    int load_callbacks = 0;
    config.load_callback = [&] { ++load_callbacks; };

    ASSERT_TRUE(config.load_config());
    EXPECT_EQ(config.get_option_value("api_option"), ConfigValue(2u));
    EXPECT_EQ(config.get_option_value("rr_manual_value"), ConfigValue(55.9));
    EXPECT_EQ(config.get_option_value("gamma"), ConfigValue(1.0));             // a string is no number
    EXPECT_EQ(config.get_option_value("developer_mode"), ConfigValue(false));  // 1 is no bool
    EXPECT_EQ(config.get_temp_option_value("note"), ConfigValue(std::string("hi")));
    EXPECT_FALSE(config.is_dirty());
    EXPECT_EQ(load_callbacks, 1);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0], std::make_pair(std::string("api_option"), OptionChangeContext::Load));

    // The save cuts whole-number options toward zero and drops unknown members.
    ASSERT_TRUE(config.save_config());
    const auto saved = nlohmann::json::parse(read_file(dir_ / "graphics.json"));
    EXPECT_EQ(saved, nlohmann::json::parse(R"({"api_option": "Vulkan", "rr_manual_value": 55, "gamma": 1.0,
                                               "developer_mode": false, "note": "hi"})"));
    EXPECT_TRUE(saved["rr_manual_value"].is_number_integer());
}

TEST_F(ConfigFile, EnumKeysThatMatchNoChoiceAndNumbersLoadTheDefault) {
    for (const char* member : {R"("Metal")", "2", "null"}) {
        write_file(dir_ / "graphics.json", std::string(R"({"api_option": )") + member + "}");
        Config config = make_graphics();
        config.option_values["api_option"] = 1u;
        ASSERT_TRUE(config.load_config());
        EXPECT_EQ(config.get_option_value("api_option"), ConfigValue(0u)) << member;
    }
}

TEST_F(ConfigFile, NegativeAndHugeWholeNumbersAreWrittenWithoutOverflow) {
    Config config = make_graphics();
    config.set_option_value("rr_manual_value", -3.7);
    ASSERT_TRUE(config.save_config());
    EXPECT_EQ(nlohmann::json::parse(read_file(dir_ / "graphics.json"))["rr_manual_value"], -3);

    config.set_option_value("rr_manual_value", 1e12);
    ASSERT_TRUE(config.save_config());
    EXPECT_EQ(nlohmann::json::parse(read_file(dir_ / "graphics.json"))["rr_manual_value"], 2147483647);
}

TEST_F(ConfigFile, AnEnumValueWithoutAChoiceIsLeftOutOfTheFile) {
    Config config = make_graphics();
    config.set_option_value("api_option", 9u);
    ASSERT_TRUE(config.save_config());
    EXPECT_FALSE(nlohmann::json::parse(read_file(dir_ / "graphics.json")).contains("api_option"));
}

TEST_F(ConfigFile, SavingAppliesPendingValuesAndReportsThemOnce) {
    Config config = make_graphics();
    std::vector<OptionChangeContext> contexts;
    config.add_option_change_callback("api_option",
                                      [&](ConfigValue, ConfigValue, OptionChangeContext c) { contexts.push_back(c); });
    config.set_option_value("api_option", 1u);
    ASSERT_TRUE(config.save_config());
    EXPECT_EQ(config.get_option_value("api_option"), ConfigValue(1u));
    EXPECT_FALSE(config.is_dirty());
    EXPECT_EQ(contexts, (std::vector{OptionChangeContext::Temporary, OptionChangeContext::Permanent}));
}

TEST_F(ConfigFile, ABrokenFileFallsBackToItsBackup) {
    write_file(dir_ / "graphics.json", R"({"api_option": "Vulkan",)");
    write_file(dir_ / "graphics.json.bak", R"({"api_option": "D3D12"} trailing text is not read)");
    Config config = make_graphics();
    ASSERT_TRUE(config.load_config());
    EXPECT_EQ(config.get_option_value("api_option"), ConfigValue(1u));

    // The next save replaces the broken file; the broken copy becomes the backup.
    ASSERT_TRUE(config.save_config());
    EXPECT_EQ(nlohmann::json::parse(read_file(dir_ / "graphics.json"))["api_option"], "D3D12");
    EXPECT_EQ(read_file(dir_ / "graphics.json.bak"), R"({"api_option": "Vulkan",)");
}

TEST_F(ConfigFile, ADocumentThatIsNoObjectCountsAsUnreadable) {
    write_file(dir_ / "graphics.json", "[1, 2, 3]");
    Config config = make_graphics();
    config.set_option_value("api_option", 2u);
    ASSERT_TRUE(config.load_config());
    // Nothing could be read: the pending change is dropped and the file rewritten,
    // keeping the unreadable one as the backup.
    EXPECT_EQ(config.get_option_value("api_option"), ConfigValue(0u));
    EXPECT_FALSE(config.is_dirty());
    EXPECT_EQ(nlohmann::json::parse(read_file(dir_ / "graphics.json"))["api_option"], "Auto");
    EXPECT_EQ(read_file(dir_ / "graphics.json.bak"), "[1, 2, 3]");
}

TEST_F(ConfigFile, ARejectedDocumentChangesNothing) {
    write_file(dir_ / "graphics.json", R"({"api_option": "Vulkan"})");
    Config config = make_graphics();
    int loads = 0;
    config.load_callback = [&] { ++loads; };
    EXPECT_FALSE(config.load_config([](nlohmann::json& doc) { return doc.contains("version"); }));
    EXPECT_EQ(config.get_option_value("api_option"), ConfigValue(0u));
    EXPECT_EQ(loads, 0);
}

TEST_F(ConfigFile, SavingCreatesAMissingAppFolder) {
    kestro::set_app_folder(dir_ / "not" / "yet");
    Config config = make_graphics();
    int saves = 0;
    config.save_callback = [&] { ++saves; };
    EXPECT_TRUE(config.save_config());
    EXPECT_TRUE(fs::exists(dir_ / "not" / "yet" / "graphics.json"));
    EXPECT_FALSE(fs::exists(dir_ / "not" / "yet" / "graphics.json.temp"));
    EXPECT_EQ(saves, 1);
}

TEST_F(ConfigFile, AFailedWriteIsReportedAndStillRunsTheSaveCallback) {
    // A file where the app folder should be: nothing can be written under it.
    write_file(dir_ / "blocked", "");
    kestro::set_app_folder(dir_ / "blocked");
    Config config = make_graphics();
    int saves = 0;
    config.save_callback = [&] { ++saves; };
    EXPECT_FALSE(config.save_config());
    EXPECT_EQ(saves, 1);
}

namespace {

// Options of every kind and JSON form: a whole and a fractional number, an
// Enum value that names no choice, a hooked option and a non-ASCII string.
void add_every_form(Config& config) {
    config.add_number_option("count", "Count", "", 0, 100, 1, 0, false, 55.9, false);
    config.add_number_option("scale", "Scale", "", 0, 10, 0.05, 2, false, 1.25, false);
    config.add_number_option("tiny", "Tiny", "", 0, 1, 0.00001, 5, false, 0.00001, false);
    config.add_enum_option("mode", "Mode", "", {{0, "Off", "Off"}, {1, "On", "On"}}, 7, false);
    config.add_enum_option("ds_option", "Downsampling", "", {{0, "Off", "Off"}, {4, "4x", "4x"}}, 4, false);
    config.set_option_serializer("ds_option",
                                 [](const ConfigValue& v) { return nlohmann::json(std::get<std::uint32_t>(v)); });
    config.add_string_option("greeting", "Greeting", "", "Grüße, 世界 \"q\" \\ /\n\t\x01", false);
    config.add_bool_option("debug_mode", "Debug", "", true, true);
}

}  // namespace

// The expected texts are python3's json.dumps(json.load(f), indent=4,
// sort_keys=True, ensure_ascii=False) of the written files.
TEST_F(ConfigFile, WrittenFilesMatchTheCanonicalJsonTextByteForByte) {
    Config ordinary("Misc", "misc", false);
    add_every_form(ordinary);
    ASSERT_TRUE(ordinary.save_config());
    EXPECT_EQ(read_file(dir_ / "misc.json"), R"({
    "count": 55,
    "debug_mode": true,
    "ds_option": 4,
    "greeting": "Grüße, 世界 \"q\" \\ /\n\t\u0001",
    "scale": 1.25,
    "tiny": 1e-05
})");

    kestro::set_project_version(kestro::Version{0, 1, 9, "-rc1"});
    Config mod;
    mod.set_id("betterfog");
    mod.set_mod_version("2.0.0");
    add_every_form(mod);
    fs::create_directories(dir_ / "mod_config");
    ASSERT_TRUE(mod.save_config());
    EXPECT_EQ(read_file(dir_ / "mod_config" / "betterfog.json"), R"({
    "kestro_version": "0.1.9-rc1",
    "mod_id": "betterfog",
    "mod_version": "2.0.0",
    "storage": {
        "count": 55,
        "debug_mode": true,
        "ds_option": 4,
        "greeting": "Grüße, 世界 \"q\" \\ /\n\t\u0001",
        "scale": 1.25,
        "tiny": 1e-05
    }
})");
    EXPECT_FALSE(fs::exists(dir_ / "betterfog.json"));
}

TEST_F(ConfigFile, AStringThatIsNotUtf8IsWrittenWithReplacementCharacters) {
    Config config("Misc", "misc", false);
    config.add_string_option("name", "Name", "",
                             "a\xff"
                             "b",
                             false);
    ASSERT_TRUE(config.save_config());
    EXPECT_EQ(read_file(dir_ / "misc.json"),
              "{\n    \"name\": \"a\xEF\xBF\xBD"
              "b\"\n}");
}

TEST_F(ConfigFile, OptionHooksReplaceTheJsonFormOfTheirOptionOnly) {
    write_file(dir_ / "graphics.json", R"({"api_option": "Vulkan", "developer_mode": "yes please"})");
    Config config = make_graphics();
    std::vector<std::string> seen;
    config.set_option_deserializer("developer_mode", [&](const nlohmann::json& member) {
        seen.push_back(member.dump());
        return ConfigValue(member.is_string());
    });
    config.set_option_serializer(
        "developer_mode", [](const ConfigValue& v) { return nlohmann::json(std::get<bool>(v) ? "yes please" : "no"); });
    ASSERT_TRUE(config.load_config());
    EXPECT_EQ(config.get_option_value("developer_mode"), ConfigValue(true));
    EXPECT_EQ(config.get_option_value("api_option"), ConfigValue(2u));
    // A missing member reaches the reader as null.
    config.set_option_deserializer("note", [&](const nlohmann::json& member) {
        seen.push_back(member.dump());
        return ConfigValue(std::string("from hook"));
    });
    ASSERT_TRUE(config.load_config());
    EXPECT_EQ(seen, (std::vector<std::string>{R"("yes please")", R"("yes please")", "null"}));
    EXPECT_EQ(config.get_option_value("note"), ConfigValue(std::string("from hook")));

    ASSERT_TRUE(config.save_config());
    const auto saved = nlohmann::json::parse(read_file(dir_ / "graphics.json"));
    EXPECT_EQ(saved["developer_mode"], "yes please");
    EXPECT_EQ(saved["note"], "from hook");
}

TEST_F(ConfigFile, AModConfigReadsItsStorageThroughTheModsValidator) {
    fs::create_directories(dir_ / "mod_config");
    const struct {
        const char* what;
        const char* file;
        bool accepted;
        double count;
    } cases[] = {
        {"its own file", R"({"mod_id": "betterfog", "mod_version": "1.0.0", "storage": {"count": 12}})", true, 12},
        {"no storage values", R"({"mod_id": "betterfog", "storage": {}})", true, 55.9},
        {"another mod's id", R"({"mod_id": "otherfog", "storage": {"count": 12}})", false, 3},
        {"storage not an object", R"({"mod_id": "betterfog", "storage": [12]})", false, 3},
        {"no storage", R"({"mod_id": "betterfog", "count": 12})", false, 3},
        {"mod_id not a string", R"({"mod_id": 5, "storage": {"count": 12}})", false, 3},
    };
    for (const auto& c : cases) {
        write_file(dir_ / "mod_config" / "betterfog.json", c.file);
        Config mod;
        mod.set_id("betterfog");
        add_every_form(mod);
        mod.set_option_value("count", 3.0);
        int loads = 0;
        mod.load_callback = [&] { ++loads; };
        EXPECT_EQ(mod.load_config(kestro::config::make_mod_config_validator("betterfog")), c.accepted) << c.what;
        EXPECT_EQ(mod.get_option_value("count"), ConfigValue(c.count)) << c.what;
        EXPECT_EQ(loads, c.accepted ? 1 : 0) << c.what;
    }
}

TEST_F(ConfigFile, AnUnreadableModConfigKeepsItsValuesAndWritesNothing) {
    Config mod;
    mod.set_id("betterfog");
    add_every_form(mod);
    int saves = 0;
    mod.save_callback = [&] { ++saves; };
    EXPECT_TRUE(mod.load_config(kestro::config::make_mod_config_validator("betterfog")));
    EXPECT_EQ(saves, 0);
    EXPECT_FALSE(fs::exists(dir_ / "mod_config"));
}

TEST_F(ConfigFile, FileNamesThatAreNotOnePlainNameReadAndWriteNothing) {
    // The names outside the config folder a hostile manifest id could reach.
    fs::create_directories(dir_ / "app" / "mod_config");
    write_file(dir_ / "app" / "x.json", R"({"mod_id": "../x", "storage": {"count": 12}})");
    kestro::set_app_folder(dir_ / "app");
    const std::string ids[] = {"../x", "a/b", "..\\x", std::string("a\0b", 3), "a\nb"};
    for (const std::string& id : ids) {
        Config mod;
        mod.set_id(id);
        add_every_form(mod);
        int saves = 0;
        mod.save_callback = [&] { ++saves; };
        EXPECT_TRUE(mod.load_config(kestro::config::make_mod_config_validator(id)));
        EXPECT_EQ(mod.get_option_value("count"), ConfigValue(55.9));
        EXPECT_FALSE(mod.write_json_file(mod.to_json()));
        EXPECT_FALSE(mod.save_config());
        EXPECT_EQ(saves, 2);
    }
    // The default config has no file name at all.
    Config unnamed;
    EXPECT_FALSE(unnamed.save_config());

    // Ids that are odd but plain stay inside the folder.
    for (const char* id : {"", ".."}) {
        Config mod;
        mod.set_id(id);
        add_every_form(mod);
        EXPECT_TRUE(mod.save_config()) << id;
    }
    std::vector<std::string> inside, outside;
    for (const auto& entry : fs::directory_iterator(dir_ / "app" / "mod_config")) inside.push_back(entry.path().filename());
    for (const auto& entry : fs::directory_iterator(dir_ / "app")) outside.push_back(entry.path().filename());
    std::sort(inside.begin(), inside.end());
    std::sort(outside.begin(), outside.end());
    EXPECT_EQ(inside, (std::vector<std::string>{"...json", ".json"}));
    EXPECT_EQ(outside, (std::vector<std::string>{"mod_config", "x.json"}));
    EXPECT_EQ(read_file(dir_ / "app" / "x.json"), R"({"mod_id": "../x", "storage": {"count": 12}})");
    EXPECT_FALSE(fs::exists(dir_ / "a"));
}

TEST(ConfigFileNames, OnlyOnePlainNameIsAccepted) {
    const std::pair<std::string, bool> cases[] = {
        {"graphics.json", true},
        {"...json", true},
        {".json", true},
        {"Grüße.json", true},
        {"", false},
        {".", false},
        {"..", false},
        {"a/b.json", false},
        {"/abs.json", false},
        {"a\\b.json", false},
        {std::string("a\0.json", 7), false},
        {"a\x1f.json", false},
        {"a\x7f.json", false},
    };
    for (const auto& [name, plain] : cases) EXPECT_EQ(kestro::config::is_plain_file_name(name), plain) << name;
}

TEST_F(ConfigFile, AFailedWriteTellsThePlayerWhichFile) {
    write_file(dir_ / "blocked", "");
    kestro::set_app_folder(dir_ / "blocked");
    Config config = make_graphics();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(config.save_config());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Failed to write to the settings file \"graphics.json\". Check your file permissions and whether the "
              "app folder has been moved to Dropbox or similar, as this can cause issues.\n");
}

TEST_F(ConfigFile, ALeftoverTempFileOfAnInterruptedWriteIsGoneAfterTheNextWrite) {
    write_file(dir_ / "graphics.json.temp", "{\"gam");
    Config config = make_graphics();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(config.save_config());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(fs::exists(dir_ / "graphics.json.temp"));
    EXPECT_NE(read_file(dir_ / "graphics.json").find("\"gamma\": 1.0"), std::string::npos);
}
