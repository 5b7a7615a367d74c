// The commands that decode ADPCM and resample: adpcm_decode, resample and
// resample_zoh, computed as the vector unit does, bit for bit.
//
// The codes of an ADPCM frame are taken in a fixed order, the one the game's
// sample data uses: the first sample in the most significant bits of the first
// data byte (two codes a byte for 4-bit frames, four for 2-bit frames).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "lanes.h"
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

void adpcm_decode_exact(Machine& m, const Command& c) {
    const u32 flags = c.byte2();
    const bool small = (flags & 4) != 0;
    const u32 frame_size = small ? 5 : 9, base = small ? 14 : 12, code_bits = small ? 2 : 4;
    u32 in = m.read_u16(kBufferInput);
    const u32 out = m.read_u16(kBufferOutput);
    s32 count = m.read_u16(kBufferCount);
    load_carry_over(m, c, out);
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

// The resampler one output at a time; returns the stream position reached.
u32 resample_exact(Machine& m, u32 start, u32 out, u32 count, u32 pitch, u32& fraction) {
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
    return position;
}

// --- the fast paths ---
//
// Where a command's buffers keep clear of each other and of the data it reads
// as it goes (the codebook, the resampler's table), the same arithmetic runs
// eight lanes at a time on natural-order copies; anything else takes the
// one-sample-at-a-time path above, so the results never depend on the choice.

// Whether [a, a + n) and [b, b + m) share a byte (neither wraps).
bool overlaps(u32 a, u32 n, u32 b, u32 m) { return a < b + m && b < a + n; }

void store_natural(Machine& m, u32 a, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(m.block16(a)), swap_pairs(v));
}

// The predictor of one codebook entry as a matrix: output i of a half-frame
// is the sum over the ten inputs (y2, y1, r0 .. r7) of coefficient times
// input. Pair p of inputs holds, per output, the two coefficients side by side
// for a multiply-add of 16-bit pairs.
struct Predictor {
    __m128i low[5], high[5];  // outputs 0-3 and 4-7
};

Predictor predictor(Machine& m, u32 book, s16 weight) {
    const __m128i older = swap_pairs(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m.block16(book))));
    const __m128i newer = swap_pairs(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m.block16(book + 16))));
    // The coefficients of residual j over the outputs: the weight at output
    // j, newer[i - 1 - j] at every later output i, 0 before; that is lane
    // i - j of (weight, newer[0] .. newer[6]).
    const __m128i w = _mm_insert_epi16(_mm_slli_si128(newer, 2), weight, 0);
    const __m128i residual[8] = {w,
                                 _mm_slli_si128(w, 2),
                                 _mm_slli_si128(w, 4),
                                 _mm_slli_si128(w, 6),
                                 _mm_slli_si128(w, 8),
                                 _mm_slli_si128(w, 10),
                                 _mm_slli_si128(w, 12),
                                 _mm_slli_si128(w, 14)};
    Predictor p;
    p.low[0] = _mm_unpacklo_epi16(older, newer);
    p.high[0] = _mm_unpackhi_epi16(older, newer);
    for (u32 pair = 1; pair < 5; ++pair) {
        p.low[pair] = _mm_unpacklo_epi16(residual[2 * pair - 2], residual[2 * pair - 1]);
        p.high[pair] = _mm_unpackhi_epi16(residual[2 * pair - 2], residual[2 * pair - 1]);
    }
    return p;
}

// The eight bytes from a, the first in the most significant byte, as whole
// words: byte by byte, they would be stored and read back as one vector, which
// no store forwards. The caller keeps a + 8 within memory.
std::uint64_t code_bytes(Machine& m, u32 a) {
    const u32 q = a & ~3u, shift = 8 * (a & 3u);
    auto word = [&](u32 at) {
        u32 w;
        std::memcpy(&w, m.block16(at) + (at & 12u), 4);  // a word's host value is its console value
        return std::uint64_t{w};
    };
    const std::uint64_t high = word(q) << 32 | word(q + 4);
    return shift == 0 ? high : high << shift | word(q + 8) >> (32 - shift);
}

