#pragma once
// The console OS routines the game calls, at the vrams where the game calls
// them. The runtime answers each with a native replacement, entered into the
// function lookup like any game function, so calls go through callees as
// between game functions. One row per routine, in vram order.
#include "game/entry.h"

namespace game {

// Posts a message (a2 = 1 blocks while the queue is full); 0 posted, -1 full.
GAME_CALLEE(80082210, os_send_message, s32(GuestAddr, u32, s32))
// Takes the oldest message into the word at a1 (0 discards it; a2 = 1 blocks
// while the queue is empty); 0 taken, -1 empty.
GAME_CALLEE(800824B0, os_recv_message, s32(GuestAddr, GuestAddr, s32))
// The interrupt mask: returns the previous mask, which the caller restores.
GAME_CALLEE(800825F0, os_noop_interrupt_mask, u32(u32))
// Data-cache write-back of (address, length).
GAME_CALLEE(80085FE0, os_noop_cache_range_c, void(GuestAddr, u32))
// The free-running count (46.875 MHz).
GAME_CALLEE(800883C0, os_get_count, u32())
// The cartridge ROM's PI handle.
GAME_CALLEE(80089630, os_cart_rom_init, GuestAddr())
// (queue, message slots, capacity).
GAME_CALLEE(8008AE20, os_create_message_queue, void(GuestAddr, GuestAddr, s32))
// Data-cache invalidation of (address, length).
GAME_CALLEE(8008AED0, os_noop_cache_range_a, void(GuestAddr, u32))
// Sets the audio output rate in Hz and returns the rate in force.
GAME_CALLEE(8008BE00, os_ai_set_frequency, u32(u32))
// Bytes the audio interface still has to play beyond one frame.
GAME_CALLEE(8008EEE0, os_ai_get_length, u32())
// Write-back of the whole data cache.
GAME_CALLEE(80090710, os_noop_stub_d, void())

} // namespace game
