#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio_output.h"

using namespace velmoran;

namespace {

// A device queue that keeps what it is given, so the tests can see exactly
// what would have been played.
class FakeQueue final : public AudioQueue {
public:
    std::uint32_t next_id = 7;
    bool fail_open = false;
    int opens = 0;
    int closes = 0;
    std::vector<std::uint32_t> open_rates;
    std::vector<float> queued;  // float samples waiting to be played
    bool resumed = false;

    std::uint32_t open(std::uint32_t rate) override {
        ++opens;
        open_rates.push_back(rate);
        resumed = false;
        queued.clear();
        return fail_open ? 0 : next_id;
    }
    const char* last_error() override { return "no such device"; }
    void close(std::uint32_t) override { ++closes; }
    void resume(std::uint32_t) override { resumed = true; }
    std::uint32_t queued_bytes(std::uint32_t) override { return static_cast<std::uint32_t>(queued.size() * 4); }
    void clear(std::uint32_t) override { queued.clear(); }
    void queue(std::uint32_t, const void* data, std::uint32_t bytes) override {
        const auto* f = static_cast<const float*>(data);
        queued.insert(queued.end(), f, f + bytes / 4);
    }

    // Fills the queue with `ms` milliseconds of silence at `rate`.
    void prefill_ms(std::uint32_t ms, std::uint32_t rate) { queued.assign(std::size_t(ms) * (2 * rate / 250) / 4, 0.0f); }
};

double g_volume = 100.0;
double test_volume() { return g_volume; }

struct AudioOutputTest : testing::Test {
    FakeQueue fake;
    void SetUp() override {
        g_volume = 100.0;
        set_audio_queue(&fake);
        set_main_volume_source(test_volume);
        ASSERT_TRUE(sdl_audio_open(48000));
    }
    void TearDown() override {
        set_audio_queue(nullptr);
        set_main_volume_source(nullptr);
    }
};

}  // namespace

TEST_F(AudioOutputTest, OpenUnpausesTheDeviceAndRecordsTheRate) {
    EXPECT_EQ(audio_device(), 7u);
    EXPECT_EQ(current_sample_rate(), 48000u);
    EXPECT_TRUE(fake.resumed);
}

// Guest words hold a frame's two samples in swapped halfword order.
TEST_F(AudioOutputTest, EachFramesSamplesAreSwappedBackAndScaled) {
    const std::int16_t in[] = {16384, -32768, 0, 8192};
    queue_samples(in, 4);
    EXPECT_EQ(fake.queued, (std::vector<float>{-1.0f, 0.5f, 0.25f, 0.0f}));
}

TEST_F(AudioOutputTest, MainVolumeScalesEverySample) {
    struct Case {
        double volume;
        float expected;  // for the input 16384
    };
    for (const Case c : {Case{100.0, 0.5f}, Case{50.0, 0.25f}, Case{0.0, 0.0f}}) {
        SCOPED_TRACE(c.volume);
        g_volume = c.volume;
        fake.queued.clear();
        const std::int16_t in[] = {16384, 16384};
        queue_samples(in, 2);
        EXPECT_EQ(fake.queued, (std::vector<float>{c.expected, c.expected}));
    }
}

TEST_F(AudioOutputTest, WithoutAVolumeSourceThePlayIsAtFullVolume) {
    set_main_volume_source(nullptr);
    const std::int16_t in[] = {0, 16384};
    queue_samples(in, 2);
    EXPECT_EQ(fake.queued, (std::vector<float>{0.5f, 0.0f}));
}

TEST_F(AudioOutputTest, AStrayLastSampleIsNotPlayed) {
    const std::int16_t in[] = {16384, 8192, 4096};
    queue_samples(in, 3);
    EXPECT_EQ(fake.queued, (std::vector<float>{0.25f, 0.5f}));
}

