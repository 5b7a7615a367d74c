#pragma once
// The one call through which the port hands control to the runtime, and the
// "Game Start Thread" that starts the runtime's service threads and boots the
// game when the launcher (or `--game`) asks for it.
//
// runtime_start returns only after the player quits and the runtime has shut
// down: the Game Start Thread, the Gfx, VI and SP Task Threads, the thread
// cleaner and the save writer are joined and guest memory is released.
#include <array>
#include <cstdint>
#include <vector>

#include "kestro/cpu_context.h"
#include "kestro/errors.h"
#include "kestro/mod_records.h"
#include "kestro/version.h"
#include "tidewright/audio.h"
#include "tidewright/events.h"
#include "tidewright/input_callbacks.h"
#include "tidewright/renderer.h"
#include "tidewright/rsp.h"
#include "tidewright/threads.h"

namespace kestro {

// The port's window and event pump. Every entry may be null and is then skipped.
struct GfxCallbacks {
    // Opaque to the runtime: whatever the port needs to keep between calls.
    using gfx_data_t = void*;
    // Called once, first: prepares the port's video (e.g. the SDL video system).
    gfx_data_t (*create_gfx)();
    // Opens the window when the port did not pass one and returns it with the
    // thread that owns it. The port treats a failure as fatal.
    tidewright::renderer::WindowHandle (*create_window)(gfx_data_t gfx_data);
    // Called on the main thread about once a millisecond until the player quits;
    // the port pumps its window events here.
    void (*update_gfx)(gfx_data_t gfx_data);
};

// A thread id that asks the runtime to create the window itself.
inline constexpr std::uint32_t kCreateWindowThreadId = 0xFFFFFFFFu;

// Number of external message kinds: timer, SP, SI, AI, VI, PI, DP.
inline constexpr std::size_t kRequeueFlagCount = 7;

// Everything the port hands the runtime, filled by the port.
struct RuntimeStartConfig {
    // The program path followed by the runtime's own arguments (`--game`,
    // `--game-mode` and their values); read by handle_game_arguments.
    int argc = 0;
    char** argv = nullptr;
    // The program's own version.
    Version project_version;
    // An existing window, or null.
    void* window_handle = nullptr;
    // The thread owning that window; kCreateWindowThreadId asks create_window for one.
    std::uint32_t window_thread_id = kCreateWindowThreadId;
    // Required: the native microcode for a non-graphics RSP task.
    tidewright::RspMicrocodeLookup rsp_microcode_lookup = nullptr;
    tidewright::renderer::RendererCallbacks renderer_callbacks{};
    tidewright::AudioCallbacks audio_callbacks{};
    tidewright::InputCallbacks input_callbacks{};
    GfxCallbacks gfx_callbacks{};
    tidewright::EventsCallbacks events_callbacks{};
    ErrorCallbacks error_callbacks{};
    tidewright::ThreadCallbacks thread_callbacks{};
    // One per message kind (timer, SP, SI, AI, VI, PI, DP): a message for a
    // full guest queue is posted again later when set, dropped otherwise.
    std::array<std::uint8_t, kRequeueFlagCount> message_requeue_flags{};
};

// Runs the runtime: records the version, checks the stored ROMs, hands the
// callback groups over, opens the window, scans the mods, reserves guest
// memory, starts the Game Start Thread, handles `--game`/`--game-mode`, pumps
// the port's events until the player quits and then shuts down in order.
// When guest memory cannot be reserved it reports "Failed to allocate memory!"
// and ends the process with status 1. Returns the program's exit status: 0, or 1
// when the service threads could not start (the renderer failed its set-up; the
// player was told why) and the runtime shut down without running the game.
int runtime_start(const RuntimeStartConfig& config);

// Hands each callback group to the part of the runtime that owns it (all but
// GfxCallbacks), and the microcode lookup to the RSP.
void set_runtime_callbacks(const RuntimeStartConfig& config);

// `--game <mod game id>` starts that game, `--game-mode <mod id>` picks one of
// its game modes; mistakes are reported on stderr with the possible options.
// argv is scanned from index 1; a later occurrence replaces an earlier one.
void handle_game_arguments(int argc, char** argv);

// On stderr: "\"<mod game id>\" (<display name>)" per registered game, with
// " (No ROM)" when its stored ROM did not pass the check.
void print_game_list();
// On stderr: the game modes that these mods declare, " (Disabled)" when off.
void print_game_mode_list(const std::vector<mods::ModDetails>& details);

// The Game Start Thread's per-process start: marks the thread as the one that
// stores console messages directly, starts the Gfx and SP Task Threads (then
// the VI Thread), the Timer Thread, sets the audio rate to 48000 Hz and starts
// the thread cleaner.
void init_runtime_threads(std::uint8_t* rdram, tidewright::renderer::WindowHandle window);

// Waits for a start or a quit request. On a quit returns true at once. On a
// start boots the current game and runs its entry function on the calling
// thread, then returns true; returns false when the start failed in a way
// that lets the launcher start again (the start state is then back to waiting).
bool run_game_when_started(std::uint8_t* rdram, GuestCpuContext* ctx);

// Copies `length` bytes of the ROM image, from image offset
// cartridge_address - 0x10000000, to guest memory at guest_address, byte i to
// guest byte address + i, so the big-endian image becomes host-order words.
// Bytes past the end of the image (or of a missing image) are written as zero.
void copy_rom_to_rdram(std::uint8_t* rdram, std::uint64_t guest_address, std::uint32_t cartridge_address,
                       std::uint64_t length);

}  // namespace kestro
