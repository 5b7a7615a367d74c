#pragma once
// The loader: reads of game data from the cartridge, as the rest of the game calls it.
#include "game/entry.h"

namespace game::core {

// Reads `size` bytes from a segmented ROM address (segment in bits 24-27) to dst.
GAME_CALLEE(8006758C, rom_read_segmented, void(GuestAddr, u32, u32))
// Calls the function at the guest address in a3 with a0-a2 and returns its v0.
GAME_CALLEE(800675D0, call_indirect3, u32(u32, u32, u32, GuestAddr))
// Starts the loader thread (id 18).
GAME_CALLEE(8007DF74, start_loader_thread, void())
// Loads the overlay of ROM range a0..a1 linked at vram a2..a3 into a block from
// the high end of the heap, relocates and enters it; its address, or 0 when
// the heap has no room.
GAME_CALLEE(80081744, load_overlay, GuestAddr(u32, u32, u32, u32))

} // namespace game::core
