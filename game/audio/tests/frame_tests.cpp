// The audio frame build: which ticks build tasks, the output length, the stop
// counter, engine commands, the rotation of the output buffers and the task
// it fills, on the engine's real start-up and synthesis driver.
#include <gtest/gtest.h>

#include "audio_world.h"
#include "game/audio/async_loads.h"
#include "game/audio/commands.h"
#include "game/audio/loading.h"
#include "game/audio/players.h"
#include "game/audio/sample_dma.h"
#include "game/audio/sequence_tick.h"
#include "game/os_bridges.h"
#include "tidewright/audio.h"

namespace {

using namespace game;
using namespace game::audio;
namespace fn = game::audio::fn;  // the engine's callees, not the OS routines of game::fn
using game::audio::testing::AudioWorld;
using game::audio::testing::Preset;

constexpr GuestAddr kHook = 0x80012340u;

struct FrameTest : ::testing::Test {
    AudioWorld w;
    Guest& g = w.g;
    u32 queued_bytes = 0;
    u32 count = 0x1234;
    int hook_calls = 0;
    game::testing::Fake<void(u32)>* batches = nullptr;
    game::testing::Fake<s32()>* flushes = nullptr;
    game::testing::Fake<void(GuestAddr, u32)>* handed = nullptr;
    game::testing::Fake<void(u32)>* load_steps = nullptr;

    explicit FrameTest(u8 frames_per_task = 1) {
        Preset p;
        p.frames_per_task = frames_per_task;
        w.plant_startup_data(p);
        Preset other = p;
        other.notes = 8;
        w.plant_preset(1, other);
        w.start();
        w.messages(kFrameQueue);
        drain(kFrameQueue);
        w.fx.fake(game::os::fn::ai_get_length).will([this](Guest&) { return queued_bytes; });
        w.fx.fake(game::os::fn::get_count).will([this](Guest&) { return count; });
        w.fx.fake_raw(fn::seq_players_tick.vram, [](Guest&) {});
        w.fx.fake_raw(fn::audio_sample_dma_age.vram, [](Guest&) {});
        load_steps = &w.fx.fake(fn::audio_load_step);
        batches = &w.fx.fake(fn::audio_process_command_batch);
        flushes = &w.fx.fake(fn::audio_cmd_flush);
        handed = &w.fx.fake(fn::audio_ai_set_next_buffer);
        w.fx.fake_raw(kHook, [this](Guest&) { ++hook_calls; });
    }

