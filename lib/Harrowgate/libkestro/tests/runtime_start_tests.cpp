// The runtime's start, boot and shutdown with a fake port: an SDL window on the
// dummy video driver, a fake renderer and a synthetic ROM whose entry function
// is a test function. The runtime is process-wide, so every scenario runs in a
// child process of its own and reports through its exit status and stderr.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "kestro/app_folder.h"
#include "kestro/game_registry.h"
#include "kestro/guest_memory.h"
#include "kestro/mod_loader.h"
#include "kestro/rom.h"
#include "kestro/runtime_start.h"
#include "kestro/runtime_state.h"
#include "kestro/saves.h"
#include "kestro/sections.h"
#include "tidewright/events.h"
#include "tidewright/idle_loop.h"
#include "tidewright/testing/fake_renderer.h"
#include "tidewright/threads.h"

namespace {

namespace fs = std::filesystem;
using kestro::GuestCpuContext;

constexpr char kGameId[] = "runtime_test";
constexpr char kModGameId[] = "testgame";
constexpr std::uint32_t kEntryVram = 0x80000400;
constexpr std::uint32_t kThreadEntryVram = 0x80000500;
constexpr std::uint32_t kThreadRecord = 0x80300000;
constexpr std::uint32_t kThreadStack = 0x80310000;
constexpr std::size_t kRomSize = 0x102000;  // header, boot code and a 1 MiB main segment, plus a tail

// Ends the child with status 3 and the reason on stderr when a check fails.
void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "CHECK FAILED: %s\n", what);
    std::fflush(stderr);
    std::_Exit(3);
}

