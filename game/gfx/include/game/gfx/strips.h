#pragma once
// Strip images, as the rest of the game calls them.
#include "game/entry.h"

namespace game::gfx {

// Writes the strip buffer's size (strips x 48) to the word at a1 and the
// header's (24) to the word at a2, for the strip image a0.
GAME_CALLEE(8007336C, strip_image_sizes, void(GuestAddr, GuestAddr, GuestAddr))
// Gives the strip image a0 its strip buffer a1 and header buffer a2; 0 and 0 detach.
GAME_CALLEE(80073390, strip_image_attach, void(GuestAddr, GuestAddr, GuestAddr))

} // namespace game::gfx
