#pragma once
// The video interface (VI): the "VI Thread", the runtime's 60 Hz clock, and the
// bridges through which the game sets the video mode, blanks the screen, swaps
// framebuffers and binds the retrace message.
//
// The bridges change a pending state; at each retrace the VI Thread computes
// the video registers from it, makes it current, hands the registers to the Gfx
// Thread one retrace later and posts the VI and AI messages the game paces
// itself on. Until a game is started it shows placeholder frames instead.
// Both states are guarded by events_mutex (tidewright/events.h).
#include <array>
#include <cstdint>
#include <optional>

#include "kestro/cpu_context.h"
#include "tidewright/os_records.h"

namespace tidewright {

// The video registers, in the console's VI register order.
enum ViRegister : std::size_t {
    kViControl,
    kViOrigin,
    kViWidth,
    kViVIntr,
    kViVCurrent,
    kViBurst,
    kViVSync,
    kViHSync,
    kViLeap,
    kViHStart,
    kViVStart,
    kViVBurst,
    kViXScale,
    kViYScale,
    kViRegisterCount
};
using ViRegisters = std::array<std::uint32_t, kViRegisterCount>;

inline constexpr std::uint32_t kViFlagBlanked = 0x20;

// The framebuffers the placeholder frames alternate between, and the control
// word of the placeholder mode.
inline constexpr std::uint32_t kPlaceholderFramebufferA = 0x80700000;
inline constexpr std::uint32_t kPlaceholderFramebufferB = 0x80725800;
inline constexpr std::uint32_t kPlaceholderControl = 0x311E;

struct ViState {
    // The mode record: in guest memory, or the built-in placeholder mode.
    // Empty until a mode is set.
    std::optional<ViMode> mode;
    std::uint32_t framebuffer = 0;  // guest address of the framebuffer to show
    std::uint32_t event_queue = 0;  // guest queue that receives the VI message; 0 = none
    std::uint32_t event_message = 0;
    std::uint32_t flags = 0;          // kViFlagBlanked
    std::uint32_t control = 0;        // VI control word: the mode's, changed by special features
    std::uint32_t retrace_count = 1;  // post the VI message every this many retraces
};

// The built-in placeholder mode record; it lives in host memory, in the
// guest's word order, and is only read.
ViMode placeholder_mode();

// --- what the bridges do; each takes events_mutex ---

// pending.mode = the record at `mode`, pending.control = its control word.
void vi_set_mode(std::uint8_t* rdram, std::uint32_t mode);
// Changes pending.control by the console's feature flags (gamma, gamma dither,
// divot, dither filter), applied in bit order; a later flag of a pair wins.
void vi_set_special_features(std::uint32_t features);
void vi_blank(bool blank);
void vi_swap_buffer(std::uint32_t framebuffer);
// The framebuffer shown now (a swap takes effect at the next retrace).
std::uint32_t vi_get_current_framebuffer();
void vi_set_event(std::uint32_t queue, std::uint32_t message, std::uint32_t retrace_count);

// Copies of the two states.
ViState vi_current_state();
ViState vi_pending_state();
// Both states back to their start (zeroed, retrace count 1, first one current).
// Only while the VI Thread is stopped.
void reset_video_state();

// The registers for a state whose mode is set.
ViRegisters compute_vi_registers(const ViState& state);
// The console's physical address of a guest address: the direct-mapped
// segments 0x80000000 to 0xBFFFFFFF fold to their low 29 bits.
constexpr std::uint32_t physical_address(std::uint32_t address) {
    return address >= 0x80000000u && address <= 0xBFFFFFFFu ? address & 0x1FFFFFFFu : address;
}

// 1.0 for heights up to 1080; above, 1080 / height clamped to 0.25 .. 1.0.
float resolution_scale_for_height(std::uint32_t height);

// --- the VI Thread ---

// Retrace pacing, in nanoseconds since the time base: the instant of retrace
// `vi_count`, or `now_ns` when that lies in the past or 2 s or more ahead.
std::uint64_t retrace_target(std::uint64_t vi_count, std::uint64_t now_ns);
// The number of the next retrace after `now_ns`: its 60 Hz slot + 1, so retraces
// missed while the thread was held up are skipped, not replayed.
std::uint64_t next_vi_count(std::uint64_t now_ns);

// Starts the "VI Thread"; call once the renderer has started. It runs until the
// exit flag is set (or stop_vi_thread is called) and ends at its next retrace.
void start_vi_thread();
// Ends the VI Thread at its next retrace and joins it; nothing when not running.
void stop_vi_thread();

// --- bridges ---

inline constexpr std::uint32_t kOsViSetModeVram = 0x80087010;
inline constexpr std::uint32_t kOsViSetSpecialFeaturesVram = 0x8008D3F0;
inline constexpr std::uint32_t kOsViBlankVram = 0x800867A0;
inline constexpr std::uint32_t kOsViSwapBufferVram = 0x8008B230;
inline constexpr std::uint32_t kOsViGetCurrentFramebufferVram = 0x800914F0;
inline constexpr std::uint32_t kOsViSetEventVram = 0x8008D5B0;

// a0 mode record.
void os_vi_set_mode_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// a0 feature flags.
void os_vi_set_special_features_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// a0 (low byte) non-zero blanks the screen, zero shows it.
void os_vi_blank_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// a0 framebuffer.
void os_vi_swap_buffer_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// v0 = the current framebuffer.
void os_vi_get_current_framebuffer_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// a0 queue, a1 message, a2 retrace count.
void os_vi_set_event_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);

}  // namespace tidewright
