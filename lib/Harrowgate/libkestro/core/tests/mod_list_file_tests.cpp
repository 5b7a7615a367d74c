#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "kestro/app_folder.h"
#include "kestro/mod_context.h"
#include "kestro/mod_handle.h"
#include "kestro/mod_list_file.h"
#include "mod_test_mods.h"
#include "velmoran_test/files.h"

using namespace kestro;
using mod_test::add_mod;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

void write_text(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

struct ReadResult {
    bool ok;
    std::string latest;
    std::unordered_set<std::string> enabled;
    std::vector<std::string> order;
};

ReadResult read_list(const fs::path& path) {
    ReadResult r{false, "kept", {"already"}, {"stale"}};
    r.ok = mods::read_mod_list_config(path, r.latest, r.enabled, r.order);
    return r;
}

TEST(ModListFileTest, ReaderCases) {
    velmoran_test::TempFolder dir("mod_list_read");
    const fs::path path = dir.path() / "mods.json";
    struct Case {
        const char* name;
        const char* text;
        ReadResult expected;
    };
    const Case cases[] = {
        {"array root", "[\"a\", \"b\"]", {true, "kept", {"already"}, {"stale"}}},
        {"a number among the enabled ids",
         R"({"enabled_mods": ["a", 3], "mod_order": ["a"]})",
         {true, "kept", {"already"}, {"a"}}},
        {"numeric order and game mode",
         R"({"enabled_mods": ["a", "b"], "mod_order": 7, "latest_game_mode": 1})",
         {true, "", {"already", "a", "b"}, {}}},
        {"every member, other keys ignored",
         R"({"x": 1, "latest_game_mode": "rando", "mod_order": ["b", "a"], "enabled_mods": []})",
         {true, "rando", {"already"}, {"b", "a"}}},
        {"comments are not JSON", "// hi\n{\"latest_game_mode\": \"rando\"}", {false, "kept", {"already"}, {"stale"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_text(path, c.text);
        const ReadResult r = read_list(path);
        EXPECT_EQ(r.ok, c.expected.ok);
        EXPECT_EQ(r.latest, c.expected.latest);
        EXPECT_EQ(r.enabled, c.expected.enabled);
        EXPECT_EQ(r.order, c.expected.order);
    }
}

TEST(ModListFileTest, ABrokenFileFallsBackToItsBackup) {
    velmoran_test::TempFolder dir("mod_list_backup");
    const fs::path path = dir.path() / "mods.json";
    EXPECT_FALSE(read_list(path).ok) << "neither file exists";

    write_text(path, "{\"enabled_mods\": [\"a\"");
    write_text(dir.path() / "mods.json.bak", R"({"enabled_mods": ["b"], "mod_order": ["b"], "latest_game_mode": "m"})");
    const ReadResult r = read_list(path);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.enabled, (std::unordered_set<std::string>{"already", "b"}));
    EXPECT_EQ(r.order, std::vector<std::string>{"b"});
    EXPECT_EQ(r.latest, "m");

    write_text(dir.path() / "mods.json.bak", "not json");
    const ReadResult both_bad = read_list(path);
    EXPECT_FALSE(both_bad.ok);
    EXPECT_EQ(both_bad.latest, "kept");
    EXPECT_EQ(both_bad.order, std::vector<std::string>{"stale"});
}

TEST(ModListFileTest, StringArrays) {
    struct Case {
        const char* json;
        bool ok;
        std::vector<std::string> out;
    };
    const Case cases[] = {
        {"[]", true, {}},
        {R"(["a", "b"])", true, {"a", "b"}},
        {R"(["a", 1, "b"])", false, {}},
        {R"("a")", false, {"before"}},
        {"{}", false, {"before"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> out{"before"};
        EXPECT_EQ(mods::json_get_string_array(nlohmann::json::parse(c.json), out), c.ok) << c.json;
        EXPECT_EQ(out, c.out) << c.json;
    }
}

// The file as python3's json module writes it again; "" when python3 is missing.
std::string python_dump(const fs::path& path) {
    const fs::path out = fs::path(path).concat(".py");
    const std::string command =
        "python3 -c \"import json,sys; f=open(sys.argv[1]); "
        "open(sys.argv[2],'w').write(json.dumps(json.load(f), indent=4, sort_keys=True))\" '" +
        path.string() + "' '" + out.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    return velmoran_test::read_file(out);
}

TEST(ModListFileTest, TheWrittenFileIsWhatPythonWritesFromIt) {
    velmoran_test::TempFolder dir("mod_list_write");
    const fs::path path = dir.path() / "mods.json";
    struct Case {
        std::string latest;
        std::unordered_set<std::string> enabled;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"", {}, {}},
        {"rando", {"b.mod"}, {"b.mod", "a.mod"}},
        {"mode \"quoted\" \\ \xC3\xA9\xF0\x9F\x8E\xAE", {"\xE2\x82\xAC", "tab\there"}, {"\xE2\x82\xAC", "tab\there", "x/y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.latest);
        ASSERT_TRUE(mods::write_mod_list_config(path, c.latest, c.enabled, c.order));
        const std::string written = velmoran_test::read_file(path);
        const std::string python = python_dump(path);
        if (python.empty()) GTEST_SKIP() << "python3 is not available";
        EXPECT_EQ(written, python);
        ReadResult r{false, "x", {}, {}};
        r.ok = mods::read_mod_list_config(path, r.latest, r.enabled, r.order);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.latest, c.latest);
        EXPECT_EQ(r.enabled, c.enabled);
        EXPECT_EQ(r.order, c.order);
    }
    EXPECT_TRUE(fs::exists(dir.path() / "mods.json.bak")) << "the previous file is kept";
    EXPECT_FALSE(fs::exists(dir.path() / "mods.json.temp"));
}

TEST(ModListFileTest, AFailedWriteKeepsTheOldFile) {
    velmoran_test::TempFolder dir("mod_list_fail");
    const fs::path path = dir.path() / "mods.json";
    write_text(path, "{}");
    fs::create_directory(dir.path() / "mods.json.temp");  // the temporary file cannot be opened
    EXPECT_FALSE(mods::write_mod_list_config(path, "m", {"a"}, {"a"}));
    EXPECT_EQ(velmoran_test::read_file(path), "{}");
}

// The save thread, with a short quiet period.
struct SaveThreadTest : testing::Test {
    velmoran_test::TempFolder dir{"mod_save_thread"};
    fs::path list() const { return dir.path() / "mods.json"; }
    fs::path backup() const { return dir.path() / "mods.json.bak"; }

    void SetUp() override {
        set_app_folder(dir.path());
        fs::create_directories(dir.path() / "mod_config");
    }

    // Waits until the file exists (up to a few seconds).
    bool wait_for(const fs::path& path) const {
        for (int i = 0; i < 500 && !fs::exists(path); ++i) std::this_thread::sleep_for(10ms);
        return fs::exists(path);
    }
};

TEST_F(SaveThreadTest, ABurstOfRequestsGivesOneWriteWithTheStateOfTheMoment) {
    ModContext context(150ms);
    context.set_mod_list_path(list());
    add_mod(context, {"a", "/mods/a", {"mm"}});
    add_mod(context, {"b", "/mods/b", {"mm"}});
    context.request_mod_list_save();
    std::this_thread::sleep_for(40ms);
    context.request_mod_list_save();
    std::this_thread::sleep_for(40ms);
    context.set_latest_game_mode("rando");
    EXPECT_FALSE(fs::exists(list())) << "written only after the quiet period";
    ASSERT_TRUE(wait_for(list()));
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(fs::exists(backup())) << "a second write would have kept the first file as the backup";
    const nlohmann::json written = nlohmann::json::parse(velmoran_test::read_file(list()));
    EXPECT_EQ(written["latest_game_mode"], "rando");
    EXPECT_EQ(written["mod_order"], nlohmann::json({"a", "b"}));
    EXPECT_EQ(written["enabled_mods"], nlohmann::json::array());
}

TEST_F(SaveThreadTest, EndingWhileABatchIsGatheredWritesNothing) {
    {
        ModContext context(2000ms);
        context.set_mod_list_path(list());
        context.request_mod_list_save();
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_FALSE(fs::exists(list()));
}

TEST_F(SaveThreadTest, SaveAndWaitWritesAtOnce) {
    ModContext context(10s);
    context.set_mod_list_path(list());
    add_mod(context, {"a", "/mods/a", {"mm"}});
    context.set_latest_game_mode("speedrun");
    const auto start = std::chrono::steady_clock::now();
    context.save_and_wait();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    ASSERT_TRUE(fs::exists(list()));
    EXPECT_EQ(nlohmann::json::parse(velmoran_test::read_file(list()))["latest_game_mode"], "speedrun");
    context.save_and_wait();  // with nothing new it writes the same state again
    EXPECT_TRUE(fs::exists(backup()));
}

TEST_F(SaveThreadTest, AModConfigIsWrittenBeforeTheList) {
    ModContext context(50ms);
    context.set_mod_list_path(list());
    add_mod(context, {"a", "/mods/a", {"mm"}});
    config::Config* config = context.get_mod_config("a");
    config->set_option_value("flag", false);
    bool list_existed = true;
    config->save_callback = [&] { list_existed = fs::exists(list()); };
    context.request_mod_config_save("a");
    context.request_mod_config_save("a");
    context.request_mod_config_save("not opened");
    context.request_mod_list_save();
    context.save_and_wait();
    const fs::path config_file = dir.path() / "mod_config" / "a.json";
    ASSERT_TRUE(fs::exists(config_file));
    EXPECT_FALSE(list_existed) << "the config file comes first";
    EXPECT_TRUE(fs::exists(list()));
    const nlohmann::json document = nlohmann::json::parse(velmoran_test::read_file(config_file));
    EXPECT_EQ(document["mod_id"], "a");
    EXPECT_EQ(document["storage"]["flag"], false);
    EXPECT_FALSE(fs::exists(dir.path() / "mod_config" / "not opened.json"));
}

}  // namespace
