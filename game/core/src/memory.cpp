// The core library's small routines. The guarded fills and copies stop the
// game through its fatal assertion on a null pointer, a zero or misaligned
// count, or a pointer 16 MB or more into its segment (the destination for
// fills, the source for copies).
#include "game/core/memory.h"

#include "game/arith.h"
#include "game/block_ops.h"
#include "game/core/fault.h"

namespace game::core {

namespace {

bool in_first_16mb_of_segment(GuestAddr p) { return (p & 0x0FFFFFFFu) < 0x01000000u; }

// A halfword at any address. The console faults on an odd one; here it is
// read or written byte by byte, high byte first, as the console stores it.
u16 read_half(const Guest& g, GuestAddr a) {
    if (a & 1u) return static_cast<u16>((g.read_u8(a) << 8) | g.read_u8(a + 1));
    return g.read_u16(a);
}
void write_half(const Guest& g, GuestAddr a, u16 v) {
    if (a & 1u) {
        g.write_u8(a, static_cast<u8>(v >> 8));
        g.write_u8(a + 1, static_cast<u8>(v));
    } else {
        g.write_u16(a, v);
    }
}

}  // namespace

// --- argument tests of the guarded routines ------------------------------------

static u32 fill_args_ok(Guest& g, GuestAddr dst, u32 count, u32 unit) {
    return count >= unit && rem_u32_checked(count, unit, fn::fill_args_ok.vram) == 0 && dst != 0 &&
                   in_first_16mb_of_segment(dst)
               ? 1
               : 0;
}
GAME_ENTRY(800656BC, fill_args_ok)

// Only the source is tested against the segment window.
static u32 copy_args_ok(Guest& g, GuestAddr dst, GuestAddr src, u32 count, u32 unit) {
    return dst != 0 && src != 0 && count >= unit && rem_u32_checked(count, unit, fn::copy_args_ok.vram) == 0 &&
                   in_first_16mb_of_segment(src)
               ? 1
               : 0;
}
GAME_ENTRY(800654B4, copy_args_ok)

// --- fills and copies (ascending, element by element in effect) ------------------

static void fill_u16(Guest& g, GuestAddr dst, u32 count, u32 value) {
    if (!g.call(fn::fill_args_ok, dst, count, 2u)) {
        g.call(fn::game_assert_fail, kFillU16File, kFillU16Line);
        return;
    }
    const u32 halfwords = count / 2;
    if (dst & 1u) {
        // The first halfword byte by byte; copying it upward onto the rest
        // repeats it, as the halfword stores would.
        if (halfwords == 0) return;
        write_half(g, dst, static_cast<u16>(value));
        guest_copy_ascending(g.rdram, dst + 2, dst, 2 * (halfwords - 1));
        return;
    }
    guest_fill_halfwords(g.rdram, dst, halfwords, static_cast<u16>(value));
}
GAME_ENTRY(80065728, fill_u16)

static void fill_bytes(Guest& g, GuestAddr dst, u32 count, u32 value) {
    if (!g.call(fn::fill_args_ok, dst, count, 1u)) {
        g.call(fn::game_assert_fail, kFillBytesFile, kFillBytesLine);
        return;
    }
    guest_fill_bytes(g.rdram, dst, count, static_cast<u8>(value));
}
GAME_ENTRY(800657CC, fill_bytes)

static void fill_u16_s16(Guest& g, GuestAddr dst, u32 count, u32 value) {
    g.call(fn::fill_u16, dst, count, static_cast<u32>(static_cast<s32>(static_cast<s16>(value))));
}
GAME_ENTRY(800650B0, fill_u16_s16)

// A destination above an overlapping source repeats the leading elements.
static void copy_u16(Guest& g, GuestAddr dst, GuestAddr src, u32 count) {
    if (!g.call(fn::copy_args_ok, dst, src, count, 2u)) {
        g.call(fn::game_assert_fail, kCopyU16File, kCopyU16Line);
        return;
    }
    const u32 bytes = count & ~1u;
    if (((dst | src) & 1u) && dst - src < bytes) {
        // An odd destination above an overlapping source: the halfword steps
        // repeat differently from a byte copy, so they are taken one by one.
        for (u32 i = 0; i < count / 2; ++i) write_half(g, dst + 2 * i, read_half(g, src + 2 * i));
        return;
    }
    // Otherwise every halfword is read before anything overwrites it, which is
    // what the ascending byte copy gives at any alignment.
    guest_copy_ascending(g.rdram, dst, src, bytes);
}
GAME_ENTRY(80065528, copy_u16)

static void copy_bytes(Guest& g, GuestAddr dst, GuestAddr src, u32 count) {
    if (!g.call(fn::copy_args_ok, dst, src, count, 1u)) {
        g.call(fn::game_assert_fail, kCopyBytesFile, kCopyBytesLine);
        return;
    }
    guest_copy_ascending(g.rdram, dst, src, count);
}
GAME_ENTRY(800655F4, copy_bytes)

// Asserts once for every halfword that differs from the value.
static void check_fill_u16(Guest& g, GuestAddr region, u32 count, u32 value) {
    const s16 expected = static_cast<s16>(value);
    for (u32 i = 0; i < (count >> 1); ++i)
        if (static_cast<s16>(read_half(g, region + 2 * i)) != expected)
            g.call(fn::game_assert_fail, kCheckFillU16File, kCheckFillU16Line);
}
GAME_ENTRY(800650D8, check_fill_u16)

static void vec2_copy(Guest& g, GuestAddr dst, GuestAddr src) {
    for (u32 i = 0; i < 2; ++i) g.write_u32(dst + 4 * i, g.read_u32(src + 4 * i));
}
GAME_ENTRY(80065474, vec2_copy)

static void vec3_copy(Guest& g, GuestAddr dst, GuestAddr src) {
    for (u32 i = 0; i < 3; ++i) g.write_u32(dst + 4 * i, g.read_u32(src + 4 * i));
}
GAME_ENTRY(80065490, vec3_copy)

static u32 bytes_equal(Guest& g, GuestAddr a, GuestAddr b, s32 count) {
    for (s32 i = 0; i < count; ++i)
        if (g.read_u8(a + static_cast<u32>(i)) != g.read_u8(b + static_cast<u32>(i))) return 0;
    return 1;
}
GAME_ENTRY(800652B4, bytes_equal)

// Insertion sort, ascending and unsigned; equal elements keep their order.
static void sort_u16(Guest& g, GuestAddr array, s32 count) {
    for (s32 i = 1; i < count; ++i) {
        const u16 key = g.read_u16(array + 2 * static_cast<u32>(i));
        s32 j = i - 1;
        for (; j >= 0 && g.read_u16(array + 2 * static_cast<u32>(j)) > key; --j)
            g.write_u16(array + 2 * static_cast<u32>(j + 1), g.read_u16(array + 2 * static_cast<u32>(j)));
        g.write_u16(array + 2 * static_cast<u32>(j + 1), key);
    }
}
GAME_ENTRY(80065200, sort_u16)

// --- counters (signed halfwords; limits taken as signed halfwords) ---------------

// Counts up; on reaching the limit wraps to 0, or holds at limit - 1, and says so.
static u32 counter_inc_wrap(Guest& g, GuestAddr counter, s32 limit, u32 hold) {
    const s16 c = static_cast<s16>(g.read_s16(counter) + 1);
    g.write_u16(counter, static_cast<u16>(c));
    if (c < static_cast<s16>(limit)) return 0;
    g.write_u16(counter, hold ? static_cast<u16>(static_cast<s16>(limit) - 1) : 0);
    return 1;
}
GAME_ENTRY(8006515C, counter_inc_wrap)

// Counts down; on going below 0 wraps to limit - 1, or holds at 0, and says so.
static u32 counter_dec_wrap(Guest& g, GuestAddr counter, s32 limit, u32 hold) {
    const s16 c = static_cast<s16>(g.read_s16(counter) - 1);
    g.write_u16(counter, static_cast<u16>(c));
    if (c >= 0) return 0;
    g.write_u16(counter, hold ? 0 : static_cast<u16>(static_cast<s16>(limit) - 1));
    return 1;
}
GAME_ENTRY(800651B0, counter_dec_wrap)

// A running countdown says 1 once it reaches 0 (or below); a stopped one (0) is
// reloaded and says 0.
static u32 countdown_step(Guest& g, GuestAddr counter, s32 reload) {
    const s32 c = g.read_s32(counter);
    if (c == 0) {
        g.write_u32(counter, static_cast<u32>(reload));
        return 0;
    }
    const s32 next = static_cast<s32>(static_cast<u32>(c) - 1u);
    g.write_u32(counter, static_cast<u32>(next));
    return next <= 0 ? 1 : 0;
}
GAME_ENTRY(8006528C, countdown_step)

// A callback that does nothing: callers store its address.
static u32 return_zero(Guest& g) { return 0; }
GAME_ENTRY(80065284, return_zero)

static void aux_pair_set(Guest& g, u32 first, u32 second) {
    g.set(var::aux_pair_first, first);
    g.set(var::aux_pair_second, second);
}
GAME_ENTRY(8006509C, aux_pair_set)

// --- random numbers (fixed seeds at every boot, so the sequences repeat) --------

static void game_rand_seed(Guest& g, u32 state) { g.set(var::rand_state, state); }
GAME_ENTRY(800653CC, game_rand_seed)

// 0..32767 from bits 16-30 of a 32-bit linear congruential generator.
static u32 game_rand(Guest& g) {
    const u32 state = g.get(var::rand_state) * 1103515245u + 12345u;
    g.set(var::rand_state, state);
    return (state >> 16) & 0x7FFFu;
}
GAME_ENTRY(800653D8, game_rand)

static void rand_unit_seed(Guest& g, u32 state) { g.set(var::rand_unit_state, state); }
GAME_ENTRY(80065408, rand_unit_seed)

// [0, 1): the new state as an unsigned number times 2^-32.
static f64 rand_unit_double(Guest& g) {
    const u32 state = g.get(var::rand_unit_state) * 1566083941u + 1u;
    g.set(var::rand_unit_state, state);
    return static_cast<f64>(state) * 0x1p-32;
}
GAME_ENTRY(80065414, rand_unit_double)

// --- float helpers (every conversion truncates toward zero) ----------------------

// Halves round away from zero; the offset is added in single precision first.
static s32 round_to_int(Guest& g, f32 x) {
    if (x > 0.0f) return trunc_to_s32(x + 0.5f);
    if (x < 0.0f) return trunc_to_s32(x - 0.5f);
    return 0;
}
GAME_ENTRY(8006586C, round_to_int)

static s32 round_to_int_rodata(Guest& g, f32 x) {
    if (x > 0.0f) return trunc_to_s32(x + g.get(kRoundOffsetPositive));
    if (x < 0.0f) return trunc_to_s32(x - g.get(kRoundOffsetNegative));
    return 0;
}
GAME_ENTRY(800658D8, round_to_int_rodata)

static s32 to_milli_trunc(Guest& g, f32 x) { return trunc_to_s32(x * 1000.0f); }
GAME_ENTRY(80065368, to_milli_trunc)

// Drops everything below a thousandth from each operand before adding.
static f32 add_truncated_milli(Guest& g, f32 a, f32 b) {
    const s32 first = g.call(fn::to_milli_trunc, a);
    const s32 second = g.call(fn::to_milli_trunc, b);
    return static_cast<f32>(static_cast<s32>(static_cast<u32>(first) + static_cast<u32>(second))) / 1000.0f;
}
GAME_ENTRY(80065388, add_truncated_milli)

// x raised to 2^(n-1) by repeated squaring; x itself for n <= 1.
static f32 square_repeat_f(Guest& g, f32 x, s32 n) {
    for (s32 i = 1; i < n; ++i) x = x * x;
    return x;
}
GAME_ENTRY(80065308, square_repeat_f)

// -2^31 stays -2^31.
static s32 abs_int(Guest& g, s32 x) { return x < 0 ? static_cast<s32>(0u - static_cast<u32>(x)) : x; }
GAME_ENTRY(8006593C, abs_int)

}  // namespace game::core