__m128i input_pair(s32 a, s32 b) {
    return _mm_set1_epi32(
        static_cast<int>(static_cast<u32>(static_cast<u16>(a)) | static_cast<u32>(static_cast<u16>(b)) << 16));
}

// (s k) >> 16 in every 32-bit lane, for k in the low half of k_pair: the high
// half of s times k, plus the unsigned low half's product's high half.
__m128i scale_by(__m128i s, __m128i k_pair) {
    const __m128i high = _mm_madd_epi16(_mm_srai_epi32(s, 16), k_pair);
    __m128i low = _mm_mulhi_epi16(s, k_pair);
    low = _mm_add_epi16(low, _mm_and_si128(_mm_srai_epi16(s, 15), k_pair));
    return _mm_add_epi32(high, _mm_srai_epi32(_mm_slli_epi32(low, 16), 16));
}

void adpcm_decode(Machine& m, const Command& c) {
    const u32 flags = c.byte2();
    const bool small = (flags & 4) != 0;
    const u32 frame_size = small ? 5 : 9, base = small ? 14 : 12;
    const u32 out = m.read_u16(kBufferOutput);
    const u32 count = m.read_u16(kBufferCount);
    const u32 frames = (count + 31) / 32;
    u32 in = m.read_u16(kBufferInput);
    // Outputs inside memory and in whole blocks, clear of the frames they
    // decode and of the codebook entries the frames name, which the scalar
    // path reads again for every sample.
    const u32 in0 = in & kDmemMask;
    bool fast = (out & 15u) == 0 && out + 32 + 32 * frames <= kDmemSize && in0 + frames * frame_size <= kDmemSize &&
                !overlaps(out, 32 + 32 * frames, in0, frames * frame_size);
    for (u32 f = 0; fast && f < frames; ++f)
        fast = !overlaps(out + 32, 32 * frames, kCodebook + 32 * (m.read_u8(in0 + f * frame_size) & 0xFu), 32);
    if (!fast) {
        adpcm_decode_exact(m, c);
        return;
    }
    load_carry_over(m, c, out);
    const s16 k = sample(m, kConstantK);
    const __m128i k_pair = _mm_set1_epi32(static_cast<u16>(k));
    const s16 weight = sample(m, kConstantC);
    std::array<bool, 16> built{};
    std::array<Predictor, 16> predictors;
    u32 last = out;
    // y2 and y1 of the next half frame: the carried block's last two samples.
    __m128i last_pair = input_pair(sample(m, out + 28), sample(m, out + 30));
    for (u32 f = 0, at = out + 32; f < frames; ++f, at += 32, in += frame_size) {
        const u32 header = m.read_u8(in);
        const u32 scale = header >> 4;
        const u32 entry = header & 0xF;
        if (!built[entry]) {
            predictors[entry] = predictor(m, kCodebook + 32 * entry, weight);
            built[entry] = true;
        }
        const Predictor& p = predictors[entry];
        // The residuals: each code in the top bits of a halfword, times the
        // frame's multiplier, middle slice; sixteen in two vectors.
        const u16 multiplier = scale == base ? 0xFFFF : scale < base ? static_cast<u16>(0x8000u >> (base - 1 - scale)) : 0;
        __m128i residuals[2];
        if (!small) {
            const __m128i v = _mm_cvtsi64_si128(static_cast<long long>(__builtin_bswap64(code_bytes(m, in + 1))));
            // Each byte's two codes, the first in the high nibble, as bytes code << 4.
            const __m128i high = _mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xF0)));
            const __m128i low = _mm_slli_epi16(_mm_and_si128(v, _mm_set1_epi8(0x0F)), 4);
            const __m128i codes = _mm_unpacklo_epi8(high, low);
            residuals[0] = mulhi_su(_mm_unpacklo_epi8(_mm_setzero_si128(), codes), multiplier);
            residuals[1] = mulhi_su(_mm_unpackhi_epi8(_mm_setzero_si128(), codes), multiplier);
        } else {
            alignas(16) std::array<s16, 16> r{};
            for (u32 b = 0, j = 0; j < 16; ++b) {
                u32 byte = m.read_u8(in + 1 + b);
                for (u32 n = 0; n < 4; ++n, ++j, byte <<= 2)
                    r[j] =
                        static_cast<s16>((static_cast<s16>(static_cast<u16>((byte & 0xC0u) << 8)) * s32{multiplier}) >> 16);
            }
            residuals[0] = _mm_load_si128(reinterpret_cast<const __m128i*>(r.data()));
            residuals[1] = _mm_load_si128(reinterpret_cast<const __m128i*>(r.data() + 8));
        }
        for (u32 half = 0; half < 2; ++half) {
            // Pair p of the residuals is 32-bit lane p - 1 of the half's vector.
            const __m128i rh = residuals[half];
            const __m128i pairs[4] = {_mm_shuffle_epi32(rh, 0x00), _mm_shuffle_epi32(rh, 0x55), _mm_shuffle_epi32(rh, 0xAA),
                                      _mm_shuffle_epi32(rh, 0xFF)};
            // The accumulator's middle 32 bits: sums modulo 2^32, as the
            // multiply-adds wrap. The residuals' part first: only the last
            // two outputs' part waits for the previous half.
            __m128i low = _mm_madd_epi16(pairs[0], p.low[1]);
            __m128i high = _mm_madd_epi16(pairs[0], p.high[1]);
            for (u32 pair = 2; pair < 5; ++pair) {
                low = _mm_add_epi32(low, _mm_madd_epi16(pairs[pair - 1], p.low[pair]));
                high = _mm_add_epi32(high, _mm_madd_epi16(pairs[pair - 1], p.high[pair]));
            }
            low = _mm_add_epi32(low, _mm_madd_epi16(last_pair, p.low[0]));
            high = _mm_add_epi32(high, _mm_madd_epi16(last_pair, p.high[0]));
            const __m128i y = _mm_packs_epi32(scale_by(low, k_pair), scale_by(high, k_pair));
            store_natural(m, at + 16 * half, y);
            // Outputs 6 and 7 are 32-bit lane 3, y2 in its low half.
            last_pair = _mm_shuffle_epi32(y, 0xFF);
        }
        last = at;
    }
    m.dma_write(last, rdram_address(c), 31);
}

