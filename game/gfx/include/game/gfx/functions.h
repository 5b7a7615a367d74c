#pragma once
// Every written function of the graphics library and the SDK routines, for the
// section tables. Each unit's list joins here.
#include <span>

#include "game/gfx/banded.h"
#include "game/gfx/banks.h"
#include "game/gfx/bg_scaled.h"
#include "game/gfx/bitmaps.h"
#include "game/gfx/dbgtext.h"
#include "game/gfx/draw_records.h"
#include "game/gfx/frame.h"
#include "game/gfx/kind8.h"
#include "game/gfx/masked.h"
#include "game/gfx/matrix.h"
#include "game/gfx/memory.h"
#include "game/gfx/pak.h"
#include "game/gfx/perf.h"
#include "game/gfx/print.h"
#include "game/gfx/projection.h"
#include "game/gfx/scaled.h"
#include "game/gfx/sprites.h"
#include "game/gfx/strip_fx.h"
#include "game/gfx/strips.h"
#include "game/gfx/system.h"
#include "game/gfx/task_copy.h"
#include "game/gfx/textures.h"
#include "game/gfx/trig.h"
#include "game/gfx/utilities.h"
#include "game/gfx/video.h"
#include "kestro/sections.h"

#define GAME_GFX_FUNCTIONS(X)          \
    GAME_GFX_BANDED_FUNCTIONS(X)       \
    GAME_GFX_BANKS_FUNCTIONS(X)        \
    GAME_GFX_BG_SCALED_FUNCTIONS(X)    \
    GAME_GFX_BITMAPS_FUNCTIONS(X)      \
    GAME_GFX_DBGTEXT_FUNCTIONS(X)      \
    GAME_GFX_DRAW_RECORDS_FUNCTIONS(X) \
    GAME_GFX_FRAME_FUNCTIONS(X)        \
    GAME_GFX_KIND8_FUNCTIONS(X)        \
    GAME_GFX_MASKED_FUNCTIONS(X)       \
    GAME_GFX_MATRIX_FUNCTIONS(X)       \
    GAME_GFX_MEMORY_FUNCTIONS(X)       \
    GAME_GFX_PAK_FUNCTIONS(X)          \
    GAME_GFX_PERF_FUNCTIONS(X)         \
    GAME_GFX_PRINT_FUNCTIONS(X)        \
    GAME_GFX_PROJECTION_FUNCTIONS(X)   \
    GAME_GFX_SCALED_FUNCTIONS(X)       \
    GAME_GFX_SPRITES_FUNCTIONS(X)      \
    GAME_GFX_STRIP_FX_FUNCTIONS(X)     \
    GAME_GFX_STRIPS_FUNCTIONS(X)       \
    GAME_GFX_SYSTEM_FUNCTIONS(X)       \
    GAME_GFX_TASK_COPY_FUNCTIONS(X)    \
    GAME_GFX_TEXTURES_FUNCTIONS(X)     \
    GAME_GFX_TRIG_FUNCTIONS(X)         \
    GAME_GFX_UTILITIES_FUNCTIONS(X)    \
    GAME_GFX_VIDEO_FUNCTIONS(X)

namespace game::gfx {

// The graphics library's rows of section 0's function table.
std::span<const kestro::SectionFunc> section0_functions();

}  // namespace game::gfx
