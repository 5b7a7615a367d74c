// Video modes and the pad tests.
#include "game/gfx/video.h"

#include "game/arith.h"
#include "game/os_bridges.h"

namespace game::gfx {

namespace {

// The seven timing fields of a TV type.
struct Timing {
    u32 burst, v_sync, h_sync, leap, h_start, v_start, v_burst;
};
constexpr Timing kNtsc{0x03E52239u, 0x20Cu, 0xC15u, 0x0C150C15u, 0x006C02ECu, 0x002501FFu, 0x000E0204u};
constexpr Timing kPal{0x0404233Au, 0x270u, 0x00150C69u, 0x0C6F0C6Eu, 0x00800300u, 0x005F0239u, 0x0009026Bu};
constexpr Timing kMpal{0x04651E39u, 0x20Cu, 0xC10u, 0x0C1C0C1Cu, 0x006C02ECu, 0x002501FFu, 0x000E0204u};

constexpr u32 kDefaultSpecialFeatures = 0x42;

s32 even(s32 v) { return v & ~1; }

// The two divisors of the register set; 0 when the adjustments leave no picture.
bool divisors_nonzero(s32 left, s32 right, s32 top, s32 bottom) {
    return 640 + right - left != 0 && 480 + even(bottom) - even(top) != 0;
}

}  // namespace

static void vi_noop_a(Guest&, u32) {}
GAME_ENTRY(8007E470, vi_noop_a)

// Adjustments that make a divisor 0 would end the program on the console; the
// record is left as it was instead.
static void vi_mode_build(Guest& g, GuestAddr record, u32 type, s32 tv, s32 low_res, s32 point_sampled, s32 no_field_offset,
                          s32 bits16, s32 width, s32 height, s32 left, s32 right, s32 top, s32 bottom) {
    top = even(top);
    bottom = even(bottom);
    if (!divisors_nonzero(left, right, top, bottom)) return;
    const os::ViMode r = g.view<ViModeRecord>(record).mode();
    const os::ViField f1 = r.fields(0), f2 = r.fields(1);
    const bool l = low_res != 0, p = point_sampled != 0, n = no_field_offset != 0, s = bits16 != 0;
    r.set_type(static_cast<u8>(type));
    u32 control = 0x300Cu + (l && n ? 0u : 0x40u) + (s ? 2u : 3u);
    if (!p) control |= 0x10;
    if (l && !p && n && s) control |= 0x100;
    else if (p && n && !s) control |= 0x300;
    else if (p) control |= 0x200;
    r.set_control(control);
    r.set_width(static_cast<u32>(n && !l ? width * 2 : width));
    const Timing* timing = tv == kTvNtsc ? &kNtsc : tv == kTvPal ? &kPal : tv == kTvMpal ? &kMpal : nullptr;
    if (timing != nullptr) {
        r.set_burst(timing->burst);
        r.set_v_sync(timing->v_sync);
        r.set_h_sync(timing->h_sync);
        r.set_leap(timing->leap);
        r.set_h_start(timing->h_start);
        f1.set_v_start(timing->v_start);
        f1.set_v_burst(timing->v_burst);
    }
    r.set_h_start(r.h_start() + (static_cast<u32>(left) << 16) + static_cast<u32>(s32{static_cast<s16>(right)}));
    f1.set_v_start(f1.v_start() + (static_cast<u32>(top) << 16) + static_cast<u32>(s32{static_cast<s16>(bottom)}));
    f2.set_v_start(f1.v_start());
    f2.set_v_burst(f1.v_burst());
    if (!(l && n)) {
        f1.set_v_start(f1.v_start() - 0x20002u);
        if (tv == kTvMpal) f1.set_v_burst(f1.v_burst() - 0x30002u);
        if (tv == kTvPal) f2.set_v_burst(f2.v_burst() + 0x2FFFEu);
    } else {
        r.set_v_sync(r.v_sync() + 1);
        if (tv == kTvMpal) {
            r.set_h_sync(r.h_sync() + 0x40001u);
            r.set_leap(r.leap() - 0x30002u);
        }
    }
    const u32 vram = fn::vi_mode_build.vram;
    r.set_x_scale(static_cast<u32>(div_s32_checked(width << 10, 640 + right - left, vram)));
    r.set_v_current(0);
    const s32 bytes = s ? 2 : 4;
    f1.set_origin(static_cast<u32>(width * bytes));
    f2.set_origin(static_cast<u32>(l ? width * bytes : 2 * width * bytes));
    s32 y = div_s32_checked(div_s32_checked(height << 11, 480 + bottom - top, vram), l ? 1 : 2, vram);
    if (!l && !n) y *= 2;
    const u32 offset1 = n ? 0u : l ? 0x01000000u : 0x02000000u;
    const u32 offset2 = n ? 0u : l ? 0x03000000u : 0x02000000u;
    f1.set_y_scale(static_cast<u32>(y) | offset1);
    f2.set_y_scale(static_cast<u32>(y) | offset2);
    f1.set_v_intr(2);
    f2.set_v_intr(2);
}
GAME_ENTRY(8007E47C, vi_mode_build)

static void vi_noop_b(Guest&, u32) {}
GAME_ENTRY(8007EA24, vi_noop_b)

static void vi_params_clear(Guest& g, GuestAddr record) {
    const ViModeRecord r = g.view<ViModeRecord>(record);
    r.set_fb_height(0);
    r.set_fb_width(0);
    r.set_right_adjust(0);
    r.set_left_adjust(0);
    r.set_bottom_adjust(0);
    r.set_top_adjust(0);
    r.set_adjust_state(0);
}
GAME_ENTRY(8007EA30, vi_params_clear)

static void vi_params_init(Guest& g, GuestAddr record) {
    const ViModeRecord r = g.view<ViModeRecord>(record);
    r.set_fb_height(240);
    r.set_fb_width(320);
    r.set_right_adjust(0);
    r.set_left_adjust(0);
    r.set_bottom_adjust(0);
    r.set_top_adjust(0);
    r.set_adjust_state(0);
    r.set_tv_type(static_cast<s32>(g.get(kTvType)));
    r.set_mode_low_res(1);
    r.set_mode_point_sampled(0);
    r.set_mode_no_field_offset(1);
    r.set_mode_16bit(1);
    r.set_special_features(kDefaultSpecialFeatures);
    g.call(fn::vi_noop_b, record);
}
GAME_ENTRY(8007EA54, vi_params_init)

static void vi_noop_c(Guest&, u32) {}
GAME_ENTRY(8007EABC, vi_noop_c)

// Each clearing flag comes after its setting partner, so it wins.
static void vi_mode_apply_features(Guest& g, GuestAddr record, u32 features) {
    const os::ViMode r = g.view<ViModeRecord>(record).mode();
    u32 c = r.control();
    if (features & 0x01) c |= 0x08;
    if (features & 0x02) c &= ~0x08u;
    if (features & 0x04) c |= 0x04;
    if (features & 0x08) c &= ~0x04u;
    if (features & 0x10) c |= 0x10;
    if (features & 0x20) c &= ~0x10u;
    r.set_control(c);
}
GAME_ENTRY(8007EAC8, vi_mode_apply_features)

// The adjuster clears its own state word before reading it, so only the
// clearing and the first no-op ever run.
static void vi_params_pad_adjust(Guest& g, GuestAddr record, GuestAddr) {
    g.call(fn::vi_params_clear, record);
    g.call(fn::vi_noop_b, record);
}
GAME_ENTRY(8007EB2C, vi_params_pad_adjust)

// A window without lines (end = first) would divide by zero in the build; it
// changes and installs nothing.
static void vi_mode_set_lines(Guest& g, GuestAddr record, s32 first, s32 end) {
    const ViModeRecord r = g.view<ViModeRecord>(record);
    const s32 top = 2 * first;
    const s32 bottom = 2 * end - 480;
    if (!divisors_nonzero(r.left_adjust(), r.right_adjust(), top, bottom)) return;
    r.set_top_adjust(top);
    r.set_bottom_adjust(bottom);
    r.set_fb_height(end - first);
    g.call(fn::vi_mode_build, record, kViModeTypeGame, static_cast<s32>(g.get(kTvType)), r.mode_low_res(),
           r.mode_point_sampled(), r.mode_no_field_offset(), r.mode_16bit(), r.fb_width(), end - first, r.left_adjust(),
           r.right_adjust(), top, bottom);
    g.call(fn::vi_mode_apply_features, record, r.special_features());
    g.call(os::fn::vi_set_mode, record);
    g.call(os::fn::vi_set_special_features, r.special_features());
}
GAME_ENTRY(8007EE28, vi_mode_set_lines)

static u32 pad_held_all(Guest& g, GuestAddr pad, u32 mask) {
    const u16 m = static_cast<u16>(mask);
    return (g.view<PadRecord>(pad).held() & m) == m ? 1u : 0u;
}
GAME_ENTRY(8007FB34, pad_held_all)

static u32 pad_pressed_all(Guest& g, GuestAddr pad, u32 mask) {
    const u16 m = static_cast<u16>(mask);
    return (g.view<PadRecord>(pad).pressed() & m) == m ? 1u : 0u;
}
GAME_ENTRY(8007FB50, pad_pressed_all)

}  // namespace game::gfx
