// The synthesis driver as command words: how a frame is cut into ticks, the
// order of reverbs and voices, the words of every tick, and the guard that
// keeps a frame within its command list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "audio_world.h"
#include "game/audio/notes.h"
#include "game/audio/players.h"
#include "game/audio/sequence_tick.h"

namespace {

using namespace game;
using namespace game::audio;
namespace fn = game::audio::fn;  // the engine's callees, not the OS routines of game::fn
using game::audio::testing::AudioWorld;
using game::audio::testing::Preset;
using game::audio::testing::ReverbSetup;

constexpr GuestAddr kOutput = 0x80300000u;
constexpr GuestAddr kCount = 0x80310000u;

// Stand-ins write one marker command each: w0 = 0xEE000000 | what << 16 | index, w1 = tick.
enum Marker : u32 { kVoice = 1, kRingLoad = 2, kFilters = 3, kRingSave = 4, kFeed = 5 };
constexpr u32 marker(Marker what, u32 index) { return 0xEE000000u | what << 16 | index; }

struct Command {
    u32 w0, w1;
    bool operator==(const Command&) const = default;
};
void PrintTo(const Command& c, std::ostream* os) {
    char text[32];
    std::snprintf(text, sizeof text, "{%08X %08X}", c.w0, c.w1);
    *os << text;
}

struct SynthesisTest : ::testing::Test {
    AudioWorld w;
    Guest& g = w.g;
    std::vector<s32> player_ticks;
    std::vector<std::tuple<s32, s32, s32>> ring_items;  // (n, t, j)

    explicit SynthesisTest(const Preset& p = Preset{}, std::vector<ReverbSetup> reverbs = {}) {
        w.plant_reverbs(reverbs);
        w.plant_startup_data(p);
        w.start();
        w.fx.fake(fn::seq_players_tick).will([this](Guest&, s32 left) { player_ticks.push_back(left); });
        w.fx.fake(fn::audio_reverb_ring_item).will([this](Guest&, s32 n, s32 t, s32 j) {
            ring_items.emplace_back(n, t, j);
        });
        w.fx.fake(fn::audio_voice_synthesize)
            .will([](Guest& gg, s32 note, GuestAddr, GuestAddr, GuestAddr, s32, GuestAddr c, s32 t) {
                return put(gg, c, marker(kVoice, static_cast<u32>(note)), static_cast<u32>(t));
            });
        w.fx.fake(fn::audio_reverb_ring_load).will([](Guest& gg, GuestAddr c, s32, s32 j, s32 t) {
            return put(gg, c, marker(kRingLoad, static_cast<u32>(j)), static_cast<u32>(t));
        });
        w.fx.fake(fn::audio_reverb_filters).will([](Guest& gg, GuestAddr c, s32, s32 j) {
            return put(gg, c, marker(kFilters, static_cast<u32>(j)), 0);
        });
        w.fx.fake(fn::audio_reverb_ring_save).will([](Guest& gg, GuestAddr c, s32 j, s32 t) {
            return put(gg, c, marker(kRingSave, static_cast<u32>(j)), static_cast<u32>(t));
        });
        w.fx.fake(fn::audio_reverb_feed).will([](Guest& gg, GuestAddr c, s32 j, s32 t) {
            return put(gg, c, marker(kFeed, static_cast<u32>(j)), static_cast<u32>(t));
        });
    }

    static GuestAddr put(Guest& gg, GuestAddr c, u32 w0, u32 w1) {
        gg.write_u32(c, w0);
        gg.write_u32(c + 4, w1);
        return c + 8;
    }

    // Note n plays in every tick of the frame, feeding reverb `reverb`.
    void play(s32 n, u32 reverb) {
        const u32 word = kSubRecordEnabled | reverb << 21;
        g.view<AudioNote>(g.get(var::notes), static_cast<u32>(n)).sub_record().set_word(word);
        for (s32 t = 0; t < g.get(var::updates_per_task); ++t)
            g.view<NoteSubRecord>(g.get(var::note_sub_records), static_cast<u32>(t * g.get(var::note_count) + n))
                .set_word(word);
    }

    // Runs the driver over the task's first command list and returns its commands.
    std::vector<Command> frame(s32 length) {
        const GuestAddr list = g.get(var::command_buffers).buffer(0);
        g.set(var::command_pointer, list);
        const GuestAddr end = w.fx.call(fn::audio_synthesize_frame, list, kCount, kOutput, length);
        EXPECT_EQ(g.read_u32(kCount), (end - list) / 8);
        std::vector<Command> out;
        for (GuestAddr c = list; c < end; c += 8) out.push_back({g.read_u32(c), g.read_u32(c + 4)});
        return out;
    }

