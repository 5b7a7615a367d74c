#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kestro/app_folder.h"
#include "kestro/mod_context.h"
#include "kestro/mod_handle.h"
#include "kestroui/config/config.h"
#include "velmoran_test/files.h"

using namespace kestro;
using mods::ModOpenError;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string manifest(const std::string& id, const std::string& game = "mm", const json& extra = json::object()) {
    json document = {{"game_id", game},
                     {"id", id},
                     {"display_name", id + " name"},
                     {"version", "1.0.0"},
                     {"authors", json::array()},
                     {"minimum_kestro_version", "0.0.0"}};
    document.update(extra);
    return document.dump();
}

// A mod folder holding the given files.
void write_folder(const fs::path& folder, const std::map<std::string, std::string>& files) {
    for (const auto& [name, contents] : files) {
        fs::create_directories((folder / name).parent_path());
        std::ofstream(folder / name, std::ios::binary) << contents;
    }
}

// The same files as a zip archive made by the zip tool.
void write_archive(const fs::path& archive, const std::map<std::string, std::string>& files) {
    const fs::path staging = archive.parent_path() / (".staging_" + archive.filename().string());
    write_folder(staging, files);
    const std::string command = "cd '" + staging.string() + "' && zip -q -r '" + archive.string() + "' .";
    ASSERT_EQ(std::system(command.c_str()), 0);
    fs::remove_all(staging);
}

std::vector<std::uint8_t> bytes_of(const fs::path& path) {
    const std::string text = velmoran_test::read_file(path);
    return {text.begin(), text.end()};
}

const json kSchema = {{"config_schema",
                       {{"options",
                         {{{"id", "flag"}, {"name", "Flag"}, {"type", "Bool"}},
                          {{"id", "mode"}, {"name", "Mode"}, {"type", "Enum"}, {"options", {"Off", "On"}}}}}}}};

struct OpeningTest : testing::Test {
    velmoran_test::TempFolder temp{"kestro_open"};
    fs::path mods = temp.path() / "mods";
    fs::path previous_app = get_app_folder();

    void SetUp() override {
        fs::create_directories(mods);
        fs::create_directories(temp.path() / "mod_config");
        set_app_folder(temp.path());
    }
    void TearDown() override { set_app_folder(previous_app); }
};

TEST_F(OpeningTest, TheScanOpensFoldersAndArchivesOfTheModsFolder) {
    write_folder(
        mods / "plain",
        {{"mod.json", manifest("plain")}, {"thumb.dds", "DDS bytes"}, {"thumb.png", "PNG bytes"}, {"mod_syms.bin", "syms"}});
    write_archive(mods / "packed.nkm", {{"mod.json", manifest("packed")}, {"patch.bps", "BPS1"}, {"thumb.png", "PNG"}});
    write_folder(mods / "bare", {{"readme.txt", "no manifest"}});
    std::ofstream(mods / "text.nkm") << "not a zip archive at all, only some words";
    std::ofstream(mods / "notes.txt") << "skipped";
    write_archive(temp.path() / "memory.nkm", {{"mod.json", manifest("in_memory")}});
    write_archive(temp.path() / "shadowed.nkm", {{"mod.json", manifest("plain")}});
    const std::vector<std::uint8_t> memory = bytes_of(temp.path() / "memory.nkm");
    const std::vector<std::uint8_t> shadowed = bytes_of(temp.path() / "shadowed.nkm");
    const std::vector<std::uint8_t> junk = {1, 2, 3};

    ModContext context;
    context.register_game_id("mm");
    context.add_in_memory_mod_archive("in_memory", memory);
    context.add_in_memory_mod_archive("plain", shadowed);  // the folder has this id already
    context.add_in_memory_mod_archive("junk", junk);
    testing::internal::CaptureStdout();
    std::vector<mods::ModOpenResult> results = scan_mods_folder(context, mods);
    std::istringstream printed(testing::internal::GetCapturedStdout());
    std::vector<std::string> lines;
    for (std::string line; std::getline(printed, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"Opening mod bare", "Opening mod packed", "Opening mod plain",
                                               "Opening mod text", "Skipping non-mod notes.txt"}));

    std::map<std::string, std::pair<ModOpenError, std::string>> failures;
    for (const mods::ModOpenResult& r : results) failures[r.mod_path.filename().string()] = {r.error, r.detail};
    EXPECT_EQ(failures, (std::map<std::string, std::pair<ModOpenError, std::string>>{
                            {"bare", {ModOpenError::MissingManifest, ""}},
                            {"text.nkm", {ModOpenError::InvalidZipFile, ""}},
                            {"junk", {ModOpenError::InvalidZipFile, ""}},
                        }));

    ASSERT_EQ(context.opened_mod_count(), 3u);
    EXPECT_EQ(context.get_mod_thumbnail("plain"), (std::vector<std::uint8_t>{'D', 'D', 'S', ' ', 'b', 'y', 't', 'e', 's'}));
    EXPECT_EQ(context.get_mod_thumbnail("packed"), (std::vector<std::uint8_t>{'P', 'N', 'G'}));
    EXPECT_TRUE(context.get_mod_thumbnail("in_memory").empty());
    EXPECT_EQ(context.get_mod_path_for_id("plain"), mods / "plain");
    EXPECT_EQ(context.get_mod_path_for_id("in_memory"), fs::path());
    for (std::size_t i = 0; i < context.opened_mod_count(); ++i) {
        const ModHandle& mod = *context.get_mod_handle(i);
        const std::vector<std::size_t> expected =
            mod.manifest.mod_id == "plain"    ? std::vector<std::size_t>{context.mod_syms_content_type()}
            : mod.manifest.mod_id == "packed" ? std::vector<std::size_t>{context.patch_bps_content_type()}
                                              : std::vector<std::size_t>{};
        EXPECT_EQ(mod.content_type_indices, expected) << mod.manifest.mod_id;
        EXPECT_EQ(mod.game_indices, std::vector<std::size_t>{0}) << mod.manifest.mod_id;
        EXPECT_EQ(mod.config.mod_version, "1.0.0");
    }
}

