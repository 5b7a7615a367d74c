// The game's real boot through the runtime's start: a synthetic ROM holding
// the data the boot reads, the real entry and boot, idle, main thread, game
// init and main loop, the runtime's OS bridges, and stand-ins at the vrams of
// everything the boot reaches that is not written here. The runtime is
// process-wide, so the scenario runs in a child process of its own and
// reports through its exit status and stderr.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/core/boot.h"
#include "game/core/functions.h"
#include "game/core/main_loop.h"
#include "game/native_hooks.h"
#include "kestro/game_registry.h"
#include "kestro/guest_memory.h"
#include "kestro/os_bridges.h"
#include "kestro/rom.h"
#include "kestro/runtime_start.h"
#include "kestro/runtime_state.h"
#include "kestro/sections.h"
#include "tidewright/events.h"
#include "tidewright/message_queue.h"
#include "tidewright/testing/fake_renderer.h"
#include "tidewright/threads.h"

namespace {

namespace fs = std::filesystem;
using game::GuestAddr;
using game::u32;
using kestro::GuestCpuContext;

constexpr char kGameId[] = "boot_test";
constexpr char kModGameId[] = "boottest";
constexpr std::uint32_t kMainSegmentRom = 0x1000;
constexpr std::uint32_t kMainSegmentSize = 0x100000;
constexpr std::size_t kRomSize = kMainSegmentRom + kMainSegmentSize;
constexpr GuestAddr kState = 0x800F7EA0;
constexpr u32 kFramesToRun = 5;
// A queue nobody sends to: the main thread waits on it for good once it has
// asked to quit, so no game code runs while the runtime shuts down.
constexpr GuestAddr kNeverQueue = 0x803F0000;
constexpr GuestAddr kNeverSlots = 0x803F0020;

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "CHECK FAILED: %s\n", what);
    std::fflush(stderr);
    std::_Exit(3);
}

// ROM bytes of the data the boot reads: the video mode of TV type 1 and the
// stack names. Guest byte a comes from ROM offset 0x1000 + (a - 0x80000400).
std::vector<std::uint8_t> make_rom() {
    std::vector<std::uint8_t> rom(kRomSize);
    const std::uint8_t magic[] = {0x80, 0x37, 0x12, 0x40};
    std::copy(std::begin(magic), std::end(magic), rom.begin());
    const char name[] = "BOOT TEST           ";
    std::copy(name, name + 20, rom.begin() + 0x20);
    auto at = [&](GuestAddr a) { return rom.begin() + kMainSegmentRom + (a - 0x80000400u); };
    auto put_word = [&](GuestAddr a, u32 w) {
        for (int i = 0; i < 4; ++i) at(a)[i] = static_cast<std::uint8_t>(w >> (24 - 8 * i));
    };
    put_word(game::core::kViModeTv1 + 0x04, 0x0000311E);  // control
    put_word(game::core::kViModeTv1 + 0x08, 320);         // width
    put_word(game::core::kViModeTv1 + 0x20, 0x00000200);  // x scale
    put_word(game::core::kViModeTv1 + 0x28, 0x00000280);  // origin
    put_word(game::core::kViModeTv1 + 0x2C, 0x00000400);  // y scale
    for (const auto& [addr, text] : {std::pair{game::core::kBootStackName, "boot"},
                                     {game::core::kIdleStackName, "idle"},
                                     {game::core::kMainStackName, "main"},
                                     {game::core::kEventStackName, "event"}}) {
        std::copy(text, text + std::strlen(text) + 1, at(addr));
    }
    return rom;
}

// What the game did, read after the runtime has ended.
struct Observed {
    std::vector<GuestAddr> callbacks_at_request;  // the frame callback each frame request came from
    std::vector<GuestAddr> stacks;
    int scene_switch_passes = 0;
    std::int32_t idle_priority = -1, main_id = -1, main_priority = -1;
    std::uint8_t* hooked = nullptr;
    std::atomic<bool> quit_asked{false};
};
Observed& observed() {
    static Observed* o = new Observed();
    return *o;
}

u32 a0(GuestCpuContext* ctx) { return static_cast<u32>(ctx->r[kestro::kA0]); }

// --- stand-ins for what the boot reaches beyond this subsystem ---

void nothing(std::uint8_t*, GuestCpuContext*) {}

void zero_bytes(std::uint8_t* rdram, GuestCpuContext* ctx) {
    kestro::fill_guest(rdram, a0(ctx), 0, static_cast<u32>(ctx->r[kestro::kA1]));
}