// The latency rule: queue below 200 ms, drop up to 500 ms, flush beyond.
TEST_F(AudioOutputTest, QueuedTimeDecidesBetweenQueueDropAndResync) {
    struct Case {
        std::uint32_t queued_ms;
        std::size_t expected_floats;  // in the queue afterwards
        std::string expected_output;
    };
    const std::vector<std::int16_t> buffer(1600, 1000);  // 800 frames
    const std::size_t ms_floats = 2 * 48000 / 250 / 4;   // floats per millisecond
    const Case cases[] = {
        {150, 150 * ms_floats + 1600, ""},
        {200, 200 * ms_floats + 1600, ""},
        {300, 300 * ms_floats, ""},
        {500, 500 * ms_floats, ""},
        {600, 1600, "[AUDIO] 600 ms queued, resyncing\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queued_ms);
        fake.prefill_ms(c.queued_ms, 48000);
        testing::internal::CaptureStdout();
        queue_samples(buffer.data(), buffer.size());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected_output);
        EXPECT_EQ(fake.queued.size(), c.expected_floats);
    }
    // After a resync the queue holds exactly this buffer.
    EXPECT_EQ(fake.queued.front(), 1000.0f / 32768.0f);
}

TEST_F(AudioOutputTest, FramesRemainingLeavesOutTwoVideoFrames) {
    struct Case {
        std::uint32_t rate;
        std::size_t queued_frames;
        std::uint32_t expected;
    };
    for (const Case c : {Case{48000, 0, 0}, Case{48000, 1600, 0}, Case{48000, 1700, 100}, Case{44100, 2000, 530}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.queued_frames << " frames");
        set_frequency(c.rate);
        fake.queued.assign(c.queued_frames * 2, 0.0f);
        EXPECT_EQ(get_frames_remaining(), c.expected);
    }
}

TEST_F(AudioOutputTest, SameRateTwiceReopensOnce) {
    fake.opens = 0;
    set_frequency(44100);
    set_frequency(44100);
    EXPECT_EQ(fake.opens, 1);
    EXPECT_EQ(fake.closes, 1);
    set_frequency(48000);
    set_frequency(48000);
    EXPECT_EQ(fake.open_rates, (std::vector<std::uint32_t>{48000, 44100, 48000}));
}

TEST_F(AudioOutputTest, WithoutADeviceSoundIsOffUntilANewRateOpensOne) {
    fake.fail_open = true;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(sdl_audio_open(32000));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Failed to open audio device: no such device (continuing without sound)\n");
    EXPECT_EQ(audio_device(), 0u);
    EXPECT_EQ(current_sample_rate(), 32000u);

    const std::int16_t in[] = {1, 2};
    queue_samples(in, 2);
    EXPECT_TRUE(fake.queued.empty());
    EXPECT_EQ(get_frames_remaining(), 0u);

    fake.fail_open = false;
    set_frequency(32000);  // same rate: no new attempt
    EXPECT_EQ(audio_device(), 0u);
    set_frequency(48000);
    EXPECT_EQ(audio_device(), 7u);
}

// The real device on SDL's dummy driver.
TEST(SdlAudioOutput, OpensQueuesAndReportsOnTheDummyDriver) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_TRUE(sdl_audio_open(48000)) << SDL_GetError();
    EXPECT_NE(audio_device(), 0u);
    const std::vector<std::int16_t> buffer(4800, 100);
    queue_samples(buffer.data(), buffer.size());
    EXPECT_LE(get_frames_remaining(), 2400u);
    set_frequency(44100);
    EXPECT_NE(audio_device(), 0u);
    EXPECT_EQ(current_sample_rate(), 44100u);
    set_audio_queue(nullptr);  // closes the device
    EXPECT_EQ(audio_device(), 0u);
    SDL_Quit();
}

TEST(SdlAudioOutput, WithoutTheAudioSubsystemItGoesOnSilently) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(sdl_audio_open(48000));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("Failed to open audio device: ", 0), 0u) << err;
    EXPECT_NE(err.find("(continuing without sound)\n"), std::string::npos);
    const std::int16_t in[] = {1, 2};
    queue_samples(in, 2);
    EXPECT_EQ(get_frames_remaining(), 0u);
}
