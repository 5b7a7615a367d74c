#include "game/block_ops.h"

#include <algorithm>
#include <cstring>

#include "kestro/guest_memory.h"

namespace game {

namespace {

// Eight words at a time: GCC turns the shifts below into AVX2 or SSE2 code on
// x86-64 and into plain integer code where there is no vector unit.
using U32x8 = u32 __attribute__((vector_size(32)));

// Whole destination words from a source `32 - Shift` bits further on: each is
// the low part of one source word joined to the high part of the next. Returns
// the words done (a multiple of eight); a constant shift keeps the loop in
// vector registers.
template <unsigned Shift>
[[gnu::always_inline]] inline u32 merge_words_body(std::uint8_t* out, const std::uint8_t* in, u32 words) {
    u32 i = 0;
    for (; i + 8 <= words; i += 8) {
        U32x8 high, low;
        std::memcpy(&high, in + 4 * i, 32);
        std::memcpy(&low, in + 4 * i + 4, 32);
        const U32x8 merged = (high << (32 - Shift)) | (low >> Shift);
        std::memcpy(out + 4 * i, &merged, 32);
    }
    return i;
}

using MergeWords = u32 (*)(std::uint8_t*, const std::uint8_t*, u32);

template <unsigned Shift>
u32 merge_words_baseline(std::uint8_t* out, const std::uint8_t* in, u32 words) {
    return merge_words_body<Shift>(out, in, words);
}

struct MergeTable {
    MergeWords by_shift[3];  // shifts 8, 16, 24
};

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
// Twice the width where the processor has AVX2, as memmove itself does. Chosen
// at the first call rather than through an ifunc, which the sanitizers'
// start-up cannot run.
template <unsigned Shift>
[[gnu::target("avx2")]] u32 merge_words_avx2(std::uint8_t* out, const std::uint8_t* in, u32 words) {
    return merge_words_body<Shift>(out, in, words);
}

MergeTable pick_merge_words() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return {{merge_words_avx2<8>, merge_words_avx2<16>, merge_words_avx2<24>}};
    return {{merge_words_baseline<8>, merge_words_baseline<16>, merge_words_baseline<24>}};
}
#else
MergeTable pick_merge_words() {
    return {{merge_words_baseline<8>, merge_words_baseline<16>, merge_words_baseline<24>}};
}
#endif

u32 merge_words(unsigned shift, std::uint8_t* out, const std::uint8_t* in, u32 words) {
    static const MergeTable table = pick_merge_words();
    return table.by_shift[shift / 8 - 1](out, in, words);
}

// Host address of the guest byte at `off` (a guest offset) inside its word.
inline std::uint8_t& byte_at(std::uint8_t* rdram, u32 off) { return rdram[off ^ 3u]; }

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
    // words: read as one big-endian 64-bit value, they are a shift away. Every
    // source word read holds at least one byte that is copied, so nothing
    // outside the source's words is touched, and reading a block's source words
    // before writing it keeps ascending-copy results when dst is below src
    // (every word written then was read already).
    for (; count && (dst_off & 3u); --count) byte_at(rdram, dst_off++) = byte_at(rdram, src_off++);
    const u32 phase = src_off & 3u;
    const unsigned shift = 32 - 8 * phase;  // 8, 16 or 24
    const u32 words = count / 4;
    std::uint8_t* out = rdram + dst_off;
    const std::uint8_t* in = rdram + (src_off - phase);
    u32 i = words >= 8 ? merge_words(shift, out, in, words) : 0;
    for (; i < words; ++i) {
        u32 high, low;
        std::memcpy(&high, in + 4 * i, 4);
        std::memcpy(&low, in + 4 * i + 4, 4);
        const u32 merged = (high << (32 - shift)) | (low >> shift);
        std::memcpy(out + 4 * i, &merged, 4);
    }
    dst_off += 4 * words;
    src_off += 4 * words;
    count -= 4 * words;
    for (; count; --count) byte_at(rdram, dst_off++) = byte_at(rdram, src_off++);
}

} // namespace

void guest_fill_bytes(std::uint8_t* rdram, GuestAddr dst, u32 count, u8 value) {
    u32 off = kestro::guest_offset(dst);
    for (; count && (off & 3u); --count) byte_at(rdram, off++) = value;
    // A word of four equal bytes reads the same in either byte order.
    const u32 words = count & ~3u;
    std::memset(rdram + off, value, words);
    off += words;
    count -= words;
    for (; count; --count) byte_at(rdram, off++) = value;
}

void guest_fill_halfwords(std::uint8_t* rdram, GuestAddr dst, u32 count, u16 value) {
    u32 off = kestro::guest_offset(dst);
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
    const u32 dst_off = kestro::guest_offset(dst);
    const u32 src_off = kestro::guest_offset(src);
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

} // namespace game
