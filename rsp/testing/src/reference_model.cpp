#include "rsp/testing/reference_model.h"

#include <algorithm>

namespace rsp::testing {

std::int64_t sat16(std::int64_t v) { return std::clamp<std::int64_t>(v, -32768, 32767); }
std::int64_t mulhi(std::int64_t x, std::uint32_t v) { return (x * static_cast<std::int64_t>(v)) >> 16; }

std::int64_t AdpcmReference::residual(int code, bool small, unsigned scale) {
    const unsigned base = small ? 14 : 12, bits = small ? 2 : 4;
    const std::int64_t v = static_cast<std::int16_t>(static_cast<std::uint16_t>(code << (16 - bits)));
    const std::uint32_t mult = scale == base ? 0xFFFF : scale < base ? (0x8000u >> (base - 1 - scale)) : 0;
    return (v * mult) >> 16;
}

void AdpcmReference::frame(const std::uint8_t* data, bool small, Samples& out) const {
    const unsigned scale = data[0] >> 4, p = data[0] & 0xF, bits = small ? 2 : 4;
    std::int64_t r[16];
    for (unsigned j = 0; j < 16; ++j) {
        const unsigned bit = j * bits;
        const int code = (data[1 + bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
        r[j] = residual(code, small, scale);
    }
    for (int half = 0; half < 2; ++half) {
        const std::int64_t y2 = out[out.size() - 2], y1 = out[out.size() - 1];
        for (int i = 0; i < 8; ++i) {
            std::int64_t sum =
                std::int64_t{book[16 * p + i]} * y2 + std::int64_t{book[16 * p + 8 + i]} * y1 + c * r[8 * half + i];
            for (int j = 0; j < i; ++j) sum += std::int64_t{book[16 * p + 8 + (i - 1 - j)]} * r[8 * half + j];
            const std::int64_t s = static_cast<std::int32_t>(static_cast<std::uint32_t>(sum));
            out.push_back(static_cast<std::int16_t>(sat16((s * k) >> 16)));
        }
    }
}

Samples resample_reference(const Samples& carried, const Samples& input, const Samples& table, std::uint32_t pitch,
                           std::uint32_t fraction, std::size_t outputs, std::uint32_t flags, Samples& carried_out,
                           std::uint32_t& fraction_out) {
    Samples all;
    if (flags & 2) {
        all = {carried[0], carried[2]};
    } else if (flags & 4) {
        for (std::int16_t s : carried) all.insert(all.end(), {s, s});
    } else {
        all = carried;
    }
    all.insert(all.end(), input.begin(), input.end());
    Samples out;
    std::size_t position = 0;
    for (std::size_t n = 0; n < outputs; ++n) {
        const std::size_t j = fraction >> 10;
        std::int64_t p[4];
        for (int t = 0; t < 4; ++t) p[t] = sat16((2 * std::int64_t{all[position + t]} * table[4 * j + t] + 0x8000) >> 16);
        out.push_back(static_cast<std::int16_t>(sat16(sat16(p[0] + p[1]) + sat16(p[2] + p[3]))));
        fraction += 2 * pitch;
        position += fraction >> 16;
        fraction &= 0xFFFF;
    }
    carried_out = Samples(all.begin() + static_cast<std::ptrdiff_t>(position),
                          all.begin() + static_cast<std::ptrdiff_t>(position) + 4);
    fraction_out = fraction;
    return out;
}

void EnvelopeReference::mix(const Samples& x, Samples& dl, Samples& dr, Samples& wl, Samples& wr, std::uint32_t flags,
                            int samples) {
    const std::uint16_t xl = (flags & 2) ? 0xFFFF : 0, xr = (flags & 1) ? 0xFFFF : 0;
    const auto twice = [](std::uint16_t s) { return static_cast<std::uint16_t>(2 * s); };
    const std::array<std::uint16_t, 8> step = {twice(ls), twice(ls), twice(rs), twice(rs), twice(ws), twice(ws), 0, 0};
    for (int base = 0; base < std::max(samples, 1); base += 16) {
        for (int i = 0; i < 16; ++i) {
            const int k = base + i, g = i / 8;
            const std::int64_t l = static_cast<std::int16_t>(static_cast<std::uint16_t>(mulhi(x[k], e[g])) ^ xl);
            const std::int64_t r = static_cast<std::int16_t>(static_cast<std::uint16_t>(mulhi(x[k], e[2 + g])) ^ xr);
            dl[k] = static_cast<std::int16_t>(sat16(dl[k] + l));
            dr[k] = static_cast<std::int16_t>(sat16(dr[k] + r));
            const std::int64_t l2 = mulhi(l, e[4 + g]), r2 = mulhi(r, e[4 + g]);
            wl[k] = static_cast<std::int16_t>(sat16(wl[k] + ((flags & 4) ? r2 : l2)));
            wr[k] = static_cast<std::int16_t>(sat16(wr[k] + ((flags & 4) ? l2 : r2)));
        }
        for (int j = 0; j < 8; ++j) e[j] = static_cast<std::uint16_t>(e[j] + step[j]);
    }
}

}  // namespace rsp::testing
