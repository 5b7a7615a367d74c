// Sequence players, channels and layers: their set-up and free list, the
// tick and its per-level gating, the shared flow control of the scripts, and
// the fades and volumes carried down to the layers.
#include <gtest/gtest.h>

#include "audio_world.h"
#include "game/audio/caches.h"
#include "game/audio/channel_script.h"
#include "game/audio/command_ring.h"
#include "game/audio/driver.h"
#include "game/audio/fades.h"
#include "game/audio/instruments.h"
#include "game/audio/layers.h"
#include "game/audio/notes.h"
#include "game/audio/players.h"
#include "game/audio/scripts.h"
#include "game/audio/sequence_tick.h"
#include "game/audio/slow_loads.h"
#include "game/audio/synthesis.h"

namespace {

using namespace game;
using namespace game::audio;
namespace fn = game::audio::fn;  // the engine's callees, not the OS routines of game::fn
using game::audio::testing::AudioWorld;

constexpr GuestAddr kSeq = 0x80310000u;

struct SequenceTest : ::testing::Test {
    AudioWorld w;
    Guest& g = w.g;
    std::vector<std::string> order;  // steps as they ran

    SequenceTest() {
        w.fx.enter(section0_functions());  // the engine's own players in place of the start-up's stand-ins
        w.plant_startup_data();
        w.start();
        // The operand kinds of the flow-control commands.
        for (const u32 c : {0xF2u, 0xF3u, 0xF4u, 0xF8u}) g.write_u8(kOperandKinds + c, 0x01);
        for (const u32 c : {0xF5u, 0xF9u, 0xFAu, 0xFBu, 0xFCu}) g.write_u8(kOperandKinds + c, 0x81);
    }
    SequencePlayer player(u32 n = 0) { return g.view<SequencePlayer>(sequence_player(n)); }
    SequenceChannel channel(u32 n, u32 slot) { return g.view<SequenceChannel>(player(n).channel(slot)); }
    // Player n plays the script at kSeq + offset, one step per update.
    SequencePlayer play(u32 n, u32 offset, std::initializer_list<u8> script = {}) {
        if (script.size() != 0) w.fx.plant_bytes(kSeq + offset, script);
        const SequencePlayer p = player(n);
        p.set_flags(kPlayerEnabled);
        p.set_sequence_id(0);
        p.set_default_font(255);
        p.set_sequence_data(kSeq);
        p.script().set_pc(kSeq + offset);
        p.set_tempo(static_cast<u16>(g.get(var::tempo_divisor)));
        g.write_u8(kSequenceLoadStatus, kLoadStatusLoaded);
        return p;
    }
    void tick(s32 left = 0) { w.fx.call(fn::seq_players_tick, left); }
    s32 flow(const SeqScriptState s, u32 command, u32 operand) {
        return w.fx.call(fn::seq_script_flow_control, player().addr(), s.addr(), command, operand);
    }
    void note_order(u32 vram, std::string name, void (*entry)(u8*, kestro::GuestCpuContext*)) {
        w.fx.fake_raw(vram, [this, name, entry](Guest& c) {
            order.push_back(name + " " + hex(static_cast<u32>(c.ctx->r[kestro::kA0])));
            entry(c.rdram, c.ctx);
        });
    }
    static std::string hex(u32 v) { return game::testing::hex(v); }
};

// --- players, channels and layers ---

TEST_F(SequenceTest, AfterSetUpEveryLayerIsFreeInAddressOrderAndTheHighestIsTakenFirst) {
    const AudioListItem head = g.view<AudioListItem>(kFreeLayerList);
    EXPECT_EQ(head.value(), 64u);
    GuestAddr item = head.next();
    for (u32 i = 0; i < kSequenceLayerCount; ++i, item = g.view<AudioListItem>(item).next())
        ASSERT_EQ(g.view<AudioListItem>(item).value(), kSequenceLayers + 128 * i) << i;
    EXPECT_EQ(item, kFreeLayerList);

    const SequenceChannel c = channel(0, 0);
    EXPECT_EQ(w.fx.call(fn::seq_channel_set_layer, c.addr(), 2u), 0);
    const GuestAddr highest = kSequenceLayers + 128 * 63;
    EXPECT_EQ(c.layer(2), highest);
    EXPECT_EQ(w.fx.call(fn::seq_channel_set_layer, c.addr(), 3u), 0);
    EXPECT_EQ(c.layer(3), highest - 128);
    w.fx.call(fn::seq_layer_free, c.addr(), 3u);
    EXPECT_EQ(c.layer(3), 0u);
    EXPECT_EQ(w.fx.call(fn::seq_channel_set_layer, c.addr(), 5u), 0);
    EXPECT_EQ(c.layer(5), highest - 128) << "a freed layer is the next handed out";
    EXPECT_EQ(w.fx.call(fn::seq_channel_set_layer, c.addr(), 6u), -1) << "a channel has six slots";
    EXPECT_EQ(head.value(), 62u);
}

TEST_F(SequenceTest, AnEmptyFreeListLeavesTheSlotEmpty) {
    while (w.fx.call(fn::audio_list_pop_back, kFreeLayerList) != 0) {
    }
    const SequenceChannel c = channel(0, 1);
    EXPECT_EQ(w.fx.call(fn::seq_channel_set_layer, c.addr(), 0u), -1);
    EXPECT_EQ(c.layer(0), 0u);
}

TEST_F(SequenceTest, SettingUpChannelsCopiesThePlayersBytesIntoTheMaskedOnes) {
    const SequencePlayer p = player(1);
    p.set_default_font(5);
    p.set_mute_behaviour(0x44);
    p.set_allocation_policy(2);
    p.set_channel(15, kPlaceholderChannel);
    const auto bytes = [&](u32 slot) {
        const SequenceChannel c = g.view<SequenceChannel>(p.channel(slot));
        return std::vector<u32>{c.font(), c.mute_behaviour(), c.allocation_policy()};
    };
    const std::vector<u32> before = bytes(3);
    w.fx.call(fn::seq_player_setup_channels, p.addr(), 0u);
    EXPECT_EQ(bytes(3), before);
    w.fx.call(fn::seq_player_setup_channels, p.addr(), 0xFFFFu);
    for (u32 slot = 0; slot < kChannelsPerPlayer; ++slot) EXPECT_EQ(bytes(slot), (std::vector<u32>{5, 0x44, 2})) << slot;
}

TEST_F(SequenceTest, DisablingAPlayerTwiceLeavesWhatDisablingItOnceLeft) {
    g.view<AudioTableHeader>(kFontTable).set_count(10);
    const SequencePlayer p = play(0, 0);
    p.set_default_font(4);
    g.write_u8(kFontLoadStatus + 4, kLoadStatusLoaded);
    const SequenceChannel c = channel(0, 2);
    c.set_flags(kChannelEnabled);
    w.fx.call(fn::seq_channel_set_layer, c.addr(), 0u);
    w.fx.call(fn::seq_player_disable, p.addr());
    const auto state = [&] {
        std::vector<u8> s = w.fx.bytes(p.addr(), SequencePlayer::kSize);
        const std::vector<u8> ch = w.fx.bytes(c.addr(), SequenceChannel::kSize);
        s.insert(s.end(), ch.begin(), ch.end());
        s.push_back(g.read_u8(kSequenceLoadStatus));
        s.push_back(g.read_u8(kFontLoadStatus + 4));
        return s;
    };
    const std::vector<u8> once = state();
    EXPECT_EQ(g.read_u8(kSequenceLoadStatus), kLoadStatusDiscardable);
    EXPECT_EQ(g.read_u8(kFontLoadStatus + 4), kLoadStatusDiscardableUnplayed);
    EXPECT_EQ(p.flags() & (kPlayerEnabled | kPlayerFinished), kPlayerFinished);
    EXPECT_EQ(c.layer(0), 0u) << "its layers went back to the free list";
    w.fx.call(fn::seq_player_disable, p.addr());
    EXPECT_EQ(state(), once);
}

TEST_F(SequenceTest, StartingAChannelSetsItsScriptAndFreesItsLayers) {
    const SequenceChannel c = channel(0, 4);
    w.fx.call(fn::seq_channel_set_layer, c.addr(), 1u);
    c.set_delay(7);
    c.script().set_depth(2);
    c.set_flags(kChannelFinished);
    w.fx.call(fn::seq_channel_start, player().addr(), 4u, kSeq + 0x40);
    EXPECT_EQ(c.script().pc(), kSeq + 0x40);
    EXPECT_EQ(c.script().depth(), 0);
    EXPECT_EQ(c.flags(), kChannelEnabled);
    EXPECT_EQ(c.delay(), 0);
    EXPECT_EQ(c.layer(1), 0u);
}

// --- flow control ---

TEST_F(SequenceTest, TheVariableLengthDelayTakesOneOrTwoBytes) {
    const SeqScriptState s = player().script();
    player().set_sequence_data(kSeq);
    const struct {
        std::vector<u8> bytes;
        s32 result;
        u32 read;
    } cases[] = {{{0x00}, 0, 1}, {{0x81, 0x00}, 256, 2}, {{0x7F}, 127, 1}, {{0xFF, 0xFF}, 32767, 2}};
    for (const auto& c : cases) {
        w.fx.plant_bytes(kSeq, c.bytes);
        s.set_pc(kSeq);
        EXPECT_EQ(flow(s, 0xFD, 0), c.result);
        EXPECT_EQ(s.pc(), kSeq + c.read);
    }
}

TEST_F(SequenceTest, BranchesFollowTheValueRegister) {
    const SeqScriptState s = player().script();
    player().set_sequence_data(kSeq);
    struct Rule {
        u32 command;
        bool (*taken)(s32);
    };
    const Rule rules[] = {{0xF2, [](s32 v) { return v < 0; }},  {0xF3, [](s32 v) { return v == 0; }},
                          {0xF5, [](s32 v) { return v >= 0; }}, {0xF9, [](s32 v) { return v < 0; }},
                          {0xFA, [](s32 v) { return v == 0; }}, {0xF4, [](s32) { return true; }},
                          {0xFB, [](s32) { return true; }}};
    for (const Rule& r : rules) {
        for (s32 v = -128; v <= 127; ++v) {
            s.set_value(static_cast<s8>(v));
            s.set_pc(kSeq + 0x100);
            EXPECT_EQ(flow(s, r.command, 0xFE), 0);
            const bool relative = r.command <= 0xF4;
            const GuestAddr jumped = relative ? kSeq + 0x100 - 2 : kSeq + 0xFE;
            ASSERT_EQ(s.pc(), r.taken(v) ? jumped : kSeq + 0x100) << std::hex << r.command << std::dec << " " << v;
        }
    }
}

TEST_F(SequenceTest, ARelativeJumpOfTwoSkipsTheTwoBytesAfterItsOperand) {
    play(0, 0, {0xF4, 0x02, 0xFE, 0xFE, 0xFD, 0x09});
    tick();
    EXPECT_EQ(player().delay(), 9);
    EXPECT_EQ(player().script().pc(), kSeq + 6);
}

TEST_F(SequenceTest, AChannelWaitsSixteenUpdatesThenBranchesBackToItsWait) {
    play(0, 0, {0xFD, 0x7F});  // the player waits
    w.fx.plant_bytes(kSeq + 0x10, {0xFD, 0x10, 0xF4, 0xFC});
    w.fx.call(fn::seq_channel_start, player().addr(), 0u, kSeq + 0x10);
    const SequenceChannel c = channel(0, 0);
    std::vector<int> runs;  // the updates in which the channel's script ran
    for (int u = 0; u < 40; ++u) {
        const u16 before = c.delay();
        tick();
        if (before <= 1) runs.push_back(u);
    }
    EXPECT_EQ(runs, (std::vector<int>{0, 16, 32}));
    EXPECT_EQ(c.script().pc(), kSeq + 0x12);
}

TEST_F(SequenceTest, ALoopOfThreeRunsItsBodyThreeTimesAndLeavesTheDepth) {
    const SequencePlayer p = play(0, 0, {0xF8, 0x03, 0xFE, 0xF7, 0xFF});
    int steps = 0;
    while ((p.flags() & kPlayerEnabled) != 0 && steps < 10) {
        tick();
        ++steps;
    }
    EXPECT_EQ(steps, 4) << "three bodies, then the end";
    EXPECT_EQ(p.script().depth(), 0);
}

TEST_F(SequenceTest, ACallReturnsAfterItsOperandAndASecondEndFinishesTheScript) {
    const SequencePlayer p = play(0, 0, {0xFC, 0x00, 0x10, 0xFD, 0x05, 0xFF});
    w.fx.plant_bytes(kSeq + 0x10, {0xFD, 0x03, 0xFF});
    tick();
    EXPECT_EQ(p.delay(), 3);
    EXPECT_EQ(p.script().depth(), 1);
    tick();
    tick();
    tick();
    EXPECT_EQ(p.delay(), 5) << "back after the call";
    EXPECT_EQ(p.script().depth(), 0);
    for (int k = 0; k < 5; ++k) tick();
    EXPECT_EQ(p.flags() & kPlayerEnabled, 0) << "the end at depth 0";
}

TEST_F(SequenceTest, TheReturnStackRefusesAFifthLevelAndAPopAtDepthZero) {
    const SeqScriptState s = player().script();
    player().set_sequence_data(kSeq);
    const struct {
        u32 command;
        u8 depth;
    } cases[] = {{0xF8, 4}, {0xFC, 4}, {0xF6, 0}, {0xF7, 0}, {0xFF, 0}};
    for (const auto& c : cases) {
        for (u32 k = 0; k < 4; ++k) {
            s.set_return_stack(k, kSeq + 0x40 * k);
            s.set_loop_count(k, 2);
        }
        s.set_depth(c.depth);
        s.set_pc(kSeq + 0x200);
        const std::vector<u8> around = w.fx.bytes(player().addr(), SequencePlayer::kSize);
        EXPECT_EQ(flow(s, c.command, 0x0030), -1) << std::hex << c.command;
        EXPECT_EQ(w.fx.bytes(player().addr(), SequencePlayer::kSize), around) << std::hex << c.command;
    }
    // Within the four levels they work.
    s.set_depth(3);
    EXPECT_EQ(flow(s, 0xF8, 2), 0);
    EXPECT_EQ(s.depth(), 4);
    EXPECT_EQ(flow(s, 0xF6, 0), 0);
    EXPECT_EQ(s.depth(), 3);
}

// --- the tick ---

TEST_F(SequenceTest, APlayerStepsOncePerUpdateAtTheDivisorAndNeverAtTempoZero) {
    const u16 divisor = static_cast<u16>(g.get(var::tempo_divisor));
    const struct {
        u16 tempo;
        s16 change;
        u32 steps;
    } cases[] = {
        {divisor, 0, 6}, {0, 0, 0}, {static_cast<u16>(divisor / 2), 0, 3}, {divisor, static_cast<s16>(-divisor), 0}};
    for (const auto& c : cases) {
        // Each step waits one step: two bytes of script per step.
        const SequencePlayer p = play(0, 0x20, {0xFD, 0x01, 0xFD, 0x01, 0xFD, 0x01, 0xFD, 0x01, 0xFD, 0x01, 0xFD, 0x01});
        p.set_tempo(c.tempo);
        p.set_tempo_change(c.change);
        p.set_tempo_accumulator(0);
        p.set_delay(0);
        for (int u = 0; u < 6; ++u) tick();
        EXPECT_EQ((p.script().pc() - (kSeq + 0x20)) / 2, c.steps) << c.tempo << " " << c.change;
        EXPECT_EQ(p.script_counter() >= 6, true);
        p.set_script_counter(0);
    }
}

TEST_F(SequenceTest, APlayerNotLoadedIsDisabledBeforeItsChannelsRun) {
    const SequencePlayer p = play(0, 0, {0xFD, 0x7F});
    w.fx.call(fn::seq_channel_start, p.addr(), 0u, kSeq + 0x10);
    w.fx.plant_bytes(kSeq + 0x10, {0xFD, 0x7F});
    g.write_u8(kSequenceLoadStatus, kLoadStatusLoading);
    tick();
    EXPECT_EQ(p.flags() & kPlayerEnabled, 0);
    EXPECT_EQ(channel(0, 0).script().pc(), kSeq + 0x10) << "its channel never ran";
}

TEST_F(SequenceTest, PlayerZerosChannelsRunBeforePlayerOnesScript) {
    play(0, 0, {0xFD, 0x7F});
    play(1, 0x40, {0xFD, 0x7F});
    w.fx.plant_bytes(kSeq + 0x10, {0xFD, 0x7F});
    w.fx.call(fn::seq_channel_start, player(0).addr(), 0u, kSeq + 0x10);
    note_order(fn::seq_player_run_script.vram, "player", func_8000F984);
    note_order(fn::seq_channel_run_script.vram, "channel", func_8000ED6C);
    auto& processed = w.fx.fake(fn::audio_notes_process);
    tick();
    EXPECT_EQ(order, (std::vector<std::string>{"player " + hex(player(0).addr()), "channel " + hex(channel(0, 0).addr()),
                                               "player " + hex(player(1).addr())}));
    EXPECT_EQ(processed.call_count(), 1u);
}

TEST_F(SequenceTest, ASkipWordOfFiveRunsFiveStepsAndSoundUpdates) {
    const SequencePlayer p = play(0, 0, {0xFD, 0x01, 0xF4, 0xFC});
    p.set_skip_ticks(5);
    note_order(fn::seq_player_sound_update.vram, "sound", func_8000CAB8);
    w.fx.call(fn::seq_player_skip_ticks, p.addr());
    EXPECT_EQ(p.skip_ticks(), 0);
    EXPECT_EQ(p.script_counter(), 5u);
    EXPECT_EQ(order.size(), 5u);
    w.fx.call(fn::seq_player_skip_ticks, p.addr());
    EXPECT_EQ(p.script_counter(), 5u) << "a word of 0 runs nothing";
}

TEST_F(SequenceTest, ALayersNoteIsReleasedWhenItsDelayFallsToItsDuration) {
    auto& releases = w.fx.fake(fn::audio_note_release);
    const SequenceChannel c = channel(0, 0);
    w.fx.call(fn::seq_channel_set_layer, c.addr(), 0u);
    const SequenceLayer l = g.view<SequenceLayer>(c.layer(0));
    const struct {
        s16 delay, duration;
        int released_at;  // the update of the release, -1 for none while the delay runs
    } cases[] = {{5, 0, -1}, {5, 5, 0}, {5, 4, 0}, {5, 2, 2}};
    for (const auto& t : cases) {
        releases.calls();
        l.set_flags(kLayerEnabled);
        l.set_delay(t.delay);
        l.set_duration(t.duration);
        const std::size_t before = releases.call_count();
        int released = -1;
        for (int u = 0; u < 3; ++u) {
            w.fx.call(fn::seq_layer_tick, l.addr());
            if (released < 0 && releases.call_count() > before) released = u;
        }
        EXPECT_EQ(released, t.released_at) << t.delay << " " << t.duration;
    }
}

TEST_F(SequenceTest, ALayerStepRunsItsStagesInOrderAndSkipsWhatAStageRefuses) {
    std::vector<std::string> stages;
    w.fx.fake(fn::seq_layer_step_begin).will([&](Guest&, GuestAddr) { stages.push_back("begin"); });
    s32 script = 0x12, timing = 5, pitch = 1;
    w.fx.fake(fn::seq_layer_run_script).will([&](Guest&, GuestAddr) {
        stages.push_back("script");
        return script;
    });
    w.fx.fake(fn::seq_layer_note_timing).will([&](Guest&, GuestAddr, s32) {
        stages.push_back("timing");
        return timing;
    });
    w.fx.fake(fn::seq_layer_note_pitch).will([&](Guest&, GuestAddr, s32) {
        stages.push_back("pitch");
        return pitch;
    });
    w.fx.fake(fn::seq_layer_note_start).will([&](Guest&, GuestAddr, s32) { stages.push_back("start"); });
    const SequenceChannel c = channel(0, 0);
    w.fx.call(fn::seq_channel_set_layer, c.addr(), 0u);
    const GuestAddr layer = c.layer(0);
    const struct {
        s32 script, timing, pitch;
        std::vector<std::string> stages;
    } cases[] = {{0x12, 5, 1, {"begin", "script", "timing", "pitch", "start"}},
                 {0x12, 5, -1, {"begin", "script", "timing", "pitch"}},
                 {0x12, -1, 1, {"begin", "script", "timing"}},
                 {-1, 5, 1, {"begin", "script"}}};
    for (const auto& t : cases) {
        script = t.script, timing = t.timing, pitch = t.pitch;
        stages.clear();
        g.view<SequenceLayer>(layer).set_delay(1);
        w.fx.call(fn::seq_layer_tick, layer);
        EXPECT_EQ(stages, t.stages);
    }
}

TEST_F(SequenceTest, TheTicksOfAFrameWriteTheirNoteRecordBases) {
    const u32 notes = static_cast<u32>(g.get(var::note_count));
    ASSERT_EQ(g.get(var::updates_per_task), 3);
    std::vector<u32> bases;
    w.fx.fake(fn::audio_notes_process).will([&](Guest& c) { bases.push_back(c.get(var::update_record_base)); });
    constexpr GuestAddr kCount = 0x80330000u, kOutput = 0x80332000u;
    const GuestAddr list = g.get(var::command_buffers).buffer(0);
    w.fx.call(fn::audio_synthesize_frame, list, kCount, kOutput, s32{g.get(var::target_samples)});
    EXPECT_EQ(bases, (std::vector<u32>{0, notes, 2 * notes}));
}

TEST_F(SequenceTest, FramesAdvancePlayersAndTheirChannelsAndLayersAtThePlayersTempo) {
    // The player steps every second update and waits two steps; its channel
    // waits three of its steps in a loop; the channel's layer counts its own
    // delay. Channels and layers move only in the player's steps.
    const SequencePlayer p = play(0, 0, {0xFD, 0x02, 0xFD, 0x02, 0xFD, 0x02, 0xFD, 0x02, 0xFD, 0x02, 0xFF});
    p.set_tempo(static_cast<u16>(g.get(var::tempo_divisor) / 2));
    w.fx.plant_bytes(kSeq + 0x10, {0xF8, 0x00, 0xFD, 0x03, 0xF7});
    w.fx.call(fn::seq_channel_start, p.addr(), 0u, kSeq + 0x10);
    const SequenceChannel c = channel(0, 0);
    w.fx.call(fn::seq_channel_set_layer, c.addr(), 0u);
    const SequenceLayer l = g.view<SequenceLayer>(c.layer(0));
    l.set_delay(7);
    struct Update {
        u32 player_steps;
        u16 channel_delay;
        s16 layer_delay;
        bool operator==(const Update&) const = default;
    };
    std::vector<Update> updates;
    w.fx.fake(fn::audio_notes_process).will([&](Guest&) {
        updates.push_back({(p.script().pc() - kSeq) / 2, c.delay(), l.delay()});
    });
    w.fx.fake(fn::seq_layer_run_script).returns(-1);
    constexpr GuestAddr kCount = 0x80330000u, kOutput = 0x80332000u;
    for (int frame = 0; frame < 2; ++frame)
        w.fx.call(fn::audio_synthesize_frame, g.get(var::command_buffers).buffer(0), kCount, kOutput, s32{g.get(var::target_samples)});
    EXPECT_EQ(updates, (std::vector<Update>{{0, 0, 7}, {1, 3, 6}, {1, 3, 6}, {1, 2, 5}, {1, 2, 5}, {2, 1, 4}}));
    for (int frame = 0; frame < 2; ++frame)
        w.fx.call(fn::audio_synthesize_frame, g.get(var::command_buffers).buffer(0), kCount, kOutput, s32{g.get(var::target_samples)});
    ASSERT_EQ(updates.size(), 12u);
    EXPECT_EQ(updates[7], (Update{2, 3, 3})) << "the channel's loop went round and waits again";
    EXPECT_EQ(updates[11], (Update{3, 1, 1}));
}

// --- fades and volumes ---

TEST_F(SequenceTest, AFadeEndsAtItsLimitAndAOneTickFadeOutDisablesWithoutAChannelPass) {
    const struct {
        f32 from, step;
        u16 ticks;
        f32 end;
    } cases[] = {{0.2f, 0.5f, 2, 1.0f}, {0.5f, -0.3f, 2, 0.0f}, {0.5f, 0.1f, 1, 0.6f}};
    const SequencePlayer p = play(0, 0);
    for (const auto& c : cases) {
        p.set_fade_volume(c.from);
        p.set_fade_step(c.step);
        p.set_fade_timer(c.ticks);
        p.set_fade_state(0);
        for (u16 k = 0; k < c.ticks; ++k) w.fx.call(fn::seq_player_sound_update, p.addr());
        EXPECT_FLOAT_EQ(p.fade_volume(), c.end);
        EXPECT_EQ(p.fade_timer(), 0);
        EXPECT_FLOAT_EQ(p.applied_volume(), c.end * p.volume());
    }
    auto& channel_updates = w.fx.fake(fn::seq_channel_sound_update);
    channel(0, 0).set_flags(kChannelEnabled);
    p.set_fade_timer(1);
    p.set_fade_state(kFadeOutStop);
    w.fx.call(fn::seq_player_sound_update, p.addr());
    EXPECT_EQ(p.flags() & kPlayerEnabled, 0);
    EXPECT_EQ(channel_updates.call_count(), 0u);
}

TEST_F(SequenceTest, ALayersNotePanWeighsTheChannelPanAgainstItsOwn) {
    const SequenceChannel c = channel(0, 0);
    c.set_flags(kChannelEnabled);
    w.fx.call(fn::seq_channel_set_layer, c.addr(), 0u);
    const SequenceLayer l = g.view<SequenceLayer>(c.layer(0));
    l.set_note(0x80360000u);
    const struct {
        u8 pan, weight, layer_pan, note_pan;
    } cases[] = {{100, 128, 20, 100}, {100, 0, 20, 20}, {127, 64, 0, 63}, {0, 64, 127, 63}};
    for (const auto& t : cases) {
        c.set_pan(t.pan);
        c.set_pan_weight(t.weight);
        c.set_change_flags(kChannelPanChanged);
        l.set_pan(t.layer_pan);
        l.set_flags(kLayerEnabled);
        w.fx.call(fn::seq_channel_sound_update, c.addr(), 0u);
        EXPECT_EQ(l.note_pan(), t.note_pan) << int{t.pan} << " " << int{t.weight};
        EXPECT_EQ(c.change_flags(), 0);
    }
}

TEST_F(SequenceTest, AMutedPlayerScalesOnlyTheChannelsThatAskForIt) {
    const SequencePlayer p = play(0, 0);
    p.set_applied_volume(0.5f);
    p.set_mute_volume_scale(0.25f);
    p.set_flags(kPlayerEnabled | kPlayerMuted);
    const SequenceChannel c = channel(0, 0);
    c.set_volume(0.8f);
    c.set_volume_scale(1.0f);
    for (const auto& [behaviour, expected] : {std::pair<u8, f32>{0, 0.4f * 0.4f}, {kMuteScalesVolume, 0.1f * 0.1f}}) {
        c.set_mute_behaviour(behaviour);
        w.fx.call(fn::seq_channel_sound_update, c.addr(), 1u);
        EXPECT_FLOAT_EQ(c.applied_volume(), expected) << int{behaviour};
    }
}

TEST_F(SequenceTest, ALayerWithoutANoteKeepsItsPropertiesFlag) {
    const SequenceChannel c = channel(0, 0);
    w.fx.call(fn::seq_channel_set_layer, c.addr(), 0u);
    const SequenceLayer l = g.view<SequenceLayer>(c.layer(0));
    l.set_flags(kLayerEnabled | kLayerNoteProperties);
    l.set_note(0);
    w.fx.call(fn::seq_channel_sound_update, c.addr(), 1u);
    EXPECT_EQ(l.flags() & kLayerNoteProperties, kLayerNoteProperties);
    l.set_note(0x80360000u);
    w.fx.call(fn::seq_channel_sound_update, c.addr(), 1u);
    EXPECT_EQ(l.flags() & kLayerNoteProperties, 0);
}

}  // namespace

