// ThreadSanitizer builds: the first report ends the program with the
// sanitizer's exit code, so a race fails the test it happens in, even in a
// program that ends with std::_Exit (which skips the sanitizer's check at exit).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace {

#if defined(__SANITIZE_THREAD__)
int g_unguarded = 0;

TEST(ThreadSanitizer, ARaceEndsTheProgramAtOnceWithTheSanitizersExitCode) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::thread writer([] { g_unguarded = 1; });
        g_unguarded = 2;
        writer.join();
        std::_Exit(g_unguarded == 0 ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 66);
}
#endif

}  // namespace
