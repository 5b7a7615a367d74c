// Tile images and the small functions beside the view and stage code.
#include "game/core/tile_images.h"

#include "game/arith.h"
#include "game/core/fault.h"
#include "game/core/tilemaps.h"

namespace game::core {

// Assembles an image tile by tile as the map of tile numbers says. Sizes that
// do not divide evenly leave the right and bottom remainders untouched.
static void compose_tile_image(Guest& g, GuestAddr dst, GuestAddr size, GuestAddr tile_size, GuestAddr tiles,
                               GuestAddr map) {
    const s32 width = g.read_s16(size), height = g.read_s16(size + 2);
    const s32 tile_width = g.read_s16(tile_size), tile_height = g.read_s16(tile_size + 2);
    // A zero tile size reaches the break trap, as the game's checked division does.
    const s32 columns = div_s32_checked(width, tile_width, 0x8006BDA4u);
    const s32 rows = div_s32_checked(height, tile_height, 0x8006BDA4u);
    const u32 tile_bytes = static_cast<u32>(tile_width * tile_height);
    const u32 row_step = static_cast<u32>(tile_height * width);
    for (s32 r = 0; r < rows; ++r) {
        for (s32 c = 0; c < columns; ++c, map += 2) {
            const u16 n = g.read_u16(map);
            if (n >= kTileImageLimit) {
                g.call(fn::game_assert_fail, kTileImageFile, kTileImageLine);
                return;
            }
            g.call(fn::image_copy_rows, dst + static_cast<u32>(r) * row_step + static_cast<u32>(c * tile_width), size,
                   tiles + n * tile_bytes, tile_size);
        }
    }
}
GAME_ENTRY(8006BDA4, compose_tile_image)

// Five functions that game data names by address and that do nothing.
static void sub_8006BF50(Guest&) {}
GAME_ENTRY(8006BF50, sub_8006BF50)

// Keeps its argument in its home slot, as the game's compiler left it.
static u32 sub_8006BF60(Guest& g, u32 a0) {
    g.write_u32(abi::slot_address(g.sp(), 0), a0);
    return 0;
}
GAME_ENTRY(8006BF60, sub_8006BF60)

static u32 sub_8006BF6C(Guest&) { return 0; }
GAME_ENTRY(8006BF6C, sub_8006BF6C)

static u32 sub_8006C4C8(Guest&) { return 0; }
GAME_ENTRY(8006C4C8, sub_8006C4C8)

static void sub_8006E130(Guest& g, u32 a0) { g.write_u32(abi::slot_address(g.sp(), 0), a0); }
GAME_ENTRY(8006E130, sub_8006E130)

static void set_minus_one(Guest& g, GuestAddr word) { g.write_u32(word, 0xFFFFFFFFu); }
GAME_ENTRY(8006D340, set_minus_one)

static u32 store_word(Guest& g, GuestAddr word, u32 value) {
    g.write_u32(word, value);
    return value;
}
GAME_ENTRY(8006D34C, store_word)

}  // namespace game::core