// --- the sequence script ---

struct SequenceScriptTest : SequenceTest {
    // One player step over the script at kSeq (its 0xFE waits one step).
    SequencePlayer step(std::initializer_list<u8> script) {
        const SequencePlayer p = play(0, 0, script);
        w.fx.call(fn::seq_player_run_script, p.addr());
        return p;
    }
    u32 after(const SequencePlayer& p) const { return p.script().pc() - kSeq; }
};

TEST_F(SequenceScriptTest, ValueCommandsAndVariablesFollowTheirBytes) {
    struct Case {
        std::initializer_list<u8> script;
        s8 value;
        std::vector<s8> variables;  // 0..3 after the step
        u32 after;
    };
    const Case cases[] = {
        {{0xC0, 0xCC, 0x05, 0xFE}, 5, {7, 9, 11, 0}, 4},      // 0xC0 is one byte that does nothing
        {{0x82, 0xFE}, 11, {7, 9, 11, 0}, 2},                  // variable 2 is kept
        {{0x81, 0xFE}, 9, {7, -1, 11, 0}, 2},                  // variable 1 is read once
        {{0x80, 0x73, 0xFE}, 7, {-1, 9, 11, 7}, 3},            // and variable 0 too
        {{0xCC, 0x0A, 0x52, 0xFE}, -1, {7, 9, 11, 0}, 4},      // 10 - 11
        {{0xCC, 0x0F, 0xC8, 0x03, 0xC9, 0x06, 0xFE}, 4, {7, 9, 11, 0}, 7},
        {{0xC1, 0xCA, 0xD8, 0xE0, 0xEF, 0xFE}, 0, {7, 9, 11, 0}, 6},  // unlisted single commands take no operand
        {{0x10, 0x2F, 0x35, 0x6A, 0xFE}, 0, {7, 9, 11, 0}, 5},        // nor do these numbered ones
    };
    for (const Case& c : cases) {
        const SequencePlayer p = player();
        p.script().set_value(0);
        for (u32 i = 0; i < kScriptVariables; ++i) p.set_variable(i, 0);
        p.set_variable(0, 7);
        p.set_variable(1, 9);
        p.set_variable(2, 11);
        step(c.script);
        EXPECT_EQ(p.script().value(), c.value) << ::testing::PrintToString(std::vector<u8>(c.script));
        EXPECT_EQ((std::vector<s8>{p.variable(0), p.variable(1), p.variable(2), p.variable(3)}), c.variables)
            << ::testing::PrintToString(std::vector<u8>(c.script));
        EXPECT_EQ(after(p), c.after);
        EXPECT_EQ(p.delay(), 1u);
    }
}

