#include "kestro/block_ops.h"

#include <algorithm>
#include <cstring>

#include "kestro/guest_memory.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kestro {

namespace {
using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using GuestAddr = std::uint32_t;
}  // namespace

namespace {

// Host address of the guest byte at `off` (a guest offset) inside its word.
inline std::uint8_t& byte_at(std::uint8_t* rdram, u32 off) { return rdram[off ^ 3u]; }

// The destination words of a copy whose source bytes sit `phase` (1-3) bytes
// into their words: word i is the low bytes of source word i followed by the
// high bytes of source word i + 1 (guest bytes are big-endian in each host word).
struct Straddle {
    unsigned left, right;
    explicit Straddle(u32 phase) : left(8 * phase), right(32 - 8 * phase) {}
    u32 word(const u32* in, u32 i) const { return (in[i] << left) | (in[i + 1] >> right); }
};

#if defined(__x86_64__)
// The vector loops keep everything in registers: with guest memory read
// through any pointer, the compiler must assume a store could change a value
// it would otherwise reload from memory.
struct StraddleAvx2 {
    __m128i left, right;
};

// Eight words from source words i to i + 8, all read before any is written.
__attribute__((target("avx2"), always_inline)) inline void straddle_eight_avx2(StraddleAvx2 s, u32* out, const u32* in,
                                                                               u32 i) {
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_or_si256(_mm256_sll_epi32(high, s.left), _mm256_srl_epi32(low, s.right)));
}

// Returns the first word not written. The destination is brought to a 32-byte
// boundary first: stores that split cache lines would cost more than the shifts.
__attribute__((target("avx2"))) u32 straddle_up_avx2(const Straddle& s, u32* out, const u32* in, u32 words) {
    u32 i = 0;
    for (; i < words && (reinterpret_cast<std::uintptr_t>(out + i) & 31u); ++i) out[i] = s.word(in, i);
    const StraddleAvx2 v{_mm_cvtsi32_si128(static_cast<int>(s.left)), _mm_cvtsi32_si128(static_cast<int>(s.right))};
    for (; i + 8 <= words; i += 8) straddle_eight_avx2(v, out, in, i);
    return i;
}

// Returns the count of words still to write (all below it).
__attribute__((target("avx2"))) u32 straddle_down_avx2(const Straddle& s, u32* out, const u32* in, u32 words) {
    u32 i = words;
    for (; i > 0 && (reinterpret_cast<std::uintptr_t>(out + i) & 31u); --i) out[i - 1] = s.word(in, i - 1);
    const StraddleAvx2 v{_mm_cvtsi32_si128(static_cast<int>(s.left)), _mm_cvtsi32_si128(static_cast<int>(s.right))};
    for (; i >= 8; i -= 8) straddle_eight_avx2(v, out, in, i - 8);
    return i;
}

// The same with sixteen words a block, where the processor has AVX-512: the
// host's memmove moves 64 bytes a store there too. (GCC 12 warns about the
// undefined vector its own shift intrinsics start from; clang has no such
// warning.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
__attribute__((target("avx512f"), always_inline)) inline void straddle_sixteen_avx512(__m128i left, __m128i right, u32* out,
                                                                                      const u32* in, u32 i) {
    const __m512i high = _mm512_loadu_si512(in + i);
    const __m512i low = _mm512_loadu_si512(in + i + 1);
    _mm512_storeu_si512(out + i, _mm512_or_si512(_mm512_sll_epi32(high, left), _mm512_srl_epi32(low, right)));
}

__attribute__((target("avx512f"))) u32 straddle_up_avx512(const Straddle& s, u32* out, const u32* in, u32 words) {
    u32 i = 0;
    for (; i < words && (reinterpret_cast<std::uintptr_t>(out + i) & 63u); ++i) out[i] = s.word(in, i);
    const __m128i left = _mm_cvtsi32_si128(static_cast<int>(s.left));
    const __m128i right = _mm_cvtsi32_si128(static_cast<int>(s.right));
    for (; i + 16 <= words; i += 16) straddle_sixteen_avx512(left, right, out, in, i);
    return i;
}

