// Music slots frame by frame over planted sequence players 0 and 1: songs
// requested, bound, started, displaced, waiting on the request stack and
// ended, and their settings pushed through the real command queue to the
// recording ring stand-ins.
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

struct MusicWorld {
    SoundWorld w;
    Guest& g = w.g;
    game::testing::GuestFixture& fx = w.fx;

    MusicWorld() {
        run(0, false);
        run(1, false);
    }
    // The engine's player p runs or has stopped.
    void run(u32 p, bool on) { w.player(p).set_flags(on ? audio::kPlayerEnabled : 0); }
    MusicSlot slot(u32 i) { return g.view<MusicSlot>(kMusicSlots, i); }
    GuestAddr binding(u32 p) { return g.get(var::music_player_binding).slot(p); }
    // A slot playing its song on player p, bound to it.
    MusicSlot playing(u32 i, s16 p, s32 kind) {
        const MusicSlot s = slot(i);
        s.set_state(kSlotPlaying);
        s.set_player(p);
        s.set_kind(kind);
        s.set_song(static_cast<s16>(20 + i));
        s.volume().set_target(1.0f);
        s.volume().set_sent(1.0f);
        s.pitch().set_target(1.0f);
        s.pitch().set_sent(1.0f);
        g.get(var::music_player_binding).set_slot(static_cast<u32>(p), s.addr());
        run(static_cast<u32>(p), true);
        return s;
    }
    // The frame's ring commands without the flush.
    std::vector<RingCommand> frame() {
        w.frame();
        std::vector<RingCommand> sent = w.take_ring();
        if (!sent.empty() && sent.back() == kFlushed) sent.pop_back();
        return sent;
    }
};
struct MusicTest : ::testing::Test, MusicWorld {};

TEST_F(MusicTest, ABackgroundSongYieldsToAKind1SongAndStartsAgainAfterIt) {
    const GuestAddr a = fx.call(fn::music_slot_request, s16{5}, s16{0}, kSongBackground);
    EXPECT_EQ(slot(0).state(), kSlotRequested);
    EXPECT_TRUE(frame().empty());  // served: bound to player 0
    EXPECT_EQ(slot(0).state(), kSlotBound);
    EXPECT_EQ(binding(0), a);
    EXPECT_EQ(frame(), (std::vector<RingCommand>{{word(0x82, 0, 5), 0}}));
    run(0, true);
    frame();
    EXPECT_EQ(g.get(var::music_current_slot), a);

    const GuestAddr b = fx.call(fn::music_slot_play_now, s16{9}, s16{0}, kSongForeground);
    EXPECT_EQ(slot(1).player(), 1);
    EXPECT_EQ(frame(), (std::vector<RingCommand>{{word(0x82, 1, 9), 0}}));
    run(1, true);
    // Both play: the background song stops at once and waits on the stack.
    EXPECT_EQ(frame(), (std::vector<RingCommand>{{word(0x83, 0), 0}}));
    EXPECT_EQ(slot(0).state(), kSlotRequested);
    EXPECT_EQ(fx.call(fn::music_request_top), a);
    EXPECT_EQ(g.get(var::music_current_slot), b);
    run(0, false);
    frame();
    EXPECT_EQ(slot(0).state(), kSlotRequested);  // waits for both players

    run(1, false);  // the kind-1 song ends
    frame();
    EXPECT_EQ(slot(1).state(), kSlotFree);
    EXPECT_EQ(binding(1), 0u);
    frame();
    EXPECT_EQ(slot(0).state(), kSlotBound);
    EXPECT_EQ(fx.call(fn::music_request_top), 0u);
    EXPECT_EQ(frame(), (std::vector<RingCommand>{{word(0x82, 0, 5), 0}}));
}