TEST_F(SequenceScriptTest, TempoAndTranspositionCommands) {
    struct Case {
        std::initializer_list<u8> script;
        u16 divisor;
        u16 tempo;
        s16 tempo_change;
        s16 transposition;
    };
    const Case cases[] = {
        {{0xDD, 0x00, 0xFE}, 20000, 1, 0, 0},
        {{0xDD, 0xFF, 0xFE}, 20000, 12240, 0, 0},
        {{0xDD, 0xFF, 0xFE}, 1000, 1000, 0, 0},
        {{0xDD, 0x02, 0xDC, 0xFE, 0xFE}, 20000, 96, -96, 0},
        {{0xDF, 0x05, 0xDE, 0xFE, 0xFE}, 20000, 0, 0, 3},
    };
    for (const Case& c : cases) {
        g.set(var::tempo_divisor, c.divisor);
        const SequencePlayer p = player();
        p.set_tempo_change(0);
        p.set_transposition(0);
        step(c.script);
        if (c.tempo != 0) {
            EXPECT_EQ(p.tempo(), c.tempo);
        }
        EXPECT_EQ(p.tempo_change(), c.tempo_change);
        EXPECT_EQ(p.transposition(), c.transposition);
    }
}

TEST_F(SequenceScriptTest, RandomValueTakesTheWordShiftedRightByTwo) {
    g.set(var::random_value, 0x12345678u);
    EXPECT_EQ(step({0xCE, 0x00, 0xFE}).script().value(), static_cast<s8>(0x9E));
    EXPECT_EQ(step({0xCE, 0x01, 0xFE}).script().value(), 0);
    EXPECT_EQ(step({0xCE, 0x07, 0xFE}).script().value(), static_cast<s8>((0x12345678u >> 2) % 7));
}

