#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "kestroui/program_config.h"
#include "velmoran_test/errors.h"

namespace fs = std::filesystem;
namespace pc = kestroui::programconfig;

namespace {

// A temporary folder that is also the current folder and the local data
// folder's parent for the test's duration.
class AppFolder : public testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "velmoran-appfolder-XXXXXX").string();
        dir_ = mkdtemp(templ.data());
        fs::create_directories(dir_ / "start");
        fs::create_directories(dir_ / "data");
        old_cwd_ = fs::current_path();
        fs::current_path(dir_ / "start");
        if (const char* old = std::getenv("XDG_DATA_HOME")) old_xdg_ = old;
        setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    }
    void TearDown() override {
        fs::current_path(old_cwd_);
        if (old_xdg_.empty()) unsetenv("XDG_DATA_HOME");
        else setenv("XDG_DATA_HOME", old_xdg_.c_str(), 1);
        fs::remove_all(dir_);
    }

    fs::path dir_, old_cwd_;
    std::string old_xdg_;
};

using velmoran_test::runtime_error_of;

}  // namespace

TEST(ProgramConfig, NameAndIdMustBeSetBeforeUse) {
    pc::set_program_name("");
    EXPECT_EQ(runtime_error_of([] { pc::get_program_name(); }),
              "Program name has not been set. Run kestroui::programconfig::set_program_name(...) first.");
    pc::set_program_id("");
    EXPECT_EQ(runtime_error_of([] { pc::get_program_id(); }),
              "Program ID has not been set. Run kestroui::programconfig::set_program_id(...) first.");
    pc::set_program_name("Velmoran");
    pc::set_program_id("velmoran");
    EXPECT_EQ(pc::get_program_name(), "Velmoran");
    EXPECT_EQ(pc::get_program_id(), "velmoran");
}

TEST_F(AppFolder, IsTheLocalDataFolderPlusTheProgramId) {
    pc::set_program_id("velmoran");
    EXPECT_EQ(kestroui::get_app_folder_path(), dir_ / "data" / "velmoran");
    EXPECT_FALSE(fs::exists(dir_ / "data" / "velmoran"));  // nothing is created

    pc::set_program_id("");
    EXPECT_EQ(runtime_error_of([] { kestroui::get_app_folder_path(); }),
              "Program ID has not been set. Run kestroui::programconfig::set_program_id(...) first.");
}

TEST_F(AppFolder, IsTheCurrentFolderWhenItHoldsTheMarker) {
    pc::set_program_id("velmoran");
    fs::create_directories(dir_ / "data" / "velmoran");
    std::ofstream(dir_ / "start" / "portable.txt") << "x";
    EXPECT_EQ(kestroui::get_app_folder_path(), dir_ / "start");
}
