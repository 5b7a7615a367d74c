#pragma once
// The shell's entries of the runtime's callback records: the window and its
// event pump, the renderer factory, the per-retrace hook, thread names,
// controller presence and the native microcode of non-graphics RSP tasks.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/window.h"
#include "rsp/asp_main.h"
#include "tidewright/renderer.h"
#include "tidewright/rsp.h"
#include "tidewright/threads.h"

namespace velmoran {

// The program's window, set by create_window.
extern platform::NativeWindow main_window;

void* create_gfx();
tidewright::renderer::WindowHandle create_window(void* gfx_data);
void update_gfx(void* gfx_data);

std::unique_ptr<tidewright::renderer::RendererContext> make_render_context(std::uint8_t* rdram,
                                                                           tidewright::renderer::WindowHandle window,
                                                                           bool developer_mode);

void vi_callback();

// "Game <id>".
void get_game_thread_name(std::string& out, tidewright::GuestThread thread);

// Low 32 bits: device kind, high 32 bits: accessory kind (see tidewright/input_callbacks.h). In
// single-player-only mode only port 0 holds a controller, else the ports below
// the active player count (at least one).
std::uint64_t get_connected_device_info(std::uint32_t controller);

// Audio tasks run aspMain; every other kind has no native microcode. Each
// (type, microcode address) pair is reported once on stderr.
tidewright::RspUcodeFunc* get_rsp_microcode(const tidewright::OSTask* task);

// Formats with one string, reports on stderr and in a message box, ends with
// status 1 through fatal_exit with the caller's location: use VELMORAN_EXIT_ERROR.
[[noreturn]] void exit_error_at(const char* file, int line, const char* function, const char* format, const char* argument);
#define VELMORAN_EXIT_ERROR(format, argument) ::velmoran::exit_error_at(__FILE__, __LINE__, __func__, (format), (argument))

}  // namespace velmoran