// Requests the first scene, which makes the scene switch the state function.
void change_game_mode(std::uint8_t* rdram, GuestCpuContext* ctx) {
    kestro::write_u32(rdram, kState + 0x1C, 0x80068C74);
    kestro::set_reg_u32(*ctx, kestro::kV0, 1);
}

void scene_switch_state(std::uint8_t*, GuestCpuContext*) { ++observed().scene_switch_passes; }

void gfx_request_frame(std::uint8_t* rdram, GuestCpuContext*) {
    observed().callbacks_at_request.push_back(kestro::read_u32(rdram, kState + 0x24));
}

void assert_fail(std::uint8_t* rdram, GuestCpuContext* ctx) {
    std::fprintf(stderr, "game assertion at line %d (file string 0x%08X)\n", static_cast<int>(ctx->r[kestro::kA1]), a0(ctx));
    (void)rdram;
    std::_Exit(4);
}

// The per-frame sound update: after a few frames, looks around, asks to quit
// and parks the main thread for good.
void sound_frame_update(std::uint8_t* rdram, GuestCpuContext* ctx) {
    if (kestro::read_u32(rdram, kState + 0xD8) < kFramesToRun) return;
    Observed& o = observed();
    o.idle_priority = kestro::read_s32(rdram, game::core::kIdleThread + 0x04);
    o.main_id = kestro::read_s32(rdram, game::core::kMainThread + 0x14);
    o.main_priority = kestro::read_s32(rdram, game::core::kMainThread + 0x04);
    for (GuestAddr r = kestro::read_u32(rdram, game::gfx::var::stack_list_head.addr); r != 0 && o.stacks.size() < 16;
         r = kestro::read_u32(rdram, r))
        o.stacks.push_back(r);
    o.quit_asked.store(true);
    kestro::request_quit();
    tidewright::create_message_queue(rdram, kNeverQueue, kNeverSlots, 1);
    kestro::set_reg_u32(*ctx, kestro::kA0, kNeverQueue);
    kestro::set_reg_u32(*ctx, kestro::kA1, 0);
    kestro::set_reg_u32(*ctx, kestro::kA2, 1);
    tidewright::os_recv_message_bridge(rdram, ctx);
}

void remember_rdram(std::uint8_t* rdram, GuestCpuContext*) { observed().hooked = rdram; }

struct StandIn {
    u32 vram;
    kestro::TranslatedFunc* func;
};
const StandIn kStandIns[] = {
    {0x80044E38, nothing},             // object_manager_init
    {0x800505F0, nothing},             // overlay_manager_init
    {0x80051C24, nothing},             // type_registry_init
    {0x800522B8, nothing},             // block_aa0_init
    {0x80058160, nothing},             // object_kind_table_init
    {0x8005AA68, nothing},             // view_init
    {0x8005D420, nothing},             // object_queue_init
    {0x8005DB34, nothing},             // the frame parity flip
    {0x8005F930, nothing},             // the draw-list reset
    {0x80064AD4, nothing},             // input_startup
    {0x80067AAC, sound_frame_update},  // sound_frame_update
    {0x80067B1C, nothing},             // sound_start_audio_thread
    {0x80068418, nothing},             // forget_screen_image
    {0x80068C74, scene_switch_state},  // scene_switch_state
    {0x8006C95C, nothing},             // pview_init
    {0x8006D1C0, nothing},             // clear_selected_destination
    {0x8006DF14, nothing},             // stage_block_init
    {0x8006E0FC, change_game_mode},    // change_game_mode
    {0x800715E0, nothing},             // start_gfx_thread
    {0x800716C0, gfx_request_frame},   // gfx_request_frame
    {0x800716F8, nothing},             // gfx_wait_frame
    {0x80071740, nothing},             // frame_pool_init
    {0x80071B0C, nothing},             // start_display_thread
    {0x8007127C, nothing},             // start_fault_thread
    {0x80071380, assert_fail},         // game_assert_fail
    {0x800729DC, nothing},             // start_system_threads
    {0x80072FF0, nothing},             // sync_frame_message
    {0x800748D8, nothing},             // rumble_set_all
    {0x800755E0, nothing},             // start_event_manager
    {0x80076AA0, nothing},             // gfx_init
    {0x8007DF74, nothing},             // start_loader_thread
    {0x80084820, zero_bytes},          // zero_bytes
};

// Section 0: the core's functions, the runtime's bridges and the stand-ins.
std::vector<kestro::SectionFunc>& main_segment() {
    static std::vector<kestro::SectionFunc> rows = [] {
        std::vector<kestro::SectionFunc> out;
        auto stood_in = [](u32 vram) {
            return std::any_of(std::begin(kStandIns), std::end(kStandIns), [&](const StandIn& s) { return s.vram == vram; });
        };
        for (const kestro::SectionFunc& row : game::core::section0_functions())
            if (!stood_in(0x80000400u + row.offset)) out.push_back(row);
        for (const kestro::OsBridge& b : kestro::os_bridges()) out.push_back({b.func, b.vram - 0x80000400u, 0});
        for (const StandIn& s : kStandIns) out.push_back({s.func, s.vram - 0x80000400u, 4});
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
        return out;
    }();
    return rows;
}

