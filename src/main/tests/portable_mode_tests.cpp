#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "kestroui/program_config.h"
#include "portable_mode.h"
#include "velmoran_test/files.h"

namespace fs = std::filesystem;

namespace {

using velmoran_test::read_file;

void set_or_unset(const char* name, const std::optional<std::string>& value) {
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
}

std::optional<std::string> get_env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// An installation in a temporary folder: "install" holds the executable,
// "start" is where the player starts it from, "data" is the local application
// data. Nothing is ever written beside the real test executable.
class PortableMode : public testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "velmoran-portable-XXXXXX").string();
        root_ = mkdtemp(templ.data());
        install_ = root_ / "install";
        start_ = root_ / "start";
        data_ = root_ / "data";
        fs::create_directories(install_);
        fs::create_directories(start_);
        fs::create_directories(data_);

        old_cwd_ = fs::current_path();
        fs::current_path(start_);
        old_xdg_ = get_env("XDG_DATA_HOME");
        old_app_folder_ = get_env("APP_FOLDER_PATH");
        setenv("XDG_DATA_HOME", data_.c_str(), 1);
        unsetenv("APP_FOLDER_PATH");
        kestroui::programconfig::set_program_id("velmoran");
    }

    void TearDown() override {
        fs::current_path(old_cwd_);
        set_or_unset("XDG_DATA_HOME", old_xdg_);
        set_or_unset("APP_FOLDER_PATH", old_app_folder_);
        fs::permissions(install_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(root_);
    }

    fs::path app_data() const { return data_ / "velmoran"; }

    fs::path root_, install_, start_, data_, old_cwd_;
    std::optional<std::string> old_xdg_, old_app_folder_;
};

}  // namespace

TEST_F(PortableMode, AFreshInstallationBecomesPortable) {
    velmoran::choose_portable_mode(install_);
    EXPECT_EQ(read_file(install_ / "portable.txt"),
              "Settings, saves and mods are kept in this folder. Delete this file to keep them in the usual place "
              "instead.\n");
    EXPECT_EQ(fs::current_path(), install_);
    EXPECT_EQ(kestroui::get_app_folder_path(), install_);
}

TEST_F(PortableMode, ExistingDataInTheUsualPlaceStaysInUse) {
    fs::create_directories(app_data() / "saves");
    velmoran::choose_portable_mode(install_);
    EXPECT_FALSE(fs::exists(install_ / "portable.txt"));
    EXPECT_EQ(fs::current_path(), start_);
    EXPECT_EQ(kestroui::get_app_folder_path(), app_data());
}

TEST_F(PortableMode, AnEmptyUsualFolderCountsAsNone) {
    fs::create_directories(app_data());
    velmoran::choose_portable_mode(install_);
    EXPECT_TRUE(fs::exists(install_ / "portable.txt"));
    EXPECT_EQ(kestroui::get_app_folder_path(), install_);
}

TEST_F(PortableMode, AFileInPlaceOfTheUsualFolderHoldsNoData) {
    std::ofstream(app_data()) << "not a folder";
    velmoran::choose_portable_mode(install_);
    EXPECT_TRUE(fs::exists(install_ / "portable.txt"));
    EXPECT_EQ(fs::current_path(), install_);
}

TEST_F(PortableMode, AppFolderPathPreventsTheMarkerAndNamesTheAppFolder) {
    setenv("APP_FOLDER_PATH", (root_ / "elsewhere").c_str(), 1);
    velmoran::choose_portable_mode(install_);
    EXPECT_FALSE(fs::exists(install_ / "portable.txt"));
    EXPECT_EQ(fs::current_path(), start_);
    EXPECT_EQ(kestroui::get_app_folder_path(), root_ / "elsewhere");
    // Set but empty, it still prevents the marker; the usual folder is used.
    setenv("APP_FOLDER_PATH", "", 1);
    velmoran::choose_portable_mode(install_);
    EXPECT_FALSE(fs::exists(install_ / "portable.txt"));
    EXPECT_EQ(kestroui::get_app_folder_path(), app_data());
}

TEST_F(PortableMode, AMarkerBesideTheExecutableWinsOverExistingData) {
    std::ofstream(install_ / "portable.txt") << "kept as it is";
    fs::create_directories(app_data() / "saves");
    velmoran::choose_portable_mode(install_);
    EXPECT_EQ(read_file(install_ / "portable.txt"), "kept as it is");
    EXPECT_EQ(fs::current_path(), install_);
    EXPECT_EQ(kestroui::get_app_folder_path(), install_);
}

// A first start from the build folder leaves a marker beside the executable;
// a program started with its own app folder (as every test starts it) keeps
// its data there all the same, whatever markers lie about.
TEST_F(PortableMode, AppFolderPathWinsOverEveryMarker) {
    std::ofstream(install_ / "portable.txt") << "kept as it is";
    std::ofstream(start_ / "portable.txt") << "";
    setenv("APP_FOLDER_PATH", (root_ / "own").c_str(), 1);
    velmoran::choose_portable_mode(install_);
    EXPECT_EQ(fs::current_path(), start_);
    EXPECT_EQ(kestroui::get_app_folder_path(), root_ / "own");
    fs::current_path(install_);
    EXPECT_EQ(kestroui::get_app_folder_path(), root_ / "own");
}

TEST_F(PortableMode, AMarkerInTheStartFolderKeepsThatFolder) {
    std::ofstream(start_ / "portable.txt") << "";
    velmoran::choose_portable_mode(install_);
    EXPECT_FALSE(fs::exists(install_ / "portable.txt"));
    EXPECT_EQ(fs::current_path(), start_);
    EXPECT_EQ(kestroui::get_app_folder_path(), start_);
}

TEST_F(PortableMode, LaterStartsFromAnyFolderUseTheSameData) {
    velmoran::choose_portable_mode(install_);  // first start writes the marker
    fs::current_path(start_);
    fs::create_directories(app_data() / "saves");  // even data in the usual place changes nothing now
    velmoran::choose_portable_mode(install_);
    EXPECT_EQ(fs::current_path(), install_);
    EXPECT_EQ(kestroui::get_app_folder_path(), install_);
}

TEST_F(PortableMode, AWriteProtectedInstallationUsesTheUsualFolder) {
    fs::permissions(install_, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    if (std::ofstream(install_ / "probe").is_open()) GTEST_SKIP() << "permissions are not enforced for this user";
    velmoran::choose_portable_mode(install_);
    EXPECT_FALSE(fs::exists(install_ / "portable.txt"));
    EXPECT_EQ(fs::current_path(), start_);
    EXPECT_EQ(kestroui::get_app_folder_path(), app_data());
}

// Works for any user, root included: the marker's name leads into a folder
// that does not exist, so it cannot be created.
TEST_F(PortableMode, AMarkerThatCannotBeWrittenLeavesTheUsualFolder) {
    fs::create_symlink(root_ / "missing" / "portable.txt", install_ / "portable.txt");
    velmoran::choose_portable_mode(install_);
    EXPECT_FALSE(fs::exists(root_ / "missing"));
    EXPECT_EQ(fs::current_path(), start_);
    EXPECT_EQ(kestroui::get_app_folder_path(), app_data());
}

TEST_F(PortableMode, AnUnknownExecutableFolderDecidesNothing) {
    velmoran::choose_portable_mode(fs::path());
    EXPECT_EQ(fs::current_path(), start_);
    EXPECT_EQ(kestroui::get_app_folder_path(), app_data());
}