std::vector<std::uint8_t> make_rom() {
    std::vector<std::uint8_t> rom(kRomSize);
    for (std::size_t i = 0; i < rom.size(); ++i) rom[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    const std::uint8_t magic[] = {0x80, 0x37, 0x12, 0x40};
    std::copy(std::begin(magic), std::end(magic), rom.begin());
    const char name[] = "RUNTIME TEST        ";
    std::copy(name, name + 20, rom.begin() + 0x20);
    return rom;
}

std::uint32_t big_endian_word(const std::vector<std::uint8_t>& rom, std::size_t offset) {
    return (std::uint32_t{rom[offset]} << 24) | (std::uint32_t{rom[offset + 1]} << 16) |
           (std::uint32_t{rom[offset + 2]} << 8) | rom[offset + 3];
}

// What the test game saw while it ran, read by the test after the runtime ended.
struct Observed {
    std::atomic<int> entry_runs{0};
    std::atomic<int> thread_runs{0};
    std::uint32_t tv_type = 0, rom_base = 0, reset_type = 0, mem_size = 0;
    std::uint32_t first_word = 0, last_word = 0;
    std::uint32_t mod_heap = 0;
    std::atomic<int> create_gfx_calls{0};
    std::atomic<int> create_window_calls{0};
    std::atomic<int> update_gfx_calls{0};
    std::atomic<bool> saw_waiting_after_failed_start{false};
};
Observed& observed() {
    static Observed* o = new Observed();
    return *o;
}

// Where a quit arrives during a start, for the scenarios that quit from inside the boot.
enum class QuitFrom { Nowhere, ErrorBox, PreBootCallback, EntryFunction, RightAfterStart };
QuitFrom g_quit_from = QuitFrom::Nowhere;

void quit_if_from(QuitFrom where) {
    if (g_quit_from == where) kestro::request_quit();
}

void quitting_message_box(const char*) { quit_if_from(QuitFrom::ErrorBox); }

void test_pre_boot(std::uint8_t*, GuestCpuContext*) { quit_if_from(QuitFrom::PreBootCallback); }

// The first console thread: it asks the runtime to quit, as the player would,
// and parks in the idle loop, where a game's idle thread spends its life.
void test_thread_entry(std::uint8_t* rdram, GuestCpuContext*) {
    observed().thread_runs.fetch_add(1);
    kestro::request_quit();
    tidewright::run_idle_thread_loop(rdram);
}

// The game's entry: records what the boot left in guest memory, then starts
// the first console thread, as a game's boot code does.
void test_entry(std::uint8_t* rdram, GuestCpuContext*) {
    Observed& o = observed();
    o.entry_runs.fetch_add(1);
    o.tv_type = kestro::read_u32(rdram, 0x80000300);
    o.rom_base = kestro::read_u32(rdram, 0x80000308);
    o.reset_type = kestro::read_u32(rdram, 0x8000030C);
    o.mem_size = kestro::read_u32(rdram, 0x80000318);
    o.first_word = kestro::read_u32(rdram, kEntryVram);
    o.last_word = kestro::read_u32(rdram, kEntryVram + 0x100000 - 4);
    o.mod_heap = kestro::mod_heap_start();
    if (g_quit_from == QuitFrom::EntryFunction) {
        kestro::request_quit();
        return;
    }
    tidewright::create_thread(rdram, kThreadRecord, 1, kThreadEntryVram, 0, kThreadStack, 10);
    tidewright::start_thread(rdram, kThreadRecord);
}

kestro::SectionFunc g_funcs[] = {
    {test_entry, 0x000, 0x100},
    {test_thread_entry, 0x100, 0x100},
};
kestro::SectionInfo g_sections[] = {
    {0x1000, kEntryVram, 0x100000, g_funcs, 2, nullptr, 0, 0},
};

// The port's window entries, on SDL's dummy video driver.
void* fake_create_gfx() {
    observed().create_gfx_calls.fetch_add(1);
    check(SDL_Init(SDL_INIT_VIDEO) == 0, "SDL video starts on the dummy driver");
    return nullptr;
}

tidewright::renderer::WindowHandle fake_create_window(void*) {
    observed().create_window_calls.fetch_add(1);
    SDL_Window* window = SDL_CreateWindow("Velmoran", 0, 0, 320, 240, SDL_WINDOW_HIDDEN);
    check(window != nullptr, "the dummy driver makes a window");
    return {window, static_cast<std::uint32_t>(gettid())};
}

// How the fake launcher behaves on each pump of the main loop.
enum class Launcher { Idle, QuitAtOnce, StartThenQuitWhenWaiting, StartOnce };
Launcher g_launcher = Launcher::Idle;

void fake_update_gfx(void*) {
    SDL_PumpEvents();
    const int calls = observed().update_gfx_calls.fetch_add(1) + 1;
    switch (g_launcher) {
    case Launcher::Idle: break;
    case Launcher::QuitAtOnce: kestro::request_quit(); break;
    case Launcher::StartThenQuitWhenWaiting:
        if (calls == 1) {
            kestro::start_game(kGameId, "");
        } else if (!kestro::is_game_started()) {
            // The failed start gave the launcher back.
            observed().saw_waiting_after_failed_start.store(true);
            kestro::request_quit();
        }
        break;
    case Launcher::StartOnce:
        if (calls == 1) {
            kestro::start_game(kGameId, "");
            quit_if_from(QuitFrom::RightAfterStart);
        }
        break;
    }
}

tidewright::RspUcodeFunc* no_microcode(const tidewright::OSTask*) { return nullptr; }

// Where the children of one test process keep their app folders.
fs::path runs_folder(pid_t test_process) {
    return fs::temp_directory_path() / ("velmoran-runtime-" + std::to_string(test_process));
}

struct Port {
    std::vector<std::string> args{"velmoran"};
    std::vector<char*> argv;
    kestro::RuntimeStartConfig config;
};

// Sets up an app folder with the game's stored ROM (unless `store_rom` is false)
// and the registered test game, and fills the configuration as the port would.
Port& make_port(bool store_rom) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Inside the folder of the test process that started this child, which
    // removes it however the child ends.
    const fs::path parent_folder = runs_folder(getppid());
    fs::create_directories(parent_folder);
    std::string pattern = (parent_folder / "app-XXXXXX").string();
    check(mkdtemp(pattern.data()) != nullptr, "a temporary app folder");
    const fs::path app = pattern;
    kestro::set_app_folder(app);

    const std::vector<std::uint8_t> rom = make_rom();
    kestro::GameEntry entry;
    entry.rom_hash = kestro::hash_rom_image(rom);
    entry.internal_name = "RUNTIME TEST";
    entry.display_name = "Runtime Test";
    entry.game_id = kGameId;
    entry.mod_game_id = kModGameId;
    entry.save_type = 2;
    entry.is_enabled = 1;
    entry.entry_vram = 0xFFFFFFFF80000400ull;
    entry.entry_func = test_entry;
    entry.pre_boot_callback = test_pre_boot;
    kestro::register_game(entry);
    if (store_rom) {
        const fs::path picked = app / "picked.z64";
        std::ofstream(picked, std::ios::binary)
            .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
        check(kestro::select_rom_for_game(picked, kGameId) == kestro::RomCheckResult::Ok, "the ROM is stored");
    }
    kestro::register_overlay_sections({g_sections, 1, 1}, {nullptr, 0});
    fakegfx::script() = {};

    static Port* port = new Port();
    Port& p = *port;
    p.config.project_version = {0, 1, 9, ""};
    p.config.rsp_microcode_lookup = no_microcode;
    p.config.renderer_callbacks = {fakegfx::create, nullptr};
    p.config.gfx_callbacks = {fake_create_gfx, fake_create_window, fake_update_gfx};
    p.config.error_callbacks = {quitting_message_box};
    p.config.message_requeue_flags = {1, 1, 1, 0, 0, 0, 1};
    return p;
}

