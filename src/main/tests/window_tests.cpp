// Starts the program with no arguments on the X display this test runs
// under, finds its window, closes it like a window manager would and checks
// that the program ends cleanly. argv[1] is the program.
#include <gtest/gtest.h>
// After the test framework: Xlib's macros (None, Bool) would break its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string program_path;

// The process that made the window, as the window says (_NET_WM_PID); 0 when it does not say.
pid_t window_pid(Display* display, Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    const Atom property = XInternAtom(display, "_NET_WM_PID", False);
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) ==
            Success &&
        data != nullptr) {
        if (format == 32 && items == 1) pid = pid_t(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return pid;
}

// The window with the title; with a process given, only one that process made
// (other tests' programs may share the display).
Window find_named(Display* display, Window window, const char* name, pid_t owner = 0) {
    // The title in whatever encoding the window gave it (SDL's message box
    // gives UTF-8, which XFetchName does not return).
    XTextProperty title{};
    if (XGetWMName(display, window, &title) && title.value != nullptr) {
        const bool match = std::string(reinterpret_cast<const char*>(title.value), title.nitems) == name;
        XFree(title.value);
        if (match && (owner == 0 || window_pid(display, window) == owner)) return window;
    }
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) found = find_named(display, children[i], name, owner);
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

// Asks the window to close, as a window manager does.
void ask_to_close(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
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
        // Keeps the program's data in the test's folder, whatever lies beside the executable.
        setenv("APP_FOLDER_PATH", (home / "app").c_str(), 1);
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
        window = find_named(display, DefaultRootWindow(display), "Velmoran", pid);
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

    ask_to_close(display, window);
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
int run_without_display(const std::filesystem::path& home, const std::filesystem::path& app_folder, std::string& printed) {
    const std::filesystem::path log = home / "stderr.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        enter_test_home(home, home);
        setenv("APP_FOLDER_PATH", app_folder.c_str(), 1);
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
    const int status = run_without_display(home, home / "data" / "velmoran", printed);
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
    const int status = run_without_display(home, home / "app", printed);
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

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A copy of the built program in `bin`, with the build's assets linked beside
// it as the build leaves them beside the program itself.
fs::path copy_of_program(const fs::path& bin) {
    fs::create_directories(bin);
    fs::copy_file(program_path, bin / "velmoran");
    fs::create_directory_symlink(fs::path(program_path).parent_path() / "assets", bin / "assets");
    return bin / "velmoran";
}

// Starts `program` with `args` from `working_folder`, its home under `home`,
// stdout and stderr into `log`. An empty `app_folder` leaves APP_FOLDER_PATH unset.
pid_t start_program(const fs::path& program, const fs::path& home, const fs::path& working_folder,
                    const fs::path& app_folder, const std::vector<std::string>& args, const fs::path& log) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    setpgid(0, 0);  // a group of its own: what it starts ends with it
    enter_test_home(home, working_folder);
    if (app_folder.empty()) unsetenv("APP_FOLDER_PATH");
    else setenv("APP_FOLDER_PATH", app_folder.c_str(), 1);
    if (!freopen(log.c_str(), "w", stdout) || dup2(fileno(stdout), 2) < 0) _exit(126);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

// Waits for the program to end; kills it after the limit. -1 when it had to be killed.
int finish(pid_t pid, std::chrono::seconds limit) {
    int status = 0;
    if (wait_for_exit(pid, status, limit)) return status;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// The number of light pixels in the window: text on the UI's dark ground.
long light_pixels(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return 0;
    XImage* image =
        XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return 0;
    long light = 0;
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            const unsigned r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
            light += r > 0xb0 && g > 0xb0 && b > 0xb0;
        }
    XDestroyImage(image);
    return light;
}

// A started program's window once it shows text; 0 when none did in time
// (the program then is killed and `status` holds how it ended).
Window wait_for_text(Display* display, pid_t pid, int& status) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) return 0;
        const Window window = find_named(display, DefaultRootWindow(display), "Velmoran", pid);
        // Title and entries together are some thousands of light pixels.
        if (window != 0 && light_pixels(display, window) > 2000) return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    status = finish(pid, std::chrono::seconds(0));
    return 0;
}

// Closes the window as a window manager does and returns the program's status.
int close_window(Display* display, Window window, pid_t pid) {
    ask_to_close(display, window);
    return finish(pid, std::chrono::seconds(60));
}

class ProgramRun : public testing::Test {
protected:
    void SetUp() override {
        home_ = fs::temp_directory_path() / ("velmoran_run_" + std::to_string(getpid()));
        fs::remove_all(home_);
        fs::create_directories(home_);
    }
    void TearDown() override {
        if (display_ != nullptr) XCloseDisplay(display_);
        std::error_code error;
        fs::remove_all(home_, error);
    }
    Display* display() {
        if (display_ == nullptr) display_ = XOpenDisplay(nullptr);
        return display_;
    }
    // Starts the program, waits for its window to show text and closes it;
    // false (with the reason) when any of it fails. `log` gets what it printed.
    testing::AssertionResult show_and_close(const fs::path& program, const fs::path& working_folder,
                                            const fs::path& app_folder, std::string& log) {
        if (display() == nullptr) return testing::AssertionFailure() << "no display";
        const fs::path log_file = home_ / "output.txt";
        const pid_t pid = start_program(program, home_, working_folder, app_folder, {}, log_file);
        int status = 0;
        const Window window = wait_for_text(display(), pid, status);
        if (window != 0) status = close_window(display(), window, pid);
        log = read_text(log_file);
        if (window == 0) return testing::AssertionFailure() << "no window with text, status " << status << "\n" << log;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return testing::AssertionFailure() << "ended with status " << status << "\n" << log;
        return testing::AssertionSuccess();
    }

    fs::path home_;
    Display* display_ = nullptr;
};

// The build leaves the assets beside the program, so a first start from the
// build folder (which makes that folder the app folder and the current
// folder) draws the launcher, and so does the next start, which finds the
// marker. The start folder holds an "assets" of its own, as the source folder
// that `make run` starts from does.
TEST_F(ProgramRun, AFirstStartBesideTheBuiltProgramDrawsTheLauncher) {
    const fs::path built_assets = fs::path(program_path).parent_path() / "assets";
    ASSERT_TRUE(fs::is_regular_file(built_assets / "kestro.rcss")) << built_assets;
    ASSERT_TRUE(fs::is_regular_file(built_assets / "Exo2.ttf")) << "the fonts are fetched at set-up";
    const fs::path program = copy_of_program(home_ / "bin");
    fs::create_directories(home_ / "start" / "assets");
    for (int start = 0; start < 2; ++start) {
        std::string log;
        ASSERT_TRUE(show_and_close(program, home_ / "start", {}, log)) << "start " << start;
        EXPECT_EQ(log.find("Failed to load"), std::string::npos) << log;
        EXPECT_TRUE(fs::exists(home_ / "bin" / "portable.txt"));
        EXPECT_TRUE(fs::exists(home_ / "bin" / "general.json"));
    }
}

// A marker beside the program never takes the data of a program started with
// an app folder of its own, as every test starts it.
TEST_F(ProgramRun, AnAppFolderOfItsOwnWinsOverAMarkerBesideTheProgram) {
    const fs::path program = copy_of_program(home_ / "bin");
    std::ofstream(home_ / "bin" / "portable.txt") << "";
    const pid_t pid = start_program(program, home_, home_, home_ / "app", {"--list-settings"}, home_ / "output.txt");
    const int status = finish(pid, std::chrono::seconds(60));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << read_text(home_ / "output.txt");
    EXPECT_TRUE(fs::exists(home_ / "app" / "general.json"));
    EXPECT_FALSE(fs::exists(home_ / "bin" / "general.json"));
}

// Every file of the app folder that the program reads at start-up, and its
// backup, replaced by things that are not small regular files: the program
// names each once, keeps its defaults and draws the launcher. Four starts give
// each file every kind, the backup another kind than the file.
TEST_F(ProgramRun, AppFolderFilesThatAreNoFilesAreNamedAndSkipped) {
    const char* files[] = {"general.json", "graphics.json", "sound.json", "controls.json", "mods.json"};
    enum Kind { Folder, Pipe, EndlessDevice, Huge, KindCount };
    auto make = [](const fs::path& path, int kind) {
        switch (kind) {
        case Folder: fs::create_directories(path / "inside"); break;
        case Pipe: ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); break;
        case EndlessDevice: fs::create_symlink("/dev/zero", path); break;
        case Huge: {
            std::ofstream(path) << "{";
            fs::resize_file(path, 200u << 20);  // sparse: nothing is written
            break;
        }
        }
    };
    for (int round = 0; round < KindCount; ++round) {
        const fs::path app = home_ / ("app" + std::to_string(round));
        fs::create_directories(app);
        for (int i = 0; i < 5; ++i) {
            make(app / files[i], (i + round) % KindCount);
            make(app / (std::string(files[i]) + ".bak"), (i + round + 1) % KindCount);
        }
        std::string log;
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(show_and_close(fs::path(program_path), home_, app, log)) << "round " << round;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
        for (const char* file : files) {
            for (const std::string& name : {std::string(file), std::string(file) + ".bak"}) {
                const std::string said = "\"" + (app / name).string() + "\" is not read";
                EXPECT_NE(log.find(said), std::string::npos) << said << "\n" << log;
            }
        }
        // Nothing that is not a file was replaced or removed (a huge regular
        // file is a damaged settings file: a good one may take its place).
        for (int i = 0; i < 5; ++i) {
            const int kind = (i + round) % KindCount;
            const fs::file_status status = fs::symlink_status(app / files[i]);
            const bool kept = kind == Folder          ? fs::is_directory(status)
                              : kind == Pipe          ? fs::is_fifo(status)
                              : kind == EndlessDevice ? fs::is_symlink(status)
                                                      : fs::is_regular_file(status);
            EXPECT_TRUE(kept) << files[i] << "\n" << log;
        }
    }
}

