#pragma once
// The audio microcode's signal processing written plainly from its formulas,
// on host sample vectors: what the tests compare the native commands with,
// bit for bit, and what the benchmark measures them against.
#include <array>
#include <cstdint>
#include <vector>

namespace rsp::testing {

using Samples = std::vector<std::int16_t>;

std::int64_t sat16(std::int64_t v);
// floor(x v / 65536) for a signed x and an unsigned v.
std::int64_t mulhi(std::int64_t x, std::uint32_t v);

// ADPCM: C weights the residual, K scales the sum back.
struct AdpcmReference {
    Samples book;  // rows of eight: predictor p uses rows 2p and 2p + 1
    std::int64_t c = 2048, k = 32;

    static std::int64_t residual(int code, bool small, unsigned scale);
    // Appends the frame's 16 samples to `out`, which ends with the two before it.
    void frame(const std::uint8_t* data, bool small, Samples& out) const;
};

// The four-tap resampler over `input` with the carried samples in front:
// `outputs` samples; the samples and fraction it would carry on.
Samples resample_reference(const Samples& carried, const Samples& input, const Samples& table, std::uint32_t pitch,
                           std::uint32_t fraction, std::size_t outputs, std::uint32_t flags, Samples& carried_out,
                           std::uint32_t& fraction_out);

// The envelope mixer: the register, the steps, and one call over `samples`
// (at least one step of 16).
struct EnvelopeReference {
    std::array<std::uint16_t, 8> e{};
    std::uint16_t ls = 0, rs = 0, ws = 0;
    void mix(const Samples& x, Samples& dl, Samples& dr, Samples& wl, Samples& wr, std::uint32_t flags, int samples);
};

}  // namespace rsp::testing