TEST_F(SequenceScriptTest, TheDynamicCallFollowsTheValueUnlessItIsUnsetOrTheStackIsFull) {
    w.fx.plant_bytes(kSeq + 0x40, {0x00, 0x30, 0x00, 0x50});
    w.fx.plant_bytes(kSeq + 0x50, {0xFE});
    const auto call_with = [&](u8 value, u8 depth) {
        const SequencePlayer p = player();
        p.set_flags(kPlayerEnabled);
        p.script().set_depth(depth);
        p.script().set_return_stack(0, 0);
        return step({0xCC, value, 0xCD, 0x00, 0x40, 0xFE});
    };
    SequencePlayer p = call_with(0x01, 0);
    EXPECT_EQ(after(p), 0x51u);
    EXPECT_EQ(p.script().depth(), 1u);
    EXPECT_EQ(p.script().return_stack(0), kSeq + 5);
    p = call_with(0xFF, 0);
    EXPECT_EQ(after(p), 6u);
    EXPECT_EQ(p.script().depth(), 0u);
    p = call_with(0x01, 3);
    EXPECT_EQ(after(p), 6u) << "the last level is kept free";
    EXPECT_EQ(p.script().depth(), 3u);
    p = call_with(0x01, 4);
    EXPECT_EQ(p.flags() & kPlayerEnabled, 0) << "a fifth level ends the script";
    EXPECT_EQ(p.script().depth(), 4u);
}

