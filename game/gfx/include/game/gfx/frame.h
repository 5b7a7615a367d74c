#pragma once
// The library's frame set-up: start-up, the frame descriptor's defaults, the
// frame builder that opens a graphics buffer, writes its display list and
// hands it to the task scheduler, the RSP and RDP set-up lists at the head of
// every list section, the z clear, the close of a list section, the buffer
// header's sub-lists, microcode switching inside a list, the split of a list
// around a CPU callback and the screen message printed at a frame's end.
#include "game/entry.h"
#include "game/gfx/strips.h"  // sync_frame_message
#include "game/record.h"

namespace game::gfx {

namespace var {
// The frame-state word: 1 while a frame is requested, 2 once it is built,
// cleared by the frame-end task and by the descriptor's defaults.
inline constexpr Global<u32> frame_state{0x800A851Cu};
}  // namespace var
// The near and far planes of the default projection (game data).
inline constexpr Global<f32> kDefaultNear{0x800B26C4u};
inline constexpr Global<f32> kDefaultFar{0x800B26C8u};
// The format the screen message's text is printed with (game data).
inline constexpr GuestAddr kScreenMessageFormat = 0x800B2890u;

#define GAME_GFX_FRAME_FUNCTIONS(X)                                     \
    X(80075830, 0x57C, gfx_fill_buffer_lists, void())                   \
    X(80075DAC, 0x230, gfx_rsp_setup, void(GuestAddr))                  \
    X(80075FDC, 0x94, gfx_rdp_setup, void(GuestAddr))                   \
    X(80076070, 0x120, gfx_clear_zbuffer, void(GuestAddr))              \
    X(80076190, 0x158, gfx_frame_end, void(GuestAddr))                  \
    X(800762E8, 0xA4, gfx_select_microcode, void(GuestAddr, u32))       \
    X(800765B0, 0x7C, gfx_run_cpu_callback, void(GuestAddr, GuestAddr)) \
    X(80076828, 0xF4, gfx_build_frame, void())                          \
    X(8007691C, 0x184, frame_desc_set_defaults, void(GuestAddr))        \
    X(80076AA0, 0x80, gfx_init, void(GuestAddr))                        \
    X(80076B20, 0x24, gfx_colour_b_init, void(GuestAddr))               \
    X(80078E40, 0x28, gfx_colour_a_init, void(GuestAddr))               \
    X(80079060, 0xAC, gfx_draw_screen_message, void(GuestAddr, GuestAddr))
GAME_GFX_FRAME_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::gfx
