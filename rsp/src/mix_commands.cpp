// The commands that widen 8-bit samples, mix, scale and filter buffers:
// s8_decode, the envelope set-up and mixer, mix, add_mix, gain, filter and
// block_multiply. Each computes what the vector unit's multiplies and
// accumulator give, bit for bit: products are exact, results are read back
// from the accumulator's middle slice with 16-bit saturation.
#include <algorithm>
#include <array>
#include <cstdint>

#include "lanes.h"
#include "microcode.h"

namespace rsp {

namespace {

using s64 = std::int64_t;

constexpr u32 kConstantK = 0x00C;  // the mixer's factor for the existing output
constexpr u32 kFilterPast = 0xFC0;
constexpr u32 kFilterCoefficients = 0xFE0;

s16 sample(const Machine& m, u32 a) { return static_cast<s16>(m.read_u16(a)); }
void put(Machine& m, u32 a, s64 v) { m.write_u16(a, static_cast<u16>(v)); }
s64 sat16(s64 v) { return std::clamp<s64>(v, -32768, 32767); }
u32 rdram_address(const Command& c) { return c.w1 & 0x00FFFFFFu; }

void s8_decode(Machine& m, const Command& c) {
    u32 in = m.read_u16(kBufferInput);
    const u32 out = m.read_u16(kBufferOutput);
    s32 count = m.read_u16(kBufferCount);
    load_carry_over(m, c, out);
    u32 last = out;
    for (u32 at = out + kCarryBytes; count > 0; at += 32, in += 16, count -= 32) {
        for (u32 j = 0; j < 16; ++j) put(m, at + 2 * j, static_cast<s64>(static_cast<std::int8_t>(m.read_u8(in + j))) * 256);
        last = at;
    }
    m.dma_write(last, rdram_address(c), kCarryBytes - 1);
}

void env_setup1(Machine& m, const Command& c) {
    m.envelope = {};
    m.envelope[4] = static_cast<u16>(c.byte2() << 8);
    m.envelope[5] = static_cast<u16>(m.envelope[4] + c.low());
    m.left_step = static_cast<u16>(c.high1());
    m.right_step = static_cast<u16>(c.low1());
    m.wet_step = static_cast<u16>(c.low());
}

void env_setup2(Machine& m, const Command& c) {
    m.envelope[0] = static_cast<u16>(c.high1());
    m.envelope[1] = static_cast<u16>(m.envelope[0] + m.left_step);
    m.envelope[2] = static_cast<u16>(c.low1());
    m.envelope[3] = static_cast<u16>(m.envelope[2] + m.right_step);
}

// Adds with saturation into the 16-byte block at a. Every lane uses the same
// envelope values, so the block's host order of halfwords does not matter.
void add_block(Machine& m, u32 a, __m128i v) {
    auto* p = reinterpret_cast<__m128i*>(m.block16(a));
    _mm_storeu_si128(p, _mm_adds_epi16(_mm_loadu_si128(p), v));
}

void env_mixer(Machine& m, const Command& c) {
    u32 in = c.byte2() * 16;
    const u32 count = (c.w0 >> 8) & 0xFF;
    const u32 flags = c.w0 & 0xF;
    u32 dry_left = (c.w1 >> 24) * 16, dry_right = ((c.w1 >> 16) & 0xFF) * 16;
    u32 wet_left = ((c.w1 >> 8) & 0xFF) * 16, wet_right = (c.w1 & 0xFF) * 16;
    const __m128i xl = _mm_set1_epi16(static_cast<short>((flags & 2) ? 0xFFFF : 0));
    const __m128i xr = _mm_set1_epi16(static_cast<short>((flags & 1) ? 0xFFFF : 0));
    const bool swap = (flags & 4) != 0;
    const u16 l2 = static_cast<u16>(2 * m.left_step), r2 = static_cast<u16>(2 * m.right_step),
              w2 = static_cast<u16>(2 * m.wet_step);
    const std::array<u16, 8> step = {l2, l2, r2, r2, w2, w2, 0, 0};
    // Each group of eight samples uses one value of each envelope; the lanes
    // of a block are independent, so the order of the four sums per sample,
    // and what a buffer that overlaps another reads, are the scalar order's.
    steps(count, 16, [&] {
        for (u32 g = 0; g < 2; ++g) {
            const u32 k = 16 * g;
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m.block16(in + k)));
            const __m128i l = _mm_xor_si128(mulhi_su(x, m.envelope[g]), xl);
            const __m128i r = _mm_xor_si128(mulhi_su(x, m.envelope[2 + g]), xr);
            add_block(m, dry_left + k, l);
            add_block(m, dry_right + k, r);
            const __m128i wl = mulhi_su(l, m.envelope[4 + g]), wr = mulhi_su(r, m.envelope[4 + g]);
            add_block(m, wet_left + k, swap ? wr : wl);
            add_block(m, wet_right + k, swap ? wl : wr);
        }
        for (u32 e = 0; e < 8; ++e) m.envelope[e] = static_cast<u16>(m.envelope[e] + step[e]);
        in += 32;
        dry_left += 32;
        dry_right += 32;
        wet_left += 32;
        wet_right += 32;
    });
}

