// Sound handles on the effect voices: taking handles, choosing and stealing
// voices, the life of a handle against its channel, parameter ramps and
// pause, through the real queue and recording stand-ins at the ring.
#include <gtest/gtest.h>

#include <vector>

#include "game/sound/functions.h"
#include "sound_world.h"

namespace {

using namespace game;
using namespace game::sound;
using namespace game::sound::testing;
namespace fn = game::sound::fn;

constexpr RingCommand kFlushed{kFlush, 0};

struct HandlesWorld {
    SoundWorld w;
    Guest& g = w.g;
    game::testing::GuestFixture& fx = w.fx;

    void play(s16 sound, s16 group, s16 priority, s16 pan = 63, f32 volume = 1.0f) {
        fx.call(fn::sound_handle_play, sound, group, priority, pan, volume);
    }
    GuestAddr play_tracked(s16 sound, s16 group, s16 priority) {
        return fx.call(fn::sound_handle_play_tracked, sound, group, priority, s16{63}, 1.0f);
    }
    SoundHandle last() { return g.view<SoundHandle>(g.get(var::sound_last_handle)); }
    // Every voice 0..15 owned by a sounding one-shot of this priority.
    void fill_voices(f32 priority) {
        for (u32 v = 0; v < 16; ++v) {
            w.plant_handle(v, kHandleSounding, static_cast<s16>(v), priority);
            w.set_voice_busy(v, true);
        }
    }
    // Handles in states 2 to 4 and their voices.
    std::vector<std::pair<u32, s16>> voices() {
        std::vector<std::pair<u32, s16>> owned;
        for (u32 i = 0; i < kSoundHandleCount; ++i) {
            const s32 state = w.handle(i).state();
            if (state >= kHandleVoiceTaken && state <= kHandleSounding) owned.emplace_back(i, w.handle(i).voice());
        }
        return owned;
    }
};
struct HandlesTest : ::testing::Test, HandlesWorld {};

TEST_F(HandlesTest, APlayTakesTheFirstFreeHandleAndVoiceWithItsDefaults) {
    w.plant_handle(0, kHandleSounding, 0, 1.0f);
    w.set_voice_busy(0, true);
    play(700, 2, 3, 200, -1.0f);
    const SoundHandle h = w.handle(1);
    EXPECT_EQ(g.get(var::sound_last_handle), h.addr());
    EXPECT_EQ(h.state(), kHandleVoiceTaken);
    EXPECT_EQ(h.voice(), 1);
    EXPECT_EQ(h.sound(), 700);
    EXPECT_EQ(h.group(), 2);
    EXPECT_EQ(h.tag(), -1);
    EXPECT_EQ(h.tracked(), 0);
    EXPECT_EQ(h.priority(), 3.0f);
    EXPECT_EQ(h.pan().target(), 127.0f);  // clamped
    EXPECT_EQ(h.volume().target(), 0.0f);  // a negative volume is silence
    EXPECT_EQ(h.pitch().target(), 1.0f);
    EXPECT_EQ(h.effect().target(), 0.0f);
    EXPECT_EQ(w.queued_types(), std::vector<s32>{kCmdChannelPort});

    // The voice's release, and, with the channel idle, the sound number's
    // remainder and quotient by 128 and the parameters that differ from the
    // engine's defaults, in the same frame.
    w.frame();
    EXPECT_EQ(w.take_ring(), (std::vector<RingCommand>{port_write(1, 1, 0), port_write(1, 0, 0),
                                                       port_write(1, 4, 700 % 128), port_write(1, 5, 700 / 128),
                                                       {word(0x01, 2, 1), bits(0.0f)}, {word(0x03, 2, 1), 127u << 24},
                                                       kFlushed}));
}

TEST_F(HandlesTest, A51stOneShotStartsNothing) {
    for (u32 i = 0; i < kSoundHandleCount; ++i) w.plant_handle(i, kHandleSounding, static_cast<s16>(i % 16), 1.0f);
    play(5, -1, 0);
    EXPECT_EQ(g.get(var::sound_last_handle), 0u);
    EXPECT_EQ(w.queued(), 0u);
    EXPECT_EQ(fx.call(fn::sound_handle_play_tracked_default, s16{5}), 0u);
    EXPECT_EQ(w.queued(), 0u);
}

TEST(SoundHandles, ANewSoundOfAGroupReplacesItsGroupOrIsDroppedDespiteFreeVoices) {
    struct Case {
        f32 old_priority, new_priority;
        bool replaced;
    };
    for (const Case c : {Case{2, 2, true}, Case{3, 2, true}, Case{1, 2, false}}) {
        SCOPED_TRACE(c.old_priority);
        HandlesWorld t;
        t.w.plant_handle(0, kHandleSounding, 6, 9.0f, 0, 4);  // an earlier match of the group gives way
        t.w.plant_handle(1, kHandleSounding, 10, 9.0f, 0, 7);  // another group's is not considered
        const SoundHandle old = t.w.plant_handle(3, kHandleSounding, 5, c.old_priority, 0, 4);
        t.fx.call(fn::sound_cmd_queue_for_handle, old.addr());
        t.play(40, 4, static_cast<s16>(c.new_priority));
        const SoundHandle h = t.last();
        if (c.replaced) {
            EXPECT_EQ(h.state(), kHandleVoiceTaken);
            EXPECT_EQ(h.voice(), 5);
            EXPECT_EQ(old.state(), kHandleFree);  // a one-shot victim goes with its commands
            EXPECT_EQ(t.w.queued_types(), std::vector<s32>{kCmdChannelPort});
        } else {
            EXPECT_EQ(h.state(), kHandleFree);
            EXPECT_EQ(old.state(), kHandleSounding);
            EXPECT_EQ(t.w.queued(), 1u);  // only the old handle's command
        }
    }
}

TEST(SoundHandles, ANewSoundStealsOnEqualRankAWaitingOneOnlyFromALargerRank) {
    struct Case {
        bool tracked_waiting;
        s16 priority;
        s16 stolen_voice;  // -1: none
    };
    for (const Case c : {Case{false, 2, 0}, Case{false, 3, -1}, Case{true, 2, -1}, Case{true, 1, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.tracked_waiting << " " << c.priority);
        HandlesWorld t;
        t.fill_voices(2.0f);
        t.w.plant_handle(16, c.tracked_waiting ? kHandleWaiting : kHandleFree, 0, c.priority, 1);
        t.w.handle(16).volume().set_target(1.0f);
        const s32 voice = t.fx.call(fn::sound_voice_choose, t.w.handle(16).addr());
        EXPECT_EQ(voice, c.stolen_voice);
        EXPECT_EQ(t.w.handle(0).state(), c.stolen_voice == 0 ? kHandleFree : kHandleSounding);
    }
}

TEST_F(HandlesTest, ASilentSoundIsRankedByTheGameDataConstant) {
    fill_voices(1.0f);
    w.handle(9).volume().set_target(0.0f);  // ranked 100, easiest to steal
    play(12, -1, 50);
    EXPECT_EQ(last().voice(), 9);
    EXPECT_EQ(w.handle(9).state(), kHandleFree);
    // A silent new sound ranks 100 too and steals on equality.
    fill_voices(100.0f);
    play(12, -1, 1, 63, 0.0f);
    EXPECT_EQ(last().state(), kHandleVoiceTaken);
    EXPECT_EQ(last().voice(), 0);
}

TEST_F(HandlesTest, AStolenTrackedHandleWaitsAndRestartsItsSoundOnAFreedVoice) {
    fill_voices(1.0f);
    const SoundHandle tracked = w.plant_handle(4, kHandleSounding, 4, 5.0f, 1);
    tracked.set_sound(130);
    play(77, -1, 5);
    const SoundHandle thief = last();
    EXPECT_EQ(thief.voice(), 4);
    EXPECT_EQ(tracked.state(), kHandleWaiting);
    w.frame();  // the thief releases voice 4 (still busy: it waits)
    EXPECT_EQ(w.take_ring(), (std::vector<RingCommand>{port_write(4, 1, 0), kFlushed}));

    // Voice 2's sound ends: its handle is freed, and the tracked one, stepped
    // after it, takes the voice and starts its sound from the beginning.
    w.set_voice_busy(2, false);
    w.frame();
    EXPECT_EQ(w.handle(2).state(), kHandleFree);
    EXPECT_EQ(tracked.state(), kHandleVoiceTaken);
    EXPECT_EQ(tracked.voice(), 2);
    EXPECT_EQ(w.take_ring(), (std::vector<RingCommand>{port_write(2, 1, 0), kFlushed}));
    w.frame();
    EXPECT_EQ(tracked.state(), kHandleStartSent);
    EXPECT_EQ(w.take_ring(), (std::vector<RingCommand>{port_write(2, 0, 0), port_write(2, 4, 130 % 128),
                                                       port_write(2, 5, 130 / 128), kFlushed}));
}

TEST_F(HandlesTest, AHandleGoesFromTakenToStartedToSoundingToFreeWithItsChannel) {
    const GuestAddr h = play_tracked(3, -1, 1);
    const SoundHandle s = g.view<SoundHandle>(h);
    std::vector<s32> states{s.state()};
    w.set_voice_busy(0, true);  // the channel still plays: the start waits
    w.frame();
    states.push_back(s.state());
    w.set_voice_busy(0, false);
    w.frame();
    states.push_back(s.state());
    w.set_voice_busy(0, true);
    w.frame();
    states.push_back(s.state());
    EXPECT_EQ(fx.call(fn::sound_handle_is_sounding, h), 1);
    w.set_voice_busy(0, false);
    w.frame();
    states.push_back(s.state());
    EXPECT_EQ(states, (std::vector<s32>{kHandleVoiceTaken, kHandleVoiceTaken, kHandleStartSent, kHandleSounding,
                                        kHandleFree}));
    EXPECT_EQ(fx.call(fn::sound_handle_is_sounding, h), 0);
    EXPECT_EQ(fx.call(fn::sound_handle_is_sounding, GuestAddr{0}), 0);
}

TEST_F(HandlesTest, AVoiceIsBusyOnlyWhileTheEffectsPlayerIsEnabled) {
    w.set_voice_busy(3, true);
    EXPECT_EQ(fx.call(fn::sound_voice_busy, s16{3}), 1);
    EXPECT_EQ(fx.call(fn::sound_voice_busy, s16{4}), 0);
    w.player(2).set_flags(0);
    EXPECT_EQ(fx.call(fn::sound_voice_busy, s16{3}), 0);
}

TEST_F(HandlesTest, AFourFrameRampSendsOneValuePerFrameAndReachesItsTarget) {
    const SoundHandle h = w.plant_handle(0, kHandleSounding, 3, 1.0f);
    w.set_voice_busy(3, true);
    fx.call(fn::sound_handle_set_volume, h.addr(), 0.0f, s16{4});
    std::vector<RingCommand> sent;
    for (int f = 0; f < 5; ++f) {
        w.frame();
        for (const RingCommand& c : w.take_ring())
            if (c.word != kFlush) sent.push_back(c);
    }
    const u32 volume = word(0x01, 2, 3);
    EXPECT_EQ(sent, (std::vector<RingCommand>{
                        {volume, bits(0.75f)}, {volume, bits(0.5f)}, {volume, bits(0.25f)}, {volume, bits(0.0f)}}));
}

TEST_F(HandlesTest, ParametersAreSentPitchVolumePanEffectAndOnlyBeyondTheirThresholds) {
    const SoundHandle h = w.plant_handle(0, kHandleSounding, 2, 1.0f);
    w.set_voice_busy(2, true);
    fx.call(fn::sound_handle_set_effect, h.addr(), u8{200}, s16{0});
    fx.call(fn::sound_handle_set_pan, h.addr(), u8{10}, s16{0});
    fx.call(fn::sound_handle_set_volume, h.addr(), 0.5f, s16{0});
    fx.call(fn::sound_handle_set_pitch, h.addr(), 2.0f, s16{0});
    w.frame();
    EXPECT_EQ(w.take_ring(), (std::vector<RingCommand>{{word(0x04, 2, 2), bits(2.0f)},
                                                       {word(0x01, 2, 2), bits(0.5f)},
                                                       {word(0x03, 2, 2), 10u << 24},
                                                       {word(0x05, 2, 2), 200u << 24},
                                                       kFlushed}));
    // Changes at the thresholds stay unsent; pan goes at any change.
    h.pitch().set_target(static_cast<f32>(2.0 + kTestPitchThreshold / 2));
    h.volume().set_target(static_cast<f32>(0.5 + kTestVolumeThreshold / 2));
    h.effect().set_target(200.25f);
    fx.call(fn::sound_handle_set_pan, h.addr(), u8{11}, s16{0});
    w.frame();
    EXPECT_EQ(w.take_ring(), (std::vector<RingCommand>{{word(0x03, 2, 2), 11u << 24}, kFlushed}));
    // A null handle is ignored by every setter (checked mode faults on address 0).
    fx.call(fn::sound_handle_set_volume, GuestAddr{0}, 0.0f, s16{0});
    fx.call(fn::sound_handle_set_pan, GuestAddr{0}, u8{0}, s16{0});
    fx.call(fn::sound_handle_set_pitch, GuestAddr{0}, 0.0f, s16{0});
    fx.call(fn::sound_handle_set_effect, GuestAddr{0}, u8{0}, s16{0});
    fx.call(fn::sound_handle_set_pan_volume_now, GuestAddr{0}, s16{0}, 0.0f);
}

TEST_F(HandlesTest, ResumeRestoresThePausedHandlesAndLeavesOnesTakenMeanwhile) {
    const SoundHandle a = w.plant_handle(0, kHandleSounding, 0, 1.0f);
    const SoundHandle b = w.plant_handle(1, kHandleVoiceTaken, 1, 1.0f);
    a.pitch().set_target(1.5f);
    b.pitch().set_target(0.8f);
    fx.call(fn::sound_handles_pause, s32{1});
    EXPECT_EQ(a.pitch().target(), 0.0f);
    EXPECT_EQ(a.paused(), 1);
    EXPECT_EQ(g.get(var::sound_saved_pitch).pitch(1), 0.8f);
    // A paused handle whose voice is free does not start.
    w.set_voice_busy(0, true);
    w.frame();
    EXPECT_EQ(b.state(), kHandleVoiceTaken);

    play(84, 0, 2);  // the pause cue
    const SoundHandle cue = last();
    fx.call(fn::sound_handle_set_pitch, cue.addr(), 1.25f, s16{0});
    fx.call(fn::sound_handles_pause, s32{0});
    EXPECT_EQ(a.pitch().target(), 1.5f);
    EXPECT_EQ(a.paused(), 0);
    EXPECT_EQ(b.pitch().target(), 0.8f);
    EXPECT_EQ(cue.pitch().target(), 1.25f);
    EXPECT_EQ(cue.paused(), 0);
}

TEST(SoundHandles, StoppingATrackedHandleReleasesItsVoiceOnlyWhileItSounds) {
    struct Case {
        s32 state;
        s32 tracked;
        bool released;
        s32 state_after;
    };
    for (const Case c : {Case{kHandleSounding, 1, true, kHandleFree}, Case{kHandleStartSent, 1, true, kHandleFree},
                         Case{kHandleVoiceTaken, 1, false, kHandleFree}, Case{kHandleFree, 1, false, kHandleFree},
                         Case{kHandleSounding, 0, false, kHandleSounding}}) {
        SCOPED_TRACE(::testing::Message() << c.state << " " << c.tracked);
        HandlesWorld t;
        const SoundHandle h = t.w.plant_handle(0, c.state, 6, 1.0f, c.tracked);
        t.fx.call(fn::sound_cmd_queue_for_handle, h.addr());  // a leftover command
        t.fx.call(fn::sound_handle_stop, h.addr());
        EXPECT_EQ(h.state(), c.state_after);
        std::vector<s32> left;
        if (c.tracked == 0) left.push_back(0);
        if (c.released) left.push_back(kCmdChannelPort);
        EXPECT_EQ(t.w.queued_types(), left);
        t.fx.call(fn::sound_handle_stop, GuestAddr{0});
    }
}

TEST_F(HandlesTest, StopAllFreesEveryHandleAndRestartsTheEffectsSequence) {
    w.plant_handle(2, kHandleSounding, 2, 1.0f, 1);
    w.plant_handle(7, kHandleWaiting, 0, 1.0f, 1);
    fx.call(fn::sound_cmd_queue_for_handle, w.handle(2).addr());
    fx.call(fn::sound_handles_stop_all);
    EXPECT_EQ(w.handle(2).state(), kHandleFree);
    EXPECT_EQ(w.handle(7).state(), kHandleFree);
    fx.call(fn::sound_cmd_process);
    EXPECT_EQ(w.take_ring(),
              (std::vector<RingCommand>{{word(0x82, 2, 0), 0}, {word(0x46, 2, 0, 0), u32{kTestVoices} << 24}}));
}

TEST_F(HandlesTest, ABlockedPlayStartsNothingWhileTheResetIsPending) {
    g.set(var::sound_reset_pending, 1);
    fx.call(fn::sound_handle_play_default, s16{9});
    EXPECT_EQ(w.handle(0).state(), kHandleFree);
    EXPECT_EQ(w.queued(), 0u);
    const GuestAddr tracked = fx.call(fn::sound_handle_play_tracked_default, s16{9});
    EXPECT_EQ(tracked, w.handle(0).addr());
    EXPECT_EQ(w.handle(0).state(), kHandleVoiceTaken);
}

// The voice count is game data: above 16 effects still use 16 voices, and
// 0 or below leaves them none.
TEST_F(HandlesTest, AVoiceCountOf17PlaysOn16Voices) {
    g.set(kSoundEffectVoiceCount, s16{17});
    for (s16 i = 0; i < 17; ++i) play(static_cast<s16>(100 + i), -1, 1);
    const auto owned = voices();
    EXPECT_EQ(owned.size(), 16u);
    for (const auto& [handle, voice] : owned) EXPECT_LT(voice, 16);
    EXPECT_EQ(last().voice(), 0);  // the 17th stole the first voice
    fx.call(fn::sound_cmd_queue_clear);
    fx.call(fn::sound_effects_sequence_start);
    fx.call(fn::sound_cmd_process);
    EXPECT_EQ(w.take_ring(), (std::vector<RingCommand>{{word(0x82, 2, 0), 0}, {word(0x46, 2, 0, 0), 16u << 24}}));
}

TEST_F(HandlesTest, AVoiceCountOf0PlaysNothing) {
    for (const s16 count : {s16{0}, s16{-3}}) {
        g.set(kSoundEffectVoiceCount, count);
        play(5, -1, 1);
        EXPECT_EQ(last().state(), kHandleFree);
        EXPECT_EQ(w.queued(), 0u);
        EXPECT_EQ(play_tracked(5, -1, 1), w.handle(0).addr());
        EXPECT_EQ(w.handle(0).state(), kHandleWaiting);
        EXPECT_EQ(w.queued(), 0u);
        fx.call(fn::sound_handles_clear_states);
    }
}

TEST_F(HandlesTest, TheVoiceOwnerIsTheFirstHandleHoldingIt) {
    w.plant_handle(0, kHandleWaiting, 3, 1.0f);
    w.plant_handle(1, kHandleStartSent, 3, 1.0f);
    w.plant_handle(2, kHandleSounding, 3, 1.0f);
    EXPECT_EQ(fx.call(fn::sound_voice_owner, s16{3}), w.handle(1).addr());
    EXPECT_EQ(fx.call(fn::sound_voice_owner, s16{4}), 0u);
    EXPECT_EQ(fx.call(fn::sound_abs, -2.5f), 2.5f);
    EXPECT_EQ(fx.call(fn::sound_abs, 2.5f), 2.5f);
}

}  // namespace