    GuestAddr build() { return w.fx.call(fn::build_audio_frame); }
    std::vector<u32> drain(GuestAddr queue) {
        std::vector<u32> messages = w.messages(queue);
        g.write_u32(queue + 0x08, 0);
        return messages;
    }
    GuestAddr task(u32 index) { return kAudioTasks + 80 * index; }
};

struct TwoFrameTest : FrameTest {
    TwoFrameTest() : FrameTest(2) {}
};

TEST_F(FrameTest, EveryTickBuildsATaskFromTheOtherCommandList) {
    EXPECT_EQ(build(), task(1));
    EXPECT_EQ(drain(kFrameQueue), std::vector<u32>{1});
    EXPECT_EQ(build(), task(0));
    EXPECT_EQ(drain(kFrameQueue), std::vector<u32>{2});
    EXPECT_EQ(g.get(var::current_task), task(0));
    EXPECT_EQ(load_steps->calls(), (std::vector<std::tuple<u32>>{{0}, {0}}));
}

TEST_F(TwoFrameTest, ATaskIsBuiltEverySecondTickAndReturnedOnTheTickBeforeTheNext) {
    std::vector<GuestAddr> returned;
    std::vector<u32> frames;
    for (int tick = 0; tick < 5; ++tick) {
        returned.push_back(build());
        for (const u32 m : drain(kFrameQueue)) frames.push_back(m);
    }
    EXPECT_EQ(returned, (std::vector<GuestAddr>{0, 0, task(1), 0, task(0)}));
    EXPECT_EQ(frames, (std::vector<u32>{2, 4}));
    EXPECT_EQ(load_steps->call_count(), 2u);
}

TEST_F(TwoFrameTest, TheHookRunsOnEveryTickWhenSet) {
    build();
    build();
    EXPECT_EQ(hook_calls, 0);
    g.set(var::frame_callback, kHook);
    build();  // between builds
    build();  // a build
    EXPECT_EQ(hook_calls, 2);
}

TEST_F(FrameTest, TheOutputLengthAimsAtTheTargetBeyondWhatIsQueued) {
    // Target 544, smallest 528, largest 560 samples.
    const struct {
        u32 queued;
        s16 smallest;
        s16 length;
    } cases[] = {
        {0, 528, 560},                              // clamped to the largest
        {144, 528, 544},                            // within the limits
        {128, 528, 560},    {544 + 129, 528, 528},  // zero or below: the smallest
        {544 + 113, 8, 16},                         // target + 113 to + 128 gives 16
        {544 + 128, 8, 16}, {544 + 112, 8, 32},    {544 + 200, 8, 8},
    };
    for (const auto& c : cases) {
        g.set(var::min_samples, c.smallest);
        queued_bytes = c.queued * 4;
        build();
        EXPECT_EQ(g.get(var::output_lengths).length(static_cast<u32>(g.get(var::buffer_index))), c.length) << c.queued;
    }
}

TEST_F(FrameTest, TheStopCounterEndsBuffersAtSixteenAndTasksAfterIt) {
    g.set(var::stop_counter, 1);
    std::vector<int> buffers_at, tasks_at;
    for (int frame = 1; frame <= 20; ++frame) {
        const std::size_t before = handed->call_count();
        if (build() != 0) tasks_at.push_back(frame);
        if (handed->call_count() != before) buffers_at.push_back(frame);
    }
    std::vector<int> first15(15), first16(16);
    for (int i = 0; i < 16; ++i) first16[static_cast<std::size_t>(i)] = i + 1;
    std::copy(first16.begin(), first16.begin() + 15, first15.begin());
    EXPECT_EQ(buffers_at, first15);
    EXPECT_EQ(tasks_at, first16);
    EXPECT_EQ(g.get(var::stop_counter), 17u);
}

TEST_F(FrameTest, WaitingBatchesAreProcessedAndAnInterruptedOneFlushedOnlyWhenNoneCame) {
    g.set(var::ring_batch_interrupted, 1);
    w.fx.call(game::os::fn::send_message, kCommandQueue, 0x0300u, 0);
    w.fx.call(game::os::fn::send_message, kCommandQueue, 0x0503u, 0);
    build();
    EXPECT_EQ(batches->calls(), (std::vector<std::tuple<u32>>{{0x0300}, {0x0503}}));
    EXPECT_EQ(flushes->call_count(), 0u);
    build();
    EXPECT_EQ(flushes->call_count(), 1u);
    g.set(var::ring_batch_interrupted, 0);
    build();
    EXPECT_EQ(flushes->call_count(), 1u);
}

TEST_F(FrameTest, TheBufferFilledTwoFramesEarlierReachesTheAudioInterface) {
    std::vector<std::pair<GuestAddr, u32>> filled;
    for (int frame = 0; frame < 6; ++frame) {
        queued_bytes = 4u * static_cast<u32>(100 + 16 * frame);  // a different length every frame
        build();
        const u32 i = static_cast<u32>(g.get(var::buffer_index));
        filled.emplace_back(g.get(var::output_buffers).buffer(i),
                            static_cast<u32>(g.get(var::output_lengths).length(i)) * 4);
    }
    ASSERT_EQ(handed->call_count(), 6u);
    for (std::size_t f = 2; f < 6; ++f)
        EXPECT_EQ(handed->calls()[f], std::make_tuple(filled[f - 2].first, filled[f - 2].second)) << f;
    // The first buffers to go out are start-up's, at the configuration's largest length.
    EXPECT_EQ(std::get<1>(handed->calls()[0]), 560u * 4);
}

TEST_F(FrameTest, ABufferReachesTheRuntimesAudioOutputAsSamples) {
    static std::vector<std::uint64_t> queued;
    queued.clear();
    tidewright::set_audio_callbacks({[](const std::int16_t*, std::uint64_t n) { queued.push_back(n); }, nullptr, nullptr});
    w.fx.enter(section0_functions());  // the real hand-over instead of the recording one
    w.fx.fake(game::os::fn::ai_get_length).will([this](Guest&) { return queued_bytes; });
    build();
    tidewright::set_audio_callbacks({});
    EXPECT_EQ(queued, std::vector<std::uint64_t>{560 * 2});
}

TEST_F(FrameTest, AResetThatEndsAnswersWithItsPreset) {
    g.set(var::reset_preset, 1);
    g.set(var::reset_state, 1);
    g.set(var::pending_task, 0x80001111);
    EXPECT_EQ(build(), 0u);
    EXPECT_EQ(g.get(var::reset_state), 0);
    EXPECT_EQ(g.get(var::note_count), 8);
    EXPECT_EQ(drain(kReplyQueue), std::vector<u32>{1});
    EXPECT_EQ(g.get(var::pending_task), 0u);
    EXPECT_EQ(batches->call_count(), 0u);
}

TEST_F(FrameTest, TheTaskNamesTheMicrocodeAndTheCommandList) {
    const AudioTask t = g.view<AudioTask>(task(1));
    t.set_done_queue(0x80101010);
    t.set_done_message(7);
    t.set_word48(0xABCD);
    ASSERT_EQ(build(), t.addr());
    const GuestAddr list = g.get(var::command_buffers).buffer(1);
    const std::vector<u32> words = {2, 0, 0x80094260, 0x1000,    0x80094260, 0x1000, 0x800B4080, 0x2DF, 0,     0,
                                    0, 0, list,       3 * 3 * 8, 0,          0,      0,          0,     0xABCD};
    for (u32 i = 0; i < words.size(); ++i) EXPECT_EQ(g.read_u32(t.addr() + 4 * i), words[i]) << "word " << i;
    EXPECT_EQ(g.get(var::command_pointer), list + 3 * 3 * 8);
    EXPECT_EQ(g.get(var::max_command_count), 9u);
}

TEST_F(FrameTest, TheRandomValueMixesTheClockAndASampleOfTheFrame) {
    count = 0x00012345;
    g.set(var::random_value, 0x10);
    // The first build fills buffer 1 and reads its sample 1 (the counter is 1).
    g.write_u16(g.get(var::output_buffers).buffer(1) + 2, static_cast<u16>(-5));
    build();
    const u32 r = (1 + 0x10) * 0x00012345u - 5;
    EXPECT_EQ(g.get(var::random_value), r);
    EXPECT_EQ(g.get(var::noise_pointer), 0x80009930u + (r & 0xFFF0));
}

}  // namespace