// out = out K + in gain, both fractional, rounded once.
void mix(Machine& m, const Command& c) {
    const s64 gain = static_cast<s16>(c.low());
    const s64 k = sample(m, kConstantK);
    u32 in = c.high1(), out = c.low1();
    steps(c.count(), 32, [&] {
        for (u32 i = 0; i < 32; i += 2)
            put(m, out + i, sat16((2 * sample(m, out + i) * k + 2 * sample(m, in + i) * gain + 0x8000) >> 16));
        in += 32;
        out += 32;
    });
}

void add_mix(Machine& m, const Command& c) {
    u32 in = c.high1(), out = c.low1();
    if (((in | out) & 15u) == 0) {
        // Blocks at multiples of 16 hold their halfwords in the same host
        // order, so lane i of one meets lane i of the other.
        steps(c.count(), 64, [&] {
            for (u32 i = 0; i < 64; i += 16)
                add_block(m, out + i, _mm_loadu_si128(reinterpret_cast<const __m128i*>(m.block16(in + i))));
            in += 64;
            out += 64;
        });
        return;
    }
    steps(c.count(), 64, [&] {
        for (u32 i = 0; i < 64; i += 2) put(m, out + i, sat16(sample(m, out + i) + sample(m, in + i)));
        in += 64;
        out += 64;
    });
}

// x g / 16 for an unsigned 4.4 factor g, rounded down and saturated.
void gain(Machine& m, const Command& c) {
    const s64 g = c.byte2();
    u32 at = c.high1();
    steps(c.low(), 32, [&] {
        for (u32 i = 0; i < 32; i += 2) {
            const s64 x = sample(m, at + i);
            put(m, at + i, sat16((x * (g & 0xF) * 4096 + x * (g >> 4) * 65536) >> 16));
        }
        at += 32;
    });
}

// Set-up (flags 2 or more) loads the coefficients; a run filters in place with
// the eight inputs before each sample, from the state record (flags 0) or zero.
void filter(Machine& m, const Command& c) {
    const u32 flags = c.byte2();
    if (flags >= 2) {
        m.filter_count = c.low();
        m.dma_read(kFilterCoefficients, rdram_address(c), 15);
        for (u32 i = 0; i < 16; ++i) {
            m.write_u8(0xFD0 + i, 0);
            m.write_u8(0xFF0 + i, 0);
        }
        return;
    }
    for (u32 i = 0; i < 16; ++i) m.write_u8(kFilterPast + i, 0);
    if (flags == 0) m.dma_read(kFilterPast, rdram_address(c), 15);
    // x[0..7]: the eight inputs before the step; x[8..15]: the step's.
    std::array<s64, 16> x{};
    for (u32 i = 0; i < 8; ++i) x[i] = sample(m, kFilterPast + 2 * i);
    u32 at = c.low();
    steps(m.filter_count, 16, [&] {
        for (u32 i = 0; i < 8; ++i) x[8 + i] = sample(m, at + 2 * i);
        for (s32 i = 0; i < 8; ++i) {
            // Inputs x[k] for k = -7 .. 7 against the halfword window at
            // 0xFE0 - 2k, whose zero neighbours cover what lies outside the taps.
            s64 acc = 0x8000;
            for (s32 k = -7; k <= 7; ++k)
                acc += 2 * x[static_cast<u32>(8 + k)] * sample(m, kFilterCoefficients + static_cast<u32>(2 * (i - k)));
            put(m, at + 2 * static_cast<u32>(i), sat16(acc >> 16));
        }
        for (u32 i = 0; i < 8; ++i) x[i] = x[8 + i];
        at += 16;
    });
    for (u32 i = 0; i < 8; ++i) put(m, kFilterPast + 2 * i, x[i]);
    m.dma_write(kFilterPast, rdram_address(c), 15);
}

void block_multiply(Machine& m, const Command& c) {
    u32 in = c.high1(), out = c.low1();
    steps(c.low(), 32, [&] {
        std::array<u16, 8> first{}, second{};
        for (u32 i = 0; i < 8; ++i) {
            const s64 p = static_cast<s64>(m.read_u16(in + 16 + 2 * i)) * sample(m, in + 2 * i);
            first[i] = static_cast<u16>(p);
            const s64 twice = 2 * p;
            second[i] = twice > INT32_MAX ? 0xFFFF : twice < INT32_MIN ? 0 : static_cast<u16>(twice);
        }
        for (u32 i = 0; i < 8; ++i) {
            m.write_u16(out + 2 * i, second[i]);
            m.write_u16(out + 16 + 2 * i, first[i]);
        }
        in += 32;
        out += 32;
    });
}

}  // namespace

void load_carry_over(Machine& m, const Command& c, u32 out) {
    for (u32 i = 0; i < kCarryBytes; ++i) m.write_u8(out + i, 0);
    const u32 flags = c.byte2();
    if (flags & 1) return;
    m.dma_read(out, (flags & 2) ? m.read_u32(kLoopState) : rdram_address(c), kCarryBytes - 1);
}

Handler mixing_handler_for(u32 entry) {
    switch (entry) {
    case 0x1880: return env_mixer;
    case 0x19EC: return env_setup1;
    case 0x1A14: return env_setup2;
    case 0x1B00: return mix;
    case 0x1B6C: return s8_decode;
    case 0x1C28: return gain;
    case 0x1C7C: return filter;
    case 0x1DCC: return add_mix;
    case 0x1EB8: return block_multiply;
    default: return nullptr;
    }
}

}  // namespace rsp