TEST_F(SequenceScriptTest, VariablesEightToFifteenReadUnsetAndWriteNothing) {
    const SequencePlayer p = player();
    const GuestAddr past = p.variable_addr(kScriptVariables);
    for (u32 i = 0; i < 12; ++i) g.write_u8(past + i, static_cast<u8>(0xA0 + i));
    const auto neighbours = [&] {
        std::vector<u8> bytes;
        for (u32 i = 0; i < 12; ++i) bytes.push_back(g.read_u8(past + i));
        return bytes;
    };
    const std::vector<u8> before = neighbours();
    std::vector<std::string> loads;
    w.fx.fake(fn::audio_slow_load_sequence).will([&](Guest&, u32 s, GuestAddr buffer, GuestAddr done) -> s32 {
        loads.push_back(hex(s) + " " + hex(buffer) + " " + hex(done));
        return 0;
    });
    step({0xCC, 0x55, 0x78, 0x7F, 0x88, 0xB8, 0x03, 0x01, 0x00, 0xBF, 0x04, 0x02, 0x00, 0xFE});
    EXPECT_EQ(neighbours(), before);
    EXPECT_EQ(p.script().value(), -1);
    EXPECT_EQ(after(p), 14u) << "the slow loads' operands are consumed";
    EXPECT_TRUE(loads.empty());
    step({0xCC, 0x04, 0x5C, 0xFE});
    EXPECT_EQ(p.script().value(), 5) << "an unset variable subtracts -1";
    step({0xB2, 0x03, 0x01, 0x00, 0xFE});
    EXPECT_EQ(loads, (std::vector<std::string>{hex(3) + " " + hex(kSeq + 0x100) + " " + hex(p.variable_addr(2))}));
}

TEST_F(SequenceScriptTest, FadeSetUpAndFadeToAVolume) {
    const SequencePlayer p = player();
    // After a reset the fade waits for the volume command, which fades in from silence.
    w.fx.call(fn::seq_player_reset, p.addr());
    EXPECT_EQ(p.fade_state(), kFadeInWaiting);
    p.set_fade_volume(0.5f);
    step({0xDA, 0x01, 0x00, 0x0A, 0xDB, 0x7F, 0xFE});
    EXPECT_EQ(p.fade_state(), kFadeNone);
    EXPECT_EQ(p.fade_time(), 10u);
    EXPECT_EQ(p.fade_timer(), 10u);
    EXPECT_FLOAT_EQ(p.fade_volume(), 0.0f);
    EXPECT_FLOAT_EQ(p.fade_step(), 0.1f);

    w.fx.call(fn::seq_player_reset, p.addr());
    p.set_fade_time(0);
    step({0xDB, 0x3F, 0xFE});
    EXPECT_EQ(p.fade_timer(), 0u);
    EXPECT_FLOAT_EQ(p.fade_volume(), 63.0f / 127.0f) << "no stored time: at once";

    p.set_fade_volume(1.0f);
    step({0xDA, 0x02, 0x00, 0x04, 0xDA, 0x00, 0x00, 0x09, 0xDB, 0x10, 0xFE});
    EXPECT_EQ(p.fade_state(), kFadeOutStop);
    EXPECT_EQ(p.fade_timer(), 4u);
    EXPECT_FLOAT_EQ(p.fade_step(), -0.25f);
    EXPECT_EQ(p.fade_time(), 0u) << "a fade-out keeps its course";

    p.set_fade_state(kFadeNone);
    step({0xDA, 0x02, 0x00, 0x00, 0xDA, 0x03, 0x00, 0x05, 0xFE});
    EXPECT_EQ(p.fade_state(), kFadeOutStop);
    EXPECT_EQ(p.fade_timer(), 0u);
    EXPECT_EQ(p.fade_step(), 0.0f);
    w.fx.call(fn::seq_player_sound_update, p.addr());
    EXPECT_NE(p.flags() & kPlayerEnabled, 0) << "a fade-out with no time stops nothing";
}

