// The sound command queue: what each command sends, when it is held, and the
// engine reset's hand-shake, frame by frame through recording stand-ins at
// the engine's ring routines.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "game/audio/command_ring.h"
#include "game/sound/functions.h"
#include "sound_world.h"

namespace {

using namespace game;
using namespace game::sound;
using namespace game::sound::testing;
namespace fn = game::sound::fn;

constexpr RingCommand kFlushed{kFlush, 0};

struct QueueWorld {
    SoundWorld w;
    Guest& g = w.g;
    game::testing::GuestFixture& fx = w.fx;

    GuestAddr alloc() { return fx.call(fn::sound_cmd_alloc); }
    // A keyed command as its owner makes it, with its value already stepped.
    GuestAddr keyed(GuestAddr e, s32 type, f32 value) {
        w.cmd(e).set_type(type);
        w.cmd(e).set_value(value);
        return e;
    }
    SoundHandle sounding_handle() { return w.plant_handle(0, kHandleStartSent, 7, 1.0f); }
    MusicSlot slot(s32 state) {
        const MusicSlot s = g.view<MusicSlot>(kMusicSlots);
        s.set_state(state);
        s.set_player(1);
        s.set_pitch_mask(0x00F0);
        s.set_mute_mask(0x0A0F);
        return s;
    }
};
struct QueueTest : ::testing::Test, QueueWorld {};

// --- every frame: what is sent, what waits, what leaves ----------------------

struct Frame {
    std::function<void(SoundWorld&)> before;  // may be empty
    std::vector<RingCommand> sent;            // ring commands and flushes of the frame
};
struct EdgeCase {
    const char* name;
    std::function<void(SoundWorld&)> setup;
    std::vector<Frame> frames;
};

TEST(SoundQueue, EachFrameSendsWhatMayGoAndHoldsTheRest) {
    const u32 kReset = 6;
    const EdgeCase cases[] = {
        {"a port write waits for its player and channel to be enabled",
         [](SoundWorld& s) {
             s.channel(0, 3).set_flags(0);
             s.player(1).set_flags(0);
             s.fx.call(fn::sound_cmd_queue_channel_port, s16{0}, s16{3}, s16{2}, s16{9});
             s.fx.call(fn::sound_cmd_queue_channel_port, s16{1}, s16{0}, s16{5}, s16{7});
         },
         {{nullptr, {kFlushed}},
          {[](SoundWorld& s) { s.channel(0, 3).set_flags(audio::kChannelEnabled); },
           {{word(0x06, 0, 3, 2), 9u << 24}, kFlushed}},
          {[](SoundWorld& s) { s.player(1).set_flags(audio::kPlayerEnabled); },
           {{word(0x06, 1, 0, 5), 7u << 24}, kFlushed}},
          {nullptr, {kFlushed}}}},
        {"a ramp of 2 frames from 0 to 10 sends 0, 5 and 10, then leaves",
         [](SoundWorld& s) {
             s.fx.call(fn::sound_cmd_queue_channel_port_ramp, s16{0}, s16{1}, s16{3}, s16{0}, s16{10}, s16{2});
         },
         {{nullptr, {{word(0x06, 0, 1, 3), 0}, kFlushed}},
          {nullptr, {{word(0x06, 0, 1, 3), 5u << 24}, kFlushed}},
          {nullptr, {{word(0x06, 0, 1, 3), 10u << 24}, kFlushed}},
          {nullptr, {kFlushed}}}},
        {"the reset holds everything behind it, and the ring's flush, until the answer",
         [kReset](SoundWorld& s) {
             s.channel(0, 2).set_flags(0);
             s.fx.call(fn::sound_cmd_queue_channel_port, s16{0}, s16{2}, s16{1}, s16{4});
             s.fx.call(fn::sound_cmd_queue_mute_all);
             const GuestAddr reset = s.fx.call(fn::sound_cmd_alloc);
             s.cmd(reset).set_type(kCmdReset);
             s.cmd(reset).set_arg(static_cast<s16>(kReset));
             s.fx.call(fn::sound_cmd_queue_unmute_all);
         },
         // The walk that sends the reset sends what is ahead of it; the reset
         // flushes the ring itself and the frame's own flush is held.
         {{nullptr, {{0xF1000000u, 0}, {audio::kOpResetRequest, kReset}, kFlushed}},
          {[](SoundWorld& s) { s.channel(0, 2).set_flags(audio::kChannelEnabled); }, {}},
          // The answer: what is behind the reset goes at once; the port write
          // ahead of it was visited while the reset was still pending.
          {[](SoundWorld& s) { s.reply = 1; }, {{0xF2000000u, 0}, kFlushed}},
          {[](SoundWorld& s) { s.reply = 0; }, {{word(0x06, 0, 2, 1), 4u << 24}, kFlushed}}}},
        {"a handle's command made while it waits is sent to the voice it gets",
         [](SoundWorld& s) {
             const SoundHandle h = s.plant_handle(0, kHandleWaiting, 9, 1.0f, 1);
             h.set_sound(300);
             const GuestAddr e = s.fx.call(fn::sound_cmd_queue_for_handle, h.addr());
             s.cmd(e).set_type(kCmdVolume);
             s.cmd(e).set_value(0.5f);
         },
         {{nullptr, {port_write(0, 1, 0), kFlushed}},
          {nullptr,
           {{word(0x01, 2, 0), bits(0.5f)}, port_write(0, 0, 0), port_write(0, 4, 300 % 128), port_write(0, 5, 2),
            kFlushed}},
          {nullptr, {kFlushed}}}},
        {"finished entries leave during the walk, held ones stay in order",
         [](SoundWorld& s) {
             s.channel(0, 5).set_flags(0);
             s.fx.call(fn::sound_cmd_queue_mute_all);
             s.fx.call(fn::sound_cmd_queue_channel_port, s16{0}, s16{5}, s16{0}, s16{1});
             s.fx.call(fn::sound_cmd_queue_unmute_all);
             s.fx.call(fn::sound_cmd_queue_unmute_all_notes);
         },
         {{nullptr, {{0xF1000000u, 0}, {0xF2000000u, 0}, {0xF2000000u, 1}, kFlushed}},
          {[](SoundWorld& s) { s.channel(0, 5).set_flags(audio::kChannelEnabled); },
           {{word(0x06, 0, 5, 0), 1u << 24}, kFlushed}}}},
        {"output mode 4 is dropped, 3 is sent",
         [](SoundWorld& s) {
             s.fx.call(fn::sound_cmd_queue_output_mode, s16{4});
             s.fx.call(fn::sound_cmd_queue_output_mode, s16{3});
         },
         {{nullptr, {{0xF0000000u, 3}, kFlushed}}}},
        {"a music slot's settings wait until it is active",
         [](SoundWorld& s) {
             const MusicSlot m = s.g.view<MusicSlot>(kMusicSlots);
             m.set_state(kSlotBound);
             m.set_start_delay(5);  // it starts nothing in these frames
             m.set_player(0);
             m.set_kind(kSongForeground);
             const GuestAddr e = s.fx.call(fn::sound_cmd_queue_for_slot, m.addr());
             s.cmd(e).set_type(kCmdPlayerVolume);
             s.cmd(e).set_value(0.25f);
         },
         {{nullptr, {kFlushed}},
          {[](SoundWorld& s) { s.g.view<MusicSlot>(kMusicSlots).set_state(kSlotPlaying); },
           {{word(0x41, 0), bits(0.25f)}, kFlushed}}}},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        SoundWorld s;
        c.setup(s);
        for (std::size_t f = 0; f < c.frames.size(); ++f) {
            SCOPED_TRACE(f + 1);
            if (c.frames[f].before) c.frames[f].before(s);
            s.frame();
            EXPECT_EQ(s.take_ring(), c.frames[f].sent);
        }
        EXPECT_EQ(s.queued(), 0u);
    }
}

// --- the engine commands of every type ----------------------------------------

TEST(SoundQueue, EveryTypeSendsItsEngineCommands) {
    struct Case {
        const char* name;
        std::function<void(QueueWorld&)> make;
        std::vector<RingCommand> sent;
    };
    const Case cases[] = {
        {"0 sequence start", [](QueueWorld& t) { t.fx.call(fn::sound_cmd_queue_seq_start, s16{1}, s16{23}, s16{30}); },
         {{word(0x82, 1, 23), 30}}},
        {"1 sequence stop", [](QueueWorld& t) { t.fx.call(fn::sound_cmd_queue_seq_stop, s16{0}, s16{15}); },
         {{word(0x83, 0), 15}}},
        {"2 mute all", [](QueueWorld& t) { t.fx.call(fn::sound_cmd_queue_mute_all); }, {{0xF1000000u, 0}}},
        {"3 unmute all", [](QueueWorld& t) { t.fx.call(fn::sound_cmd_queue_unmute_all); }, {{0xF2000000u, 0}}},
        {"4 unmute all notes", [](QueueWorld& t) { t.fx.call(fn::sound_cmd_queue_unmute_all_notes); },
         {{0xF2000000u, 1}}},
        {"5 output mode", [](QueueWorld& t) { t.fx.call(fn::sound_cmd_queue_output_mode, s16{2}); },
         {{0xF0000000u, 2}}},
        {"6 handle volume",
         [](QueueWorld& t) {
             t.keyed(t.fx.call(fn::sound_cmd_queue_for_handle, t.sounding_handle().addr()), kCmdVolume, 0.25f);
         },
         {{word(0x01, 2, 7), bits(0.25f)}}},
        {"7 handle pan",
         [](QueueWorld& t) {
             t.keyed(t.fx.call(fn::sound_cmd_queue_for_handle, t.sounding_handle().addr()), kCmdPan, 100.7f);
         },
         {{word(0x03, 2, 7), 100u << 24}}},
        {"8 handle pitch",
         [](QueueWorld& t) {
             t.keyed(t.fx.call(fn::sound_cmd_queue_for_handle, t.sounding_handle().addr()), kCmdPitch, 1.5f);
         },
         {{word(0x04, 2, 7), bits(1.5f)}}},
        {"8 slot pitch group",
         [](QueueWorld& t) {
             const MusicSlot s = t.slot(kSlotPlaying);
             const GuestAddr e = t.keyed(t.fx.call(fn::sound_cmd_queue_for_slot, s.addr()), kCmdPitch, 0.5f);
             t.w.cmd(e).set_mask(s.pitch_mask_addr());
         },
         {{word(0x90, 1), 0x00F0u << 16}, {word(0x04, 1, 0xFF), bits(0.5f)}}},
        {"10 handle effect level",
         [](QueueWorld& t) {
             t.keyed(t.fx.call(fn::sound_cmd_queue_for_handle, t.sounding_handle().addr()), kCmdEffect, 40.0f);
         },
         {{word(0x05, 2, 7), 40u << 24}}},
        {"11 slot channel mutes",
         [](QueueWorld& t) {
             const MusicSlot s = t.slot(kSlotRequested);  // sent whatever the slot's state
             const GuestAddr e = t.keyed(t.fx.call(fn::sound_cmd_queue_for_slot, s.addr()), kCmdChannelMute, 0.0f);
             t.w.cmd(e).set_mask(s.mute_mask_addr());
         },
         {{word(0x90, 1), 0x0A0Fu << 16},
          {word(0x08, 1, 0xFF), 1u << 24},
          {word(0x90, 1), 0xF5F0u << 16},
          {word(0x08, 1, 0xFF), 0}}},
        {"12 channel port",
         [](QueueWorld& t) { t.fx.call(fn::sound_cmd_queue_channel_port, s16{0}, s16{4}, s16{3}, s16{200}); },
         {{word(0x06, 0, 4, 3), 200u << 24}}},
        {"13 slot volume",
         [](QueueWorld& t) {
             t.keyed(t.fx.call(fn::sound_cmd_queue_for_slot, t.slot(kSlotFadingOut).addr()), kCmdPlayerVolume, 0.8f);
         },
         {{word(0x41, 1), bits(0.8f)}}},
        {"15 slot tempo",
         [](QueueWorld& t) {
             t.keyed(t.fx.call(fn::sound_cmd_queue_for_slot, t.slot(kSlotUnused5).addr()), kCmdTempo, 12.9f);
         },
         {{word(0x49, 1), 12}}},
        {"17 player port", [](QueueWorld& t) { t.fx.call(fn::sound_cmd_queue_player_port, s16{2}, s16{0}, s16{16}); },
         {{word(0x46, 2, 0, 0), 16u << 24}}},
        {"19 engine reset",
         [](QueueWorld& t) {
             const GuestAddr e = t.alloc();
             t.w.cmd(e).set_type(kCmdReset);
             t.w.cmd(e).set_arg(4);
         },
         {{audio::kOpResetRequest, 4}, kFlushed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueueWorld t;
        c.make(t);
        t.fx.call(fn::sound_cmd_process);
        EXPECT_EQ(t.w.take_ring(), c.sent);
    }
}

TEST_F(QueueTest, TheResetEntryWaitsForTheAnswerAsType18) {
    const GuestAddr e = alloc();
    w.cmd(e).set_type(kCmdReset);
    w.cmd(e).set_arg(2);
    fx.call(fn::sound_cmd_process);
    EXPECT_EQ(w.cmd(e).type(), kCmdAwaitReset);
    EXPECT_EQ(g.get(var::sound_reset_pending), 1);
    w.take_ring();
    for (s32 reply : {0, 0, 1}) {
        w.reply = reply;
        fx.call(fn::sound_cmd_process);
    }
    EXPECT_EQ(w.polls, 3u);
    EXPECT_EQ(g.get(var::sound_reset_pending), 0);
    EXPECT_EQ(w.queued(), 0u);
    EXPECT_TRUE(w.take_ring().empty());
}

TEST_F(QueueTest, APortWriteForAChannelTheEngineDoesNotHaveIsNeverSent) {
    fx.call(fn::sound_cmd_queue_channel_port, s16{0}, s16{16}, s16{0}, s16{1});
    fx.call(fn::sound_cmd_queue_channel_port, s16{3}, s16{0}, s16{0}, s16{1});
    fx.call(fn::sound_cmd_queue_channel_port, s16{-1}, s16{-1}, s16{0}, s16{1});
    for (int f = 0; f < 2; ++f) fx.call(fn::sound_cmd_process);
    EXPECT_TRUE(w.take_ring().empty());
    EXPECT_EQ(w.queued(), 3u);
    fx.call(fn::sound_cmd_queue_clear);
    EXPECT_EQ(w.queued(), 0u);
}

// --- the pool --------------------------------------------------------------

TEST_F(QueueTest, A257thCommandIsLostAndTheWalkEmptiesTheFullPool) {
    for (u32 i = 0; i < kSoundCmdCount; ++i) fx.call(fn::sound_cmd_queue_mute_all);
    fx.call(fn::sound_cmd_queue_seq_start, s16{2}, s16{0}, s16{0});
    EXPECT_EQ(alloc(), 0u);
    EXPECT_EQ(fx.call(fn::sound_cmd_queue_for_handle, w.handle(0).addr()), 0u);
    EXPECT_EQ(fx.call(fn::sound_cmd_queue_for_slot, kMusicSlots), 0u);
    const std::vector<s32> types = w.queued_types();
    EXPECT_EQ(types, std::vector<s32>(kSoundCmdCount, kCmdMuteAll));
    EXPECT_EQ(fx.call(fn::sound_cmd_tail), kSoundCmdPool + (kSoundCmdCount - 1) * SoundCmd::kSize);

    fx.call(fn::sound_cmd_process);
    EXPECT_EQ(w.take_ring(), std::vector<RingCommand>(kSoundCmdCount, RingCommand{0xF1000000u, 0}));
    EXPECT_EQ(g.get(var::sound_cmd_head), 0u);
    EXPECT_EQ(alloc(), kSoundCmdPool);
}

TEST_F(QueueTest, RemovalTakesOnlyTheOwnersCommands) {
    const GuestAddr h1 = w.handle(1).addr(), h2 = w.handle(2).addr();
    const GuestAddr s1 = kMusicSlots, s2 = kMusicSlots + MusicSlot::kSize;
    keyed(fx.call(fn::sound_cmd_queue_for_handle, h1), kCmdVolume, 0.0f);
    keyed(fx.call(fn::sound_cmd_queue_for_slot, s1), kCmdTempo, 0.0f);
    keyed(fx.call(fn::sound_cmd_queue_for_handle, h2), kCmdPan, 0.0f);
    keyed(fx.call(fn::sound_cmd_queue_for_handle, h1), kCmdPitch, 0.0f);
    keyed(fx.call(fn::sound_cmd_queue_for_slot, s2), kCmdTempo, 0.0f);
    keyed(fx.call(fn::sound_cmd_queue_for_slot, s1), kCmdPlayerVolume, 0.0f);

    EXPECT_EQ(fx.call(fn::sound_cmd_exists_for_slot, kCmdTempo, s1), 1);
    EXPECT_EQ(fx.call(fn::sound_cmd_exists_for_slot, kCmdPitch, s1), 0);
    fx.call(fn::sound_cmd_remove_for_handle, h1);
    EXPECT_EQ(w.queued_types(), (std::vector<s32>{kCmdTempo, kCmdPan, kCmdTempo, kCmdPlayerVolume}));
    fx.call(fn::sound_cmd_remove_for_slot, s1);
    EXPECT_EQ(w.queued_types(), (std::vector<s32>{kCmdPan, kCmdTempo}));
    EXPECT_EQ(fx.call(fn::sound_cmd_exists_for_slot, kCmdTempo, s1), 0);
    EXPECT_EQ(fx.call(fn::sound_cmd_exists_for_slot, kCmdTempo, s2), 1);

    g.set(var::sound_reset_pending, 1);
    fx.call(fn::sound_cmd_system_clear);
    EXPECT_EQ(w.queued(), 0u);
    EXPECT_EQ(g.get(var::sound_reset_pending), 0);
    EXPECT_EQ(alloc(), kSoundCmdPool);
}

// --- the audio preset change -----------------------------------------------

TEST_F(QueueTest, APresetChangeStopsEveryPlayerAtOnceAndHoldsTheResetsCommands) {
    auto& slots_reset = fx.fake(fn::music_slots_reset).will([](Guest& gg) {
        gg.call(fn::sound_cmd_queue_seq_stop, s16{0}, s16{0});
    });
    w.plant_handle(3, kHandleSounding, 5, 1.0f);
    keyed(fx.call(fn::sound_cmd_queue_for_handle, w.handle(3).addr()), kCmdVolume, 0.5f);
    fx.call(fn::sound_cmd_queue_mute_all);

    fx.call(fn::audio_preset_change, s16{4});
    EXPECT_EQ(slots_reset.call_count(), 1u);
    EXPECT_EQ(w.take_ring(),
              (std::vector<RingCommand>{{0x83000000u, 0}, {0x83010000u, 0}, {0x83020000u, 0}}));
    EXPECT_EQ(w.handle(3).state(), kHandleFree);
    // The handle's command went with it; the sequence start and the voice
    // count of the handles' reset and the slots' stop wait behind the reset.
    EXPECT_EQ(w.queued_types(), (std::vector<s32>{kCmdMuteAll, kCmdReset, kCmdSeqStart, kCmdPlayerPort, kCmdSeqStop}));

    w.frame();
    EXPECT_EQ(w.take_ring(), (std::vector<RingCommand>{{0xF1000000u, 0}, {audio::kOpResetRequest, 4}, kFlushed}));
    w.frame();
    EXPECT_TRUE(w.take_ring().empty());
    w.reply = 1;
    w.frame();
    EXPECT_EQ(w.take_ring(), (std::vector<RingCommand>{{word(0x82, 2, 0), 0},
                                                       {word(0x46, 2, 0, 0), u32{kTestVoices} << 24},
                                                       {word(0x83, 0), 0},
                                                       kFlushed}));
}

TEST_F(QueueTest, APresetChangeWithTheQueueFullDoesNothing) {
    auto& slots_reset = fx.fake(fn::music_slots_reset);
    for (u32 i = 0; i < kSoundCmdCount; ++i) fx.call(fn::sound_cmd_queue_mute_all);
    w.plant_handle(0, kHandleSounding, 1, 1.0f);
    fx.call(fn::audio_preset_change, s16{4});
    EXPECT_TRUE(w.take_ring().empty());
    EXPECT_EQ(slots_reset.call_count(), 0u);
    EXPECT_EQ(w.handle(0).state(), kHandleSounding);
}

}  // namespace
