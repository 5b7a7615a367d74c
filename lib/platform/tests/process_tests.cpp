#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/process.h"
#include "velmoran_test/files.h"

namespace fs = std::filesystem;

namespace {

using velmoran_test::read_file;

}  // namespace

TEST(Process, ExecutablePathNamesThisProgram) {
    const std::string path = platform::executable_path();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(fs::path(path).filename(), "platform_process_tests");
    EXPECT_TRUE(fs::exists(path));
}

TEST(Process, SavedCommandLineComesBackExactly) {
    const char* argv[] = {"/some/where/velmoran", "--rom", "a file with spaces.z64", "", "--play"};
    platform::save_command_line(5, argv);
    EXPECT_EQ(platform::saved_command_line(),
              (std::vector<std::string>{"/some/where/velmoran", "--rom", "a file with spaces.z64", "", "--play"}));
}

// The new process gets exactly the arguments, the current folder and the
// environment, standard streams but no other descriptor, and no blocked signal.
TEST(Process, SpawnedProcessGetsArgumentsFolderAndEnvironmentOnly) {
    velmoran_test::TempFolder dir("velmoran-process");
    const fs::path old_cwd = fs::current_path();
    fs::current_path(dir.path());
    setenv("VELMORAN_SPAWN_PROBE", "from parent", 1);

    const int leaked = open("/dev/null", O_RDONLY);  // no close-on-exec on purpose
    ASSERT_GE(leaked, 3);
    sigset_t block, old_mask;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &block, &old_mask);

    const std::string script =
        "{ echo \"$#\"; for a in \"$@\"; do echo \"[$a]\"; done; pwd; echo \"$VELMORAN_SPAWN_PROBE\";"
        "  if [ -e /proc/self/fd/" +
        std::to_string(leaked) +
        " ]; then echo leaked; else echo closed; fi;"
        "  grep '^SigBlk' /proc/self/status; } > out.txt";
    const int err = platform::spawn_detached("/bin/sh", {"sh", "-c", script, "sh", "one two", ""});

    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    close(leaked);
    ASSERT_EQ(err, 0);
    int status = 0;
    ASSERT_GT(waitpid(-1, &status, 0), 0);
    fs::current_path(old_cwd);
    unsetenv("VELMORAN_SPAWN_PROBE");

    EXPECT_EQ(read_file(dir.path() / "out.txt"),
              "2\n[one two]\n[]\n" + dir.path().string() + "\nfrom parent\nclosed\nSigBlk:\t0000000000000000\n");
}

TEST(Process, SpawningAMissingProgramReportsTheError) {
    EXPECT_EQ(platform::spawn_detached("/nonexistent/velmoran", {"velmoran"}), ENOENT);
}

TEST(Process, ExitImmediatelySkipsExitHandlers) {
    EXPECT_EXIT(
        {
            std::atexit([] { std::fputs("exit handler ran\n", stderr); });
            platform::exit_immediately(3);
        },
        testing::ExitedWithCode(3), "^$");
}

TEST(Process, RunAndCaptureReturnsOutputAndStatus) {
    const platform::CommandResult done = platform::run_and_capture({"sh", "-c", "printf 'a b\\n'; exit 3"});
    EXPECT_TRUE(done.started);
    EXPECT_EQ(done.exit_status, 3);
    EXPECT_EQ(done.output, "a b\n");

    const platform::CommandResult killed = platform::run_and_capture({"sh", "-c", "kill -9 $$"});
    EXPECT_TRUE(killed.started);
    EXPECT_EQ(killed.exit_status, -1);

    const platform::CommandResult missing = platform::run_and_capture({"velmoran-no-such-program-here"});
    EXPECT_FALSE(missing.started);
    EXPECT_TRUE(missing.output.empty());
    EXPECT_FALSE(platform::run_and_capture({}).started);
}
