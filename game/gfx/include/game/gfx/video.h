#pragma once
// The video-mode record: the console's video-mode register set (os::ViMode)
// followed by the parameters it is computed from (TV type, frame-buffer size,
// four mode flags, four edge adjustments); building the register set, folding
// the special features into its control word and installing it through the
// runtime's video bridges. Also the pad tests the adjuster and the
// performance meter use.
#include "game/entry.h"
#include "game/os_bridges.h"
#include "game/record.h"

namespace game::gfx {

#define GAME_GFX_VI_MODE_FIELDS(FIELD, ARRAY)                    \
    FIELD(mode, os::ViMode, 0x00) /* the register set */         \
    FIELD(fb_height, s32, 0x50)   /* frame-buffer lines shown */ \
    FIELD(fb_width, s32, 0x54)                                   \
    FIELD(right_adjust, s32, 0x58)                               \
    FIELD(left_adjust, s32, 0x5C)                                \
    FIELD(bottom_adjust, s32, 0x60) /* half-lines */             \
    FIELD(top_adjust, s32, 0x64)                                 \
    FIELD(adjust_state, s32, 0x68)                               \
    FIELD(tv_type, s32, 0x6C) /* 0 PAL, 1 NTSC, 2 MPAL */        \
    FIELD(mode_low_res, s32, 0x70)                               \
    FIELD(mode_point_sampled, s32, 0x74)                         \
    FIELD(mode_no_field_offset, s32, 0x78)                       \
    FIELD(mode_16bit, s32, 0x7C)                                 \
    FIELD(special_features, u32, 0x80)
KESTRO_RECORD(ViModeRecord, 132, GAME_GFX_VI_MODE_FIELDS);

namespace var {
// The graphics library's video-mode record.
inline constexpr Global<ViModeRecord> vi_mode{0x8010D970u};
}  // namespace var
// The console's TV type, one of the boot variables the runtime writes.
inline constexpr Global<u32> kTvType{0x80000300u};
inline constexpr s32 kTvPal = 0;
inline constexpr s32 kTvNtsc = 1;
inline constexpr s32 kTvMpal = 2;
// The mode type the game installs.
inline constexpr u32 kViModeTypeGame = 28;

// A controller's record as the game keeps it: buttons held and newly pressed.
#define GAME_GFX_PAD_FIELDS(FIELD, ARRAY) \
    FIELD(held, u16, 0x00)                \
    FIELD(pressed, u16, 0x0C)
KESTRO_RECORD(PadRecord, 14, GAME_GFX_PAD_FIELDS);

#define GAME_GFX_VIDEO_FUNCTIONS(X)                                                                                \
    X(8007E470, 0xC, vi_noop_a, void(u32))                                                                         \
    X(8007E47C, 0x5A8, vi_mode_build, void(GuestAddr, u32, s32, s32, s32, s32, s32, s32, s32, s32, s32, s32, s32)) \
    X(8007EA24, 0xC, vi_noop_b, void(u32))                                                                         \
    X(8007EA30, 0x24, vi_params_clear, void(GuestAddr))                                                            \
    X(8007EA54, 0x68, vi_params_init, void(GuestAddr))                                                             \
    X(8007EABC, 0xC, vi_noop_c, void(u32))                                                                         \
    X(8007EAC8, 0x64, vi_mode_apply_features, void(GuestAddr, u32))                                                \
    X(8007EB2C, 0x2FC, vi_params_pad_adjust, void(GuestAddr, GuestAddr))                                           \
    X(8007EE28, 0xD8, vi_mode_set_lines, void(GuestAddr, s32, s32))                                                \
    X(8007FB34, 0x1C, pad_held_all, u32(GuestAddr, u32))                                                           \
    X(8007FB50, 0x1C, pad_pressed_all, u32(GuestAddr, u32))
GAME_GFX_VIDEO_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::gfx