__attribute__((target("avx512f"))) u32 straddle_down_avx512(const Straddle& s, u32* out, const u32* in, u32 words) {
    u32 i = words;
    for (; i > 0 && (reinterpret_cast<std::uintptr_t>(out + i) & 63u); --i) out[i - 1] = s.word(in, i - 1);
    const __m128i left = _mm_cvtsi32_si128(static_cast<int>(s.left));
    const __m128i right = _mm_cvtsi32_si128(static_cast<int>(s.right));
    for (; i >= 16; i -= 16) straddle_sixteen_avx512(left, right, out, in, i - 16);
    return i;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Read once; the feature probe must be initialised first when this runs among
// the static constructors.
const bool kHasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
const bool kHasAvx512 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0;
}();
#endif

// Destination words 0 to `words` - 1, lowest first. With dst below src every
// source word is read before the destination reaches it.
void straddle_up(u32 phase, u32* out, const u32* in, u32 words) {
    const Straddle s(phase);
    u32 i = 0;
#if defined(__x86_64__)
    if (kHasAvx512) i = straddle_up_avx512(s, out, in, words);
    else if (kHasAvx2) i = straddle_up_avx2(s, out, in, words);
#endif
    for (; i < words; ++i) out[i] = s.word(in, i);
}

// Destination words `words` - 1 down to 0. With dst above src every source
// word is read before the destination reaches it.
void straddle_down(u32 phase, u32* out, const u32* in, u32 words) {
    const Straddle s(phase);
    u32 i = words;
#if defined(__x86_64__)
    if (kHasAvx512) i = straddle_down_avx512(s, out, in, words);
    else if (kHasAvx2) i = straddle_down_avx2(s, out, in, words);
#endif
    while (i-- > 0) out[i] = s.word(in, i);
}

// A copy whose ascending order gives the same result as memmove: dst below src,
// or the two ranges apart.
void copy_like_memmove(std::uint8_t* rdram, u32 dst_off, u32 src_off, u32 count) {
    if (((dst_off ^ src_off) & 3u) == 0) {
        // Same place within the word: whole words keep their bytes, so they move
        // as host words; only the unaligned ends go byte by byte.
        for (; count && (dst_off & 3u); --count) byte_at(rdram, dst_off++) = byte_at(rdram, src_off++);
        const u32 words = count & ~3u;
        std::memmove(rdram + dst_off, rdram + src_off, words);
        dst_off += words;
        src_off += words;
        count -= words;
        for (; count; --count) byte_at(rdram, dst_off++) = byte_at(rdram, src_off++);
        return;
    }
    // The bytes change place within their words. Once dst is word aligned,
    // each destination word is the four stream bytes that straddle two source
    // words (Straddle), eight words at a time where the processor allows. Every
    // source word read holds at least one byte that is copied, so nothing
    // outside the source's words is touched, and reading a block's source words
    // before writing it keeps ascending-copy results when dst is below src
    // (every word written then was read already).
    for (; count && (dst_off & 3u); --count) byte_at(rdram, dst_off++) = byte_at(rdram, src_off++);
    const u32 phase = src_off & 3u;
    const u32 words = count / 4;
    straddle_up(phase, reinterpret_cast<u32*>(rdram + dst_off), reinterpret_cast<const u32*>(rdram + (src_off - phase)),
                words);
    dst_off += 4 * words;
    src_off += 4 * words;
    count -= 4 * words;
    for (; count; --count) byte_at(rdram, dst_off++) = byte_at(rdram, src_off++);
}

