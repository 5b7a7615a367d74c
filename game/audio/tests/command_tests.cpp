// The command ring and the engine's command processing on the engine's real
// start-up: pushes, flushes and replies as the sound layer uses them, and
// each batch's effect on the players, channels and notes in guest memory.
#include <gtest/gtest.h>

#include <bit>
#include <tuple>
#include <vector>

#include "audio_world.h"
#include "game/audio/async_loads.h"
#include "game/audio/commands.h"
#include "game/audio/driver.h"
#include "game/audio/loading.h"
#include "game/audio/notes.h"
#include "game/audio/players.h"
#include "game/audio/reset.h"
#include "game/audio/tables.h"
#include "game/os_bridges.h"

namespace {

using namespace game;
using namespace game::audio;
namespace fn = game::audio::fn;
using game::audio::testing::AudioWorld;

constexpr GuestAddr kChannels = 0x80200000u;
constexpr u32 kChannelSize = 0xD4;
constexpr GuestAddr kValueWord = 0x80210000u;

u32 word(u8 op, u8 p1 = 0, u8 p2 = 0, u8 p3 = 0) {
    return static_cast<u32>(op) << 24 | static_cast<u32>(p1) << 16 | static_cast<u32>(p2) << 8 | p3;
}
u32 bits(f32 v) { return std::bit_cast<u32>(v); }

struct CommandWorld {
    AudioWorld w;
    Guest& g = w.g;

    CommandWorld() {
        w.plant_startup_data();
        w.start();
        for (u32 p = 0; p < 3; ++p) {
            for (u32 n = 0; n < kChannelsPerPlayer; ++n)
                player(p).set_channel(n, kChannels + (p * kChannelsPerPlayer + n) * kChannelSize);
        }
    }

    SequencePlayer player(u32 p) { return g.view<SequencePlayer>(sequence_player(p)); }
    SequenceChannel channel(u32 p, u32 n) { return g.view<SequenceChannel>(player(p).channel(n)); }
    void enable(u32 p) { player(p).set_flags(kPlayerEnabled); }

