#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#include "kestro/game_registry.h"
#include "kestro/mod_context.h"
#include "kestro/mod_list_file.h"
#include "kestro/mods.h"
#include "kestro/runtime_state.h"
#include "mod_test_mods.h"

using namespace kestro;
namespace fs = std::filesystem;

namespace {

struct ModFoldersTest : testing::Test {
    fs::path app;

    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        app = fs::temp_directory_path() / ("kestro_mods_" + std::to_string(::getpid())) / info->name();
        fs::remove_all(app);
        fs::create_directories(app);
        set_app_folder(app);
    }
    void TearDown() override {
        fs::remove_all(app);
        std::error_code ec;
        fs::remove(app.parent_path(), ec);  // this process's folder, once its last test is done
    }

    static fs::path context_mod_list_file() {
        RuntimeState& s = runtime_state();
        std::lock_guard lock(s.mod_context_mutex);
        return s.mod_context.mod_list_path();
    }
    static fs::path context_config_folder() {
        RuntimeState& s = runtime_state();
        std::lock_guard lock(s.mod_context_mutex);
        return s.mod_context.mod_config_folder();
    }
};

}  // namespace

TEST_F(ModFoldersTest, ConfigureCreatesTheFoldersAndHandsTheContextItsPaths) {
    set_app_folder(app / "nested" / "app");  // parents are created too
    configure_mod_folders();
    EXPECT_TRUE(fs::is_directory(app / "nested" / "app" / "mods"));
    EXPECT_TRUE(fs::is_directory(app / "nested" / "app" / "mod_config"));
    EXPECT_FALSE(fs::exists(app / "nested" / "app" / "mods.json")) << "the mod list file is only named";
    EXPECT_EQ(context_mod_list_file(), app / "nested" / "app" / "mods.json");
    EXPECT_EQ(context_config_folder(), app / "nested" / "app" / "mod_config");
    EXPECT_EQ(get_mods_folder(), app / "nested" / "app" / "mods");

    // Running it again over existing folders is fine.
    EXPECT_NO_THROW(configure_mod_folders());
}

TEST_F(ModFoldersTest, AFolderThatCannotBeCreatedThrowsAFilesystemError) {
    std::ofstream(app / "mod_config") << "a file in the way";
    try {
        configure_mod_folders();
        FAIL() << "expected a filesystem error";
    } catch (const fs::filesystem_error& e) {
        EXPECT_NE(std::string(e.what()).find("create_directories"), std::string::npos) << e.what();
        EXPECT_EQ(e.path1(), app / "mod_config");
    }
}

TEST_F(ModFoldersTest, GetModsFolderCreatesNothing) {
    EXPECT_EQ(get_mods_folder(), app / "mods");
    EXPECT_FALSE(fs::exists(app / "mods"));
}

TEST_F(ModFoldersTest, ScanningAFolderWithoutModsReportsNothingAndKeepsTheLatestGameMode) {
    configure_mod_folders();
    {
        RuntimeState& s = runtime_state();
        std::lock_guard lock(s.mod_context_mutex);
        s.mod_context.set_latest_game_mode("speedrun");
    }
    testing::internal::CaptureStdout();
    scan_mods();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(mods_get_latest_game_mode(), "speedrun");
    EXPECT_TRUE(mods_get_mod_details_for_game("").empty());
}

TEST(ModFacadeTest, UnknownModsGetTheEmptyAnswers) {
    const std::string id = "no.such.mod";
    mods_reset();
    mods_enable_mod(id, true);
    EXPECT_FALSE(mods_is_mod_enabled(id)) << "enabling an unknown mod changes nothing";
    EXPECT_FALSE(mods_is_mod_auto_enabled(id));
    EXPECT_FALSE(mods_has_mod_version(id, Version{0, 0, 0, {}}));
    EXPECT_FALSE(mods_is_mod_installed(id));
    EXPECT_EQ(mods_get_mod_config(id), nullptr);
    EXPECT_TRUE(mods_get_mod_thumbnail(id).empty());
    EXPECT_EQ(mods_get_mod_order_index(id), -1);
    EXPECT_FALSE(mods_get_mod_details(id).has_value());
    EXPECT_TRUE(mods_get_mod_path_for_id(id).empty());
    EXPECT_EQ(mods_get_mod_id_for_path("missing.nkm"), "");
    EXPECT_TRUE(mods_get_mod_details_for_game("marrowind").empty());
    EXPECT_EQ(mods_count_game_mode_mods("marrowind", true), 0u);
    EXPECT_EQ(mods_count_game_mode_mods("marrowind", false), 0u);
    mods_set_mod_order("marrowind", id, 0);
    EXPECT_EQ(mods_get_mod_order_index(id), -1);

    // Unknown mods share one default entry record.
    const mods::ModEntryRecord* record = mods_get_mod_entry_record(id);
    EXPECT_NE(record, nullptr);
    EXPECT_EQ(mods_get_mod_entry_record("another.unknown.mod"), record);

    // By index: an index that names no opened mod.
    EXPECT_EQ(mods_get_mod_display_name(0), "");
    EXPECT_TRUE(mods_get_mod_path(0).empty());
    EXPECT_EQ(mods_get_mod_id_by_index(0), "");
    EXPECT_EQ(mods_get_dependency_status(0, "dep"), 1u) << "not among the mod's dependencies";
    EXPECT_EQ(mods_get_config_value(0, "option").index(), 0u);
    const mods::UnmetImport unmet = mods_get_unmet_import(0, 0);
    EXPECT_EQ(unmet.function_name, "");
    EXPECT_EQ(unmet.dependency_id, "");
}

