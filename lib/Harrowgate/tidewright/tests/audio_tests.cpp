#include <gtest/gtest.h>

#include <vector>

#include "kestro/guest_memory.h"
#include "tidewright/audio.h"

namespace {

using namespace tidewright;

constexpr std::uint32_t kBuffer = 0x80380000;

// What the port's side saw.
struct Port {
    std::vector<std::int16_t> samples;
    const std::int16_t* pointer = nullptr;
    int buffers = 0;
    std::uint32_t frames = 0;
    std::vector<std::uint32_t> rates;
};
Port g_port;

void queue_samples(const std::int16_t* samples, std::uint64_t count) {
    ++g_port.buffers;
    g_port.pointer = samples;
    g_port.samples.assign(samples, samples + count);
}
std::uint32_t get_frames_remaining() { return g_port.frames; }
void set_frequency(std::uint32_t rate) { g_port.rates.push_back(rate); }

class AudioInterface : public ::testing::Test {
protected:
    void SetUp() override {
        g_port = {};
        rdram = kestro::reserve_guest_memory();
        ASSERT_NE(rdram, nullptr);
        set_audio_callbacks({queue_samples, get_frames_remaining, set_frequency});
        set_audio_rate(kDefaultAudioRate);
        g_port.rates.clear();
        kestro::init_context(ctx);
    }
    void TearDown() override {
        set_audio_callbacks({nullptr, nullptr, nullptr});
        set_audio_rate(kDefaultAudioRate);
    }
    std::uint8_t* rdram = nullptr;
    kestro::GuestCpuContext ctx;
};

TEST_F(AudioInterface, RemainingLengthIsWhatIsQueuedBeyondOneRetrace) {
    struct Case {
        bool with_callback;
        std::uint32_t frames;
        std::uint32_t rate;
        std::uint32_t length;
    };
    const Case cases[] = {
        {true, 100, 48000, 0},     // 400 bytes under the 800-byte budget
        {true, 500, 48000, 1200},  // 2000 - 800
        {true, 200, 48000, 0},     // exactly the budget
        {true, 201, 48000, 4},
        {true, 0, 48000, 0},
        {true, 1000, 44100, 3265},  // budget 735
        {true, 100, 32000, 0},      // budget 533: 400 under it
        {false, 0, 48000, 0},       // without the port: 100 bytes, under the budget, so the game keeps up
        {false, 0, 3000, 50},       // budget 50
        {true, 0x30000000, 48000, 0xC0000000u - 800},
        {true, 0x7FFFFFFF, 48000, 0xFFFFFFFFu},  // more than the length can say
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames at " << c.rate);
        set_audio_callbacks({queue_samples, c.with_callback ? get_frames_remaining : nullptr, set_frequency});
        set_audio_rate(c.rate);
        g_port.frames = c.frames;
        ctx.r[kestro::kV0] = 0xDEAD;
        os_ai_get_length_bridge(rdram, &ctx);
        EXPECT_EQ(ctx.r[kestro::kV0], std::uint64_t{c.length}) << "zero-extended";
    }
}

TEST_F(AudioInterface, BuffersGoToThePortInPlace) {
    struct Case {
        std::uint32_t length;
        int buffers;
        std::size_t samples;
    };
    const Case cases[] = {
        {0, 0, 0}, {1, 0, 0},  // not one whole sample
        {2, 1, 1}, {3, 1, 1}, {8, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        g_port = {};
        kestro::set_reg_u32(ctx, kestro::kA0, kBuffer);
        kestro::set_reg_u32(ctx, kestro::kA1, c.length);
        ctx.r[kestro::kV0] = 0xDEAD;
        os_ai_set_next_buffer_bridge(rdram, &ctx);
        EXPECT_EQ(ctx.r[kestro::kV0], 0u);
        EXPECT_EQ(g_port.buffers, c.buffers);
        EXPECT_EQ(g_port.samples.size(), c.samples);
        if (c.buffers > 0) {
            EXPECT_EQ(g_port.pointer, reinterpret_cast<const std::int16_t*>(rdram + kestro::guest_offset(kBuffer)));
        }
    }
}

TEST_F(AudioInterface, SamplesOfAFrameArriveSwappedForThePortToUndo) {
    // Two stereo frames {L, R} as the game writes them: one word each.
    kestro::write_u16(rdram, kBuffer + 0, 0x1111);  // left
    kestro::write_u16(rdram, kBuffer + 2, 0x2222);  // right
    kestro::write_u16(rdram, kBuffer + 4, 0x3333);
    kestro::write_u16(rdram, kBuffer + 6, 0x4444);
    ai_set_next_buffer(rdram, kBuffer, 8);
    EXPECT_EQ(g_port.samples, (std::vector<std::int16_t>{0x2222, 0x1111, 0x4444, 0x3333}));
}

TEST_F(AudioInterface, NothingIsQueuedWithoutThePort) {
    set_audio_callbacks({nullptr, nullptr, nullptr});
    ai_set_next_buffer(rdram, kBuffer, 64);
    set_audio_rate(32000);
    EXPECT_EQ(g_port.buffers, 0);
    EXPECT_TRUE(g_port.rates.empty());
    EXPECT_EQ(audio_rate(), 32000u) << "the rate is recorded all the same";
}

TEST_F(AudioInterface, BufferRunningOutOfGuestMemoryIsCut) {
    const std::uint32_t end = kestro::kGuestBase + static_cast<std::uint32_t>(kestro::kGuestWindow);
    ai_set_next_buffer(rdram, end - 4, 64);
    EXPECT_EQ(g_port.samples.size(), 2u);
    g_port = {};
    ai_set_next_buffer(rdram, 0x00001000, 64);  // not in guest memory at all
    EXPECT_EQ(g_port.buffers, 0);
}

TEST_F(AudioInterface, SetFrequencyAnswersTheRateAndPassesItOn) {
    kestro::set_reg_u32(ctx, kestro::kA0, 44100);
    os_ai_set_frequency_bridge(rdram, &ctx);
    EXPECT_EQ(ctx.r[kestro::kV0], 44100u);
    EXPECT_EQ(g_port.rates, std::vector<std::uint32_t>{44100});
    EXPECT_EQ(audio_rate(), 44100u);

    ctx.r[kestro::kA0] = 0xFFFFFFFF80000001ull;
    os_ai_set_frequency_bridge(rdram, &ctx);
    EXPECT_EQ(ctx.r[kestro::kV0], 0x80000001u) << "low 32 bits, zero-extended";
}

}  // namespace
