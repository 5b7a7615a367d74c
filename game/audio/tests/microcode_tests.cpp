// The engine's own command list run by the audio microcode: with no voice
// playing, a frame leaves exactly its length of silence in its output buffer.
#include <gtest/gtest.h>

#include "audio_world.h"
#include "game/audio/async_loads.h"
#include "game/audio/commands.h"
#include "game/audio/loading.h"
#include "game/audio/players.h"
#include "game/audio/sample_dma.h"
#include "game/audio/sequence_tick.h"
#include "game/os_bridges.h"
#include "rsp/testing/audio_task.h"

namespace {

using namespace game;
using namespace game::audio;
namespace fn = game::audio::fn;  // the engine's callees, not the OS routines of game::fn
using game::audio::testing::AudioWorld;

TEST(EngineListOnTheMicrocode, AFrameWithoutVoicesLeavesItsLengthOfSilence) {
    AudioWorld w;
    Guest& g = w.g;
    w.plant_startup_data();
    w.start();
    w.fx.plant_bytes(kAudioUcodeData, rsp::testing::DataSegment().bytes());
    w.fx.fake(game::os::fn::ai_get_length).returns(4u * 130);  // a length of 544 samples, inside the limits
    w.fx.fake(game::os::fn::get_count).returns(1u);
    w.fx.fake_raw(fn::seq_players_tick.vram, [](Guest&) {});
    w.fx.fake_raw(fn::audio_sample_dma_age.vram, [](Guest&) {});
    w.fx.fake_raw(fn::audio_load_step.vram, [](Guest&) {});
    w.fx.fake_raw(fn::audio_ai_set_next_buffer.vram, [](Guest&) {});

    for (int frame = 0; frame < 3; ++frame) {
        const u32 next = (static_cast<u32>(g.get(var::buffer_index)) + 1) % 3;
        const GuestAddr output = g.get(var::output_buffers).buffer(next);
        w.fx.plant_bytes(output, std::vector<u8>(kOutputBufferBytes, 0xAA));
        const GuestAddr task = w.fx.call(fn::build_audio_frame);
        ASSERT_NE(task, 0u);
        const u32 bytes = static_cast<u32>(g.get(var::output_lengths).length(next)) * 4;
        EXPECT_EQ(bytes, 544u * 4);
        ASSERT_TRUE(rsp::testing::run_audio_task(w.fx.rdram(), task));
        const std::vector<u8> after = w.fx.bytes(output, kOutputBufferBytes);
        EXPECT_EQ(std::vector<u8>(after.begin(), after.begin() + bytes), std::vector<u8>(bytes, 0)) << frame;
        EXPECT_EQ(std::vector<u8>(after.begin() + bytes, after.end()), std::vector<u8>(kOutputBufferBytes - bytes, 0xAA))
            << frame;
    }
}

}  // namespace