// The two songs are of kinds that do not give way by themselves (a
// background song would go back on the stack in the frame before its player
// has stopped).
TEST_F(MusicTest, ABackgroundSongBegunOverTwoSongsHoldsBoth) {
    const MusicSlot a = playing(0, 0, kSongForeground), b = playing(1, 1, 2);
    g.set(var::music_current_slot, a.addr());
    fx.call(fn::music_slot_play_now, s16{7}, s16{0}, kSongBackground);
    EXPECT_EQ(slot(2).player(), 1);  // the player the current song does not play on
    EXPECT_EQ(frame(), (std::vector<RingCommand>{{word(0x83, 0), 0}, {word(0x83, 1), 0}}));
    run(0, false);
    run(1, false);
    frame();
    EXPECT_EQ(a.state(), kSlotHeld);
    EXPECT_EQ(b.state(), kSlotHeld);
}

TEST(MusicSlots, AStartDelayOf20StartsOnThe21stUpdateOnceThePlayerStopped) {
    for (const bool player_still_runs : {false, true}) {
        SCOPED_TRACE(player_still_runs);
        MusicWorld t;
        const GuestAddr s = t.fx.call(fn::music_slot_play_now, s16{3}, s16{10}, kSongForeground);
        t.slot(0).set_start_delay(20);
        t.run(0, player_still_runs);
        for (int update = 1; update <= 20; ++update) EXPECT_TRUE(t.frame().empty()) << update;
        const std::vector<RingCommand> start{{word(0x82, 0, 3), 10}};
        if (player_still_runs) {
            EXPECT_TRUE(t.frame().empty());
            t.run(0, false);
        }
        EXPECT_EQ(t.frame(), start);
        EXPECT_EQ(t.g.view<MusicSlot>(s).state(), kSlotStartSent);
    }
}

TEST_F(MusicTest, StoppingARequestedSlotFreesItWithoutTouchingAPlayer) {
    playing(0, 0, kSongForeground);
    const GuestAddr s = fx.call(fn::music_slot_request, s16{4}, s16{0}, kSongBackground);
    fx.call(fn::music_slot_stop, s, s16{30});
    EXPECT_EQ(slot(1).state(), kSlotFree);
    EXPECT_EQ(fx.call(fn::music_request_top), 0u);
    EXPECT_EQ(w.queued(), 0u);
    // A playing slot fades out instead, and the partner becomes current.
    fx.call(fn::music_slot_stop_held, slot(0).addr(), s16{30});
    EXPECT_EQ(slot(0).state(), kSlotFadingOut);
    EXPECT_EQ(slot(0).held(), 1);
    EXPECT_EQ(frame(), (std::vector<RingCommand>{{word(0x83, 0), 30}}));
    run(0, false);
    frame();
    EXPECT_EQ(slot(0).state(), kSlotHeld);
    EXPECT_EQ(binding(0), 0u);
}

TEST_F(MusicTest, TheMuteCommandIsSentAgainWhenTheSequenceChangesAChannel) {
    const MusicSlot s = playing(0, 1, kSongForeground);
    s.set_mute_mask(0x0003);
    const std::vector<RingCommand> mute{{word(0x90, 1), 0x0003u << 16},
                                        {word(0x08, 1, 0xFF), 1u << 24},
                                        {word(0x90, 1), 0xFFFCu << 16},
                                        {word(0x08, 1, 0xFF), 0}};
    EXPECT_EQ(frame(), mute);
    w.channel(1, 0).set_flags(audio::kChannelEnabled | audio::kChannelFlag10);
    w.channel(1, 1).set_flags(audio::kChannelEnabled | audio::kChannelFlag10);
    EXPECT_TRUE(frame().empty());
    EXPECT_EQ(s.observed_mute_mask(), 0x0003);
    w.channel(1, 1).set_flags(audio::kChannelEnabled);  // the sequence unmuted it
    EXPECT_EQ(frame(), mute);
}

