// The reset sequence: its length, which of its frames sound, the buffer
// clears of state 2 and the release of the notes in state 4.
#include <gtest/gtest.h>

#include <algorithm>

#include "audio_world.h"
#include "game/audio/notes.h"
#include "game/audio/players.h"

namespace {

using namespace game;
using namespace game::audio;
namespace fn = game::audio::fn;  // the engine's callees, not the OS routines of game::fn
using game::audio::testing::AudioWorld;
using game::audio::testing::Preset;

struct ResetTest : ::testing::Test {
    AudioWorld w;
    Guest& g = w.g;
    explicit ResetTest(u8 frames_per_task = 1) {
        Preset p;
        p.frames_per_task = frames_per_task;
        w.plant_startup_data(p);
        w.start();
        w.log.clear();
    }
    s32 step() { return w.fx.call(fn::audio_reset_step); }
    // Steps from state 5 until the reset ends; the result of each step.
    std::vector<s32> full_reset() {
        g.set(var::reset_state, kResetStopPlayers);
        std::vector<s32> results;
        while (g.get(var::reset_state) != 0 && results.size() < 100) results.push_back(step());
        return results;
    }
    std::size_t logged(const std::string& name) {
        return static_cast<std::size_t>(std::count(w.log.begin(), w.log.end(), name));
    }
};

struct TwoFrameResetTest : ResetTest {
    TwoFrameResetTest() : ResetTest(2) {}
};

TEST_F(ResetTest, AFullResetTakes29FramesOfWhichTheFirst22Sound) {
    const std::vector<s32> results = full_reset();
    ASSERT_EQ(results.size(), 29u);
    for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], i < 22 ? 1 : 0) << "call " << i + 1;
    EXPECT_EQ(logged("reverb_decay"), 4u + 16u);
    EXPECT_EQ(logged("samples_restore"), 1u);
    EXPECT_EQ(logged("notes_init"), 1u);  // the configuration was rebuilt once
    EXPECT_EQ(w.disabled_players(), (std::vector<GuestAddr>{sequence_player(0), sequence_player(1), sequence_player(2)}));
}

TEST_F(TwoFrameResetTest, WithTwoFramesPerTaskTheWaitsAreHalved) {
    const std::vector<s32> results = full_reset();
    ASSERT_EQ(results.size(), 17u);
    for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], i < 12 ? 1 : 0) << "call " << i + 1;
    EXPECT_EQ(logged("reverb_decay"), 2u + 8u);
}

TEST_F(ResetTest, TheRebuildRestoresTheLengthsAndSilencesEveryBuffer) {
    const OutputBuffers buffers = g.get(var::output_buffers);
    for (u32 i = 0; i < 3; ++i) {
        w.fx.plant_bytes(buffers.buffer(i), std::vector<u8>(2816, 0x77));
        g.get(var::output_lengths).set_length(i, 16);
    }
    g.set(var::reset_state, kResetRebuild);
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(g.get(var::reset_state), 0);
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(g.get(var::output_lengths).length(i), 560);
        EXPECT_EQ(w.fx.bytes(buffers.buffer(i), 2816), std::vector<u8>(2816, 0));
    }
}

TEST_F(ResetTest, StateTwoClearsTheCurrentBufferOnEveryStep) {
    const OutputBuffers buffers = g.get(var::output_buffers);
    g.set(var::buffer_index, 1);
    g.set(var::reset_state, kResetSilence);
    g.set(var::reset_wait, 2);
    for (int call = 0; call < 3; ++call) {
        w.fx.plant_bytes(buffers.buffer(1), std::vector<u8>(2816, 0x77));
        w.fx.plant_bytes(buffers.buffer(0), {0x77});
        g.get(var::output_lengths).set_length(1, 999);
        EXPECT_EQ(step(), 0);
        EXPECT_EQ(w.fx.bytes(buffers.buffer(1), 2816), std::vector<u8>(2816, 0)) << "call " << call;
        EXPECT_EQ(g.get(var::output_lengths).length(1), 528);
        EXPECT_EQ(w.fx.bytes(buffers.buffer(0), 1), std::vector<u8>{0x77});
    }
    EXPECT_EQ(g.get(var::reset_state), kResetRebuild);
    EXPECT_EQ(logged("samples_restore"), 1u);
}

TEST_F(ResetTest, StateFourReleasesOnlySoundingNotesInUse) {
    const GuestAddr notes = g.get(var::notes);
    struct Case {
        u32 flags;
        u8 envelope;
        bool released;
    } cases[] = {{kSubRecordEnabled, 0x02, true},
                 {kSubRecordEnabled, 0x00, false},
                 {0, 0x02, false},
                 {kSubRecordEnabled | 1, 0x21, true}};
    for (u32 n = 0; n < 4; ++n) {
        const AudioNote note = g.view<AudioNote>(notes, n);
        note.sub_record().set_word(cases[n].flags);
        note.set_envelope_flags(cases[n].envelope);
        note.set_fade_velocity(7.0f);
    }
    g.set(var::reset_state, kResetRelease);
    g.set(var::reset_wait, 0);
    EXPECT_EQ(step(), 1);
    EXPECT_EQ(g.get(var::reset_state), kResetFade);
    EXPECT_EQ(g.get(var::reset_wait), 16);
    for (u32 n = 0; n < 4; ++n) {
        const AudioNote note = g.view<AudioNote>(notes, n);
        EXPECT_EQ(note.fade_velocity(), cases[n].released ? 1.0f / 3.0f : 7.0f) << n;
        EXPECT_EQ(note.envelope_flags(), cases[n].released ? (cases[n].envelope | 0x10) : cases[n].envelope) << n;
    }
}

TEST_F(ResetTest, WithoutAResetTheStepDoesNothing) {
    for (const u8 state : {u8{0}, u8{6}, u8{0xFF}}) {
        g.set(var::reset_state, state);
        EXPECT_EQ(step(), state >= 3 ? 1 : 0);
        EXPECT_EQ(g.get(var::reset_state), state);
    }
    EXPECT_TRUE(w.log.empty());
}

}  // namespace