TEST(ModFacadeTest, ResetKeepsTheLatestGameModeAndTheGameIds) {
    {
        RuntimeState& s = runtime_state();
        std::lock_guard lock(s.mod_context_mutex);
        s.mod_context.register_game_id("facade-game");
        s.mod_context.set_latest_game_mode("boss-rush");
    }
    mods_reset();
    EXPECT_EQ(mods_get_latest_game_mode(), "boss-rush");
    RuntimeState& s = runtime_state();
    std::lock_guard lock(s.mod_context_mutex);
    EXPECT_TRUE(s.mod_context.get_game_index("facade-game").has_value());
}

TEST(ModFacadeTest, KnownIssueTexts) {
    struct Case {
        std::int32_t code;
        const char* text;
    };
    for (const Case c : {Case{1, "This mod has already been integrated into the game"},
                         Case{2, "This version of the mod is known to cause issues. Please update it"},
                         Case{3, "This mod is known to cause issues. Please uninstall it"}, Case{0, "Reason is unknown"},
                         Case{4, "Reason is unknown"}, Case{-1, "Reason is unknown"}}) {
        EXPECT_EQ(mod_known_issue_text(c.code), c.text) << c.code;
    }
}

TEST(ModFacadeTest, OpenErrorTexts) {
    using mods::ModOpenError;
    EXPECT_EQ(mods::describe_mod_open_error(ModOpenError::Good), "Good");
    EXPECT_EQ(mods::describe_mod_open_error(ModOpenError::InvalidZipFile), "Mod is an invalid zip file");
    EXPECT_EQ(mods::describe_mod_open_error(ModOpenError::DuplicateEnumStrings),
              "Duplicate enum strings found in mod.json (enum strings are case insensitive)");
    EXPECT_EQ(mods::describe_mod_open_error(static_cast<ModOpenError>(21)), "Unknown mod opening error: 21");
}

TEST_F(ModFoldersTest, FacadeCallsFromSeveralThreadsWhileTheSaveThreadWrites) {
    configure_mod_folders();
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                if (t == 0) {
                    RuntimeState& s = runtime_state();
                    std::lock_guard lock(s.mod_context_mutex);
                    s.mod_context.set_latest_game_mode("mode" + std::to_string(i));
                }
                mods_get_mod_details_for_game("");
                mods_get_latest_game_mode();
                mods_is_mod_enabled("a");
                mods_get_config_value(0, "flag");
                if (i % 50 == 0) save_mod_list_and_wait();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    save_mod_list_and_wait();
    std::ifstream file(app / "mods.json");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"latest_game_mode\": \"mode199\""), std::string::npos) << text;
}

namespace {

fs::path write_mods_path_as_file(const fs::path& app) {
    std::ofstream(app / "mods") << "a file where the mods folder should be";
    return app / "mods";
}

}  // namespace

TEST_F(ModFoldersTest, AModsPathThatCannotBeListedPrintsOneLineAndLeavesNoMods) {
    const fs::path mods = write_mods_path_as_file(app);
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(scan_mods());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Error scanning mods folder " + mods.string() + ": Not a directory\n");
    EXPECT_TRUE(mods_get_mod_details_for_game("").empty());
}

TEST_F(ModFoldersTest, AModsFolderThatMayNotBeReadCountsAsEmpty) {
    configure_mod_folders();
    const fs::path mods = get_mods_folder();
    fs::create_directory(mods / "some_mod");
    // Traversable but not listable by anyone but the owner, and the scan runs
    // as another user when the tests run as root (who may read everything).
    fs::permissions(mods, fs::perms::owner_write | fs::perms::owner_exec | fs::perms::others_exec);
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(3);
            testing::internal::CaptureStdout();
            bool threw = false;
            try {
                scan_mods();
            } catch (...) {
                threw = true;
            }
            const std::string out = testing::internal::GetCapturedStdout();
            std::fprintf(stderr, "%s", out.c_str());
            std::_Exit(threw ? 1 : (!out.empty() ? 2 : (mods_get_mod_details_for_game("").empty() ? 0 : 4)));
        },
        testing::ExitedWithCode(0), "");
    fs::permissions(mods, fs::perms::owner_all);
}

TEST_F(ModFoldersTest, EnablingThroughTheFacadeWritesTheModList) {
    configure_mod_folders();
    {
        RuntimeState& s = runtime_state();
        std::lock_guard lock(s.mod_context_mutex);
        s.mod_context.reset();
        mod_test::add_mod(s.mod_context, {"facade.mod", (app / "mods" / "facade.mod").string(), {"facade-game"}});
    }
    mods_enable_mod("facade.mod", true);
    save_mod_list_and_wait();
    std::string latest;
    std::unordered_set<std::string> enabled;
    std::vector<std::string> order;
    ASSERT_TRUE(mods::read_mod_list_config(app / "mods.json", latest, enabled, order));
    EXPECT_EQ(enabled, std::unordered_set<std::string>{"facade.mod"});
    EXPECT_EQ(order, std::vector<std::string>{"facade.mod"});
    mods_set_mod_order("facade-game", "facade.mod", 0);
    mods_reset();
}
