// The configuration set-up: sizes derived from the rate, players, command
// capacity and the reverbs, including those that do not fit the driver record.
#include <gtest/gtest.h>

#include <set>

#include "audio_world.h"

namespace {

using namespace game;
using namespace game::audio;
namespace fn = game::audio::fn;  // the engine's callees, not the OS routines of game::fn
using game::audio::testing::AudioWorld;
using game::audio::testing::Preset;
using game::audio::testing::ReverbSetup;

struct ConfigTest : ::testing::Test {
    AudioWorld w;
    Guest& g = w.g;
    ConfigTest() {
        w.plant_startup_data();
        w.start();
    }
    // Applies a preset through the configuration set-up, as the reset's last step does.
    void apply(const Preset& p, u8 index = 1) {
        w.plant_preset(index, p);
        g.set(var::reset_preset, index);
        w.fx.call(fn::audio_config_init);
    }
    SynthesisReverb reverb(u32 j) { return g.view<SynthesisReverb>(reverb_record(g, j)); }
};

TEST_F(ConfigTest, TheWorkedExampleAtOneAndTwoFramesPerTask) {
    const struct {
        u8 frames;
        s16 target, max, min, updates;
    } cases[] = {{1, 544, 560, 528, 3}, {2, 1088, 1104, 1056, 6}};
    for (const auto& c : cases) {
        Preset p;
        p.frames_per_task = c.frames;
        apply(p);
        EXPECT_EQ(g.get(var::frames_per_task), c.frames);
        EXPECT_EQ(g.get(var::output_rate), 32000);
        EXPECT_EQ(g.get(var::ai_rate), 32000);
        EXPECT_EQ(g.get(var::target_samples), c.target);
        EXPECT_EQ(g.get(var::max_samples), c.max);
        EXPECT_EQ(g.get(var::min_samples), c.min);
        EXPECT_EQ(g.get(var::updates_per_task), c.updates);
        // Per update and the floats keep the values of one frame.
        EXPECT_EQ(g.get(var::samples_per_update), 176);
        EXPECT_EQ(g.get(var::samples_per_update_max), 184);
        EXPECT_EQ(g.get(var::samples_per_update_min), 168);
        EXPECT_EQ(g.get(var::rate_ratio), 1.0f);
        EXPECT_EQ(g.get(var::quarter_updates), 0.75f);
        EXPECT_EQ(g.get(var::inverse_updates), 1.0f / 3.0f);
        EXPECT_EQ(g.get(var::inverse_updates_256), (1.0f / 256.0f) / 3.0f);
        // 1000 x 3 / 48 / 1.25
        EXPECT_EQ(g.get(var::tempo_divisor), 50);
        EXPECT_EQ(g.get(var::config_header_value), 0x0102);
        EXPECT_EQ(g.get(var::config_header_flags), 0x1000);
        EXPECT_EQ(g.get(var::note_count), 24);
    }
    EXPECT_EQ(w.set_frequencies(), (std::vector<u32>{32000, 32000, 32000}));
}

TEST_F(ConfigTest, OnlyTheLow16BitsOfTheRateCount) {
    Preset p;
    p.rate = 0x10000 + 22050;
    apply(p);
    EXPECT_EQ(g.get(var::output_rate), 22050);
    EXPECT_EQ(w.set_frequencies().back(), 22050u);
    EXPECT_EQ(g.get(var::target_samples), (22050 / 60 + 15) & 0xFFF0);
}

TEST_F(ConfigTest, AtMostThreePlayersAreSetUp) {
    const struct {
        u8 players;
        s16 in_use;
    } cases[] = {{5, 3}, {3, 3}, {1, 1}, {0, 0}};
    for (const auto& c : cases) {
        Preset p;
        p.players = c.players;
        w.channel_allocations().clear();
        apply(p);
        EXPECT_EQ(g.get(var::player_count), c.in_use);
        EXPECT_EQ(w.channel_allocations().size(), static_cast<std::size_t>(c.in_use));
    }
}

TEST_F(ConfigTest, CommandCapacityUsesTheMultipliedUpdateCount) {
    w.plant_reverbs({ReverbSetup{}, ReverbSetup{}});
    Preset p;
    p.frames_per_task = 2;
    p.reverbs = 2;
    apply(p);
    EXPECT_EQ(g.get(var::command_capacity), 3424u);
    const CommandBuffers buffers = g.get(var::command_buffers);
    EXPECT_NE(buffers.buffer(0), 0u);
    EXPECT_EQ(buffers.buffer(1), buffers.buffer(0) + 3424 * 8);
    // Notes first, then the per-update records, then the command lists.
    EXPECT_EQ(g.get(var::notes), g.get(var::misc_pool).start());
    EXPECT_EQ(g.get(var::note_sub_records), g.get(var::notes) + 24 * 208);
    EXPECT_EQ(buffers.buffer(0), g.get(var::note_sub_records) + 6 * 24 * 32);
    EXPECT_EQ(g.get(var::decay_table), buffers.buffer(1) + 3424 * 8);
}

TEST_F(ConfigTest, ReverbSetUpCases) {
    const struct {
        u8 downsample, window;
        u16 ring_length;
        bool captures;
    } cases[] = {
        {1, 16, 1024, false}, {2, 16, 512, true}, {3, 5, 106, true}};  // full rate first: a record keeps what it held
    for (const auto& c : cases) {
        ReverbSetup setup;
        setup.downsample = c.downsample;
        setup.window = c.window;
        setup.feed_gain = 0x1111;
        w.plant_reverbs({setup});
        g.view<SynthesisReverb>(kReverb0).set_pitch(0x1234);
        g.view<SynthesisReverb>(kReverb0).set_sample_word(0x0FFFFFFF);
        Preset p;
        p.reverbs = 1;
        apply(p);
        const SynthesisReverb r = reverb(0);
        EXPECT_EQ(r.addr(), kReverb0);
        EXPECT_EQ(r.window(), c.ring_length);
        EXPECT_EQ(r.ring_length(), c.ring_length);
        EXPECT_EQ(r.in_use(), 8);
        EXPECT_EQ(r.command_flags(), 1);
        EXPECT_EQ(r.frames_to_ignore(), 2);
        EXPECT_EQ(r.feed_gain(), 0x1111);
        EXPECT_EQ(r.right_ring(), r.left_ring() + ((c.ring_length * 2u + 15u) & ~15u));
        EXPECT_EQ(r.sample_word(), 0x43000000u | (c.ring_length * 2u)) << "codec 4, RAM, bits 24-25 kept";
        EXPECT_EQ(r.sample_address(), r.left_ring());
        EXPECT_EQ(r.sound_sample(), r.sample_word_addr());
        EXPECT_EQ(r.loop_end(), c.ring_length);
        EXPECT_EQ(r.pitch(), c.downsample == 1 ? 0x1234 : 0x8000 / c.downsample);
        for (u32 s = 0; s < 4; ++s) EXPECT_EQ(r.resampler_state(s) != 0, c.captures);
        for (u32 half = 0; half < 2; ++half) {
            for (u32 t = 0; t < 3; ++t) {
                const ReverbRingItem item = g.view<ReverbRingItem>(reverb_ring_item(g, 0, half, t));
                EXPECT_EQ(item.left_capture() != 0, c.captures);
                if (c.captures) {
                    EXPECT_EQ(item.right_capture(), item.left_capture() + 416);
                }
            }
        }
    }
}

TEST_F(ConfigTest, FiltersComeFromTheLowpassRowsThePresetNames) {
    ReverbSetup setup;
    setup.left_lowpass_row = 3;
    w.plant_reverbs({setup});
    g.view<SynthesisReverb>(kReverb0).set_right_filter(0x80123450);
    Preset p;
    p.reverbs = 1;
    apply(p);
    const SynthesisReverb r = reverb(0);
    ASSERT_EQ(w.lowpass_loads().size(), 1u);
    EXPECT_EQ(w.lowpass_loads()[0], std::make_tuple(r.left_filter(), s32{3}));
    EXPECT_EQ(r.left_filter(), r.left_filter_state() + 32);
    EXPECT_EQ(r.right_filter(), 0u);
}

TEST_F(ConfigTest, ReverbZerosInUseByteIsClearedWithoutReverbs) {
    g.view<SynthesisReverb>(kReverb0).set_in_use(8);
    apply(Preset{});
    EXPECT_EQ(g.get(var::reverb_count), 0);
    EXPECT_EQ(reverb(0).in_use(), 0);
    EXPECT_EQ(g.get(var::reverb_overflow).records(), 0u);
    EXPECT_EQ(g.get(var::reverb_overflow).items(), 0u);
}

TEST_F(ConfigTest, ASecondReverbLivesOutsideTheDriverRecord) {
    std::vector<u8> used_samples(0x200);
    for (u32 i = 0; i < used_samples.size(); ++i) used_samples[i] = static_cast<u8>(i * 7);
    w.fx.plant_bytes(kUsedSamples, used_samples);
    ReverbSetup first, second;
    second.downsample = 2;
    second.window = 8;
    second.feed_gain = 0x2222;
    second.feed_target = 0;
    w.plant_reverbs({first, second});
    Preset p;
    p.reverbs = 2;
    apply(p);
    EXPECT_EQ(g.get(var::reverb_count), 2);
    EXPECT_EQ(w.fx.bytes(kUsedSamples, 0x200), used_samples);
    const SynthesisReverb r = reverb(1);
    EXPECT_EQ(r.addr(), g.get(var::reverb_overflow).records());
    EXPECT_EQ(r.downsample(), 2);
    EXPECT_EQ(r.ring_length(), 256);
    EXPECT_EQ(r.feed_gain(), 0x2222);
    EXPECT_EQ(r.feed_target(), 0);
    EXPECT_EQ(r.in_use(), 8);
    EXPECT_EQ(r.pitch(), 0x4000);
}

TEST_F(ConfigTest, SixTicksKeepTheirRingItemsApart) {
    ReverbSetup setup;
    setup.downsample = 2;
    w.plant_reverbs({setup, setup});
    Preset p;
    p.frames_per_task = 2;  // 6 ticks
    p.reverbs = 2;
    apply(p);
    ASSERT_EQ(g.get(var::updates_per_task), 6);
    std::set<GuestAddr> items, captures;
    for (u32 j = 0; j < 2; ++j) {
        for (u32 half = 0; half < 2; ++half) {
            for (u32 t = 0; t < 6; ++t) {
                const GuestAddr item = reverb_ring_item(g, j, half, t);
                EXPECT_TRUE(items.insert(item).second) << j << " " << half << " " << t;
                const GuestAddr capture = g.view<ReverbRingItem>(item).left_capture();
                EXPECT_NE(capture, 0u);
                EXPECT_TRUE(captures.insert(capture).second);
            }
        }
    }
    // Items never overlap: 20 bytes apart at least.
    GuestAddr previous = 0;
    for (const GuestAddr a : items) {
        if (previous) {
            EXPECT_GE(a - previous, 20u);
        }
        previous = a;
    }
}

TEST_F(ConfigTest, APresetThatFitsTheRecordAllocatesNothingMore) {
    ReverbSetup setup;
    setup.downsample = 2;
    w.plant_reverbs({setup});
    Preset p;
    p.reverbs = 1;
    apply(p);
    // The left ring is the first block after the decay-rate table.
    EXPECT_EQ(reverb(0).left_ring(), g.get(var::decay_table) + 1024);
    EXPECT_EQ(g.get(var::reverb_overflow).records(), 0u);
    EXPECT_EQ(g.get(var::reverb_overflow).items(), 0u);
}

}  // namespace
