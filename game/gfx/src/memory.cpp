// The SDK's memory and string routines. Their results are byte-exact whatever
// grouping of accesses the console's versions used, so the bulk ones go
// through the shared block operations.
#include "game/gfx/memory.h"

#include "game/block_ops.h"

namespace game::gfx {

static void zero_bytes(Guest& g, GuestAddr dst, s32 count) {
    if (count < 1) return;
    guest_fill_bytes(g.rdram, dst, static_cast<u32>(count), 0);
}
GAME_ENTRY(80084820, zero_bytes)

// The destination receives the source as it was, even where the two overlap.
static GuestAddr move_bytes(Guest& g, GuestAddr src, GuestAddr dst, u32 count) {
    guest_move_bytes(g.rdram, dst, src, count);
    return dst;
}
GAME_ENTRY(8008C1F0, move_bytes)

// One byte at a time from the lowest address up: a destination overlapping
// above the source repeats the source's first bytes.
static GuestAddr copy_bytes_up(Guest& g, GuestAddr dst, GuestAddr src, u32 count) {
    guest_copy_ascending(g.rdram, dst, src, count);
    return dst;
}
GAME_ENTRY(8008AD80, copy_bytes_up)

static u32 bytes_differ(Guest& g, GuestAddr a, GuestAddr b, s32 count) {
    for (s32 i = 0; i < count; ++i)
        if (g.read_u8(a + static_cast<u32>(i)) != g.read_u8(b + static_cast<u32>(i))) return 1;
    return 0;
}
GAME_ENTRY(8008B800, bytes_differ)

static u16 sum_bytes(Guest& g, GuestAddr p, s32 count) {
    u32 sum = 0;
    for (s32 i = 0; i < count; ++i) sum += g.read_u8(p + static_cast<u32>(i));
    return static_cast<u16>(sum);
}
GAME_ENTRY(800883D0, sum_bytes)

static u32 string_length(Guest& g, GuestAddr s) {
    u32 n = 0;
    while (g.read_u8(s + n) != 0) ++n;
    return n;
}
GAME_ENTRY(8008ADAC, string_length)

// Searching for NUL finds the terminator.
static GuestAddr find_char(Guest& g, GuestAddr s, u32 ch) {
    for (;; ++s) {
        const u8 c = g.read_u8(s);
        if (c == static_cast<u8>(ch)) return s;
        if (c == 0) return 0;
    }
}
GAME_ENTRY(8008ADD4, find_char)

}  // namespace game::gfx