TEST_F(MusicTest, APitchMaskChangeSendsTheMaskWithTheUnchangedPitch) {
    const MusicSlot s = playing(0, 1, kSongForeground);
    s.set_pitch_mask(0x00F0);
    s.set_sent_pitch_mask(0x00F0);
    EXPECT_TRUE(frame().empty());
    fx.call(fn::music_slot_set_pitch_mask, s.addr(), u16{0x0F00});
    EXPECT_EQ(frame(), (std::vector<RingCommand>{{word(0x90, 1), 0x0F00u << 16}, {word(0x04, 1, 0xFF), bits(1.0f)}}));
    EXPECT_EQ(s.sent_pitch_mask(), 0x0F00);
    EXPECT_TRUE(frame().empty());
}

TEST_F(MusicTest, VolumeTempoAndPitchRampOneCommandPerFrame) {
    const MusicSlot s = playing(0, 0, kSongForeground);
    fx.call(fn::music_slot_set_volume, s.addr(), 0.5f, s16{2});
    fx.call(fn::music_slot_set_tempo, s.addr(), s16{12}, s16{0});
    fx.call(fn::music_slot_set_pitch_channel, s.addr(), s16{2}, u8{1});
    fx.call(fn::music_slot_set_pitch, s.addr(), 2.0f, s16{0});
    EXPECT_EQ(frame(), (std::vector<RingCommand>{{word(0x41, 0), bits(0.75f)},
                                                 {word(0x49, 0), 12},
                                                 {word(0x90, 0), 0x0004u << 16},
                                                 {word(0x04, 0, 0xFF), bits(2.0f)}}));
    EXPECT_EQ(frame(), (std::vector<RingCommand>{{word(0x41, 0), bits(0.5f)}}));
    EXPECT_TRUE(frame().empty());
    // A slot that is not active sends nothing.
    s.set_state(kSlotBound);
    fx.call(fn::music_slot_set_volume, s.addr(), 1.0f, s16{0});
    EXPECT_TRUE(frame().empty());
}

TEST_F(MusicTest, WithoutAFreeSlotNothingPlaysAndWithoutAFreeNodeTheRequestIsNeverServed) {
    for (u32 i = 0; i < kMusicRequestCount; ++i) fx.call(fn::music_request_push, 0x80250000u + 16 * i);
    const GuestAddr s = fx.call(fn::music_slot_request, s16{4}, s16{0}, kSongForeground);
    EXPECT_EQ(s, slot(0).addr());
    for (int f = 0; f < 3; ++f) frame();
    EXPECT_EQ(slot(0).state(), kSlotRequested);
    EXPECT_EQ(binding(0), 0u);

    for (u32 i = 0; i < kMusicSlotCount; ++i) slot(i).set_state(kSlotHeld);
    EXPECT_EQ(fx.call(fn::music_slot_play_now, s16{4}, s16{0}, kSongForeground), 0u);
    EXPECT_EQ(fx.call(fn::music_slot_request, s16{4}, s16{0}, kSongForeground), 0u);
    // The reset frees every slot and empties the stack and the bindings.
    fx.call(fn::music_slots_reset);
    EXPECT_EQ(slot(9).state(), kSlotFree);
    EXPECT_EQ(fx.call(fn::music_request_top), 0u);
}

TEST_F(MusicTest, ChannelMaskBits) {
    EXPECT_EQ(fx.call(fn::channel_mask_with_bit, u16{0x0001}, s16{15}, u8{1}), 0x8001);
    EXPECT_EQ(fx.call(fn::channel_mask_with_bit, u16{0x8001}, s16{0}, u8{0}), 0x8000);
    EXPECT_EQ(fx.call(fn::channel_mask_with_bit, u16{0x8001}, s16{20}, u8{1}), 0x8001);
    fx.call(fn::music_slot_set_mute_channel, slot(0).addr(), s16{3}, u8{1});
    fx.call(fn::music_slot_set_mute_mask, GuestAddr{0}, u16{1});
    EXPECT_EQ(slot(0).mute_mask(), 0x0008);
    fx.call(fn::sound_noop_a, 1u, 2u, 3u, 4u);
    fx.call(fn::sound_noop_b, 1u, 2u, 3u, 4u);
}

}  // namespace