// The threads of this process by id, with their names.
std::map<std::string, std::string> threads_now() {
    std::map<std::string, std::string> threads;
    for (const fs::directory_entry& task : fs::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        threads[task.path().filename().string()] = name;
    }
    return threads;
}

// The threads there were before the runtime started (a sanitizer's own among them).
std::map<std::string, std::string>& threads_before_start() {
    static auto* threads = new std::map<std::string, std::string>();
    return *threads;
}

// Names of the runtime's threads still in this process: every thread it
// started except the game's own console threads, which stay parked until the
// process ends.
std::vector<std::string> runtime_threads_left() {
    std::vector<std::string> names;
    for (const auto& [id, name] : threads_now()) {
        if (threads_before_start().count(id) != 0 || name.rfind("Game Thread", 0) == 0) continue;
        // The mod context's save thread lives until the process exits.
        if (name == std::string(kestro::ModContext::kSaveThreadName).substr(0, 15)) continue;
        names.push_back(name);
    }
    return names;
}

void run(Port& p) {
    p.argv.clear();
    for (std::string& a : p.args) p.argv.push_back(a.data());
    p.argv.push_back(nullptr);
    p.config.argc = static_cast<int>(p.args.size());
    p.config.argv = p.argv.data();
    // A sanitizer may start a helper thread of its own with the first thread
    // of the process: let that happen before the snapshot.
    std::thread([] {}).join();
    threads_before_start() = threads_now();
    kestro::runtime_start(p.config);
}

// After runtime_start: everything the runtime started has ended.
void check_shut_down() {
    const std::vector<std::string> left = runtime_threads_left();
    if (!left.empty()) std::fprintf(stderr, "still running: %s ...\n", left.front().c_str());
    check(left.empty(), "every runtime thread (event threads, Timer, VI, cleaner, save writer, game) has ended");
    check(tidewright::running_event_threads() == 0, "the Gfx, VI and SP Task Threads are joined");
    check(kestro::guest_memory() == nullptr, "guest memory is released");
    const std::vector<std::string> calls = fakegfx::record().calls();
    check(!calls.empty() && calls.front() == "create", "the Gfx Thread made the renderer");
    check(calls.size() >= 3 && calls[calls.size() - 2] == "shutdown" && calls.back() == "destroy",
          "the renderer was shut down, then destroyed, last");
}

void finish() {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(0);
}

void scenario_boot_and_quit() {
    Port& p = make_port(true);
    p.args = {"velmoran", "--game", kModGameId};
    run(p);
    const Observed& o = observed();
    check(o.entry_runs == 1, "the entry function ran once");
    check(o.thread_runs == 1, "the first console thread ran");
    check(o.tv_type == 1, "TV type NTSC");
    check(o.rom_base == 0xB0000000u, "cartridge ROM base");
    check(o.reset_type == 0, "cold reset");
    check(o.mem_size == 0x00800000u, "8 MiB of memory");
    const std::vector<std::uint8_t> rom = make_rom();
    check(o.first_word == big_endian_word(rom, 0x1000), "the first ROM word in host order");
    check(o.last_word == big_endian_word(rom, 0x100FFC), "the last copied ROM word in host order");
    check(o.mod_heap == kestro::kModLoadAddress, "the mod heap starts where mods would load");
    check(kestro::get_project_version() == kestro::Version{0, 1, 9, ""}, "the version is recorded");
    check(o.create_window_calls == 1, "the runtime asked for a window");
    check_shut_down();
    check(kestro::get_save_file_path().filename() == std::string(kGameId) + ".bin", "the save system started for the game");
    // The start stored its game mode; the shutdown writes it out before returning.
    check(fs::exists(kestro::get_app_folder() / "mods.json"), "the shutdown wrote the mod list");
    finish();
}

