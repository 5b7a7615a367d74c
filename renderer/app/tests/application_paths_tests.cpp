#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>

#include "application_paths.h"
#include "velmoran_test/files.h"

namespace Vexa {
namespace {

namespace fs = std::filesystem;

TEST(ApplicationPaths, EmptyFolderDerivesNothing) {
    ApplicationPaths paths;
    paths.setDataFolder({});
    EXPECT_TRUE(paths.isEmpty());
    EXPECT_TRUE(paths.configurationFile.empty());
    EXPECT_TRUE(paths.imguiIniFile.empty());
}

TEST(ApplicationPaths, FilesLiveInTheDataFolder) {
    ApplicationPaths paths;
    paths.setDataFolder("/data/vexa");
    EXPECT_FALSE(paths.isEmpty());
    EXPECT_EQ(paths.configurationFile, fs::path("/data/vexa/vexa.json"));
    EXPECT_EQ(paths.imguiIniFile, fs::path("/data/vexa/vexa-imgui.ini"));
}

TEST(ApplicationPaths, LocalDataFolderJoinsTheApplicationId) {
    velmoran_test::TempFolder folder("vexa-paths");
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old != nullptr ? old : "";
    setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
    EXPECT_EQ(ApplicationPaths::localDataFolder("vexa"), folder.path() / "vexa");
    if (old != nullptr) {
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
}

TEST(ApplicationPaths, CreateDataFolder) {
    velmoran_test::TempFolder folder("vexa-paths");
    ApplicationPaths paths;
    paths.setDataFolder(folder.path() / "a" / "b");
    paths.createDataFolder();
    EXPECT_TRUE(fs::is_directory(folder.path() / "a" / "b"));
    std::ofstream(folder.path() / "a" / "b" / "keep") << "x";
    paths.createDataFolder();  // an existing folder stays as it is
    EXPECT_TRUE(fs::exists(folder.path() / "a" / "b" / "keep"));

    std::ofstream(folder.path() / "file") << "x";
    paths.setDataFolder(folder.path() / "file" / "below");
    try {
        paths.createDataFolder();
        ADD_FAILURE() << "no exception";
    } catch (const fs::filesystem_error& error) {
        EXPECT_NE(std::string(error.what()).find("create_directories"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace Vexa