// The same copy from the highest byte down, for a destination above the
// source. Each destination word is written only after every source word it
// overlaps has been read, so overlapping ranges come out as memmove's.
void copy_descending(std::uint8_t* rdram, u32 dst_off, u32 src_off, u32 count) {
    u32 dst_end = dst_off + count;
    u32 src_end = src_off + count;
    for (; count && (dst_end & 3u); --count) byte_at(rdram, --dst_end) = byte_at(rdram, --src_end);
    const u32 words = count / 4;
    const u32 dst_low = dst_end - 4 * words;
    const u32 src_low = src_end - 4 * words;
    if ((src_low & 3u) == 0) {
        std::memmove(rdram + dst_low, rdram + src_low, 4 * std::size_t{words});
    } else {
        // As in copy_like_memmove, each destination word straddles two source
        // words; walking down, the lower one is read before its bytes can be
        // overwritten.
        const u32 phase = src_low & 3u;
        straddle_down(phase, reinterpret_cast<u32*>(rdram + dst_low),
                      reinterpret_cast<const u32*>(rdram + (src_low - phase)), words);
    }
    dst_end = dst_low;
    src_end = src_low;
    count -= 4 * words;
    for (; count; --count) byte_at(rdram, --dst_end) = byte_at(rdram, --src_end);
}

}  // namespace

void guest_move_bytes(std::uint8_t* rdram, GuestAddr dst, GuestAddr src, u32 count) {
    if (count == 0 || dst == src) return;
    const u32 dst_off = guest_offset(dst);
    const u32 src_off = guest_offset(src);
    if (dst - src < count) copy_descending(rdram, dst_off, src_off, count);
    else copy_like_memmove(rdram, dst_off, src_off, count);
}

void guest_fill_bytes(std::uint8_t* rdram, GuestAddr dst, u32 count, u8 value) {
    u32 off = guest_offset(dst);
    for (; count && (off & 3u); --count) byte_at(rdram, off++) = value;
    // A word of four equal bytes reads the same in either byte order.
    const u32 words = count & ~3u;
    std::memset(rdram + off, value, words);
    off += words;
    count -= words;
    for (; count; --count) byte_at(rdram, off++) = value;
}

void guest_fill_halfwords(std::uint8_t* rdram, GuestAddr dst, u32 count, u16 value) {
    u32 off = guest_offset(dst);
    auto store_half = [&](u32 o) { std::memcpy(rdram + (o ^ 2u), &value, 2); };
    if (count && (off & 2u)) {
        store_half(off);
        off += 2;
        --count;
    }
    // Whole words of the pattern: a first stretch by hand, then the filled
    // part is copied onto the rest, doubling each time.
    const u32 words = count / 2;
    const u32 pattern = (u32{value} << 16) | value;
    auto* out = reinterpret_cast<u32*>(rdram + off);
    const u32 first = std::min<u32>(words, 16);
    for (u32 i = 0; i < first; ++i) out[i] = pattern;
    for (u32 done = first; done < words;) {
        const u32 n = std::min(done, words - done);
        std::memcpy(out + done, out, 4 * std::size_t{n});
        done += n;
    }
    off += 4 * words;
    if (count & 1u) store_half(off);
}

void guest_copy_ascending(std::uint8_t* rdram, GuestAddr dst, GuestAddr src, u32 count) {
    if (count == 0 || dst == src) return;
    const u32 dst_off = guest_offset(dst);
    const u32 src_off = guest_offset(src);
    const u32 distance = dst - src;
    if (distance >= count) {
        copy_like_memmove(rdram, dst_off, src_off, count);
        return;
    }
    // The destination starts inside the source: the first `distance` bytes are
    // read before anything overwrites them and then read back again and again,
    // so they repeat. Copy them once, then double the repeated run.
    copy_like_memmove(rdram, dst_off, src_off, distance);
    u32 done = distance;
    while (done < count) {
        const u32 n = std::min(done, count - done);
        copy_like_memmove(rdram, dst_off + done, dst_off, n);
        done += n;
    }
}

}  // namespace kestro
