#include "game/block_ops.h"

#include <algorithm>
#include <cstring>

#include "kestro/guest_memory.h"

namespace game {

namespace {

// Host address of the guest byte at `off` (a guest offset) inside its word.
inline std::uint8_t& byte_at(std::uint8_t* rdram, u32 off) { return rdram[off ^ 3u]; }

// Reads `count` guest bytes from src into `out` in the console's byte order.
void read_bytes(std::uint8_t* rdram, u32 src_off, std::uint8_t* out, u32 count) {
    u32 i = 0;
    for (; i < count && (src_off & 3u); ++i, ++src_off) out[i] = byte_at(rdram, src_off);
    for (; count - i >= 4; i += 4, src_off += 4) {
        u32 w;
        std::memcpy(&w, rdram + src_off, 4);
        w = __builtin_bswap32(w);
        std::memcpy(out + i, &w, 4);
    }
    for (; i < count; ++i, ++src_off) out[i] = byte_at(rdram, src_off);
}

// Writes `count` bytes in the console's byte order to guest memory at dst.
void write_bytes(std::uint8_t* rdram, u32 dst_off, const std::uint8_t* in, u32 count) {
    u32 i = 0;
    for (; i < count && (dst_off & 3u); ++i, ++dst_off) byte_at(rdram, dst_off) = in[i];
    for (; count - i >= 4; i += 4, dst_off += 4) {
        u32 w;
        std::memcpy(&w, in + i, 4);
        w = __builtin_bswap32(w);
        std::memcpy(rdram + dst_off, &w, 4);
    }
    for (; i < count; ++i, ++dst_off) byte_at(rdram, dst_off) = in[i];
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
    // The bytes change place within their words: go through the console's byte
    // order in blocks. Each block is read whole before it is written, and blocks
    // go upward, which keeps ascending-copy results when dst is below src.
    std::uint8_t block[1024];
    while (count) {
        const u32 n = std::min<u32>(count, sizeof block);
        read_bytes(rdram, src_off, block, n);
        write_bytes(rdram, dst_off, block, n);
        dst_off += n;
        src_off += n;
        count -= n;
    }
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
    const u32 pattern = (u32{value} << 16) | value;
    auto* words = reinterpret_cast<u32*>(rdram + off);
    std::fill_n(words, count / 2, pattern);
    off += (count / 2) * 4;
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
