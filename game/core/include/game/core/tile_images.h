#pragma once
// Tile images: background images assembled at run time from a tile set, one
// tile after another as a map of u16 tile numbers says, and the very small
// functions beside the view and stage code that game data reaches by address.
#include "game/entry.h"

namespace game::core {

// A tile number from here on stops the game.
inline constexpr u16 kTileImageLimit = 300;
inline constexpr GuestAddr kTileImageFile = 0x800B1050u;
inline constexpr s32 kTileImageLine = 1641;

#define GAME_CORE_TILE_IMAGES_FUNCTIONS(X)                                                              \
    X(8006BDA4, 0x1AC, compose_tile_image, void(GuestAddr, GuestAddr, GuestAddr, GuestAddr, GuestAddr)) \
    X(8006BF50, 0x10, sub_8006BF50, void())                                                             \
    X(8006BF60, 0x0C, sub_8006BF60, u32(u32))                                                           \
    X(8006BF6C, 0x14, sub_8006BF6C, u32())                                                              \
    X(8006C4C8, 0x08, sub_8006C4C8, u32())                                                              \
    X(8006D340, 0x0C, set_minus_one, void(GuestAddr))                                                   \
    X(8006D34C, 0x14, store_word, u32(GuestAddr, u32))                                                  \
    X(8006E130, 0x08, sub_8006E130, void(u32))
GAME_CORE_TILE_IMAGES_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::core
