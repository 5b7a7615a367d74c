#pragma once
// The library's frame builder, as the rest of the game calls it.
#include "game/entry.h"
#include "game/record.h"

namespace game::gfx {

// The graphics library's descriptor of a frame: the fields other subsystems touch.
#define GAME_GFX_FRAME_DESCRIPTOR_FIELDS(FIELD, ARRAY) \
    FIELD(width, u16, 0x06)                            \
    FIELD(height, u16, 0x08)                           \
    FIELD(framebuffer, GuestAddr, 0x0C) /* of the frame record taken for the frame; 0 = take one */
GAME_RECORD(FrameDescriptor, 0x64, GAME_GFX_FRAME_DESCRIPTOR_FIELDS);

// The descriptor of the frame being built.
inline constexpr Global<GuestAddr> kCurrentFrameDescriptor{0x800A8510u};

// Blocks until the frame-sync message of the previous frame arrives.
GAME_CALLEE(80072FF0, sync_frame_message, void())
// Builds one frame: opens a graphics buffer, writes the display list, takes a
// frame record and submits the graphics and frame-end tasks.
GAME_CALLEE(80076828, gfx_build_frame, void())
// The library's start-up, with the frame descriptor it draws for.
GAME_CALLEE(80076AA0, gfx_init, void(GuestAddr))

} // namespace game::gfx
