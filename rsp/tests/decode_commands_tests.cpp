// ADPCM decoding and resampling against models written from their formulas,
// on seeded random frames, codebooks, tables, pitches and states, and the
// edge cases as tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "rsp/testing/audio_task.h"
#include "rsp/testing/reference_model.h"

namespace {

using rsp::testing::AdpcmReference;
using rsp::testing::AudioTaskRunner;
using rsp::testing::resample_reference;
using rsp::testing::Samples;
using rsp::testing::sat16;
using Bytes = std::vector<std::uint8_t>;
using s64 = std::int64_t;

constexpr std::uint32_t kRam = 0x80106000u, kRamPhys = 0x00106000u;
constexpr std::uint32_t kLoopRam = 0x80106100u, kLoopPhys = 0x00106100u;
constexpr std::uint32_t kBookRam = 0x80106200u, kBookPhys = 0x00106200u;

Bytes bytes_of(const Samples& s) {
    Bytes b;
    for (std::int16_t v : s) {
        b.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
        b.push_back(static_cast<std::uint8_t>(v));
    }
    return b;
}
Samples samples_of(const Bytes& b) {
    Samples s(b.size() / 2);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::int16_t>(b[2 * i] << 8 | b[2 * i + 1]);
    return s;
}

struct DecodeTest : ::testing::Test {
    AudioTaskRunner task;
    std::mt19937 rng{1217};