    // The commands that end tick with n samples written to `output`.
    static std::vector<Command> tick_end(u32 n, GuestAddr output) {
        return {{0x0D000000u | ((2 * n >> 4) & 0xFF) << 16 | 0x03C0, 0x09400AE0},
                {0x15000000u | ((2 * n >> 3) & 0xFF) << 16 | 0x03C0, output - 0x80000000u}};
    }
    static constexpr Command kClear{0x02000940, 0x340};
};

TEST_F(SynthesisTest, AFrameIsCutIntoTicks) {
    const struct {
        s16 ticks;
        s32 length;
        std::vector<u32> split;
    } cases[] = {
        {1, 300, {300}},           {3, 528, {176, 176, 176}},  // within the band: the nominal count
        {3, 560, {184, 184, 192}},                             // above it: the largest, the last takes the rest
        {3, 500, {168, 168, 164}},                             // below it: the smallest
        {3, 540, {176, 176, 188}},
    };
    for (const auto& c : cases) {
        g.set(var::updates_per_task, c.ticks);
        player_ticks.clear();
        std::vector<Command> expected;
        GuestAddr out = kOutput;
        for (const u32 n : c.split) {
            expected.push_back(kClear);
            for (const Command& e : tick_end(n, out)) expected.push_back(e);
            out += 4 * n;
        }
        EXPECT_EQ(frame(c.length), expected) << c.length;
        std::vector<s32> countdown;
        for (s32 i = c.ticks - 1; i >= 0; --i) countdown.push_back(i);
        EXPECT_EQ(player_ticks, countdown) << "the players advance once per tick before any command";
    }
    EXPECT_EQ(g.get(var::loaded_codebook), 0u);
}

TEST_F(SynthesisTest, WithoutReverbsEveryPlayingNoteIsSynthesisedInNoteOrder) {
    g.set(var::loaded_codebook, 0x80123450);
    play(5, 0);
    play(2, 3);
    play(9, 0);
    // Note 7 plays only in its own record: not in this frame's ticks.
    g.view<AudioNote>(g.get(var::notes), 7).sub_record().set_word(kSubRecordEnabled);
    const std::vector<Command> commands = frame(528);
    ASSERT_EQ(commands.size(), 3u * 6);
    for (u32 t = 0; t < 3; ++t) {
        EXPECT_EQ(commands[6 * t], kClear);
        EXPECT_EQ(commands[6 * t + 1], (Command{marker(kVoice, 2), t}));
        EXPECT_EQ(commands[6 * t + 2], (Command{marker(kVoice, 5), t}));
        EXPECT_EQ(commands[6 * t + 3], (Command{marker(kVoice, 9), t}));
    }
    EXPECT_EQ(g.get(var::loaded_codebook), 0u);
}

TEST_F(SynthesisTest, ANewNoteLosesItsInitFlagAndASilentOneItsTickRecord) {
    play(3, 0);
    const AudioNote playing = g.view<AudioNote>(g.get(var::notes), 3);
    playing.sub_record().set_word(kSubRecordEnabled | kSubRecordNeedsInit);
    playing.sub_record().set_ratio_index(0x44);
    const NoteSubRecord silent_tick = g.view<NoteSubRecord>(g.get(var::note_sub_records), 4);  // note 4, tick 0
    silent_tick.set_word(kSubRecordEnabled | 0x123);
    w.fx.call(fn::audio_notes_tick_start, 0);
    EXPECT_EQ(playing.sub_record().word(), kSubRecordEnabled);
    EXPECT_EQ(playing.sub_record().ratio_index(), 0);
    EXPECT_EQ(silent_tick.word(), 0x123u);
}

struct TwoReverbTest : SynthesisTest {
    static Preset preset() {
        Preset p;
        p.reverbs = 2;
        return p;
    }
    static std::vector<ReverbSetup> reverbs() {
        ReverbSetup feeding;
        feeding.left_lowpass_row = 1;
        feeding.feed_target = 1;
        return {feeding, ReverbSetup{}};
    }
    TwoReverbTest() : SynthesisTest(preset(), reverbs()) {}
};

TEST_F(TwoReverbTest, VoicesOfEachReverbComeBetweenItsRingLoadAndSave) {
    play(4, 1);
    play(1, 2);  // no such reverb: after all of them
    play(6, 0);
    play(0, 1);
    g.set(var::updates_per_task, 1);
    const std::vector<Command> commands = frame(300);
    std::vector<Command> expected = {kClear,
                                     {marker(kRingLoad, 0), 0},
                                     {marker(kVoice, 6), 0},
                                     {marker(kFilters, 0), 0},
                                     {marker(kRingSave, 0), 0},
                                     {marker(kFeed, 0), 0},
                                     {marker(kRingLoad, 1), 0},
                                     {marker(kVoice, 0), 0},
                                     {marker(kVoice, 4), 0},
                                     {marker(kRingSave, 1), 0},
                                     {marker(kVoice, 1), 0}};
    for (const Command& e : tick_end(300, kOutput)) expected.push_back(e);
    EXPECT_EQ(commands, expected);
    EXPECT_EQ(ring_items, (std::vector<std::tuple<s32, s32, s32>>{{300, 0, 0}, {300, 0, 1}}));
}

TEST_F(TwoReverbTest, AReverbNotInUseKeepsItsVoicesButNoRingAndStillTurns) {
    const SynthesisReverb off = g.view<SynthesisReverb>(reverb_record(g, 1));
    off.set_in_use(0);
    const SynthesisReverb on = g.view<SynthesisReverb>(reverb_record(g, 0));
    play(2, 1);
    g.set(var::updates_per_task, 1);
    ASSERT_EQ(off.frames_to_ignore(), 2);
    const std::vector<Command> commands = frame(300);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), Command{marker(kRingLoad, 1), 0}), 0);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), Command{marker(kVoice, 2), 0}), 1);
    EXPECT_EQ(ring_items, (std::vector<std::tuple<s32, s32, s32>>{{300, 0, 0}}));
    for (const SynthesisReverb r : {off, on}) {
        EXPECT_EQ(r.frames_to_ignore(), 1);
        EXPECT_EQ(r.current_half(), 1);
    }
    frame(300);
    frame(300);
    EXPECT_EQ(off.frames_to_ignore(), 0);
    EXPECT_EQ(off.current_half(), 1);
}