TEST_F(OpeningTest, DuplicatesAndModsOfOtherGamesInTheOrderOfOpening) {
    write_folder(mods / "a1", {{"mod.json", manifest("a")}});
    write_folder(mods / "a2", {{"mod.json", manifest("a")}});
    write_folder(mods / "b_other", {{"mod.json", manifest("b", "oot")}});
    write_folder(mods / "b_right", {{"mod.json", manifest("b")}});
    write_folder(mods / "no_manifest", {{"readme.txt", "x"}});
    write_folder(mods / "loose", {{"mod_syms.bin", "x"}});
    ModContext context;
    context.register_game_id("mm");
    context.register_game_id("sm64");
    struct Step {
        const char* name;
        bool requires_manifest;
        ModOpenError code;
        std::string error_param;
    };
    const Step steps[] = {
        {"a1", true, ModOpenError::Good, ""},
        {"a2", true, ModOpenError::DuplicateModFound, "a"},
        {"b_other", true, ModOpenError::DifferentGame, "oot"},
        {"b_right", true, ModOpenError::DuplicateModFound, "b"},
        {"no_manifest", true, ModOpenError::MissingManifest, ""},
        {"missing", true, ModOpenError::ModDoesNotExist, ""},
        {"loose", false, ModOpenError::Good, ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        std::string error_param = "stale";
        EXPECT_EQ(context.open_mod_from_path(mods / step.name, error_param, {}, step.requires_manifest), step.code);
        EXPECT_EQ(error_param, step.error_param);
    }
    ASSERT_EQ(context.opened_mod_count(), 2u);
    EXPECT_EQ(context.get_mod_path_for_id("a"), mods / "a1");
    // Without a manifest the mod is named after its file and is for every game.
    const ModHandle& loose = *context.get_mod_handle(1);
    EXPECT_EQ(loose.manifest.mod_id, "loose");
    EXPECT_EQ(loose.manifest.display_name, "loose");
    EXPECT_EQ(loose.manifest.authors, std::vector<std::string>{"Unknown"});
    EXPECT_EQ(loose.manifest.version, (Version{0, 0, 0, {}}));
    EXPECT_TRUE(loose.manifest.enabled_by_default);
    EXPECT_EQ(loose.game_indices, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(loose.content_type_indices, std::vector<std::size_t>{context.mod_syms_content_type()});
}

TEST_F(OpeningTest, AnArchiveThatCannotBeReadGivesThree) {
#if defined(__SANITIZE_THREAD__)
    // The opening runs in a forked child that starts threads, which
    // ThreadSanitizer cannot follow; the other builds run it.
    GTEST_SKIP();
#endif
    write_archive(mods / "locked.nkm", {{"mod.json", manifest("locked")}});
    fs::permissions(temp.path(), fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(mods, fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(mods / "locked.nkm", fs::perms::none);
    // Root reads every file, so the opening runs as another user then, in a
    // process of its own; the death-test process removes its own copy of the
    // folder before it ends.
    EXPECT_EXIT(
        {
            auto open = [&] {
                ModContext context;
                std::string error_param;
                const ModOpenError code = context.open_mod_from_path(mods / "locked.nkm", error_param, {}, true);
                return code == ModOpenError::ErrorReadingModFiles ? 0 : 10 + static_cast<int>(code);
            };
            int result = 0;
            if (::geteuid() != 0) {
                result = open();
            } else if (const pid_t child = ::fork(); child == 0) {
                std::_Exit(::setgid(65534) != 0 || ::setuid(65534) != 0 ? 3 : open());
            } else {
                int status = 0;
                ::waitpid(child, &status, 0);
                result = WIFEXITED(status) ? WEXITSTATUS(status) : 4;
            }
            std::error_code ec;
            fs::remove_all(temp.path(), ec);
            std::_Exit(result);
        },
        testing::ExitedWithCode(0), "");
    std::error_code ec;
    fs::permissions(mods / "locked.nkm", fs::perms::owner_all, ec);
}

TEST_F(OpeningTest, StoredSettingsAreTakenOnlyFromTheModsOwnFile) {
    write_folder(mods / "cfg", {{"mod.json", manifest("cfg", "mm", kSchema)}});
    struct Case {
        const char* name;
        const char* stored;  // "" for no file
        bool flag;
    };
    const Case cases[] = {
        {"no file", "", false},
        {"the mod's own file", R"({"mod_id": "cfg", "mod_version": "0.9.0", "storage": {"flag": true, "mode": "on"}})",
         true},
        {"no version keys", R"({"mod_id": "cfg", "storage": {"flag": true}})", true},
        {"another mod's file", R"({"mod_id": "other", "storage": {"flag": true}})", false},
        {"the id in another case", R"({"mod_id": "CFG", "storage": {"flag": true}})", false},
        {"storage as an array", R"({"mod_id": "cfg", "storage": [true]})", false},
    };
    const fs::path stored = temp.path() / "mod_config" / "cfg.json";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(stored);
        if (*c.stored) std::ofstream(stored) << c.stored;
        ModContext context;
        context.register_game_id("mm");
        std::string error_param;
        ASSERT_EQ(context.open_mod_from_path(mods / "cfg", error_param, {}, true), ModOpenError::Good);
        EXPECT_EQ(context.get_config_value(0, "flag"), config::ConfigValue(c.flag));
        EXPECT_EQ(fs::exists(stored), *c.stored != '\0') << "opening writes no file";
    }

    // Values survive a save and a new opening.
    fs::remove(stored);
    {
        ModContext context(std::chrono::milliseconds(1));
        context.register_game_id("mm");
        std::string error_param;
        ASSERT_EQ(context.open_mod_from_path(mods / "cfg", error_param, {}, true), ModOpenError::Good);
        context.get_mod_config("cfg")->set_option_value("mode", config::ConfigValue(std::uint32_t{1}));
        context.request_mod_config_save("cfg");
        context.save_and_wait();
    }
    const json written = json::parse(velmoran_test::read_file(stored));
    EXPECT_EQ(written.at("mod_id"), "cfg");
    EXPECT_EQ(written.at("mod_version"), "1.0.0");
    ModContext context;
    context.register_game_id("mm");
    std::string error_param;
    ASSERT_EQ(context.open_mod_from_path(mods / "cfg", error_param, {}, true), ModOpenError::Good);
    EXPECT_EQ(context.get_config_value(0, "mode"), config::ConfigValue(std::uint32_t{1}));
}

TEST_F(OpeningTest, AModWhoseIdCannotNameAFileKeepsItsSettingsInMemory) {
    write_folder(mods / "odd", {{"mod.json", manifest("../x", "mm", kSchema)}});
    std::ofstream(temp.path() / "x.json") << R"({"mod_id": "../x", "storage": {"flag": true}})";
    testing::internal::CaptureStderr();
    {
        ModContext context(std::chrono::milliseconds(1));
        context.register_game_id("mm");
        std::string error_param;
        ASSERT_EQ(context.open_mod_from_path(mods / "odd", error_param, {}, true), ModOpenError::Good);
        EXPECT_EQ(context.get_config_value(0, "flag"), config::ConfigValue(false)) << "nothing was read";
        context.get_mod_config("../x")->set_option_value("flag", config::ConfigValue(true));
        context.request_mod_config_save("../x");
        context.save_and_wait();
        EXPECT_EQ(context.get_config_value(0, "flag"), config::ConfigValue(true));
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[Warn] Mod \"../x\" has an id that cannot name a file: its settings are not stored\n");
    EXPECT_EQ(velmoran_test::read_file(temp.path() / "x.json"), R"({"mod_id": "../x", "storage": {"flag": true}})");
    EXPECT_TRUE(fs::is_empty(temp.path() / "mod_config"));
}

}  // namespace
