#include "tidewright/video.h"

#include <algorithm>
#include <cstdio>

#include "kestro/guest_memory.h"
#include "tidewright/events.h"
#include "video_internal.h"

namespace tidewright {

namespace {

constexpr std::uint32_t word_index(std::uint32_t offset) { return offset / 4; }

// A 320-wide NTSC mode; both field records alike.
constexpr std::array<std::uint32_t, ViMode::kSize / 4> kPlaceholderMode = {
    0,     kPlaceholderControl, 320,        0x03E52239, 0x20D, 0xC15, 0x0C150C15, 0x006C02EC, 0x200, 0, 0x280,
    0x400, 0x002501FF,          0x000E0204, 2,          0x280, 0x400, 0x002501FF, 0x000E0204, 2,
};
static_assert(kPlaceholderMode[word_index(ViMode::h_start_offset)] == 0x006C02EC);
static_assert(kPlaceholderMode[word_index(ViMode::fields_offset + ViField::v_intr_offset)] == 2);

// The words the placeholder view reads: guest words are host words, so a host
// array viewed at the base of its own window holds a record as guest memory would.
std::array<std::uint32_t, ViMode::kSize / 4> g_placeholder_words = kPlaceholderMode;

std::uint32_t apply_special_features(std::uint32_t control, std::uint32_t features, const std::optional<ViMode>& mode) {
    if (features & 0x01u) control |= 0x08u;
    if (features & 0x02u) control &= ~0x08u;
    if (features & 0x04u) control |= 0x04u;
    if (features & 0x08u) control &= ~0x04u;
    if (features & 0x10u) control |= 0x10u;
    if (features & 0x20u) control &= ~0x10u;
    if (features & 0x40u) control = (control & ~0x300u) | 0x10000u;
    if (features & 0x80u) {
        control &= ~0x10000u;
        if (mode) control = (control & ~0x300u) | (mode->control() & 0x300u);
    }
    return control;
}

}  // namespace

namespace detail {

VideoStates& video_states() {
    static VideoStates* v = new VideoStates();
    return *v;
}

}  // namespace detail

ViMode placeholder_mode() { return ViMode(reinterpret_cast<std::uint8_t*>(g_placeholder_words.data()), kestro::kGuestBase); }

void vi_set_mode(std::uint8_t* rdram, std::uint32_t mode) {
    if (!kestro::guest_range_ok(mode, ViMode::kSize)) {
        std::fprintf(stderr, "[WARN] Video mode at 0x%08X lies outside guest memory; ignored\n", mode);
        return;
    }
    const ViMode record(rdram, mode);
    std::lock_guard lock(events_mutex());
    ViState& pending = detail::video_states().pending();
    pending.mode = record;
    pending.control = record.control();
}

void vi_set_special_features(std::uint32_t features) {
    std::lock_guard lock(events_mutex());
    ViState& pending = detail::video_states().pending();
    pending.control = apply_special_features(pending.control, features, pending.mode);
}

void vi_blank(bool blank) {
    std::lock_guard lock(events_mutex());
    ViState& pending = detail::video_states().pending();
    pending.flags = blank ? (pending.flags | kViFlagBlanked) : (pending.flags & ~kViFlagBlanked);
}

void vi_swap_buffer(std::uint32_t framebuffer) {
    std::lock_guard lock(events_mutex());
    detail::video_states().pending().framebuffer = framebuffer;
}

std::uint32_t vi_get_current_framebuffer() {
    std::lock_guard lock(events_mutex());
    return detail::video_states().current().framebuffer;
}

void vi_set_event(std::uint32_t queue, std::uint32_t message, std::uint32_t retrace_count) {
    std::lock_guard lock(events_mutex());
    ViState& pending = detail::video_states().pending();
    pending.event_queue = queue;
    pending.event_message = message;
    pending.retrace_count = retrace_count;
}

ViState vi_current_state() {
    std::lock_guard lock(events_mutex());
    return detail::video_states().current();
}

ViState vi_pending_state() {
    std::lock_guard lock(events_mutex());
    return detail::video_states().pending();
}

void reset_video_state() {
    std::lock_guard lock(events_mutex());
    detail::video_states() = detail::VideoStates{};
}

ViRegisters compute_vi_registers(const ViState& s) {
    const ViMode& m = *s.mode;
    const ViField field = m.fields(0);
    ViRegisters r{};
    r[kViControl] = s.control;
    r[kViOrigin] = physical_address(s.framebuffer) + field.origin();
    r[kViWidth] = m.width();
    r[kViVIntr] = field.v_intr();
    r[kViVCurrent] = 0;
    r[kViBurst] = m.burst();
    r[kViVSync] = m.v_sync();
    r[kViHSync] = m.h_sync();
    r[kViLeap] = m.leap();
    r[kViHStart] = (s.flags & kViFlagBlanked) ? 0 : m.h_start();
    r[kViVStart] = field.v_start();
    r[kViVBurst] = field.v_burst();
    r[kViXScale] = m.x_scale();
    r[kViYScale] = field.y_scale();
    return r;
}

float resolution_scale_for_height(std::uint32_t height) {
    if (height <= 1080) return 1.0f;
    return std::clamp(1080.0f / static_cast<float>(height), 0.25f, 1.0f);
}

void os_vi_set_mode_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx) {
    vi_set_mode(rdram, kestro::reg_u32(*ctx, kestro::kA0));
}

void os_vi_set_special_features_bridge(std::uint8_t*, kestro::GuestCpuContext* ctx) {
    vi_set_special_features(kestro::reg_u32(*ctx, kestro::kA0));
}

void os_vi_blank_bridge(std::uint8_t*, kestro::GuestCpuContext* ctx) {
    vi_blank((kestro::reg_u32(*ctx, kestro::kA0) & 0xFFu) != 0);
}

void os_vi_swap_buffer_bridge(std::uint8_t*, kestro::GuestCpuContext* ctx) {
    vi_swap_buffer(kestro::reg_u32(*ctx, kestro::kA0));
}

void os_vi_get_current_framebuffer_bridge(std::uint8_t*, kestro::GuestCpuContext* ctx) {
    kestro::set_reg_u32(*ctx, kestro::kV0, vi_get_current_framebuffer());
}

void os_vi_set_event_bridge(std::uint8_t*, kestro::GuestCpuContext* ctx) {
    vi_set_event(kestro::reg_u32(*ctx, kestro::kA0), kestro::reg_u32(*ctx, kestro::kA1), kestro::reg_u32(*ctx, kestro::kA2));
}

}  // namespace tidewright
