// The commands that decode ADPCM and resample: adpcm_decode, resample and
// resample_zoh, computed as the vector unit does, bit for bit.
//
// The codes of an ADPCM frame are taken in a fixed order, the one the game's
// sample data uses: the first sample in the most significant bits of the first
// data byte (two codes a byte for 4-bit frames, four for 2-bit frames).
#include <algorithm>
#include <array>
#include <cstdint>

#include "microcode.h"

namespace rsp {

namespace {

using s64 = std::int64_t;

constexpr u32 kConstantK = 0x008;  // scales the predictor's sum back to a sample
constexpr u32 kConstantC = 0x00A;  // weights the current residual
constexpr u32 kResampleTable = 0x0E0;
constexpr u32 kStateScratch = 0xFC0;

s16 sample(const Machine& m, u32 a) { return static_cast<s16>(m.read_u16(a)); }
s64 sat16(s64 v) { return std::clamp<s64>(v, -32768, 32767); }
u32 rdram_address(const Command& c) { return c.w1 & 0x00FFFFFFu; }

// The residual of a code placed in the top bits of a halfword, scaled by the
// multiplier the frame's scale selects (signed by unsigned, middle slice).
s64 residual(s64 code, u32 code_bits, u32 scale, u32 base) {
    const s64 v = static_cast<s16>(static_cast<u16>(code << (16 - code_bits)));
    const u32 multiplier = scale == base ? 0xFFFF : scale < base ? (0x8000u >> (base - 1 - scale)) : 0;
    return (v * static_cast<s64>(multiplier)) >> 16;
}

void adpcm_decode(Machine& m, const Command& c) {
    const u32 flags = c.byte2();
    const bool small = (flags & 4) != 0;
    const u32 frame_size = small ? 5 : 9, base = small ? 14 : 12, code_bits = small ? 2 : 4;
    u32 in = m.read_u16(kBufferInput);
    const u32 out = m.read_u16(kBufferOutput);
    s32 count = m.read_u16(kBufferCount);
    for (u32 i = 0; i < 32; ++i) m.write_u8(out + i, 0);
    if (!(flags & 1)) m.dma_read(out, (flags & 2) ? m.read_u32(kLoopState) : rdram_address(c), 31);
    const s64 k = sample(m, kConstantK), weight = sample(m, kConstantC);
    u32 last = out;
    for (u32 at = out + 32; count > 0; at += 32, in += frame_size, count -= 32) {
        const u32 header = m.read_u8(in);
        const u32 scale = header >> 4;
        const u32 book = kCodebook + 32 * (header & 0xF);
        std::array<s64, 16> r{};
        for (u32 j = 0; j < 16; ++j) {
            const u32 bit = j * code_bits;
            const u32 byte = m.read_u8(in + 1 + bit / 8);
            const u32 code = (byte >> (8 - code_bits - bit % 8)) & ((1u << code_bits) - 1);
            r[j] = residual(static_cast<s64>(code), code_bits, scale, base);
        }
        s64 y2 = sample(m, at - 4), y1 = sample(m, at - 2);
        for (u32 half = 0; half < 2; ++half) {
            std::array<s64, 8> y{};
            for (u32 i = 0; i < 8; ++i) {
                s64 sum = sample(m, book + 2 * i) * y2 + sample(m, book + 16 + 2 * i) * y1 + weight * r[8 * half + i];
                for (u32 j = 0; j < i; ++j) sum += sample(m, book + 16 + 2 * (i - 1 - j)) * r[8 * half + j];
                const s64 s = static_cast<std::int32_t>(static_cast<u32>(sum));  // the accumulator's middle 32 bits
                y[i] = sat16((s * k) >> 16);
                m.write_u16(at + 16 * half + 2 * i, static_cast<u16>(y[i]));
            }
            y2 = y[6];
            y1 = y[7];
        }
        last = at;
    }
    m.dma_write(last, rdram_address(c), 31);
}

s64 fractional(s64 x, s64 c) { return sat16((2 * x * c + 0x8000) >> 16); }

void resample(Machine& m, const Command& c) {
    const u32 flags = c.byte2();
    const u32 pitch = c.low();
    const u32 in = m.read_u16(kBufferInput);
    u32 out = m.read_u16(kBufferOutput);
    const u32 count = m.read_u16(kBufferCount);
    std::array<u16, 4> carried{};
    u32 fraction = 0;
    if (!(flags & 1)) {
        m.dma_read(kStateScratch, rdram_address(c), 31);
        for (u32 i = 0; i < 4; ++i) carried[i] = m.read_u16(kStateScratch + 2 * i);
        fraction = m.read_u16(kStateScratch + 8);
    }
    u32 start;
    if (flags & 2) {
        m.write_u16(in - 4, carried[0]);
        m.write_u16(in - 2, carried[2]);
        start = in - 4;
    } else if (flags & 4) {
        for (u32 i = 0; i < 4; ++i) {
            m.write_u16(in - 16 + 4 * i, carried[i]);
            m.write_u16(in - 14 + 4 * i, carried[i]);
        }
        start = in - 16;
    } else {
        for (u32 i = 0; i < 4; ++i) m.write_u16(in - 8 + 2 * i, carried[i]);
        start = in - 8;
    }
    u32 position = 0;
    steps(count, 16, [&] {
        for (u32 n = 0; n < 8; ++n) {
            const u32 entry = kResampleTable + 8 * (fraction >> 10);
            const u32 at = start + 2 * position;
            std::array<s64, 4> p{};
            for (u32 t = 0; t < 4; ++t) p[t] = fractional(sample(m, at + 2 * t), sample(m, entry + 2 * t));
            m.write_u16(out, static_cast<u16>(sat16(sat16(p[0] + p[1]) + sat16(p[2] + p[3]))));
            out += 2;
            fraction += 2 * pitch;
            position += fraction >> 16;
            fraction &= 0xFFFF;
        }
    });
    for (u32 i = 0; i < 4; ++i) m.write_u16(kStateScratch + 2 * i, m.read_u16(start + 2 * (position + i)));
    m.write_u16(kStateScratch + 8, static_cast<u16>(fraction));
    m.dma_write(kStateScratch, rdram_address(c), 31);
}

void resample_zoh(Machine& m, const Command& c) {
    const u32 step = c.low() * 4;
    u32 position = m.read_u16(kBufferInput) << 16 | c.low1();
    u32 out = m.read_u16(kBufferOutput);
    steps(m.read_u16(kBufferCount), 8, [&] {
        for (u32 k = 0; k < 4; ++k) {
            m.write_u16(out, m.read_u16((position >> 16) & 0xFFE));
            out += 2;
            position += step;
        }
    });
}

} // namespace

Handler decoding_handler_for(u32 entry) {
    switch (entry) {
    case 0x122C: return adpcm_decode;
    case 0x14F0: return resample;
    case 0x1E3C: return resample_zoh;
    default: return nullptr;
    }
}

} // namespace rsp