struct SeventyNoteTest : SynthesisTest {
    static Preset preset() {
        Preset p;
        p.notes = 70;
        return p;
    }
    SeventyNoteTest() : SynthesisTest(preset()) {}
};

TEST_F(SeventyNoteTest, EveryNoteOfALargeConfigurationIsSynthesised) {
    for (s32 n = 0; n < 70; ++n) play(n, 0);
    const std::vector<Command> commands = frame(528);
    ASSERT_EQ(commands.size(), 3u * (70 + 3));
    for (u32 t = 0; t < 3; ++t)
        for (u32 n = 0; n < 70; ++n) EXPECT_EQ(commands[t * 73 + 1 + n], (Command{marker(kVoice, n), t}));
}

TEST_F(SynthesisTest, AVoiceThatMightNotFitIsLeftOutAndTheTickStillEnds) {
    play(0, 0);
    play(1, 0);
    g.set(var::updates_per_task, 1);
    // The clear, one voice at its most, the interleave and the save.
    g.set(var::command_capacity, 1 + kVoiceCommandsMax + 2);
    ::testing::internal::CaptureStderr();
    std::vector<Command> expected = {kClear, {marker(kVoice, 0), 0}};
    for (const Command& e : tick_end(300, kOutput)) expected.push_back(e);
    EXPECT_EQ(frame(300), expected);
    EXPECT_EQ(frame(300), expected);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[AUDIO] The audio command list (67 commands) is too short"), std::string::npos) << err;
    EXPECT_EQ(err.find("[AUDIO]"), err.rfind("[AUDIO]")) << "one warning per configuration";
}

TEST_F(SynthesisTest, EveryLaterTickKeepsRoomForItsOwnCommands) {
    play(0, 0);
    // Three ticks: the first leaves room for the clear, interleave and save of the two after it.
    g.set(var::command_capacity, 1 + kVoiceCommandsMax + 2 + 2 * 3);
    const std::vector<Command> commands = frame(528);
    EXPECT_EQ(commands[1], (Command{marker(kVoice, 0), 0}));
    EXPECT_EQ(commands.size(), 1u + 1 + 2 + 2 * 3) << "no voice in the later ticks";
}

}  // namespace