// A long error text (here one naming a deep path) is wrapped inside its box:
// the box stays well narrower than the screen.
TEST_F(ProgramRun, ALongErrorTextWrapsInsideItsBox) {
    fs::path deep = home_;
    for (int i = 0; i < 4; ++i) deep /= std::string(60, char('a' + i));
    fs::create_directories(deep);
    std::ofstream(deep / "notes.z64") << "not a ROM, but long enough to be looked at as one";
    ASSERT_NE(display(), nullptr);
    const pid_t pid = start_program(fs::path(program_path), home_, home_, home_ / "app",
                                    {"--rom", (deep / "notes.z64").string()}, home_ / "output.txt");
    Window box = 0;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (box == 0 && std::chrono::steady_clock::now() < deadline && waitpid(pid, &status, WNOHANG) == 0) {
        box = find_named(display(), DefaultRootWindow(display()), "Velmoran");
        if (box == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_NE(box, 0u) << read_text(home_ / "output.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // laid out and mapped
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display(), box, &attributes));
    const int screen_width = DisplayWidth(display(), DefaultScreen(display()));
    EXPECT_LT(attributes.width, screen_width * 3 / 4) << "the box is " << attributes.width << " pixels wide";
    // The box runs in a process of the program's own: the whole group ends.
    kill(-pid, SIGKILL);
    waitpid(pid, &status, 0);
    EXPECT_NE(read_text(home_ / "output.txt").find("isn't an N64 ROM"), std::string::npos);
}

// The backup stands in for a settings file that cannot be read.
TEST_F(ProgramRun, AnUnreadableSettingsFileGivesWayToItsBackup) {
    const fs::path app = home_ / "app";
    fs::create_directories(app / "general.json");
    std::ofstream(app / "general.json.bak") << R"({"joystick_deadzone": 42})";
    const pid_t pid = start_program(fs::path(program_path), home_, home_, app, {"--list-settings"}, home_ / "output.txt");
    const int status = finish(pid, std::chrono::seconds(60));
    const std::string log = read_text(home_ / "output.txt");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << log;
    EXPECT_NE(log.find("joystick_deadzone        42"), std::string::npos) << log;
    EXPECT_NE(log.find("it is a folder"), std::string::npos) << log;
    EXPECT_TRUE(fs::is_directory(app / "general.json"));
}

// --help lists only options the program has: each alias it names is a
// setting the program knows.
TEST_F(ProgramRun, HelpListsOnlySettingsTheProgramHas) {
    const pid_t pid = start_program(fs::path(program_path), home_, home_, home_ / "app", {"--help"}, home_ / "help.txt");
    ASSERT_EQ(finish(pid, std::chrono::seconds(30)), 0);
    const std::string help = read_text(home_ / "help.txt");
    EXPECT_FALSE(fs::exists(home_ / "app")) << "--help touches no file";
    std::vector<std::string> args = {"--list-settings"};
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find(" <value>");
        if (line.rfind("  --", 0) != 0 || at == std::string::npos || line.find("--set ") != std::string::npos) continue;
        args.push_back(line.substr(2, at - 2));
        args.push_back("1");
    }
    ASSERT_GT(args.size(), 10u) << help;
    const pid_t run = start_program(fs::path(program_path), home_, home_, home_ / "app", args, home_ / "output.txt");
    const int status = finish(run, std::chrono::seconds(60));
    const std::string log = read_text(home_ / "output.txt");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << log;
    EXPECT_EQ(log.find("There's no setting"), std::string::npos) << log;
    EXPECT_EQ(log.find("Unknown option"), std::string::npos) << log;
}

TEST(ProgramHelp, PrintsTheUsageAndEndsWithZero) {
    const std::string command = "\"" + program_path + "\" --help > /dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

// Windows come and go while the tests walk the tree: a request about one
// that is already gone fails, which is no reason to end the tests.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    XSetErrorHandler(ignore_x_errors);
    if (argc > 1) program_path = std::filesystem::absolute(argv[1]).string();
    return RUN_ALL_TESTS();
}