    void push(u32 command, u32 value) { w.fx.call(fn::audio_cmd_push_word, command, value); }
    s32 flush() { return w.fx.call(fn::audio_cmd_flush); }
    // Takes every flush message off the command queue, oldest first.
    std::vector<u32> take_messages() {
        std::vector<u32> messages = w.messages(kCommandQueue);
        g.write_u32(kCommandQueue + 0x08, 0);
        return messages;
    }
    void process(u32 message) { w.fx.call(fn::audio_process_command_batch, message); }
    // Pushes, flushes and runs one batch of commands.
    void run(const std::vector<std::pair<u32, u32>>& commands) {
        for (const auto& [c, v] : commands) push(c, v);
        ASSERT_EQ(flush(), 0);
        for (u32 m : take_messages()) process(m);
    }
    u8 write_index() { return g.get(var::ring_write_index); }
    u8 first_unsent() { return g.get(var::ring_first_unsent); }
    u32 slot_value(u32 i) { return g.view<AudioCommand>(ring_slot(i)).value(); }
};

struct CommandTest : ::testing::Test, CommandWorld {};

// --- the ring ---

TEST(CommandRing, HoldsAtMost255PendingCommandsAndLaterPushesAreLost) {
    struct Case {
        u32 pushes;
        u32 value_in_slot_255;  // 0: the slot was never written
    };
    for (const Case c : {Case{255, 0}, Case{256, 256}, Case{257, 257}}) {
        CommandWorld t;
        for (u32 i = 1; i <= c.pushes; ++i) t.push(word(0x47, 0), i);
        EXPECT_EQ(t.write_index(), 255) << c.pushes;
        EXPECT_EQ(t.flush(), 0);
        EXPECT_EQ(t.take_messages(), std::vector<u32>{0x00FFu}) << "the first 255 are announced";
        EXPECT_EQ(t.slot_value(0), 1u);
        EXPECT_EQ(t.slot_value(254), 255u);
        EXPECT_EQ(t.slot_value(255), c.value_in_slot_255) << "written, but never announced";
    }
}

TEST_F(CommandTest, AnEmptyFlushPostsAnEmptyBatchThatClearsTheStoppedFlag) {
    push(word(0x47, 0), 1);
    ASSERT_EQ(flush(), 0);
    take_messages();
    g.set(var::ring_batch_interrupted, 1);
    g.set(var::command_read_position, 1);
    EXPECT_EQ(flush(), 0);
    const std::vector<u32> messages = take_messages();
    EXPECT_EQ(messages, std::vector<u32>{0x0101u});
    process(messages[0]);
    EXPECT_EQ(g.get(var::ring_batch_interrupted), 0);
    EXPECT_EQ(player(0).tempo(), 0) << "nothing ran";
}

TEST_F(CommandTest, AFlushIntoAFullQueueKeepsItsCommandsForTheNextFlush) {
    for (u32 i = 0; i < 4; ++i) {
        push(word(0x47, 0), i);
        ASSERT_EQ(flush(), 0);
    }
    push(word(0x47, 0), 4);
    EXPECT_EQ(flush(), -1);
    EXPECT_EQ(first_unsent(), 4);
    const std::vector<u32> four = take_messages();
    EXPECT_EQ(four, (std::vector<u32>{0x0001u, 0x0102u, 0x0203u, 0x0304u}));
    push(word(0x47, 0), 5);
    EXPECT_EQ(flush(), 0);
    EXPECT_EQ(take_messages(), std::vector<u32>{0x0406u}) << "both stretches in one message";
}

TEST_F(CommandTest, AWriterThatLapsTheRingLosesItsNewestPushesInsteadOfOverwritingAnnouncedOnes) {
    for (u32 i = 1; i <= 255; ++i) push(word(0x46, 0, 0, 0), i << 24);
    ASSERT_EQ(flush(), 0);
    // The engine has not run; the writer goes on.
    push(word(0x47, 0), 1000);
    push(word(0x47, 0), 2000);
    push(word(0x47, 0), 3000);
    EXPECT_EQ(slot_value(255), 1000u);
    EXPECT_EQ(g.view<AudioCommand>(ring_slot(0)).op(), 0x46) << "the announced command survives";
    EXPECT_EQ(slot_value(0), 1u << 24);
    EXPECT_EQ(write_index(), 0);

    // Once the engine read the batch, pushing goes on normally.
    for (u32 m : take_messages()) process(m);
    EXPECT_EQ(player(0).variable(0), -1) << "the last of the 255 (0xFF) applied";
    push(word(0x47, 0), 4000);
    EXPECT_EQ(slot_value(0), 4000u);
    ASSERT_EQ(flush(), 0);
    for (u32 m : take_messages()) process(m);
    EXPECT_EQ(player(0).tempo(), static_cast<u16>(4000 * 48));
}

// While the engine reads nothing (a reset under way), the ring fills to all
// 256 slots whatever the sizes of the flushes that announced them; then every
// push is lost until the engine has read, and the engine reads all 256.
TEST(CommandRing, ALappingWriterStopsAtTheOldestUnreadCommandAfterFlushesOfAnySize) {
    const std::vector<std::vector<u32>> cases = {{200, 56}, {100, 100, 56}, {128, 128}, {1, 255},
                                                 {255, 1},  {10, 20},       {250},      {60, 70, 80}};
    for (const std::vector<u32>& flushes : cases) {
        SCOPED_TRACE(::testing::PrintToString(flushes));
        CommandWorld t;
        u32 value = 0;
        for (const u32 n : flushes) {
            for (u32 i = 0; i < n; ++i) t.push(word(0x47, 0), ++value);
            ASSERT_EQ(t.flush(), 0);
        }
        // The rest of the ring takes pending commands; three more are lost.
        while (value < 256 + 3) t.push(word(0x47, 0), ++value);
        EXPECT_EQ(t.write_index(), 0);
        for (u32 i = 0; i < 256; ++i) ASSERT_EQ(t.slot_value(i), i + 1) << "slot " << i;
        ASSERT_EQ(t.flush(), 0);
        for (const u32 m : t.take_messages()) t.process(m);
        for (u32 i = 0; i < 256; ++i) ASSERT_EQ(t.g.view<AudioCommand>(ring_slot(i)).op(), 0) << "unread slot " << i;
        t.push(word(0x47, 0), 1000);
        EXPECT_EQ(t.slot_value(0), 1000u) << "pushing goes on once the engine has read";
    }
}

TEST_F(CommandTest, ThePushVariantsPlaceTheirValues) {
    w.fx.call(fn::audio_cmd_push_byte, word(0x0A, 0, 3), 0x80u);
    w.fx.call(fn::audio_cmd_push_half, word(0x90, 1), 0x8001u);
    w.fx.call(fn::audio_cmd_push_word_copy, word(0x47, 0), 7u);
    w.fx.call(fn::audio_cmd_push_nothing, u8{1}, u8{2}, u8{3});
    w.fx.call(fn::audio_cmd_push_nothing_zero);
    g.write_u32(kValueWord, 0x12345678u);
    w.fx.call(fn::audio_cmd_push, word(0x49, 0), kValueWord);
    EXPECT_EQ(slot_value(0), 0x80000000u);
    EXPECT_EQ(slot_value(1), 0x80010000u);
    EXPECT_EQ(slot_value(2), 7u);
    EXPECT_EQ(g.read_u32(ring_slot(3)), 0xFA010203u);
    EXPECT_EQ(slot_value(3), 1u);
    EXPECT_EQ(g.read_u32(ring_slot(4)), 0xFA000000u);
    EXPECT_EQ(slot_value(4), 0u);
    EXPECT_EQ(slot_value(5), 0x12345678u);

    enable(0);
    ASSERT_EQ(flush(), 0);
    for (u32 m : take_messages()) process(m);
    EXPECT_EQ(channel(0, 3).vibrato_extent_target(), 1024);
    EXPECT_EQ(channel(0, 3).vibrato_extent_delay(), 1);
    EXPECT_EQ(g.get(var::channel_masks).mask(1), 0x8001);
    EXPECT_EQ(g.view<AudioCommand>(ring_slot(3)).op(), 0) << "the engine ignores 0xFA and consumes it";
}

TEST_F(CommandTest, APollTakesOneReplyAndAnswersWhetherItIsTheResetOfThePendingPreset) {
    g.set(var::reset_preset, 2);
    EXPECT_EQ(w.fx.call(fn::audio_poll_reply), 0) << "nothing waits";
    w.fx.call(game::os::fn::send_message, kReplyQueue, 1u, os::kNoBlock);
    EXPECT_EQ(w.fx.call(fn::audio_poll_reply), 0) << "another preset's reply";
    EXPECT_TRUE(w.messages(kReplyQueue).empty()) << "and it is lost";
    w.fx.call(game::os::fn::send_message, kReplyQueue, 2u, os::kNoBlock);
    EXPECT_EQ(w.fx.call(fn::audio_poll_reply), 1);
    w.fx.call(game::os::fn::send_message, kReplyQueue, 2u, os::kNoBlock);
    w.fx.call(fn::audio_drain_replies);
    EXPECT_TRUE(w.messages(kReplyQueue).empty());
}

TEST(CommandRing, AResetRequestIsSentMergedDroppedOrQueuedBehindTheRunningReset) {
    struct Case {
        const char* name;
        u8 state;
        u8 pending_preset;
        s32 result;
        std::vector<u32> sent;  // flush messages
        bool waited;
    };
    const Case cases[] = {
        {"idle", kResetNone, 0, 0, {0x0002u}, false},  // the pending command goes along
        {"same preset under way", kResetStopPlayers, 1, 0, {}, false},
        {"another preset, early in a reset", kResetFade, 3, 0, {}, false},
        {"another preset, near the end", kResetSilence, 3, 0, {0x0102u}, true},
    };
    for (const Case& c : cases) {
        CommandWorld t;
        bool waited = false;
        t.w.fx.fake(game::os::fn::recv_message).will([&](Guest& gg, GuestAddr q, GuestAddr, u32 block) -> s32 {
            if (block) {
                EXPECT_EQ(q, kReplyQueue);
                waited = true;
                return 0;
            }
            // Replies are drained before and after the wait.
            gg.write_u32(q + 0x08, 0);
            return -1;
        });
        t.push(word(0x47, 0), 9);  // pending when the request comes
        t.g.set(var::reset_state, c.state);
        t.g.set(var::reset_preset, c.pending_preset);
        EXPECT_EQ(t.w.fx.call(fn::audio_send_sync_command, 1u), c.result) << c.name;
        EXPECT_EQ(waited, c.waited) << c.name;
        const std::vector<u32> sent = t.take_messages();
        EXPECT_EQ(sent, c.sent) << c.name;
        if (c.state != kResetNone) {
            EXPECT_EQ(t.first_unsent(), t.write_index()) << c.name << ": the pending commands are dropped";
        }
        if (!sent.empty()) {
            EXPECT_EQ(t.g.read_u32(ring_slot(1)), kOpResetRequest) << c.name;
            EXPECT_EQ(t.slot_value(1), 1u) << c.name;
        }
    }
}

TEST_F(CommandTest, TheEngineStopRequestsPresetZeroAndLeavesTheResetStateIdle) {
    w.fx.call(fn::audio_engine_stop);
    EXPECT_EQ(g.get(var::stop_counter), 1u);
    EXPECT_EQ(g.get(var::reset_state), kResetNone);
    EXPECT_EQ(take_messages(), std::vector<u32>{0x0001u});
    EXPECT_EQ(g.read_u32(ring_slot(0)), kOpResetRequest);
    EXPECT_EQ(slot_value(0), 0u);
}

TEST_F(CommandTest, VariableReadsAnswerMinusOneForDisabledPlayersAndIndicesOutOfRange) {
    enable(0);
    channel(0, 15).set_variable(0, 5);
    channel(0, 15).set_variable(1, -1);
    channel(1, 15).set_variable(0, 7);
    player(2).set_variable(7, 9);
    struct Case {
        u32 player, channel, variable;
        s32 expected;
    };
    for (const Case c : {Case{0, 15, 0, 5}, Case{0, 15, 1, -1}, Case{1, 15, 0, -1}, Case{3, 0, 0, -1}, Case{0, 16, 0, -1},
                         Case{0, 15, 8, -1}}) {
        EXPECT_EQ(w.fx.call(fn::audio_read_channel_var, c.player, c.channel, c.variable), c.expected)
            << c.player << "/" << c.channel << "/" << c.variable;
    }
    EXPECT_EQ(w.fx.call(fn::audio_read_player_var, 2u, 7u), 9) << "no enabled check";
    EXPECT_EQ(w.fx.call(fn::audio_read_player_var, 3u, 0u), -1);
    EXPECT_EQ(w.fx.call(fn::audio_read_player_var, 2u, 8u), -1);
}

TEST_F(CommandTest, TheLoadQueueAndTheFontListAndTheFrameCallbackAreReachable) {
    EXPECT_EQ(w.fx.call(fn::audio_poll_load_message, kValueWord), 0u);
    EXPECT_EQ(g.read_u32(kValueWord), 0u);
    w.fx.call(game::os::fn::send_message, kAsyncLoadQueue.queue, 0x05ABCDEFu, os::kNoBlock);
    EXPECT_EQ(w.fx.call(fn::audio_poll_load_message, kValueWord), 5u);
    EXPECT_EQ(g.read_u32(kValueWord), 0xABCDEFu);

    auto& fonts = w.fx.fake(fn::audio_sequence_fonts).will([](Guest&, u32, GuestAddr) { return 0x80123450u; });
    EXPECT_EQ(w.fx.call(fn::audio_sequence_font_list, 7u, kValueWord), 0x80123450u);
    EXPECT_EQ(fonts.calls(), (std::vector<std::tuple<u32, GuestAddr>>{{7, kValueWord}}));

    w.fx.call(fn::audio_set_frame_callback, 0x80012340u);
    EXPECT_EQ(g.get(var::frame_callback), 0x80012340u);
    w.fx.call(fn::audio_clear_frame_callback);
    EXPECT_EQ(g.get(var::frame_callback), 0u);
}

// --- the command processing ---

TEST_F(CommandTest, ABatchStopSplitsTheBatchAndTheRestRunsWithTheNextMessage) {
    enable(0);
    push(word(0x47, 0), 1);
    push(kOpBatchStop << 24, 0);
    push(word(0x48, 0), 0xFE000000u);
    ASSERT_EQ(flush(), 0);
    process(take_messages()[0]);
    EXPECT_EQ(player(0).tempo(), 48);
    EXPECT_EQ(player(0).transposition(), 0) << "after the stop";
    EXPECT_EQ(g.get(var::ring_batch_interrupted), 1);
    EXPECT_EQ(g.view<AudioCommand>(ring_slot(1)).op(), kOpBatchStop) << "the stop keeps its operation";
    EXPECT_EQ(g.view<AudioCommand>(ring_slot(0)).op(), 0);

    push(word(0x49, 0), 2);
    ASSERT_EQ(flush(), 0);
    // A first index that disagrees is ignored: the batch goes on where it stopped.
    process((take_messages()[0] & 0xFFu) | 0x3000u);
    EXPECT_EQ(player(0).transposition(), -2);
    EXPECT_EQ(player(0).tempo_change(), 96);
    EXPECT_EQ(g.get(var::ring_batch_interrupted), 0);
}

TEST_F(CommandTest, ChannelAndPlayerCommandsChangeTheirFields) {
    enable(0);
    const SequenceChannel c = channel(0, 2);
    c.set_pan(64);
    c.set_reverb(9);
    c.set_flags(0x80);
    run({{word(0x03, 0, 2), 0xFF000000u},  // pan -1: read signed, never equal to a stored pan
         {word(0x05, 0, 2), 0x09000000u},  // the same reverb
         {word(0x06, 0, 2, 3), 0x2A000000u},
         {word(0x06, 0, 2, 8), 0x2B000000u},  // no ninth variable
         {word(0x08, 0, 2), 0x01000000u},
         {word(0x09, 0, 2), 0x28000000u},
         {word(0x0B, 0, 2), 0x03000000u},
         {word(0x46, 0, 0, 2), 0x7F000000u},
         {word(0x46, 0, 0, 8), 0x11000000u},
         {word(0x47, 0), 120},
         {word(0x48, 0), 0xF4000000u},
         {word(0x49, 0), static_cast<u32>(-2)},
         {word(0x41, 0), bits(0.5f)}});
    EXPECT_EQ(c.pan(), 0xFF);
    EXPECT_EQ(c.change_flags(), kChannelPanChanged);
    EXPECT_EQ(c.reverb(), 9);
    EXPECT_EQ(c.variable(3), 42);
    EXPECT_EQ(g.read_u8(c.addr() + 0xCC + 8), 0) << "past the variables";
    EXPECT_EQ(c.flags(), 0x90);
    EXPECT_EQ(c.mute_behaviour(), 0x28);
    EXPECT_EQ(c.vibrato_rate_target(), 96);
    EXPECT_EQ(c.vibrato_rate_delay(), 1);
    const SequencePlayer p = player(0);
    EXPECT_EQ(p.variable(2), 127);
    EXPECT_EQ(g.read_u8(p.addr() + 0x154 + 8), 0) << "a ninth player variable is ignored";
    EXPECT_EQ(p.tempo(), 120 * 48);
    EXPECT_EQ(p.transposition(), -12);
    EXPECT_EQ(p.tempo_change(), -96);
    EXPECT_FLOAT_EQ(p.volume(), 0.5f);
    EXPECT_EQ(p.flags(), kPlayerEnabled | kPlayerVolumePending);
}

TEST_F(CommandTest, AFloatChangeMarksTheChannelOnlyWhenTheValueDiffers) {
    enable(0);
    const SequenceChannel c = channel(0, 0);
    run({{word(0x01, 0, 0), bits(0.75f)}});
    EXPECT_EQ(c.change_flags(), kChannelVolumeChanged);
    c.set_change_flags(0);
    run({{word(0x01, 0, 0), bits(0.75f)}, {word(0x04, 0, 0), bits(0.0f)}});
    EXPECT_EQ(c.change_flags(), 0) << "the same volume scale, the same frequency scale";
    run({{word(0x04, 0, 0), bits(std::bit_cast<f32>(0x7FC00000u))}});
    EXPECT_EQ(c.change_flags(), kChannelFrequencyChanged) << "a NaN always counts as a change";
}

TEST_F(CommandTest, ChannelCommandsNeedAnEnabledPlayerInRangeAndReachTheMaskedChannels) {
    run({{word(0x02, 0, 0), bits(0.5f)}});
    EXPECT_FLOAT_EQ(channel(0, 0).volume(), 0.0f) << "a disabled player";
    enable(0);
    run({{word(0x47, 3), 1}, {word(0x02, 0, 16), bits(0.5f)}});
    for (u32 n = 0; n < kChannelsPerPlayer; ++n) EXPECT_FLOAT_EQ(channel(0, n).volume(), 0.0f) << n;

    run({{word(0x90, 0), 0x80010000u}, {word(0x02, 0, 0xFF), bits(0.5f)}});
    for (u32 n = 0; n < kChannelsPerPlayer; ++n)
        EXPECT_FLOAT_EQ(channel(0, n).volume(), n == 0 || n == 15 ? 0.5f : 0.0f) << n;
    run({{word(0x90, 0), 0}, {word(0x02, 0, 0xFF), bits(0.25f)}});
    EXPECT_FLOAT_EQ(channel(0, 0).volume(), 0.5f) << "mask 0 reaches no channel";
}

TEST_F(CommandTest, FadesToAVolumeToAShareAndBack) {
    const SequencePlayer p = player(0);
    p.set_fade_volume(0.5f);
    run({{word(0x4A, 0, 127), 100}});
    EXPECT_FLOAT_EQ(p.fade_step(), 0.005f);
    EXPECT_EQ(p.fade_timer(), 100);
    EXPECT_FLOAT_EQ(p.saved_fade_volume(), 0.5f);

    run({{word(0x4A, 0, 0), 0}});
    EXPECT_FLOAT_EQ(p.fade_volume(), 0.0f) << "0 ticks jumps to the target";
    p.set_fade_volume(0.8f);
    run({{word(0x4B, 0, 50), 0}});
    EXPECT_FLOAT_EQ(p.fade_volume(), 0.4f);
    EXPECT_FLOAT_EQ(p.saved_fade_volume(), 0.8f);
    run({{word(0x4C, 0), 4}});
    EXPECT_FLOAT_EQ(p.fade_step(), 0.1f);
    run({{word(0x4C, 0), 0}});
    EXPECT_FLOAT_EQ(p.fade_volume(), 0.8f);
}

TEST_F(CommandTest, APlayerFadingOutToStopIgnoresFadesAndADisabledPlayerIgnoresAStop) {
    run({{word(0x83, 0), 0}});
    EXPECT_TRUE(w.disabled_players().empty()) << "a disabled player";

    enable(1);
    const SequencePlayer p = player(1);
    p.set_fade_volume(0.6f);
    run({{word(0x83, 1), 3}});
    EXPECT_EQ(p.fade_state(), kFadeOutStop);
    EXPECT_EQ(p.fade_timer(), 3);
    EXPECT_FLOAT_EQ(p.fade_step(), -0.2f);
    run({{word(0x4A, 1, 127), 10}, {word(0x4B, 1, 50), 0}, {word(0x4C, 1), 5}});
    EXPECT_FLOAT_EQ(p.fade_volume(), 0.6f);
    EXPECT_EQ(p.fade_timer(), 3);
    EXPECT_FLOAT_EQ(p.fade_step(), -0.2f);

    w.fx.call(fn::seq_player_fade_out_stop, 1u, 0u);
    EXPECT_EQ(p.fade_timer(), 1) << "0 ticks stops on the next tick";
    EXPECT_FLOAT_EQ(p.fade_step(), -0.6f);

    run({{word(0x83, 1), 0}});
    EXPECT_EQ(w.disabled_players(), std::vector<GuestAddr>{sequence_player(1)});
}

TEST_F(CommandTest, GlobalCommandsStartLoadAndSetTheEnginesModes) {
    auto& loads = w.fx.fake(fn::audio_load_sequence_assets);
    auto& starts = w.fx.fake(fn::seq_start).will([](Guest&, u32, u32, u32) { return 1; });
    auto& skips = w.fx.fake(fn::seq_start_skip_ticks);
    auto& samples = w.fx.fake(fn::audio_load_instrument_samples);
    auto& banks = w.fx.fake(fn::audio_load_bank_async);
    auto& fonts = w.fx.fake(fn::audio_load_sequence_fonts_async);
    auto& discards = w.fx.fake(fn::audio_discard_sequence_fonts);
    run({{word(0x81, 0, 12), 0},
         {word(0x82, 2, 13, 7), 30},
         {word(0x88, 1, 14), 0},
         {word(0x85, 0, 15), 40},
         {word(0xF3, 4, 127, 9), 0},
         {word(0xF4, 5, 2, 0xAB), 0},
         {word(0xF5, 6, 3, 0xCD), 0},
         {word(0xF6, 0, 16), 0},
         {word(0xF0), 0x103u},
         {word(0xFB), 0x80012340u},
         {word(0x82, 3, 20), 0}});  // player 3 is past the count
    EXPECT_EQ(loads.calls(), (std::vector<std::tuple<u32, u32>>{{12, 3}}));
    EXPECT_EQ(starts.calls(), (std::vector<std::tuple<u32, u32, u32>>{{2, 13, 7}, {1, 14, 0}}));
    EXPECT_EQ(skips.calls(), (std::vector<std::tuple<u32, u32, u32>>{{0, 15, 40}}));
    EXPECT_EQ(samples.calls(), (std::vector<std::tuple<u32, u32, u32>>{{4, 127, 9}}));
    EXPECT_EQ(banks.calls(), (std::vector<std::tuple<u32, u32, u32, GuestAddr>>{{5, 2, 0xAB, kAsyncLoadQueue.queue}}));
    EXPECT_EQ(fonts.calls(), (std::vector<std::tuple<u32, u32, u32, GuestAddr>>{{6, 3, 0xCD, kAsyncLoadQueue.queue}}));
    EXPECT_EQ(discards.calls(), (std::vector<std::tuple<u32>>{{16}}));
    EXPECT_EQ(g.get(var::sound_mode), 3);
    EXPECT_EQ(g.get(var::frame_callback), 0x80012340u);

    // The start with a fade-in leaves player 2 silent until its sequence fades it in.
    EXPECT_EQ(player(2).fade_state(), kFadeInWaiting);
    EXPECT_EQ(player(2).fade_time(), 30);
    EXPECT_EQ(player(2).fade_timer(), 30);
    EXPECT_EQ(player(1).fade_state(), kFadeNone) << "no fade-in without ticks";

    run({{word(0xF9), 0x102u}});
    EXPECT_EQ(g.get(var::reset_state), kResetStopPlayers);
    EXPECT_EQ(g.get(var::reset_preset), 2);
}

TEST_F(CommandTest, MuteAndUnmuteEveryPlayerAndAnUnmuteCanEndTheNotesOfChannelsThatAskForIt) {
    constexpr GuestAddr kLayers = 0x80220000u;
    const GuestAddr notes = g.get(var::notes);
    ASSERT_GE(g.get(var::note_count), 4);
    // Note 0 plays on channel 0 (ends on unmute), note 1 on channel 1 (does
    // not), note 2 on channel 0 but releasing, note 3 is free.
    channel(0, 0).set_mute_behaviour(kMuteEndsNotes);
    channel(0, 1).set_mute_behaviour(kMuteScalesVolume);
    for (u32 i = 0; i < 4; ++i) {
        const AudioNote n = g.view<AudioNote>(notes, i);
        const GuestAddr layer = kLayers + 0x60 * i;
        g.view<SequenceLayer>(layer).set_channel(player(0).channel(i == 1 ? 1 : 0));
        n.set_layer(layer);
        n.set_release_state(i == 2 ? 1 : 0);
        n.sub_record().set_word(i == 3 ? 0u : kSubRecordEnabled);
    }
    auto finished = [&] {
        std::vector<bool> f;
        for (u32 i = 0; i < 4; ++i) f.push_back((g.view<AudioNote>(notes, i).sub_record().word() & kSubRecordFinished) != 0);
        return f;
    };

    run({{word(0xF1), 0}});
    for (u32 p = 0; p < 3; ++p) EXPECT_EQ(player(p).flags(), kPlayerMuted | kPlayerVolumePending) << p;
    run({{word(0xF2), 0}});
    EXPECT_EQ(finished(), (std::vector<bool>{false, false, false, false}));
    for (u32 p = 0; p < 3; ++p) EXPECT_EQ(player(p).flags(), kPlayerVolumePending) << p;
    run({{word(0xF1), 0}, {word(0xF2), 1}});
    EXPECT_EQ(finished(), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(player(0).flags(), kPlayerVolumePending);
}

}  // namespace