TEST_F(SequenceScriptTest, PlayerSettingsChannelsAndPools) {
    w.fx.plant_bytes(kSeq + 0x60, {0xFE});
    std::vector<std::string> calls;
    w.fx.fake(fn::audio_note_pool_release).will([&](Guest&, GuestAddr pool) { calls.push_back("release " + hex(pool)); });
    w.fx.fake(fn::audio_note_pool_fill).will([&](Guest&, GuestAddr pool, s32 n) { calls.push_back("fill " + hex(pool) + " " + std::to_string(n)); });
    const SequencePlayer p = step({0xD0, 0x02, 0xD1, 0x00, 0x10, 0xD2, 0x00, 0x20, 0xD3, 0x44, 0xD5, 0x81, 0xD9, 0x40,
                                   0xD6, 0x12, 0x34, 0xC5, 0xFF, 0xFE, 0xCC, 0x21, 0xC7, 0x03, 0x00, 0x70, 0x91, 0x00, 0x60,
                                   0xA2, 0x00, 0x03, 0xF0, 0xF1, 0x06, 0xFE});
    EXPECT_EQ(p.allocation_policy(), 2u);
    EXPECT_EQ(p.gate_table(), kSeq + 0x10);
    EXPECT_EQ(p.velocity_table(), kSeq + 0x20);
    EXPECT_EQ(p.mute_behaviour(), 0x44u);
    EXPECT_FLOAT_EQ(p.mute_volume_scale(), -127.0f / 127.0f);
    EXPECT_FLOAT_EQ(p.volume(), 64.0f / 127.0f);
    EXPECT_EQ(static_cast<s32>(p.script_counter()), -2);
    EXPECT_EQ(g.read_u8(kSeq + 0x70), 0x24u);
    // The started channels ran their first step, a wait, after the player's.
    EXPECT_EQ(channel(0, 1).script().pc(), kSeq + 0x61);
    EXPECT_EQ(channel(0, 2).script().pc(), kSeq + 35 + 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"release " + hex(p.note_pool_addr()), "release " + hex(p.note_pool_addr()),
                                               "fill " + hex(p.note_pool_addr()) + " 6"}));
    // Channel 1 runs; 0x01 says so, 0x40+n stops it and 0x0n sees that.
    step({0x01, 0x70, 0x41, 0x01, 0x71, 0xD4, 0xFE});
    EXPECT_EQ(p.variable(0), 0);
    EXPECT_EQ(p.variable(1), 1);
    EXPECT_NE(p.flags() & kPlayerMuted, 0);
}

TEST_F(SequenceScriptTest, StoppingTheScriptSkipsTheChannelsUntilAReset) {
    std::vector<GuestAddr> channels;
    w.fx.fake(fn::seq_channel_run_script).will([&](Guest&, GuestAddr c) { channels.push_back(c); });
    SequencePlayer p = step({0x90, 0x00, 0x10, 0xFE, 0xC6, 0xFE});
    EXPECT_EQ(channels.size(), 1u);
    p.set_delay(0);
    w.fx.call(fn::seq_player_run_script, p.addr());
    EXPECT_NE(p.flags() & kPlayerScriptStopped, 0);
    EXPECT_NE(p.flags() & kPlayerEnabled, 0);
    EXPECT_EQ(after(p), 5u);
    w.fx.call(fn::seq_player_run_script, p.addr());
    EXPECT_EQ(channels.size(), 1u) << "a stopped player runs no channels";
    EXPECT_EQ(after(p), 5u);
}

// --- the channel script ---

struct ChannelScriptTest : SequenceTest {
    SequencePlayer p = play(0, 0, {0xFE});
    SequenceChannel c = channel(0, 0);

    ChannelScriptTest() {
        // The operand kinds of the channel level's commands as the game's data has them.
        const std::pair<u8, u8> kinds[] = {
            {0xB0, 0x81}, {0xB2, 0x81}, {0xB3, 0x01}, {0xB7, 0x81}, {0xB8, 0x81}, {0xB9, 0x01}, {0xBA, 0x01},
            {0xBB, 0x42}, {0xBC, 0x81}, {0xBD, 0x01}, {0xC1, 0x01}, {0xC2, 0x81}, {0xC6, 0x01}, {0xC7, 0x42},
            {0xC8, 0x01}, {0xC9, 0x01}, {0xCA, 0x01}, {0xCB, 0x81}, {0xCC, 0x01}, {0xCD, 0x01}, {0xCE, 0x81},
            {0xCF, 0x81}, {0xD0, 0x01}, {0xD1, 0x01}, {0xD2, 0x01}, {0xD3, 0x01}, {0xD4, 0x01}, {0xD7, 0x01},
            {0xD8, 0x01}, {0xD9, 0x01}, {0xDA, 0x81}, {0xDB, 0x01}, {0xDC, 0x01}, {0xDD, 0x01}, {0xDE, 0x81},
            {0xDF, 0x01}, {0xE0, 0x01}, {0xE1, 0x03}, {0xE2, 0x03}, {0xE3, 0x01}, {0xE5, 0x01}, {0xE6, 0x01},
            {0xE7, 0x81}, {0xE8, 0x03}, {0xE9, 0x01}, {0xEB, 0x02}, {0xED, 0x01}, {0xEE, 0x01}, {0xF1, 0x01}};
        for (const auto& [command, kind] : kinds) g.write_u8(kOperandKinds + command, kind);
        w.fx.fake(fn::seq_layer_tick).will([](Guest&, GuestAddr) {});  // the layers' scripts are not under test
    }
    // Starts channel 0 on the script at kSeq + 0x100 and runs one step of it.
    SequenceChannel run(std::initializer_list<u8> script, s8 value = 0) {
        w.fx.plant_bytes(kSeq + 0x100, script);
        w.fx.call(fn::seq_channel_start, p.addr(), 0u, kSeq + 0x100);
        c.script().set_value(value);
        step();
        return c;
    }
    void step() { w.fx.call(fn::seq_channel_run_script, c.addr()); }
    u32 after() const { return c.script().pc() - (kSeq + 0x100); }
};

