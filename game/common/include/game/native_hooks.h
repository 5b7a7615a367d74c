#pragma once
// The port's native functions that game code calls directly, in place of a
// piece of the game's own code. The game code does not link the port: the port
// fills this registry once, before the runtime starts, and game code calls
// each hook through its slot. An empty slot is skipped, so game code runs the
// same without a port (in tests, for instance).
#include <cstdint>

#include "game/guest.h"

namespace game {

// A hook that works on guest memory and the caller's registers.
using NativeHook = void (*)(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);

struct NativeHooks {
    // The idle thread hands the base of guest memory to the crash handler,
    // which uses it to tell faults inside guest memory from other faults.
    NativeHook remember_rdram_base = nullptr;
    // The display thread, once per shown frame just before the swap: runs the
    // UI callbacks that game and mod code queued, then applies the active
    // cheat codes.
    NativeHook run_ui_callbacks = nullptr;
    NativeHook apply_cheats = nullptr;
    // The wide-screen placement: a0 = an x on the 320-wide screen; v0 = the x
    // to test, pulled towards the screen by half the extra width when the
    // wide screen is on.
    NativeHook widescreen_pull_x_onscreen = nullptr;
    // The wide-screen placement of an object's screen x: a2 = the object; the
    // address of the x to move is the word at sp + 0x18 of the caller's frame.
    // Moves x for a few object types while the expansion is active.
    NativeHook widescreen_adjust_object_viewport = nullptr;
    // The rest of the wide-screen hooks (called by game functions not written
    // yet). A background map is set up: a0 = its horizontal size, v0 = the
    // size to use; its buffer record (a0) is cleared; a map is freed (no
    // arguments).
    NativeHook widescreen_update_expanded_width = nullptr;
    NativeHook hook_clear_guest_range = nullptr;
    NativeHook widescreen_frame_tick = nullptr;
    // f0 = the screen centre x, where the game has 160.0.
    NativeHook widescreen_center_x = nullptr;
    // a0 = a horizontal count, v0 = the count scaled to the screen's width.
    NativeHook widescreen_scale_x_ceil = nullptr;
    // a0 = a guest address, a1 = an integer; v0 = a1, plus 1 when the
    // halfword at a0 + 2 has a non-zero low nibble.
    NativeHook hook_nibble_flag_add = nullptr;
    // a0 = an object, a1 = an x: v0 = the x moved for the left screen edge;
    // a0 = an x: v0 = the x moved left by the margin; a0 = an object, a1 = a
    // side: f0 = the HUD placement for the edge on that side.
    NativeHook widescreen_hud_anchor_a = nullptr;
    NativeHook widescreen_shift_x_left = nullptr;
    NativeHook widescreen_hud_anchor_b = nullptr;
    // a0 = a background draw record, a1 = its position block: tells the
    // renderer how far the background reaches left.
    NativeHook widescreen_record_offscreen_offset = nullptr;
    // a0 = a block whose 30 floats from +0x48 are widened; the next call puts
    // them back.
    NativeHook widescreen_scale_projection = nullptr;
    NativeHook widescreen_restore_projection = nullptr;
    // The compiler's double to unsigned 64-bit conversion: f12/f13 in, the
    // high word in v0 and the low word in v1.
    NativeHook hook_double_to_u64 = nullptr;
    // Sixteen zero bytes at a0.
    NativeHook hook_zero_16_bytes = nullptr;
    // The controller-pak accessory: block read (a), block write (b) and bank
    // selection (c); v0 = 0 or an error code.
    NativeHook pak_access_stub_a = nullptr;
    NativeHook pak_access_stub_b = nullptr;
    NativeHook pak_access_stub_c = nullptr;
};

// Stores the port's hooks; call before any game code runs.
void set_native_hooks(const NativeHooks& hooks);
const NativeHooks& native_hooks();

// Runs a hook with the caller's memory and registers, when the port gave one.
inline void call_native_hook(NativeHook hook, const Guest& g) {
    if (hook) hook(g.rdram, g.ctx);
}

}  // namespace game