// Natural-order copy of n halfwords from the even address a (wrapping at
// 4096), whole blocks at a time; returns the index of a's halfword.
u32 copy_natural(Machine& m, u32 a, u32 n, s16* to) {
    const u32 first = a & ~15u;
    const u32 offset = (a - first) / 2;
    for (u32 b = 0; b < offset + n; b += 8)
        _mm_store_si128(reinterpret_cast<__m128i*>(to + b),
                        swap_pairs(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m.block16(first + 2 * b)))));
    return offset;
}

// Eight outputs at a time from natural-order copies of the stream and the
// table; returns the stream position reached. The stream's reach is known
// ahead: after n outputs it has moved (fraction + 2 pitch n) >> 16 samples.
bool resample_fast(Machine& m, u32 start, u32 out, u32 outputs, u32 pitch, u32& fraction, u32& position) {
    const std::uint64_t reach = ((fraction + std::uint64_t{2} * pitch * outputs) >> 16) + 4;
    if (reach > kDmemSize / 2) return false;
    const u32 stream_halves = static_cast<u32>(reach);
    const u32 s0 = start & kDmemMask;
    if ((start & 1u) != 0 || (out & 15u) != 0 || s0 + 2 * stream_halves + 16 > kDmemSize || out + 2 * outputs > kDmemSize ||
        overlaps(out, 2 * outputs, s0 & ~15u, 2 * stream_halves + 16) || overlaps(out, 2 * outputs, kResampleTable, 64 * 8))
        return false;
    alignas(16) std::array<s16, 64 * 4> table;
    copy_natural(m, kResampleTable, 64 * 4, table.data());
    alignas(16) std::array<s16, kDmemSize / 2 + 16> stream;
    const u32 first = copy_natural(m, s0, stream_halves, stream.data());
    const __m128i round = _mm_set1_epi32(0x4000);
    // The position in 16.16: its fraction carries into the whole samples just
    // as the step-by-step carry does, with one addition per output.
    std::uint64_t at = fraction;
    const std::uint64_t step = std::uint64_t{2} * pitch;
    for (u32 o = 0; o < outputs; o += 8) {
        // Per output pair: the four products, halved and rounded, saturated
        // to 16 bits, then the two sums of neighbouring taps and their sum.
        __m128i taps[4];
        for (u32 q = 0; q < 4; ++q) {
            __m128i x[2], t[2];
            for (u32 h = 0; h < 2; ++h, at += step) {
                x[h] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(stream.data() + first + (at >> 16)));
                t[h] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(table.data() + 4 * ((at & 0xFFFF) >> 10)));
            }
            const __m128i xs = _mm_unpacklo_epi64(x[0], x[1]);
            const __m128i ts = _mm_unpacklo_epi64(t[0], t[1]);
            const __m128i lo = _mm_mullo_epi16(xs, ts), hi = _mm_mulhi_epi16(xs, ts);
            const __m128i p0 = _mm_srai_epi32(_mm_add_epi32(_mm_unpacklo_epi16(lo, hi), round), 15);
            const __m128i p1 = _mm_srai_epi32(_mm_add_epi32(_mm_unpackhi_epi16(lo, hi), round), 15);
            taps[q] = _mm_packs_epi32(p0, p1);  // output 2q taps 0-3, output 2q+1 taps 0-3
        }
        // Gather tap t of the eight outputs into one vector.
        const __m128i a = _mm_unpacklo_epi16(taps[0], taps[1]);   // o0t0 o2t0 o0t1 o2t1 o0t2 o2t2 o0t3 o2t3
        const __m128i b = _mm_unpackhi_epi16(taps[0], taps[1]);   // o1 / o3
        const __m128i cc = _mm_unpacklo_epi16(taps[2], taps[3]);  // o4 / o6
        const __m128i d = _mm_unpackhi_epi16(taps[2], taps[3]);   // o5 / o7
        const __m128i ab_lo = _mm_unpacklo_epi16(a, b);           // o0t0 o1t0 o2t0 o3t0 o0t1 o1t1 o2t1 o3t1
        const __m128i ab_hi = _mm_unpackhi_epi16(a, b);           // t2 and t3 of o0-o3
        const __m128i cd_lo = _mm_unpacklo_epi16(cc, d);
        const __m128i cd_hi = _mm_unpackhi_epi16(cc, d);
        const __m128i t0 = _mm_unpacklo_epi64(ab_lo, cd_lo), t1 = _mm_unpackhi_epi64(ab_lo, cd_lo);
        const __m128i t2 = _mm_unpacklo_epi64(ab_hi, cd_hi), t3 = _mm_unpackhi_epi64(ab_hi, cd_hi);
        store_natural(m, out + 2 * o, _mm_adds_epi16(_mm_adds_epi16(t0, t1), _mm_adds_epi16(t2, t3)));
    }
    position = static_cast<u32>(at >> 16);
    fraction = static_cast<u32>(at & 0xFFFF);
    return true;
}

void resample(Machine& m, const Command& c) {
    const u32 flags = c.byte2();
    const u32 pitch = c.low();
    const u32 in = m.read_u16(kBufferInput);
    const u32 out = m.read_u16(kBufferOutput);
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
    const u32 outputs = 8 * std::max<u32>(1, (count + 15) / 16);
    u32 position = 0;
    if (!resample_fast(m, start, out, outputs, pitch, fraction, position))
        position = resample_exact(m, start, out, count, pitch, fraction);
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

}  // namespace

Handler decoding_handler_for(u32 entry) {
    switch (entry) {
    case 0x122C: return adpcm_decode;
    case 0x14F0: return resample;
    case 0x1E3C: return resample_zoh;
    default: return nullptr;
    }
}

}  // namespace rsp
