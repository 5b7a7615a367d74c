// aspMain on a frame of 24 voices (per voice and tick: codebook load, sample
// load, ADPCM decode, resample, envelope set-up and mixer; three ticks of 184
// samples), timed against the audio's own duration. Also reports the realtime
// factor (seconds of audio produced per second of processor time) and the
// ratio to the reference model doing the same work.
#include <cstdint>
#include <ctime>
#include <random>
#include <utility>
#include <vector>

#include "rsp/testing/audio_task.h"
#include "rsp/testing/reference_model.h"
#include "velmoran_bench/goal.h"

namespace {

using rsp::testing::Samples;

constexpr std::uint32_t kVoices = 24, kTicks = 3, kSamples = 184, kRate = 32000;
constexpr std::uint32_t kFrames = 12;  // ADPCM frames per voice and tick: 192 samples
constexpr std::uint32_t kPitch = 0x7000;
constexpr std::uint32_t kData = 0x80200000u, kBooks = 0x80210000u, kStates = 0x80220000u;
constexpr std::uint32_t kPhys = 0x80000000u;

struct Frame {
    rsp::testing::AudioTaskRunner task;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> list;
    std::vector<std::uint8_t> data;  // every voice's ADPCM bytes, one tick after another
    Samples book, table;

    Frame() {
        std::mt19937 rng(24);
        data.resize(kVoices * kTicks * kFrames * 9);
        for (auto& b : data) b = static_cast<std::uint8_t>(rng());
        for (std::size_t f = 0; f < data.size(); f += 9)
            data[f] = static_cast<std::uint8_t>((rng() % 11) << 4 | (rng() % 2));
        for (int i = 0; i < 32; ++i) book.push_back(static_cast<std::int16_t>(static_cast<int>(rng() % 4096) - 2048));
        for (std::uint32_t j = 0; j < 64; ++j) {
            const std::int16_t t[4] = {-600, static_cast<std::int16_t>((64 - j) * 500), static_cast<std::int16_t>(j * 500),
                                       -600};
            for (int k = 0; k < 4; ++k) {
                table.push_back(t[k]);
                task.segment.set_u16(0x0E0 + 8 * j + 2 * k, static_cast<std::uint16_t>(t[k]));
            }
        }
        task.segment.set_u16(0x008, 32);
        task.segment.set_u16(0x00A, 2048);
        task.plant(kData, data);
        std::vector<std::uint8_t> book_bytes;
        for (std::int16_t v : book)
            book_bytes.insert(book_bytes.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
        task.plant(kBooks, book_bytes);
        for (std::uint32_t t = 0; t < kTicks; ++t) {
            list.push_back({0x02000840, 0x670});  // clear the four mix buffers
            for (std::uint32_t v = 0; v < kVoices; ++v) {
                const std::uint32_t bytes = kFrames * 9;
                const std::uint32_t at = kData - kPhys + ((t * kVoices + v) * bytes & ~7u);
                list.push_back({0x0B000040, kBooks - kPhys});                   // load_adpcm_book
                list.push_back({0x14000400u | ((bytes + 23) / 16) << 16, at});  // load_buffer
                list.push_back({0x08000400u | (((t * kVoices + v) * bytes) & 7), 0x05000000u | kFrames * 32});
                list.push_back({0x01000000, kStates - kPhys + 64 * v});                 // adpcm_decode
                list.push_back({0x08000520, 0x06C00000u | 2 * kSamples});               // set_buffer
                list.push_back({0x05000000u | kPitch, kStates - kPhys + 64 * v + 32});  // resample
                list.push_back({0x12400010, 0x00080008});                               // env_setup1
                list.push_back({0x16000000, 0x60005000});                               // env_setup2
                list.push_back({0x136C0000u | kSamples << 8, 0x849EB8D2});              // env_mixer
            }
        }
    }

    void run() { task.run(list); }

    // The same work on host vectors.
    void reference() {
        rsp::testing::AdpcmReference decoder{book};
        Samples dl(kSamples + 16), dr(kSamples + 16), wl(kSamples + 16), wr(kSamples + 16);
        for (std::uint32_t t = 0; t < kTicks; ++t) {
            for (std::uint32_t v = 0; v < kVoices; ++v) {
                Samples decoded(16, 0);
                const std::uint8_t* frames = data.data() + (t * kVoices + v) * kFrames * 9;
                for (std::uint32_t f = 0; f < kFrames; ++f) decoder.frame(frames + 9 * f, false, decoded);
                Samples carried;
                std::uint32_t fraction;
                const Samples resampled =
                    rsp::testing::resample_reference(Samples(4, 0), Samples(decoded.begin() + 16, decoded.end()), table,
                                                     kPitch, 0, kSamples, 0, carried, fraction);
                rsp::testing::EnvelopeReference env;
                env.e = {0x6000, 0x6008, 0x5000, 0x5008, 0x4000, 0x4010, 0, 0};
                env.ls = env.rs = 8;
                env.ws = 0x10;
                Samples x = resampled;
                x.resize(kSamples + 16, 0);
                env.mix(x, dl, dr, wl, wr, 0, kSamples);
            }
        }
        benchmark::DoNotOptimize(dl.data());
    }
};

// The goal is real time: 24 voices at least 200 times faster than the audio
// plays, so a task may take at most 1/200 of the audio it makes. The row's
// reference is that audio's own duration, and its ratio the processor time of
// a task over it (the processor time the runs took, not the wall time, which a
// busy machine stretches). How the microcode compares with the reference
// model doing the same work on host vectors is a side counter.
void BM_AspMainVoiceFrame(benchmark::State& state) {
    Frame frame;
    constexpr double kAudioSeconds = double{kTicks} * kSamples / kRate;
    constexpr double kRealTimeFactor = 200;
    constexpr int kBatch = 8;
    const auto processor_seconds = [](auto&& work) {
        const std::clock_t t0 = std::clock();
        for (int i = 0; i < kBatch; ++i) work();
        return static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC;
    };
    double task_seconds = 0, reference_seconds = 0;
    for (auto _ : state) {
        const double t = processor_seconds([&] { frame.run(); });
        task_seconds += t;
        reference_seconds += processor_seconds([&] { frame.reference(); });
        state.SetIterationTime(t);
    }
    const double runs = static_cast<double>(state.iterations()) * kBatch;
    state.SetItemsProcessed(static_cast<std::int64_t>(runs));
    state.counters["ratio"] = runs > 0 ? task_seconds / runs / kAudioSeconds : 0.0;
    state.counters["goal"] = 1 / kRealTimeFactor;
    state.counters["realtime"] = task_seconds > 0 ? runs * kAudioSeconds / task_seconds : 0.0;
    state.counters["vs_reference"] = reference_seconds > 0 ? task_seconds / reference_seconds : 0.0;
}
VELMORAN_GOAL_BENCHMARK(BM_AspMainVoiceFrame);

}  // namespace
