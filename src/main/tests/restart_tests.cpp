#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kestro/runtime_state.h"
#include "restart.h"
#include "velmoran_test/files.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kMarkerVariable = "VELMORAN_RESTART_MARKER";

using velmoran_test::read_file;

bool has_unreaped_child() { return !(waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD); }

}  // namespace

// Runs only as the restarted process: records its arguments and folder.
TEST(RestartChild, DISABLED_RecordsItsStart) {
    const char* marker = std::getenv(kMarkerVariable);
    ASSERT_NE(marker, nullptr);
    std::ofstream out(marker, std::ios::app);
    out << "start in " << fs::current_path().string() << "\n";
    for (const std::string& arg : testing::internal::GetArgvs()) out << "[" << arg << "]\n";
}

TEST(Restart, QuittingWithoutARequestStartsNothing) {
    velmoran::restart::restart_if_requested();
    EXPECT_FALSE(has_unreaped_child());
}

// The restart action is offered to the UI; once used, the program starts
// again exactly once, with the saved command line, in the current folder.
TEST(Restart, ARequestStartsTheSameProgramOnceWithTheSameArguments) {
    std::string templ = (fs::temp_directory_path() / "velmoran-restart-XXXXXX").string();
    const fs::path dir = mkdtemp(templ.data());
    const fs::path marker = dir / "marker.txt";
    setenv(kMarkerVariable, marker.c_str(), 1);

    const char* argv[] = {"velmoran",
                          "--gtest_filter=RestartChild.DISABLED_RecordsItsStart",
                          "--gtest_also_run_disabled_tests",
                          "an argument with spaces",
                          "",
                          nullptr};
    std::function<void()> offered;
    velmoran::restart::install(5, const_cast<char**>(argv),
                               [&](std::function<void()> action) { offered = std::move(action); });
    ASSERT_TRUE(offered);
    EXPECT_FALSE(kestro::exit_requested());
    offered();
    EXPECT_TRUE(kestro::exit_requested());

    const fs::path old_cwd = fs::current_path();
    fs::current_path(dir);
    velmoran::restart::restart_if_requested();
    velmoran::restart::restart_if_requested();  // a second caller starts nothing
    fs::current_path(old_cwd);

    int status = -1;
    ASSERT_GT(waitpid(-1, &status, 0), 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(has_unreaped_child());
    EXPECT_EQ(read_file(marker), "start in " + dir.string() +
                                     "\n[velmoran]\n[--gtest_filter=RestartChild.DISABLED_RecordsItsStart]\n"
                                     "[--gtest_also_run_disabled_tests]\n[an argument with spaces]\n[]\n");
    unsetenv(kMarkerVariable);
    fs::remove_all(dir);
}
