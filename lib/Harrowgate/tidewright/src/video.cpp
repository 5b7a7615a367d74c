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
constexpr std::array<std::uint32_t, video_mode::kSize / 4> kPlaceholderMode = {
    0,     kPlaceholderControl, 320,        0x03E52239, 0x20D, 0xC15, 0x0C150C15, 0x006C02EC, 0x200, 0, 0x280,
    0x400, 0x002501FF,          0x000E0204, 2,          0x280, 0x400, 0x002501FF, 0x000E0204, 2,
};
static_assert(kPlaceholderMode[word_index(video_mode::kHStart)] == 0x006C02EC);
static_assert(kPlaceholderMode[word_index(video_mode::kVIntr)] == 2);

std::uint32_t mode_word(const std::uint32_t* mode, std::uint32_t offset) { return mode[word_index(offset)]; }

std::uint32_t apply_special_features(std::uint32_t control, std::uint32_t features, const std::uint32_t* mode) {
    if (features & 0x01u) control |= 0x08u;
    if (features & 0x02u) control &= ~0x08u;
    if (features & 0x04u) control |= 0x04u;
    if (features & 0x08u) control &= ~0x04u;
    if (features & 0x10u) control |= 0x10u;
    if (features & 0x20u) control &= ~0x10u;
    if (features & 0x40u) control = (control & ~0x300u) | 0x10000u;
    if (features & 0x80u) {
        control &= ~0x10000u;
        if (mode != nullptr) control = (control & ~0x300u) | (mode_word(mode, video_mode::kControl) & 0x300u);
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

const std::uint32_t* placeholder_mode() { return kPlaceholderMode.data(); }

void vi_set_mode(std::uint8_t* rdram, std::uint32_t mode) {
    if (!kestro::guest_range_ok(mode, video_mode::kSize)) {
        std::fprintf(stderr, "[WARN] Video mode at 0x%08X lies outside guest memory; ignored\n", mode);
        return;
    }
    const auto* words = reinterpret_cast<const std::uint32_t*>(rdram + kestro::guest_offset(mode));
    std::lock_guard lock(events_mutex());
    ViState& pending = detail::video_states().pending();
    pending.mode = words;
    pending.control = mode_word(words, video_mode::kControl);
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
    const std::uint32_t* m = s.mode;
    ViRegisters r{};
    r[kViControl] = s.control;
    r[kViOrigin] = physical_address(s.framebuffer) + mode_word(m, video_mode::kOrigin);
    r[kViWidth] = mode_word(m, video_mode::kWidth);
    r[kViVIntr] = mode_word(m, video_mode::kVIntr);
    r[kViVCurrent] = 0;
    r[kViBurst] = mode_word(m, video_mode::kBurst);
    r[kViVSync] = mode_word(m, video_mode::kVSync);
    r[kViHSync] = mode_word(m, video_mode::kHSync);
    r[kViLeap] = mode_word(m, video_mode::kLeap);
    r[kViHStart] = (s.flags & kViFlagBlanked) ? 0 : mode_word(m, video_mode::kHStart);
    r[kViVStart] = mode_word(m, video_mode::kVStart);
    r[kViVBurst] = mode_word(m, video_mode::kVBurst);
    r[kViXScale] = mode_word(m, video_mode::kXScale);
    r[kViYScale] = mode_word(m, video_mode::kYScale);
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