    DecodeTest() {
        task.segment.set_u16(0x008, 32);
        task.segment.set_u16(0x00A, 2048);
    }
    Samples random_samples(std::size_t n, int range = 32768) {
        std::uniform_int_distribution<int> d(-range, range - 1);
        Samples s(n);
        for (auto& v : s) v = static_cast<std::int16_t>(d(rng));
        return s;
    }
    Bytes random_bytes(std::size_t n) {
        Bytes b(n);
        for (auto& v : b) v = static_cast<std::uint8_t>(rng());
        return b;
    }
    Samples ram(std::uint32_t at, std::size_t n) {
        return samples_of(task.rdram_bytes(at, static_cast<std::uint32_t>(2 * n)));
    }
    static Samples dmem(std::uint32_t at, std::size_t n) {
        return samples_of(AudioTaskRunner::dmem_bytes(at, static_cast<std::uint32_t>(2 * n)));
    }
};

// Output buffers in whole 16-byte blocks and buffers that are not take
// different ways through the microcode; both must give the model's samples.
constexpr std::uint32_t kBlockOutput = 0x500, kUnalignedOutput = 0x508;

TEST_F(DecodeTest, AdpcmFramesMatchTheModelForBothCodeSizes) {
    for (int round = 0; round < 24; ++round) {
        const std::uint32_t out = round % 4 == 3 ? kUnalignedOutput : kBlockOutput;
        const bool small = round % 2 == 1, init = round % 3 == 0;
        AdpcmReference model{random_samples(64, 4096)};  // four predictors
        const Samples state = random_samples(16);
        const unsigned frames = 1 + round % 4, size = small ? 5 : 9;
        Bytes input = random_bytes(frames * size);
        for (unsigned f = 0; f < frames; ++f) input[f * size] = static_cast<std::uint8_t>((rng() % 13) << 4 | (rng() % 4));
        task.plant(kBookRam, bytes_of(model.book));
        task.plant(kRam, bytes_of(state));
        // Frames at every byte alignment: the codes are read as whole words.
        const std::uint32_t in = 0x400 + (round / 4) % 4;
        task.plant_dmem(in, input);
        const std::uint32_t flags = (init ? 1u : 0u) | (small ? 4u : 0u);
        ASSERT_TRUE(task.run({{0x0B000080, kBookPhys},
                              {0x08000000 | in, out << 16 | (32 * frames - 7)},  // a count that is no multiple of 32
                              {0x01000000u | flags << 16, kRamPhys}}));
        Samples expected = init ? Samples(16, 0) : state;
        for (unsigned f = 0; f < frames; ++f) model.frame(input.data() + f * size, small, expected);
        EXPECT_EQ(dmem(out, expected.size()), expected) << round;
        EXPECT_EQ(ram(kRam, 16), Samples(expected.end() - 16, expected.end())) << round;
    }
}

// With an all-zero codebook each output is its residual.
TEST_F(DecodeTest, ResidualsByScaleAndCode) {
    struct Case {
        const char* name;
        Bytes frame;
        bool small;
        std::int16_t first, second;
    };
    const Case cases[] = {
        {"code 7 at scale 12", {0xC0, 0x78, 0, 0, 0, 0, 0, 0, 0}, false, 28671, -32768},
        {"scale 13 gives nothing", {0xD0, 0x78, 0, 0, 0, 0, 0, 0, 0}, false, 0, 0},
        {"code 1 and -2 at scale 3", {0x30, 0x1E, 0, 0, 0, 0, 0, 0, 0}, false, 8, -16},
        {"2-bit codes 1 and -2 at scale 2", {0x20, 0x60, 0, 0, 0}, true, 4, -8},
        {"2-bit code 1 at scale 14", {0xE0, 0x40, 0, 0, 0}, true, 16383, 0},
    };
    task.plant(kBookRam, Bytes(64, 0));
    for (const Case& c : cases) {
        task.plant_dmem(0x400, c.frame);
        ASSERT_TRUE(task.run({{0x0B000040, kBookPhys},
                              {0x08000400, 0x05000020},
                              {0x01000000u | (c.small ? 0x050000u : 0x010000u), kRamPhys}}));
        const Samples out = dmem(0x520, 2);
        EXPECT_EQ(out[0], c.first) << c.name;
        EXPECT_EQ(out[1], c.second) << c.name;
    }
}

TEST_F(DecodeTest, CountZeroMovesOnlyTheCarryOverAndSmallFramesAdvanceByFive) {
    const Samples record = random_samples(16), loop = random_samples(16);
    struct Case {
        const char* name;
        std::uint32_t flags;
        Samples expected;
    };
    for (const Case& c : {Case{"init", 1, Samples(16, 0)}, Case{"plain", 0, record}, Case{"loop", 2, loop}}) {
        task.plant(kRam, bytes_of(record));
        task.plant(kLoopRam, bytes_of(loop));
        ASSERT_TRUE(task.run({{0x0F000000, kLoopPhys}, {0x08000400, 0x05000000}, {0x01000000u | c.flags << 16, kRamPhys}}));
        EXPECT_EQ(ram(kRam, 16), c.expected) << c.name;
    }
    // Two 2-bit frames: the second header is read five bytes after the first.
    task.plant(kBookRam, Bytes(64, 0));
    task.plant_dmem(0x400, Bytes{0x00, 0x40, 0, 0, 0, 0x30, 0x40, 0, 0, 0});
    ASSERT_TRUE(task.run({{0x0B000040, kBookPhys}, {0x08000400, 0x05000021}, {0x01050000, kRamPhys}}));
    EXPECT_EQ(dmem(0x520, 1)[0], 1);
    EXPECT_EQ(dmem(0x540, 1)[0], 8);
    EXPECT_EQ(dmem(0x560, 1)[0], 0) << "count 33: two frames, no third";
}

TEST_F(DecodeTest, ResamplingMatchesTheModelAndCarriesItsState) {
    const Samples table = random_samples(256, 16384);
    for (std::uint32_t i = 0; i < 256; ++i) task.segment.set_u16(0x0E0 + 2 * i, static_cast<std::uint16_t>(table[i]));
    for (int round = 0; round < 24; ++round) {
        const std::uint32_t flags = round % 4 == 0 ? 1 : round % 4 == 1 ? 0 : round % 4 == 2 ? 2 : 4;
        const std::uint32_t pitch = 0x2000 + static_cast<std::uint32_t>(rng() % 0x9000);
        const Samples input = random_samples(160), state = random_samples(4);
        const std::uint32_t fraction = rng() & 0xFFFF;
        Bytes record = bytes_of(state);
        record.push_back(static_cast<std::uint8_t>(fraction >> 8));
        record.push_back(static_cast<std::uint8_t>(fraction));
        record.resize(32, 0);
        task.plant(kRam, record);
        task.plant_dmem(0x500, bytes_of(input));
        const std::uint32_t out = round % 3 == 2 ? 0x702 : 0x700;  // see kBlockOutput
        ASSERT_TRUE(task.run({{0x08000500, out << 16 | 0x50}, {0x05000000u | flags << 16 | pitch, kRamPhys}}));
        Samples carried_out;
        std::uint32_t fraction_out;
        const Samples expected = resample_reference(flags & 1 ? Samples(4, 0) : state, input, table, pitch,
                                                    flags & 1 ? 0 : fraction, 40, flags, carried_out, fraction_out);
        EXPECT_EQ(dmem(out, 40), expected) << round;
        EXPECT_EQ(ram(kRam, 4), carried_out) << round;
        EXPECT_EQ(static_cast<std::uint32_t>(static_cast<std::uint16_t>(ram(kRam + 8, 1)[0])), fraction_out) << round;
    }
}

TEST_F(DecodeTest, ResamplingEdges) {
    // Entry j passes tap 1 through at full scale; entry 63 passes tap 3.
    for (std::uint32_t j = 0; j < 64; ++j) task.segment.set_u16(0x0E0 + 8 * j + (j == 63 ? 6 : 2), 0x7FFF);
    Samples input(40);
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<std::int16_t>(1000 * (i + 1));
    task.plant_dmem(0x500, bytes_of(input));
    // Pitch 0x8000 from fraction 0 with init: one input per output, zeros in front.
    ASSERT_TRUE(task.run({{0x08000500, 0x07000010}, {0x05018000, kRamPhys}}));
    const Samples out = dmem(0x700, 8);
    EXPECT_EQ(out[0], 0) << "tap 1 of the first output is a carried zero";
    EXPECT_EQ(out[3], 1000) << "tap 1 of the fourth output is the first input";
    EXPECT_EQ(out[4], 2000);
    EXPECT_EQ(ram(kRam, 4), Samples(input.begin() + 4, input.begin() + 8)) << "the record holds the next position's samples";
    EXPECT_EQ(ram(kRam + 8, 1)[0], 0);

    // A fraction at 0xFC00 uses entry 63; one step of 0x400 later it is entry 0 of the next sample.
    Bytes record = bytes_of(Samples{10, 20, 30, 40});
    record.insert(record.end(), {0xFC, 0x00});
    record.resize(32, 0);
    task.plant(kRam, record);
    ASSERT_TRUE(task.run({{0x08000500, 0x07000010}, {0x05000200, kRamPhys}}));
    const Samples crossing = dmem(0x700, 2);
    EXPECT_EQ(crossing[0], 40) << "entry 63 at position 0: tap 3";
    EXPECT_EQ(crossing[1], 30) << "entry 0 at position 1: tap 1";

    // Sample and hold: step 0 repeats; an odd start reads the even address below.
    task.plant_dmem(0x400, bytes_of({11, 22, 33, 44}));
    ASSERT_TRUE(task.run({{0x08000401, 0x07000008}, {0x06000000, 0x0000FFFF}}));
    EXPECT_EQ(dmem(0x700, 4), (Samples{11, 11, 11, 11}));
    ASSERT_TRUE(task.run({{0x08000400, 0x07000008}, {0x06004000, 0}}));
    EXPECT_EQ(dmem(0x700, 4), (Samples{11, 11, 22, 22})) << "half a sample per output";
}

}  // namespace
