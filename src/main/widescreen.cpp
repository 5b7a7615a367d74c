#include "widescreen.h"

#include <algorithm>
#include <cmath>

#include "kestro/guest_memory.h"
#include "kestroui/config/graphics_config.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "runtime_callbacks.h"
#include "tidewright/renderer.h"
#include "widescreen_offsets.h"

namespace velmoran {

namespace {

constexpr std::int32_t kScreenWidth = 320;
constexpr std::int32_t kMaxWidth = 27 * 16;  // 16:9
constexpr std::uint64_t kKeepWidthMs = 3000;
constexpr std::uint32_t kAspectExpand = 1;
constexpr std::uint32_t kHudOriginal = 0;
// The view record's pointer and its float the HUD anchors read; an object's
// perspective factor and type id.
constexpr std::uint32_t kViewPointer = 0x800F8318u;
constexpr std::uint32_t kViewDepthOffset = 0x30;
constexpr std::uint32_t kObjectPerspectiveOffset = 0xB4;
constexpr std::uint32_t kObjectTypeOffset = 0x0C;
constexpr std::uint32_t kProjectionOffset = 0x48;
constexpr std::uint32_t kProjectionFloats = 30;

std::uint64_t monotonic_ms() { return platform::monotonic_ns() / 1000000; }
MillisecondClock g_clock = nullptr;
std::uint64_t now_ms() { return g_clock ? g_clock() : monotonic_ms(); }

bool in_first_8mb(std::uint32_t address) { return address - 0x80000000u < 0x800000u; }
// A record read by words: in the first 8 MB and word-aligned (the console
// would have faulted on another).
bool record_at(std::uint32_t address) { return in_first_8mb(address) && (address & 3) == 0; }

tidewright::renderer::GraphicsConfig graphics() { return tidewright::renderer::get_graphics_config(); }

bool expansion_active() { return graphics().ar_option == kAspectExpand && widescreen_state().expand_counter > 0; }
// Half the extra width while expansion is active, else 0.
float margin() {
    return expansion_active() ? static_cast<float>(widescreen_state().expanded_width - kScreenWidth) / 2.0f : 0.0f;
}

std::int32_t compute_width() {
    if (graphics().ar_option != kAspectExpand) return kScreenWidth;
    const platform::WindowSize size = platform::window_client_size(main_window);
    double aspect = size.width > 0 && size.height > 0 ? static_cast<double>(size.width) / size.height : 16.0 / 9.0;
    aspect = std::max(aspect, 4.0 / 3.0);
    if (aspect > 16.0 / 9.0) return kMaxWidth;
    const auto width = static_cast<std::int32_t>(std::ceil(aspect * kScreenWidth / (4.0 / 3.0) / 16.0)) * 16;
    return width <= kScreenWidth ? kScreenWidth : std::min(width, kMaxWidth);
}

void report_expand_allowed() {
    const WidescreenState& s = widescreen_state();
    kestroui::config::request_expand_aspect_allowed(s.expanded_width != kScreenWidth || s.expand_counter == 0);
}

float guest_f32(std::uint8_t* rdram, std::uint32_t address) { return kestro::read_f32(rdram, address); }

// The HUD's left-edge placement: 16 moved by the margin and, with a view and
// an object in perspective, by where the object's depth puts the edge.
float left_edge(std::uint8_t* rdram, std::uint32_t object) {
    float d = 16.0f;
    const float c = margin();
    if (!in_first_8mb(object) || !(c > 0.0f)) return d;
    d = 16.0f - c;
    const std::uint32_t view = kestro::read_u32(rdram, kViewPointer);
    if (!record_at(view) || !record_at(object)) return d;
    const float v = guest_f32(rdram, view + kViewDepthOffset);
    const float s = guest_f32(rdram, object + kObjectPerspectiveOffset);
    if (!std::isfinite(v) || !std::isfinite(s) || !(s > 0.0f)) return d;
    return std::min(std::max((16.0f - v) * s + 160.0f, 16.0f - c), 16.0f);
}

}  // namespace

WidescreenState& widescreen_state() {
    static WidescreenState s;
    return s;
}

void set_widescreen_clock(MillisecondClock clock) { g_clock = clock; }

std::int32_t widescreen_update_expanded_width(std::int32_t size) {
    WidescreenState& s = widescreen_state();
    const std::uint64_t now = now_ms();
    if (s.expand_counter > 0 && now - s.expand_last_use_ms > kKeepWidthMs) s.expand_counter = 0;
    if (s.expand_counter == 0) s.expanded_width = compute_width();
    s.expand_last_use_ms = now;
    s.expand_counter += 1;
    report_expand_allowed();
    return std::max(size, (size * s.expanded_width + 5119) / 5120 * 16);
}

void widescreen_frame_tick() {
    WidescreenState& s = widescreen_state();
    if (s.expand_counter > 0) s.expand_counter -= 1;
    report_expand_allowed();
}

float widescreen_center_x() {
    return expansion_active() ? static_cast<float>(widescreen_state().expanded_width) * 0.5f : 160.0f;
}

std::int32_t widescreen_scale_x_ceil(std::int32_t count) {
    const WidescreenState& s = widescreen_state();
    const std::int32_t width = s.expand_counter > 0 ? s.expanded_width : kScreenWidth;
    return (count * width + 319) / kScreenWidth;
}

std::int32_t widescreen_shift_x_left(std::int32_t x) { return x - static_cast<std::int32_t>(std::trunc(margin())); }

std::int32_t widescreen_hud_anchor_a(std::uint8_t* rdram, std::uint32_t object, std::int32_t x) {
    return x + static_cast<std::int32_t>(16.0f - std::floor(left_edge(rdram, object)));
}

float widescreen_hud_anchor_b(std::uint8_t* rdram, std::uint32_t object, std::int32_t side) {
    if (side >= 0) return 144.0f + margin();
    return std::floor(left_edge(rdram, object)) - 160.0f;
}

std::int32_t widescreen_pull_x_onscreen(std::int32_t x) {
    const auto m = static_cast<std::int32_t>(std::trunc(margin()));
    if (m <= 0) return x;
    if (x < 0) return x + m <= 0 ? x + m : 1;
    if (x >= kScreenWidth) return x - m >= kScreenWidth ? x - m : kScreenWidth - 1;
    return x;
}

void widescreen_record_offscreen_offset(std::uint8_t* rdram, std::uint32_t record, std::uint32_t block) {
    WidescreenState& s = widescreen_state();
    s.expand_last_use_ms = now_ms();
    if (!record_at(record) || !record_at(block)) return;
    const std::uint32_t image = kestro::read_u32(rdram, record);
    if (!in_first_8mb(image)) return;
    std::int32_t offset = 0;
    const float x = guest_f32(rdram, block + 0x18);
    if (s.expand_counter > 0 && s.expanded_width != kScreenWidth && x < 0.0f &&
        static_cast<float>(s.expanded_width - kScreenWidth) * 0.5f + x >= 0.0f)
        offset = std::min(static_cast<std::int32_t>(std::ceil(-x)), s.expanded_width);
    Vexa::setWidescreenOffset(image, offset);
}

void widescreen_scale_projection(std::uint8_t* rdram, std::uint32_t block) {
    WidescreenState& s = widescreen_state();
    s.saved_projection_address = 0;
    const tidewright::renderer::GraphicsConfig config = graphics();
    const std::int32_t width = config.ar_option == kAspectExpand && s.expand_counter > 0 ? s.expanded_width : kScreenWidth;
    if (config.hr_option == kHudOriginal || !record_at(block) || width == kScreenWidth) return;
    const float factor = static_cast<float>(width) / static_cast<float>(kScreenWidth);
    for (std::uint32_t i = 0; i < kProjectionFloats; ++i) {
        const std::uint32_t at = block + kProjectionOffset + 4 * i;
        const float v = guest_f32(rdram, at);
        s.saved_projection_floats[i] = v;
        kestro::write_f32(rdram, at, (v + 12.0f) * factor - 12.0f);
    }
    s.saved_projection_address = block;
}

void widescreen_restore_projection(std::uint8_t* rdram) {
    WidescreenState& s = widescreen_state();
    if (s.saved_projection_address == 0) return;
    for (std::uint32_t i = 0; i < kProjectionFloats; ++i)
        kestro::write_f32(rdram, s.saved_projection_address + kProjectionOffset + 4 * i, s.saved_projection_floats[i]);
    s.saved_projection_address = 0;
}

void widescreen_adjust_object_viewport(std::uint8_t* rdram, kestro::GuestCpuContext* ctx) {
    const std::uint32_t object = kestro::reg_u32(*ctx, kestro::kA2);
    const std::uint32_t slot = kestro::reg_u32(*ctx, kestro::kSp) + 0x18;
    if (!record_at(object) || !record_at(slot)) return;
    const std::uint32_t p = kestro::read_u32(rdram, slot);
    if (!record_at(p)) return;
    const std::uint16_t type = kestro::read_u16(rdram, object + kObjectTypeOffset);
    if (type != 0x4010 && type != 0x4011) return;
    const tidewright::renderer::GraphicsConfig config = graphics();
    const WidescreenState& s = widescreen_state();
    if (config.hr_option == kHudOriginal || config.ar_option != kAspectExpand || s.expand_counter <= 0 ||
        s.expanded_width == kScreenWidth)
        return;
    const float shift =
        -static_cast<float>(s.expanded_width - kScreenWidth) * 0.5f * guest_f32(rdram, object + kObjectPerspectiveOffset);
    kestro::write_f32(rdram, p, guest_f32(rdram, p) + shift);
}

namespace {
std::uint32_t a0(const kestro::GuestCpuContext* ctx) { return kestro::reg_u32(*ctx, kestro::kA0); }
std::uint32_t a1(const kestro::GuestCpuContext* ctx) { return kestro::reg_u32(*ctx, kestro::kA1); }
std::int32_t signed_of(std::uint32_t v) { return static_cast<std::int32_t>(v); }
void answer(kestro::GuestCpuContext* ctx, std::int32_t v) { kestro::set_reg_s32(*ctx, kestro::kV0, v); }
void answer(kestro::GuestCpuContext* ctx, float v) { kestro::set_fpr_single(*ctx, 0, v); }
}  // namespace

void widescreen_pull_x_onscreen_hook(std::uint8_t*, kestro::GuestCpuContext* ctx) {
    answer(ctx, widescreen_pull_x_onscreen(signed_of(a0(ctx))));
}
void widescreen_update_expanded_width_hook(std::uint8_t*, kestro::GuestCpuContext* ctx) {
    answer(ctx, widescreen_update_expanded_width(signed_of(a0(ctx))));
}
void hook_clear_guest_range_hook(std::uint8_t* rdram, kestro::GuestCpuContext* ctx) {
    hook_clear_guest_range(rdram, a0(ctx));
}
void widescreen_frame_tick_hook(std::uint8_t*, kestro::GuestCpuContext*) { widescreen_frame_tick(); }
void widescreen_center_x_hook(std::uint8_t*, kestro::GuestCpuContext* ctx) { answer(ctx, widescreen_center_x()); }
void widescreen_scale_x_ceil_hook(std::uint8_t*, kestro::GuestCpuContext* ctx) {
    answer(ctx, widescreen_scale_x_ceil(signed_of(a0(ctx))));
}
void hook_nibble_flag_add_hook(std::uint8_t* rdram, kestro::GuestCpuContext* ctx) {
    answer(ctx, hook_nibble_flag_add(rdram, a0(ctx), signed_of(a1(ctx))));
}
void widescreen_hud_anchor_a_hook(std::uint8_t* rdram, kestro::GuestCpuContext* ctx) {
    answer(ctx, widescreen_hud_anchor_a(rdram, a0(ctx), signed_of(a1(ctx))));
}
void widescreen_shift_x_left_hook(std::uint8_t*, kestro::GuestCpuContext* ctx) {
    answer(ctx, widescreen_shift_x_left(signed_of(a0(ctx))));
}
void widescreen_hud_anchor_b_hook(std::uint8_t* rdram, kestro::GuestCpuContext* ctx) {
    answer(ctx, widescreen_hud_anchor_b(rdram, a0(ctx), signed_of(a1(ctx))));
}
void widescreen_record_offscreen_offset_hook(std::uint8_t* rdram, kestro::GuestCpuContext* ctx) {
    widescreen_record_offscreen_offset(rdram, a0(ctx), a1(ctx));
}
void widescreen_scale_projection_hook(std::uint8_t* rdram, kestro::GuestCpuContext* ctx) {
    widescreen_scale_projection(rdram, a0(ctx));
}
void widescreen_restore_projection_hook(std::uint8_t* rdram, kestro::GuestCpuContext*) {
    widescreen_restore_projection(rdram);
}

void hook_clear_guest_range(std::uint8_t* rdram, std::uint32_t record) {
    if (record - 0x80000000u >= 0x1000000u || !kestro::guest_range_ok(record, 0x64) || (record & 3) != 0) return;
    const std::uint32_t address = kestro::read_u32(rdram, record + 0x60);
    const std::uint32_t length = kestro::read_u32(rdram, record + 0x5C);
    if (address - 0x80000000u >= 0x1000000u || length == 0) return;
    const std::uint64_t start = address & 0xFFFFFFu;
    if (start + length > 0x800000u) return;  // also a length that wraps 32 bits
    std::fill_n(rdram + start, length, std::uint8_t{0});
}

std::int32_t hook_nibble_flag_add(std::uint8_t* rdram, std::uint32_t a, std::int32_t b) {
    if (!in_first_8mb(a)) return b;
    // The halfword's low byte, read alone: a need not be even.
    return (kestro::read_u8(rdram, a + 3) & 0xF) != 0 ? b + 1 : b;
}

}  // namespace velmoran
