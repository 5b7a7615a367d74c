// The mixing and filtering commands against a model written from their
// formulas: seeded random buffers and gains through run_rsp_task, compared bit
// for bit, and the edge cases as tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "rsp/testing/audio_task.h"
#include "rsp/testing/reference_model.h"

namespace {

using rsp::testing::AudioTaskRunner;
using rsp::testing::mulhi;
using rsp::testing::Samples;
using rsp::testing::sat16;
using s64 = std::int64_t;

constexpr std::uint32_t kRam = 0x80106000u, kRamPhys = 0x00106000u;

struct MixTest : ::testing::Test {
    AudioTaskRunner task;
    std::mt19937 rng{20261217};

    MixTest() { task.segment.set_u16(0x00C, 0x7FFF); }

    Samples random_samples(std::size_t n, int range = 32768) {
        std::uniform_int_distribution<int> d(-range, range - 1);
        Samples s(n);
        for (auto& v : s) v = static_cast<std::int16_t>(d(rng));
        return s;
    }
    static std::vector<std::uint8_t> bytes_of(const Samples& s) {
        std::vector<std::uint8_t> b;
        for (std::int16_t v : s) {
            b.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
            b.push_back(static_cast<std::uint8_t>(v));
        }
        return b;
    }
    void plant(std::uint32_t dmem, const Samples& s) { task.plant_dmem(dmem, bytes_of(s)); }
    static Samples read(std::uint32_t dmem, std::size_t n) {
        const auto b = AudioTaskRunner::dmem_bytes(dmem, static_cast<std::uint32_t>(2 * n));
        Samples s(n);
        for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<std::int16_t>(b[2 * i] << 8 | b[2 * i + 1]);
        return s;
    }
    Samples read_ram(std::uint32_t addr, std::size_t n) {
        const auto b = task.rdram_bytes(addr, static_cast<std::uint32_t>(2 * n));
        Samples s(n);
        for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<std::int16_t>(b[2 * i] << 8 | b[2 * i + 1]);
        return s;
    }
};

TEST_F(MixTest, MixAddMixAndGainMatchTheirFormulasOnRandomBuffers) {
    for (int round = 0; round < 20; ++round) {
        const Samples in = random_samples(64), out = random_samples(64);
        const auto g = static_cast<std::int16_t>(random_samples(1)[0]);
        const std::uint8_t factor = static_cast<std::uint8_t>(rng());
        plant(0x400, in);
        plant(0x500, out);
        plant(0x600, out);
        plant(0x700, in);
        ASSERT_TRUE(task.run({{0x0C080000u | static_cast<std::uint16_t>(g), 0x04000500},     // mix 128 bytes
                              {0x04080000, 0x04000600},                                      // add_mix 128 bytes
                              {0x0E000080u | (std::uint32_t{factor} << 16), 0x07000000}}));  // gain 128 bytes
        Samples mixed(64), added(64), scaled(64);
        for (int i = 0; i < 64; ++i) {
            mixed[i] = static_cast<std::int16_t>(sat16((2 * s64{out[i]} * 0x7FFF + 2 * s64{in[i]} * g + 0x8000) >> 16));
            added[i] = static_cast<std::int16_t>(sat16(s64{out[i]} + in[i]));
            scaled[i] = static_cast<std::int16_t>(sat16((s64{in[i]} * factor) >> 4));
        }
        EXPECT_EQ(read(0x500, 64), mixed) << round;
        EXPECT_EQ(read(0x600, 64), added) << round;
        EXPECT_EQ(read(0x700, 64), scaled) << round;
    }
}

TEST_F(MixTest, GainAndMixEdges) {
    struct Case {
        const char* name;
        std::uint32_t w0, w1;
        std::int16_t in, out, expected;
        std::size_t samples_changed;  // from 0x500 on
    };
    const Case cases[] = {
        {"mix with gain 0x7FFF into silence", 0x0C017FFF, 0x04000500, 12345, 0, 12345, 16},
        {"mix with gain -0x8000 subtracts", 0x0C018000, 0x04000500, 1000, 3000, 2000, 16},
        {"mix saturates", 0x0C017FFF, 0x04000500, 30000, 30000, 32767, 16},
        {"add_mix of 0x7000 twice", 0x04010000, 0x04000500, 0x7000, 0x7000, 0x7FFF, 32},
        {"add_mix of count 0 still one step", 0x04000000, 0x04000500, -5, -7, -12, 32},
        {"gain 0xFF saturates", 0x0EFF0020, 0x05000000, 0, 3000, 32767, 16},
        {"gain 0x08 halves rounding down", 0x0E080020, 0x05000000, 0, -3, -2, 16},
        {"gain 0x10 keeps", 0x0E100020, 0x05000000, 0, -3, -3, 16},
        {"gain of count 0 still one step", 0x0E200000, 0x05000000, 0, 100, 200, 16},
    };
    for (const Case& c : cases) {
        plant(0x400, Samples(64, c.in));
        plant(0x500, Samples(64, c.out));
        ASSERT_TRUE(task.run({{c.w0, c.w1}})) << c.name;
        Samples expected(64, c.out);
        std::fill(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(c.samples_changed), c.expected);
        EXPECT_EQ(read(0x500, 64), expected) << c.name;
    }
}

TEST_F(MixTest, EightBitSamplesWidenAndKeepTheirCarryOver) {
    const std::vector<std::uint8_t> in = {0x80, 0x7F, 0x00, 0xFF, 0x01, 0x10, 0xF0, 0x40,
                                          0xC0, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    task.plant_dmem(0x400, in);
    task.plant(kRam, bytes_of(Samples(16, 77)));
    // Buffer parameters: in 0x400, out 0x500, 32 bytes; init, then again from the record.
    ASSERT_TRUE(task.run({{0x08000400, 0x05000020}, {0x17010000, kRamPhys}}));
    Samples widened;
    for (std::uint8_t b : in) widened.push_back(static_cast<std::int16_t>(static_cast<std::int8_t>(b) * 256));
    EXPECT_EQ(widened[0], -32768);
    EXPECT_EQ(widened[1], 32512);
    Samples expected(16, 0);
    expected.insert(expected.end(), widened.begin(), widened.end());
    EXPECT_EQ(read(0x500, 32), expected) << "a zero carry-over, then the samples";
    EXPECT_EQ(read_ram(kRam, 16), widened) << "the last 32 bytes go to the record";

    // Count 0 without init: the record comes back through the carry-over unchanged.
    task.plant(kRam, bytes_of(Samples(16, 77)));
    ASSERT_TRUE(task.run({{0x08000400, 0x05000000}, {0x17000000, kRamPhys}}));
    EXPECT_EQ(read(0x500, 16), Samples(16, 77));
    EXPECT_EQ(read_ram(kRam, 16), Samples(16, 77));
}

TEST_F(MixTest, TheEnvelopeMixerRampsFourBuffersLikeItsModel) {
    for (std::uint32_t flags = 0; flags < 8; ++flags) {
        const Samples x = random_samples(48), dl = random_samples(48), dr = random_samples(48), wl = random_samples(48),
                      wr = random_samples(48);
        rsp::testing::EnvelopeReference env;
        env.ls = static_cast<std::uint16_t>(rng());
        env.rs = static_cast<std::uint16_t>(rng());
        env.ws = static_cast<std::uint16_t>(rng());
        const std::uint8_t wet = static_cast<std::uint8_t>(rng());
        const std::uint16_t left = static_cast<std::uint16_t>(rng()), right = static_cast<std::uint16_t>(rng());
        env.e = {left,
                 static_cast<std::uint16_t>(left + env.ls),
                 right,
                 static_cast<std::uint16_t>(right + env.rs),
                 static_cast<std::uint16_t>(wet << 8),
                 static_cast<std::uint16_t>((wet << 8) + env.ws),
                 0,
                 0};
        plant(0x400, x);
        plant(0x500, dl);
        plant(0x600, dr);
        plant(0x700, wl);
        plant(0x800, wr);
        const std::uint32_t mixer = 0x13400000u | (40u << 8) | flags;  // 40 samples: three steps
        ASSERT_TRUE(task.run({{0x12000000u | std::uint32_t{wet} << 16 | env.ws, std::uint32_t{env.ls} << 16 | env.rs},
                              {0x16000000, std::uint32_t{left} << 16 | right},
                              {mixer, 0x50607080}}));
        Samples edl = dl, edr = dr, ewl = wl, ewr = wr;
        env.mix(x, edl, edr, ewl, ewr, flags, 40);
        EXPECT_EQ(read(0x500, 48), edl) << flags;
        EXPECT_EQ(read(0x600, 48), edr) << flags;
        EXPECT_EQ(read(0x700, 48), ewl) << flags;
        EXPECT_EQ(read(0x800, 48), ewr) << flags;
    }
}

TEST_F(MixTest, EnvelopeEdges) {
    plant(0x400, Samples(32, 1000));
    for (std::uint32_t at : {0x500u, 0x600u, 0x700u, 0x800u}) plant(at, Samples(32, 0));
    // Zero left volume with flag bit 1: every dry left sample gets -1; count 0 still runs 16 samples.
    ASSERT_TRUE(task.run({{0x12000000, 0}, {0x16000000, 0x00000000}, {0x13400002, 0x50607080}}));
    Samples expected(32, 0);
    std::fill(expected.begin(), expected.begin() + 16, -1);
    EXPECT_EQ(read(0x500, 32), expected);
    EXPECT_EQ(read(0x700, 32), Samples(32, 0)) << "a wet volume of 0";

    // A ramp that crosses 0xFFFF wraps to small values: left starts at 0xFFF0, step 0x10.
    plant(0x500, Samples(32, 0));
    ASSERT_TRUE(task.run({{0x12000000, 0x00100000}, {0x16000000, 0xFFF00000}, {0x13400000 | (32u << 8), 0x50607080}}));
    const Samples dl = read(0x500, 32);
    EXPECT_EQ(dl[0], static_cast<std::int16_t>(mulhi(1000, 0xFFF0)));
    EXPECT_EQ(dl[8], 0) << "0xFFF0 + 0x10 wraps to 0";
    EXPECT_EQ(dl[16], static_cast<std::int16_t>(mulhi(1000, 0x10)));
    EXPECT_EQ(dl[24], static_cast<std::int16_t>(mulhi(1000, 0x20)));
}

// The eight-tap filter's model over a buffer, with eight inputs before it.
Samples filter_model(const Samples& past, const Samples& x, const std::array<std::int16_t, 8>& c) {
    Samples all = past;
    all.insert(all.end(), x.begin(), x.end());
    Samples out(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        s64 sum = 0;
        for (std::size_t j = 0; j < 8; ++j) sum += s64{c[j]} * all[8 + i - j];
        out[i] = static_cast<std::int16_t>(sat16((2 * sum + 0x8000) >> 16));
    }
    return out;
}

TEST_F(MixTest, TheFilterRunsEightTapsAndCarriesItsPastInput) {
    std::array<std::int16_t, 8> c{};
    for (auto& v : c) v = static_cast<std::int16_t>(random_samples(1, 8192)[0]);
    const Samples past = random_samples(8), x = random_samples(40);
    std::vector<std::uint8_t> coefficients = bytes_of(Samples(c.begin(), c.end()));
    task.plant(kRam, coefficients);
    task.plant(kRam + 16, bytes_of(past));
    plant(0x400, x);
    // Set-up with 80 bytes (five steps), then a run from the record.
    ASSERT_TRUE(task.run({{0x07020050, kRamPhys}, {0x07000400, kRamPhys + 16}}));
    EXPECT_EQ(read(0x400, 40), filter_model(past, x, c));
    EXPECT_EQ(read_ram(kRam + 16, 8), Samples(x.end() - 8, x.end())) << "the last eight inputs";

    // From zeros: the record is not read but still written.
    task.plant(kRam + 16, bytes_of(Samples(8, 999)));
    plant(0x400, x);
    ASSERT_TRUE(task.run({{0x07020010, kRamPhys}, {0x07010400, kRamPhys + 16}}));
    EXPECT_EQ(read(0x400, 8), filter_model(Samples(8, 0), Samples(x.begin(), x.begin() + 8), c));
    EXPECT_EQ(read_ram(kRam + 16, 8), Samples(x.begin(), x.begin() + 8));
}

TEST_F(MixTest, BlockMultiplyPairsTheHalvesOfEachBlock) {
    const Samples a = random_samples(16), b = random_samples(16);
    Samples block;
    for (int k = 0; k < 2; ++k) {
        block.insert(block.end(), a.begin() + 8 * k, a.begin() + 8 * k + 8);
        block.insert(block.end(), b.begin() + 8 * k, b.begin() + 8 * k + 8);
    }
    block[8] = -1;  // 0xFFFF unsigned
    block[0] = 32767;
    block[1] = -32768;
    block[9] = -1;
    plant(0x400, block);
    ASSERT_TRUE(task.run({{0x19FF0040, 0x04000400}}));  // in place, the flags byte ignored
    Samples expected(32);
    for (int k = 0; k < 2; ++k) {
        for (int i = 0; i < 8; ++i) {
            const s64 p = s64{block[16 * k + i]} * static_cast<std::uint16_t>(block[16 * k + 8 + i]);
            const s64 twice = 2 * p;
            expected[16 * k + i] = static_cast<std::int16_t>(twice > INT32_MAX ? 0xFFFF : twice < INT32_MIN ? 0 : twice);
            expected[16 * k + 8 + i] = static_cast<std::int16_t>(p);
        }
    }
    EXPECT_EQ(expected[0], -1) << "32767 x 65535 doubled is above the range";
    EXPECT_EQ(expected[1], 0) << "-32768 x 65535 doubled is below it";
    EXPECT_EQ(read(0x400, 32), expected);

    plant(0x400, block);
    ASSERT_TRUE(task.run({{0x03000000, 0x04000500}}));  // count 0: one block
    EXPECT_EQ(read(0x500, 16), Samples(expected.begin(), expected.begin() + 16));
}

}  // namespace
