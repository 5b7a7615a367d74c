// Whole tasks at three pitches: a 440 Hz sine made by sox as 8-bit samples is
// widened, resampled, mixed, interleaved and saved, task after task with the
// state records carried, and the output's frequency is measured.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "rsp/testing/audio_task.h"
#include "velmoran_test/files.h"

namespace {

using rsp::testing::AudioTaskRunner;
using Samples = std::vector<std::int16_t>;

constexpr std::uint32_t kPhys = 0x80000000u;
constexpr std::uint32_t kSine = 0x80200000u;
constexpr std::uint32_t kOutput = 0x80300000u;
constexpr std::uint32_t kResamplerState = 0x80108000u, kDecoderState = 0x80108100u;
constexpr std::uint32_t kTasks = 80, kOutputsPerTask = 128;

std::vector<std::uint8_t> make_sine() {
    velmoran_test::TempFolder folder("rsp-pitch");
    const auto file = folder.path() / "sine.raw";
    // Without dither (-D): sox dithers at random otherwise, and the measured
    // bend at task boundaries would change from run to run.
    const std::string command =
        "sox -D -n -r 32000 -b 8 -e signed-integer -c 1 -t raw '" + file.string() + "' synth 1 sine 440 2>/dev/null";
    if (std::system(command.c_str()) != 0) return {};
    const std::string bytes = velmoran_test::read_file(file);
    return {bytes.begin(), bytes.end()};
}

// The left channel of everything the tasks saved.
Samples run_tasks(AudioTaskRunner& task, std::uint32_t pitch) {
    std::uint32_t read_from = 0, fraction = 0;
    for (std::uint32_t t = 0; t < kTasks; ++t) {
        // The input samples this task's outputs move past, as the resampler's position rule gives.
        const std::uint32_t end = fraction + kOutputsPerTask * 2 * pitch;
        const std::uint32_t advance = end >> 16;
        const std::uint32_t decoded = 16 * ((advance + 15) / 16 + 1);
        const std::uint32_t skew = read_from & 7;
        const std::uint32_t loaded = (skew + decoded + 15) / 16;
        const std::vector<std::pair<std::uint32_t, std::uint32_t>> list = {
            {0x14000700u | loaded << 16, kSine - kPhys + (read_from & ~7u)},  // load_buffer
            {0x08000700u | skew, 0x04000000u | 2 * decoded},                  // set_buffer
            {0x17010000, kDecoderState - kPhys},                              // s8_decode
            {0x08000420, 0x08000000u | 2 * kOutputsPerTask},                  // set_buffer
            {0x05000000u | (t == 0 ? 0x10000u : 0u) | pitch, kResamplerState - kPhys},
            {0x02000900, 0x200},                                      // clear both dry buffers
            {0x12000000, 0},                                          // env_setup1: no wet, no ramps
            {0x16000000, 0x7FFF7FFF},                                 // env_setup2
            {0x13800000u | kOutputsPerTask << 8, 0x90A0D0D0},         // env_mixer
            {0x0D100B00, 0x09000A00},                                 // interleave
            {0x15200B00, kOutput - kPhys + 4 * kOutputsPerTask * t},  // save_buffer
        };
        EXPECT_TRUE(task.run(list)) << t;
        read_from += advance;
        fraction = end & 0xFFFF;
    }
    const auto bytes = task.rdram_bytes(kOutput, 4 * kOutputsPerTask * kTasks);
    Samples left;
    for (std::size_t i = 0; i < bytes.size(); i += 4)
        left.push_back(static_cast<std::int16_t>(bytes[i] << 8 | bytes[i + 1]));
    return left;
}

// Rising zero crossings, placed between samples by linear interpolation.
double frequency(const Samples& s) {
    std::vector<double> rising;
    for (std::size_t i = 64; i + 1 < s.size(); ++i)
        if (s[i] < 0 && s[i + 1] >= 0)
            rising.push_back(static_cast<double>(i) + static_cast<double>(-s[i]) / (s[i + 1] - s[i]));
    if (rising.size() < 2) return 0;
    return static_cast<double>(rising.size() - 1) / (rising.back() - rising.front()) * 32000.0;
}

TEST(PitchOfWholeTasks, ASineComesOutAtHalfSameAndOneAndAHalfItsPitch) {
    const std::vector<std::uint8_t> sine = make_sine();
    ASSERT_GE(sine.size(), 32000u) << "sox made no sine";
    AudioTaskRunner task;
    // A linear interpolation table between taps 1 and 2.
    for (std::uint32_t j = 0; j < 64; ++j) {
        task.segment.set_u16(0x0E0 + 8 * j + 2, static_cast<std::uint16_t>((64 - j) * 0x7FFF / 64));
        task.segment.set_u16(0x0E0 + 8 * j + 4, static_cast<std::uint16_t>(j * 0x7FFF / 64));
    }
    task.plant(kSine, sine);
    struct Case {
        std::uint32_t pitch;
        double hz;
    };
    for (const Case& c : {Case{0x4000, 220.0}, Case{0x8000, 440.0}, Case{0xC000, 660.0}}) {
        const Samples left = run_tasks(task, c.pitch);
        const double hz = frequency(left);
        EXPECT_NEAR(hz, c.hz, c.hz * 0.005) << std::hex << c.pitch;
        // The task boundaries bend the curve no more than the sine bends itself.
        auto bend = [&](std::size_t i) { return std::abs(left[i + 1] - 2 * left[i] + left[i - 1]); };
        int inside = 0, at_boundary = 0;
        for (std::size_t i = 64; i + 1 < left.size(); ++i) {
            if (i % kOutputsPerTask == 0 || (i + 1) % kOutputsPerTask == 0) {
                at_boundary = std::max(at_boundary, bend(i));
            } else {
                inside = std::max(inside, bend(i));
            }
        }
        EXPECT_LE(at_boundary, inside + 64) << std::hex << c.pitch;
        EXPECT_GT(*std::max_element(left.begin(), left.end()), 10000) << "the sine is loud enough to measure";
    }
}

}  // namespace