TEST_F(ChannelScriptTest, ADelayHandsOverToTheLayersForItsUpdates) {
    run({0x05, 0xCC, 0x09, 0x00, 0xCC, 0x0A, 0x01, 0xCC, 0x0B, 0xFE});
    EXPECT_EQ(c.delay(), 5u);
    EXPECT_EQ(after(), 1u);
    for (int i = 0; i < 4; ++i) step();
    EXPECT_EQ(after(), 1u) << "four updates wait";
    step();
    EXPECT_EQ(c.script().value(), 9);
    EXPECT_EQ(after(), 4u);
    step();
    EXPECT_EQ(c.script().value(), 10) << "0x00 resumes on the next update";
    step();
    EXPECT_EQ(c.script().value(), 11) << "and 0x01 too";
}

TEST_F(ChannelScriptTest, LayerSlotsStartReportAndFree) {
    w.fx.plant_bytes(kSeq + 0x40, {0x00, 0x50, 0x00, 0x60});
    run({0x78, 0x00, 0x02, 0x89, 0x00, 0x30, 0x80, 0x71, 0x82, 0x72, 0x91, 0x81, 0x73,
         0xC2, 0x00, 0x40, 0xCC, 0x01, 0x9C, 0xCC, 0xFF, 0x9D, 0x7E, 0x00, 0x00, 0x86, 0x74, 0xFE});
    const SequenceLayer l0 = g.view<SequenceLayer>(c.layer(0));
    ASSERT_NE(c.layer(0), 0u);
    EXPECT_EQ(l0.script().pc(), kSeq + 0x100 + 3 + 2);
    EXPECT_EQ(c.variable(1), 0) << "a playing layer";
    EXPECT_EQ(c.variable(2), -1) << "an empty slot";
    EXPECT_EQ(c.variable(3), -1) << "slot 1 was freed";
    EXPECT_EQ(g.view<SequenceLayer>(c.layer(4)).script().pc(), kSeq + 0x60);
    EXPECT_EQ(c.layer(5), 0u) << "value -1 starts no layer";
    EXPECT_EQ(c.variable(4), -1) << "slots 6 and 7 hold none";
    EXPECT_EQ(c.delay(), 1u);
    // A finished layer reads 1; with no free layer the slot stays empty and the script goes on.
    l0.set_flags(l0.flags() | kLayerFinished);
    while (w.fx.call(fn::audio_list_pop_back, kFreeLayerList) != 0) {
    }
    w.fx.plant_bytes(kSeq + 0x100, {0x80, 0x70, 0x7D, 0x00, 0x00, 0xCC, 0x05, 0xFE});
    c.script().set_pc(kSeq + 0x100);
    c.set_delay(0);
    step();
    EXPECT_EQ(c.variable(0), 1);
    EXPECT_EQ(c.layer(5), 0u);
    EXPECT_EQ(c.script().value(), 5);
}

TEST_F(ChannelScriptTest, DynamicTableCommandsDoNothingWithAnUnsetValue) {
    w.fx.plant_bytes(kSeq + 0x40, {0x00, 0x50, 0x00, 0x60});
    w.fx.plant_bytes(kSeq + 0x60, {0xFE});
    run({0xC2, 0x00, 0x40, 0xC5, 0xE4, 0x98, 0xFE}, -1);
    EXPECT_EQ(c.dynamic_table(), kSeq + 0x40);
    EXPECT_EQ(c.script().depth(), 0u);
    EXPECT_EQ(c.layer(0), 0u);
    EXPECT_EQ(after(), 7u);
    // With value 1, 0xE4 calls at depth 3 too, but a fifth level ends the script.
    w.fx.plant_bytes(kSeq + 0x100, {0xC2, 0x00, 0x40, 0xE4});
    for (const u8 depth : {u8{3}, u8{4}}) {
        w.fx.call(fn::seq_channel_start, p.addr(), 0u, kSeq + 0x100);
        c.script().set_value(1);
        c.script().set_depth(depth);
        step();
        if (depth == 3) {
            EXPECT_EQ(c.script().depth(), 4u);
            EXPECT_EQ(c.script().return_stack(3), kSeq + 0x104);
            EXPECT_EQ(c.script().pc(), kSeq + 0x61);
        } else {
            EXPECT_EQ(c.flags() & kChannelEnabled, 0);
        }
    }
    run({0xC2, 0x00, 0x40, 0xC5, 0xFE}, 1);
    EXPECT_EQ(c.dynamic_table(), kSeq + 0x60);
}

TEST_F(ChannelScriptTest, InstrumentsDrumsAndTones) {
    constexpr GuestAddr kInstrument = 0x80320000u;
    g.write_u8(kInstrument + 3, 0x21);
    g.write_u32(kInstrument + 4, 0x80320100u);
    w.fx.fake(fn::audio_instrument_get).will([&](Guest&, u32, u32 i) -> GuestAddr { return i == 4 ? kInstrument : 0; });
    struct Case {
        u8 byte;
        s16 instrument_or_tone;
        GuestAddr instrument;
        bool has_instrument;
    };
    const Case cases[] = {{0x7F, 0, 1, true}, {0x80, 0x80, 0, true}, {0x04, 5, kInstrument, true}, {0x05, 0, 0, false}};
    for (const Case& k : cases) {
        c.set_instrument(0x1234);
        run({0xC1, k.byte, 0xFE});
        EXPECT_EQ(c.instrument_or_tone(), k.instrument_or_tone) << int{k.byte};
        EXPECT_EQ(c.instrument(), k.byte == 0x05 ? 0u : k.instrument) << int{k.byte};
        EXPECT_EQ((c.flags() & kChannelHasInstrument) != 0, k.has_instrument) << int{k.byte};
    }
    run({0xC1, 0x04, 0xFE});
    EXPECT_EQ(c.adsr().envelope(), 0x80320100u);
    EXPECT_EQ(c.adsr().release_rate(), 0x21u);
}

TEST_F(ChannelScriptTest, BendVolumeAndPanCommands) {
    g.write_f32(kBendTable, 0.5f);
    g.write_f32(kBendTable + 4 * 128, 1.0f);
    g.write_f32(kFineBendTable + 4 * 1, 0.75f);
    c.set_change_flags(0);
    run({0xD3, 0x80, 0xFE});
    EXPECT_FLOAT_EQ(c.frequency_scale(), 0.5f);
    run({0xD3, 0x00, 0xFE});
    EXPECT_FLOAT_EQ(c.frequency_scale(), 1.0f);
    run({0xEE, 0x81, 0xFE});
    EXPECT_FLOAT_EQ(c.frequency_scale(), 0.75f);
    run({0xDE, 0x40, 0x00, 0xFE});
    EXPECT_FLOAT_EQ(c.frequency_scale(), 0.5f);
    run({0xE0, 0x80, 0xDF, 0x7F, 0xDD, 0x20, 0xDC, 0x30, 0xFE});
    EXPECT_FLOAT_EQ(c.volume_scale(), 1.0f);
    EXPECT_FLOAT_EQ(c.volume(), 1.0f);
    EXPECT_EQ(c.pan(), 0x20u);
    EXPECT_EQ(c.pan_weight(), 0x30u);
    EXPECT_EQ(c.change_flags(), kChannelFrequencyChanged | kChannelVolumeChanged | kChannelPanChanged);
    run({0xBD, 0xCC, 0xFE}, 3);
    EXPECT_EQ(c.script().value(), 3) << "0xBD consumed its operand";
    EXPECT_EQ(after(), 3u);
}