void scenario_quit_before_start(bool port_window) {
    Port& p = make_port(true);
    g_launcher = Launcher::QuitAtOnce;
    if (port_window) {
        p.config.window_handle = &p;
        p.config.window_thread_id = 7;
    }
    run(p);
    const Observed& o = observed();
    check(o.entry_runs == 0, "nothing booted");
    check(o.create_gfx_calls == 1, "create_gfx ran once");
    check(o.create_window_calls == (port_window ? 0 : 1), "create_window only without the port's window");
    if (port_window) check(fakegfx::record().window().window == &p, "the renderer got the port's window");
    check(o.update_gfx_calls >= 1, "the main loop pumped events");
    check_shut_down();
    finish();
}

void scenario_missing_stored_rom() {
    Port& p = make_port(false);
    g_launcher = Launcher::StartThenQuitWhenWaiting;
    run(p);
    check(observed().entry_runs == 0, "nothing booted without the ROM image");
    check(observed().saw_waiting_after_failed_start, "the launcher could start again");
    check_shut_down();
    finish();
}

// A quit that arrives anywhere in a start ends the program as a quit before a
// start does: nothing more of the game runs and shutdown completes.
void scenario_quit_during_start(QuitFrom where, bool store_rom) {
    Port& p = make_port(store_rom);
    g_launcher = Launcher::StartOnce;
    g_quit_from = where;
    run(p);
    const Observed& o = observed();
    check(o.thread_runs == 0, "no console thread ran after the quit");
    check(o.entry_runs == (where == QuitFrom::EntryFunction ? 1 : 0), "the entry ran only if it was the one that quit");
    check_shut_down();
    finish();
}

void scenario_app_folder_is_a_file() {
    Port& p = make_port(true);
    g_launcher = Launcher::QuitAtOnce;
    const fs::path file = kestro::get_app_folder() / "app-folder";
    std::ofstream(file) << "a file where the app folder should be";
    kestro::set_app_folder(file);
    run(p);
    check(false, "runtime_start returned without its mod folders");
}

void scenario_no_guest_memory() {
    Port& p = make_port(true);
    g_launcher = Launcher::QuitAtOnce;
    // Leave room for ordinary allocations but not for a 4 GiB reservation.
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    statm >> pages;
    const rlim_t limit = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (1ull << 30);
    const rlimit rl{limit, limit};
    check(setrlimit(RLIMIT_AS, &rl) == 0, "address space limited");
    run(p);
    check(false, "runtime_start returned after failing to reserve guest memory");
}

class RuntimeStartTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(runs_folder(getpid()), ec);
    }
};

TEST_F(RuntimeStartTest, GameArgumentBootsTheGameAndQuitShutsDownInOrder) {
    EXPECT_EXIT(scenario_boot_and_quit(), ::testing::ExitedWithCode(0), "");
}

TEST_F(RuntimeStartTest, QuitBeforeAnyStartEndsWithoutBoot) {
    EXPECT_EXIT(scenario_quit_before_start(false), ::testing::ExitedWithCode(0), "");
}

TEST_F(RuntimeStartTest, PortWindowIsUsedWithoutCreatingOne) {
    EXPECT_EXIT(scenario_quit_before_start(true), ::testing::ExitedWithCode(0), "");
}

TEST_F(RuntimeStartTest, MissingStoredRomShowsErrorAndGivesTheStartBack) {
    EXPECT_EXIT(scenario_missing_stored_rom(), ::testing::ExitedWithCode(0),
                "Error opening stored ROM! Please restart this program.");
}

TEST_F(RuntimeStartTest, AQuitFromAnyCallbackOfTheBootEndsCleanly) {
    const struct {
        QuitFrom where;
        bool store_rom;
        const char* name;
    } cases[] = {
        {QuitFrom::ErrorBox, false, "the error box of a failed start"},
        {QuitFrom::PreBootCallback, true, "the pre-boot callback"},
        {QuitFrom::EntryFunction, true, "the entry function"},
        {QuitFrom::RightAfterStart, true, "the launcher, right after the start"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(scenario_quit_during_start(c.where, c.store_rom), ::testing::ExitedWithCode(0), "");
    }
}

TEST_F(RuntimeStartTest, AnAppFolderThatIsAFileEndsWithAMessageAndStatusOne) {
    EXPECT_EXIT(scenario_app_folder_is_a_file(), ::testing::ExitedWithCode(1),
                "Failed to prepare the app folder: couldn't create .*Check that the app folder can be written to");
}

TEST_F(RuntimeStartTest, GuestMemoryFailureEndsWithStatusOne) {
    EXPECT_EXIT(scenario_no_guest_memory(), ::testing::ExitedWithCode(1), "Failed to allocate memory!");
}

}  // namespace
