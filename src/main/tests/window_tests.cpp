// Starts the program with no arguments on the X display this test runs
// under, finds its window, closes it like a window manager would and checks
// that the program ends cleanly. argv[1] is the program.
#include <gtest/gtest.h>
// After the test framework: Xlib's macros (None, Bool) would break its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

std::string program_path;

Window find_named(Display* display, Window window, const char* name) {
    char* window_name = nullptr;
    if (XFetchName(display, window, &window_name) && window_name != nullptr) {
        const bool match = std::string(window_name) == name;
        XFree(window_name);
        if (match) return window;
    }
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) found = find_named(display, children[i], name);
    if (children != nullptr) XFree(children);
    return found;
}

bool wait_for_exit(pid_t pid, int& status, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// In the child: a home of the test's own, the dummy sound driver, and the
// given working folder.
void enter_test_home(const std::filesystem::path& home, const std::filesystem::path& working_folder) {
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (chdir(working_folder.c_str()) != 0) _exit(126);
}

TEST(ProgramWindow, OpensAndClosesCleanly) {
    ASSERT_FALSE(program_path.empty());
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("velmoran_window_" + std::to_string(getpid()));
    std::filesystem::create_directories(home);

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        enter_test_home(home, home);
        // Keeps the program's data in the test's folder, never beside the executable.
        setenv("APP_FOLDER_PATH", "1", 1);
        execl(program_path.c_str(), program_path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    Window window = 0;
    int status = 0;
    bool exited = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (window == 0 && std::chrono::steady_clock::now() < deadline) {
        window = find_named(display, DefaultRootWindow(display), "Velmoran");
        if (window == 0) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                exited = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ASSERT_FALSE(exited) << "the program ended before opening its window, status " << status;
    if (window == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "no window titled Velmoran appeared";
    }

    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
    EXPECT_EQ(attributes.width, 1280);
    EXPECT_EQ(attributes.height, 720);
    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints(display, window, &hints, &supplied)) {
        // A resizable window does not pin its minimum size to its maximum.
        const bool fixed = (hints.flags & PMinSize) && (hints.flags & PMaxSize) && hints.min_width == hints.max_width &&
                           hints.min_height == hints.max_height;
        EXPECT_FALSE(fixed);
    }

    // Close it as a window manager does.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);

    if (!wait_for_exit(pid, status, std::chrono::seconds(60))) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the program did not end after its window was closed";
    }
    XCloseDisplay(display);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // Nothing was written outside the test's folder, which is removed again.
    std::error_code error;
    std::filesystem::remove_all(home, error);
}

// Starts the program with its data under `home` and no display server, and
// returns its exit status with what it printed to stderr.
int run_without_display(const std::filesystem::path& home, std::string& printed) {
    const std::filesystem::path log = home / "stderr.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        enter_test_home(home, home);
        setenv("APP_FOLDER_PATH", "1", 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        if (!freopen(log.c_str(), "w", stderr)) _exit(126);
        execl(program_path.c_str(), program_path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || !wait_for_exit(pid, status, std::chrono::seconds(60))) {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        return -1;
    }
    std::ifstream in(log);
    printed.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return status;
}

// An app folder that is a file cannot keep anything: the program says why and
// ends with status 1, never with a signal.
TEST(ProgramStart, AnAppFolderThatIsAFileEndsWithAMessageAndStatusOne) {
    ASSERT_FALSE(program_path.empty());
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("velmoran_app_file_" + std::to_string(getpid()));
    std::filesystem::create_directories(home / "data");
    std::ofstream(home / "data" / "velmoran") << "a file where the app folder should be";
    std::string printed;
    const int status = run_without_display(home, printed);
    EXPECT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << printed;
    EXPECT_EQ(WEXITSTATUS(status), 1) << printed;
    EXPECT_NE(printed.find("Check that the app folder can be written to."), std::string::npos) << printed;
    EXPECT_EQ(printed.find("UNHANDLED EXCEPTION"), std::string::npos) << printed;
    std::error_code error;
    std::filesystem::remove_all(home, error);
}

// Without a display server the window cannot be presented to: the program says
// why and ends with status 1 instead of staying up without a picture.
TEST(ProgramStart, AWindowThatCannotBePresentedToEndsWithAMessageAndStatusOne) {
    ASSERT_FALSE(program_path.empty());
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("velmoran_no_display_" + std::to_string(getpid()));
    std::filesystem::create_directories(home);
    std::string printed;
    const int status = run_without_display(home, printed);
    ASSERT_NE(status, -1) << "the program did not end\n" << printed;
    EXPECT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << printed;
    EXPECT_EQ(WEXITSTATUS(status), 1) << printed;
    EXPECT_NE(printed.find("An error has been encountered on startup"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("UNHANDLED EXCEPTION"), std::string::npos) << printed;
    std::error_code error;
    std::filesystem::remove_all(home, error);
}

// A first start writes the settings files of the settings tabs into the app
// folder, and none for the controls or the mods, whose files are not the
// settings code's. --list-settings ends the program right after loading them.
// The program runs from a copy, so no marker beside the build's executable
// decides where its files go, and in portable mode inside the test's folder.
TEST(ProgramSettings, AFirstStartWritesTheSettingsFilesOfItsTabs) {
    ASSERT_FALSE(program_path.empty());
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("velmoran_settings_" + std::to_string(getpid()));
    const std::filesystem::path app_folder = home / "app";
    std::filesystem::create_directories(home / "bin");
    std::filesystem::create_directories(app_folder);
    std::filesystem::copy_file(program_path, home / "bin" / "velmoran");
    std::ofstream(app_folder / "portable.txt") << "";

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        enter_test_home(home, app_folder);
        if (!freopen("/dev/null", "w", stdout)) _exit(126);
        const std::string copy = (home / "bin" / "velmoran").string();
        execl(copy.c_str(), copy.c_str(), "--list-settings", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (!wait_for_exit(pid, status, std::chrono::seconds(60))) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the program did not end";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (const char* written : {"general.json", "graphics.json", "sound.json"}) {
        EXPECT_TRUE(std::filesystem::exists(app_folder / written)) << written;
    }
    for (const char* absent : {"controls.json", "mods.json"}) {
        EXPECT_FALSE(std::filesystem::exists(app_folder / absent)) << absent;
    }
    std::error_code error;
    std::filesystem::remove_all(home, error);
}

TEST(ProgramHelp, PrintsTheUsageAndEndsWithZero) {
    const std::string command = "\"" + program_path + "\" --help > /dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc > 1) program_path = std::filesystem::absolute(argv[1]).string();
    return RUN_ALL_TESTS();
}