TEST_F(ChannelScriptTest, FontSelectCountsFromTheEndOfTheListAndTakesOnlyResidentFonts) {
    constexpr GuestAddr kFonts = 0x80321000u;
    g.set(var::sequence_font_map_ptr, kFonts);
    w.fx.plant_bytes(kFonts, {0x00, 0x04, 0x00, 0x04, 0x03, 0x0A, 0x0B, 0x0C});  // sequences 0 and 1: fonts 10, 11, 12
    std::vector<u32> searched;
    w.fx.fake(fn::audio_cache_search).will([&](Guest&, u32 kind, u32 selector, u32 id) -> GuestAddr {
        searched.push_back(id);
        return kind == 1 && selector == 2 && id != 11 ? 0x80400000u : 0;
    });
    c.set_font(1);
    p.set_default_font(255);
    run({0xC6, 0x07, 0xFE});
    EXPECT_EQ(c.font(), 7u) << "a player without a default font names fonts directly";
    p.set_default_font(3);
    p.set_sequence_id(1);
    run({0xC6, 0x00, 0xFE});
    EXPECT_EQ(c.font(), 12u) << "0 names the last";
    run({0xC6, 0x01, 0xFE});
    EXPECT_EQ(c.font(), 12u) << "font 11 is not resident";
    run({0xC6, 0x02, 0xFE});
    EXPECT_EQ(c.font(), 10u);
    EXPECT_EQ(searched, (std::vector<u32>{7, 12, 11, 10}));
}

TEST_F(ChannelScriptTest, ParameterRecordsSetEightFields) {
    w.fx.plant_bytes(kSeq + 0x80, {0x11, 0x02, 0x35, 0xFE, 0x40, 0x50, 0x60, 0x01});
    const auto fields = [&] {
        return std::vector<u32>{c.mute_behaviour(), c.allocation_policy(), c.note_priority(), c.release_priority(),
                                static_cast<u32>(c.transposition()), c.pan(), c.pan_weight(), c.reverb(), c.reverb_index()};
    };
    const std::vector<u32> expected{0x11, 0x02, 5, 3, static_cast<u32>(-2), 0x40, 0x50, 0x60, 1};
    c.set_change_flags(0);
    run({0xE7, 0x00, 0x80, 0xFE});
    EXPECT_EQ(fields(), expected);
    EXPECT_EQ(c.change_flags(), kChannelPanChanged);
    c.set_mute_behaviour(0);
    c.set_pan(0);
    run({0xE8, 0x11, 0x02, 0x35, 0xFE, 0x40, 0x50, 0x60, 0x01, 0xFE});
    EXPECT_EQ(fields(), expected);
    EXPECT_EQ(after(), 10u);
}

TEST_F(ChannelScriptTest, VariablesPastTheEightReadUnsetAndWriteNothing) {
    const SequenceChannel sibling = channel(0, 1);
    const GuestAddr past = c.variable_addr(kScriptVariables);
    const GuestAddr sibling_past = sibling.variable_addr(kScriptVariables);
    const auto neighbours = [&] {
        std::vector<u8> bytes;
        for (u32 i = 0; i < 4; ++i) bytes.push_back(g.read_u8(past + i));
        for (u32 i = 0; i < 4; ++i) bytes.push_back(g.read_u8(sibling_past + i));
        return bytes;
    };
    const std::vector<u8> before = neighbours();
    std::vector<GuestAddr> loads;
    w.fx.fake(fn::audio_slow_load_sample).will([&](Guest&, u32, u32, GuestAddr done) -> s32 {
        loads.push_back(done);
        return 0;
    });
    sibling.set_variable(2, 44);
    run({0x18, 0x31, 0x08, 0x31, 0x02, 0x58, 0x76, 0x41, 0x0A, 0x73, 0x41, 0x02, 0x74, 0x6F, 0x75, 0x12, 0xFE}, 6);
    EXPECT_EQ(neighbours(), before);
    EXPECT_EQ(sibling.variable(2), 6);
    EXPECT_EQ(c.variable(6), 7) << "6 - (-1)";
    EXPECT_EQ(c.variable(3), -1);
    EXPECT_EQ(c.variable(4), 6);
    EXPECT_EQ(c.variable(5), -1);
    EXPECT_EQ(loads, (std::vector<GuestAddr>{c.variable_addr(2)}));
    EXPECT_EQ(c.variable(2), -1) << "the slow load's done byte starts unset";
}

TEST_F(ChannelScriptTest, AHandWrittenSongSetsUpItsPlayerAndChannelsInOneTick) {
    w.fx.fake(fn::audio_notes_process).will([](Guest&) {});
    w.fx.fake(fn::audio_cache_search).will([](Guest&, u32, u32, u32 id) -> GuestAddr { return id == 2 ? 0x80400000u : 0; });
    g.set(var::tempo_divisor, u16{20000});
    // The sequence level enables channels 0 and 1, sets tempo, transposition
    // and a fade-in, starts channel 0, tells the game 5 and waits.
    const SequencePlayer song = play(0, 0, {0xD7, 0x00, 0x03, 0xDD, 0x50, 0xDF, 0xFE, 0xDA, 0x01, 0x00, 0x04, 0xDB, 0x7F,
                                           0x90, 0x00, 0x30, 0xCC, 0x05, 0x77, 0xFD, 0x20});
    song.set_fade_state(kFadeInWaiting);
    // Channel 0 picks font 2 and the drums, sets volume, pan and vibrato,
    // starts channel 1 and a layer, tells the game 9 and waits.
    w.fx.plant_bytes(kSeq + 0x30, {0xC6, 0x02, 0xC1, 0x7F, 0xDF, 0x7F, 0xDD, 0x40, 0xE1, 0x01, 0x02, 0x03, 0x21, 0x00,
                                   0x50, 0x88, 0x00, 0x60, 0xCC, 0x09, 0x73, 0xFD, 0x20});
    // Channel 1 tells the game 4.
    w.fx.plant_bytes(kSeq + 0x50, {0xCC, 0x04, 0x70, 0xFD, 0x20});
    w.fx.call(fn::seq_players_tick, 0);

    EXPECT_EQ(song.tempo(), 0x50u * 48);
    EXPECT_EQ(song.transposition(), -2);
    EXPECT_EQ(song.fade_state(), kFadeNone);
    EXPECT_EQ(song.fade_timer(), 3u) << "the tick's sound update took the first of four fade steps";
    EXPECT_EQ(song.delay(), 0x20u);
    const SequenceChannel c0 = channel(0, 0), c1 = channel(0, 1);
    EXPECT_EQ(c0.font(), 2u);
    EXPECT_EQ(c0.instrument(), 1u);
    EXPECT_NE(c0.flags() & kChannelHasInstrument, 0);
    EXPECT_FLOAT_EQ(c0.volume(), 1.0f);
    EXPECT_EQ(c0.pan(), 0x40u);
    EXPECT_EQ(c0.vibrato_rate_target(), 64u);
    EXPECT_EQ(c0.vibrato_rate_delay(), 48u);
    ASSERT_NE(c0.layer(0), 0u);
    EXPECT_EQ(g.view<SequenceLayer>(c0.layer(0)).script().pc(), kSeq + 0x60);
    EXPECT_NE(c1.flags() & kChannelEnabled, 0);
    EXPECT_EQ(c1.delay(), 0x20u) << "the sibling ran in the same tick";
    EXPECT_EQ(w.fx.call(fn::audio_read_player_var, 0u, 7u), 5);
    EXPECT_EQ(w.fx.call(fn::audio_read_channel_var, 0u, 0u, 3u), 9);
    EXPECT_EQ(w.fx.call(fn::audio_read_channel_var, 0u, 1u, 0u), 4);
}
