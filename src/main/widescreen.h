#pragma once
// The "Expand" aspect ratio: while a level is shown, the game's 320-pixel
// screen widens to the window's aspect (at most 16:9, 432 pixels), and the
// native hooks the game code calls move HUD pieces and culling tests with the
// wider screen and tell the renderer how far backgrounds reach left. The
// width is fixed when a level's first background map is set up and kept for
// the level's life.
#include <cstdint>

#include "kestro/cpu_context.h"

namespace velmoran {

// The wide-screen state the hooks share (game threads only, one at a time).
struct WidescreenState {
    std::int32_t expanded_width = 320;  // a multiple of 16, 320 to 432
    std::int32_t expand_counter = 0;    // background maps set up and not freed
    std::uint64_t expand_last_use_ms = 0;
    std::uint32_t saved_projection_address = 0;  // 0: none saved
    float saved_projection_floats[30] = {};
};
WidescreenState& widescreen_state();

// The millisecond clock the hooks read; tests set one (null restores SDL's).
using MillisecondClock = std::uint64_t (*)();
void set_widescreen_clock(MillisecondClock clock);

// A background map is set up: fixes the width when no map is live (or none was
// used for 3000 ms), counts the map and answers the horizontal size to use.
std::int32_t widescreen_update_expanded_width(std::int32_t size);
// A background map is freed.
void widescreen_frame_tick();
// The screen centre x: half the width while expansion is active, else 160.
float widescreen_center_x();
// A horizontal count scaled to the width of the live maps, rounded up.
std::int32_t widescreen_scale_x_ceil(std::int32_t count);
// x moved left by the margin.
std::int32_t widescreen_shift_x_left(std::int32_t x);
// HUD placement for the left edge (a) and for an edge on either side (b).
std::int32_t widescreen_hud_anchor_a(std::uint8_t* rdram, std::uint32_t object, std::int32_t x);
float widescreen_hud_anchor_b(std::uint8_t* rdram, std::uint32_t object, std::int32_t side);
// The x the game's on-screen tests use: inside the margin counts as just
// inside the screen, beyond it shifts by the margin.
std::int32_t widescreen_pull_x_onscreen(std::int32_t x);
// Tells the renderer how far the background of a draw record reaches left.
void widescreen_record_offscreen_offset(std::uint8_t* rdram, std::uint32_t record, std::uint32_t block);
// Widens a block of 30 floats (the block's +0x48) and puts it back.
void widescreen_scale_projection(std::uint8_t* rdram, std::uint32_t block);
void widescreen_restore_projection(std::uint8_t* rdram);
// Zeroes the buffer a record describes (address +0x60, length +0x5C).
void hook_clear_guest_range(std::uint8_t* rdram, std::uint32_t record);
// b, plus 1 when the halfword at a + 2 has a non-zero low nibble.
std::int32_t hook_nibble_flag_add(std::uint8_t* rdram, std::uint32_t a, std::int32_t b);

// The hooks as game code calls them through the native-hook registry, with
// the registers game/native_hooks.h gives each: arguments from a0 and a1,
// integer results in v0 and float results in f0.
void widescreen_pull_x_onscreen_hook(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// a2 = the object, the x's address at sp + 0x18.
void widescreen_adjust_object_viewport(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
void widescreen_update_expanded_width_hook(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
void hook_clear_guest_range_hook(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
void widescreen_frame_tick_hook(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
void widescreen_center_x_hook(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
void widescreen_scale_x_ceil_hook(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
void hook_nibble_flag_add_hook(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
void widescreen_hud_anchor_a_hook(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
void widescreen_shift_x_left_hook(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
void widescreen_hud_anchor_b_hook(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
void widescreen_record_offscreen_offset_hook(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
void widescreen_scale_projection_hook(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
void widescreen_restore_projection_hook(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);

}  // namespace velmoran