void* fake_create_gfx() {
    check(SDL_Init(SDL_INIT_VIDEO) == 0, "SDL video starts on the dummy driver");
    return nullptr;
}
tidewright::renderer::WindowHandle fake_create_window(void*) {
    SDL_Window* window = SDL_CreateWindow("Velmoran", 0, 0, 320, 240, SDL_WINDOW_HIDDEN);
    check(window != nullptr, "the dummy driver makes a window");
    return {window, static_cast<std::uint32_t>(gettid())};
}
void fake_update_gfx(void*) { SDL_PumpEvents(); }
tidewright::RspUcodeFunc* no_microcode(const tidewright::OSTask*) { return nullptr; }

void scenario_boot_runs_frames_and_quits() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    char pattern[] = "/tmp/velmoran-boot-XXXXXX";
    check(mkdtemp(pattern) != nullptr, "a temporary app folder");
    const fs::path app = pattern;
    kestro::set_app_folder(app);

    const std::vector<std::uint8_t> rom = make_rom();
    kestro::GameEntry entry;
    entry.rom_hash = kestro::hash_rom_image(rom);
    entry.internal_name = "BOOT TEST";
    entry.display_name = "Boot Test";
    entry.game_id = kGameId;
    entry.mod_game_id = kModGameId;
    entry.save_type = 2;
    entry.is_enabled = 1;
    entry.entry_vram = 0xFFFFFFFF80000400ull;
    entry.entry_func = &game::core::func_80000400;
    kestro::register_game(entry);
    const fs::path picked = app / "picked.z64";
    std::ofstream(picked, std::ios::binary)
        .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
    check(kestro::select_rom_for_game(picked, kGameId) == kestro::RomCheckResult::Ok, "the ROM is stored");

    static kestro::SectionInfo section[] = {
        {kMainSegmentRom, 0x80000400, kMainSegmentSize, main_segment().data(), main_segment().size(), nullptr, 0, 0}};
    kestro::register_overlay_sections({section, 1, 1}, {nullptr, 0});
    game::NativeHooks hooks;
    hooks.remember_rdram_base = remember_rdram;
    game::set_native_hooks(hooks);

    static std::vector<std::string> args{"velmoran", "--game", kModGameId};
    static std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    kestro::RuntimeStartConfig config;
    config.argc = static_cast<int>(args.size());
    config.argv = argv.data();
    config.project_version = {0, 1, 9, ""};
    config.rsp_microcode_lookup = no_microcode;
    config.renderer_callbacks = {fakegfx::create, nullptr};
    config.gfx_callbacks = {fake_create_gfx, fake_create_window, fake_update_gfx};
    config.message_requeue_flags = {1, 1, 1, 0, 0, 0, 1};
    kestro::runtime_start(config);

    const Observed& o = observed();
    check(o.quit_asked, "the main loop ran its frames");
    check(o.hooked != nullptr, "the idle thread handed guest memory to the crash handler's hook");
    check(o.idle_priority == 0, "the idle thread dropped to priority 0");
    check(o.main_id == 3 && o.main_priority == 10, "the main thread has id 3 at priority 10");
    check(o.stacks.size() >= 3 && o.stacks[0] == game::core::kBootStackRecord &&
              o.stacks[1] == game::core::kIdleStackRecord && o.stacks[2] == game::core::kMainStackRecord,
          "the stack list starts with the boot, idle and main stacks");
    check(o.scene_switch_passes == static_cast<int>(kFramesToRun) + 1,
          "game init called the scene switch once, then the main loop once per pass");
    // The last pass stops in its sound update, before its frame callback.
    std::vector<GuestAddr> expected(kFramesToRun - 1, 0x80068560);
    expected.front() = 0x800685AC;
    check(o.callbacks_at_request == expected,
          "the first frame through frame_callback_first, the rest through frame_callback");
    check(tidewright::running_event_threads() == 0, "the Gfx, VI and SP Task Threads are joined");
    check(kestro::guest_memory() == nullptr, "guest memory is released");
    fs::remove_all(app);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(0);
}

TEST(GameBoot, TheRealBootStartsTheIdleAndMainThreadsAndTheMainLoopCountsFrames) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(scenario_boot_runs_frames_and_quits(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
