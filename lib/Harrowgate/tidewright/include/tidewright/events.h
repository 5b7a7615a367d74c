#pragma once
// Console events and the threads that stand in for the RSP and RDP.
//
// The game binds hardware events to its message queues; when the hardware
// finishes, the runtime posts the bound message through the external message
// queue. Graphics tasks go to the "Gfx Thread", which owns the renderer context
// and serves the graphics action queue; every other RSP task (the audio
// microcode) runs on the "SP Task Thread".
#include <cstdint>
#include <mutex>
#include <string>

#include "kestro/cpu_context.h"
#include "tidewright/graphics_actions.h"
#include "tidewright/renderer.h"
#include "tidewright/video.h"

namespace tidewright {

struct RspCallbacks;

// The hardware events the runtime posts, by their console numbers. The VI
// event is bound through the video state instead.
inline constexpr std::uint32_t kEventSp = 4;  // RSP task done
inline constexpr std::uint32_t kEventSi = 5;  // serial bus (controllers) done
inline constexpr std::uint32_t kEventAi = 6;  // audio interface
inline constexpr std::uint32_t kEventDp = 9;  // RDP done

// The binding of one event: the guest queue (0 = none) and the message.
struct EventMessage {
    std::uint32_t queue;
    std::uint32_t message;
};

// Guards the event table and the video interface's state records. Hold no
// other lock while holding it.
std::mutex& events_mutex();

// Binds an event to a guest queue and message. Events other than 4, 5, 6 and
// 9 are accepted and ignored.
void set_event_message(std::uint32_t event, std::uint32_t queue, std::uint32_t message);
// The binding of an event ({0, 0} for other events); the caller holds events_mutex.
EventMessage event_message_locked(std::uint32_t event);

// Posts the event's bound message (jam = false, the event's message kind)
// through the external message queue; an unbound event (queue 0) or another
// event number posts nothing. The first takes events_mutex, the second
// expects the caller to hold it.
void post_event_message(std::uint32_t event);
void post_event_message_locked(std::uint32_t event);
// The serial bus is done (controller bridges).
void post_si_message();

// The SP task bridge: a graphics task (type 1) is copied to the Gfx Thread,
// any other is handed by pointer to the SP Task Thread, so its record must stay
// unchanged until SP-done. A record outside guest memory is reported and ignored.
void submit_sp_task(std::uint8_t* rdram, std::uint32_t task);

struct EventsCallbacks {
    void (*vi_callback)();        // every video interrupt, on the VI Thread
    void (*gfx_init_callback)();  // once the renderer has started, on the Gfx Thread
};
// Null entries are skipped by the threads that call them.
void set_events_callbacks(const EventsCallbacks& callbacks);
EventsCallbacks events_callbacks();

// What the event threads run tasks with (default_rsp_callbacks() in the runtime).
void set_rsp_callbacks(const RspCallbacks& callbacks);

// The presented video registers: the Gfx Thread copies each screen update here
// just before it calls update_screen, which reads them. The address stays valid
// for the whole process.
const ViRegisters* events_get_state();

// The display refresh rate (Hz) and resolution scale that the renderer
// reported after its latest screen update.
std::uint32_t display_framerate();
float resolution_scale();

// How the event threads start and stop the VI Thread: start_event_threads
// calls `start` once the renderer has started, stop_event_threads calls `stop`,
// which joins it. By default start_vi_thread and stop_vi_thread (video.h);
// tests put a stand-in there. Null entries are skipped.
struct ViThreadControl {
    void (*start)();
    void (*stop)();
};
void set_vi_thread_control(const ViThreadControl& control);

// On the Game Start Thread: starts the Gfx Thread and the SP Task Thread and
// waits until both are ready. When the renderer started, starts the VI Thread
// and returns. Otherwise tells the player why (report_startup_error) and throws
// std::runtime_error("Failed to initialize the renderer"). Throws
// std::system_error when a thread cannot be made.
void start_event_threads(std::uint8_t* rdram, renderer::WindowHandle window);
// At shutdown, after the exit flag is set and the exit semaphore signalled (the
// Gfx Thread shuts the renderer down only then): joins the Gfx Thread, stops
// the VI Thread, then stops the SP Task Thread with a null task and joins it.
// Also cleans up after a start that failed. Safe when nothing runs.
void stop_event_threads();
// How many of the Gfx Thread and the SP Task Thread are started and not yet
// joined (for diagnostics).
int running_event_threads();

// Shows "An error has been encountered on startup: " + message to the player.
void report_startup_error(const std::string& message);

// --- bridges: translated-code signature ---

inline constexpr std::uint32_t kOsSetEventMessageVram = 0x80089D70;
inline constexpr std::uint32_t kOsSpTaskStartVram = 0x80082BD4;

// a0 event number, a1 queue, a2 message.
void os_set_event_message_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// a0 guest address of the task record.
void os_sp_task_start_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);

}  // namespace tidewright
