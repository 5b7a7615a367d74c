// The sound layer on the engine's own ring routines: a frame shaped as the
// game's (the handles' step, the queue's walk, the ring's flush unless a reset
// waits) puts commands into the ring in the order they were made, and a
// reset's hand-shake holds both the commands and the flush.
#include <gtest/gtest.h>

#include <vector>

#include "game/audio/command_ring.h"
#include "game/audio/driver.h"
#include "game/sound/functions.h"
#include "sound_world.h"

namespace {

using namespace game;
using namespace game::sound;
using namespace game::sound::testing;
namespace fn = game::sound::fn;

// The ring's slots from `first` to before `end`.
std::vector<RingCommand> ring_slots(const Guest& g, u32 first, u32 end) {
    std::vector<RingCommand> slots;
    for (u32 i = first; i < end; ++i) {
        const audio::AudioCommand c = g.view<audio::AudioCommand>(audio::ring_slot(i));
        slots.push_back({g.read_u32(c.addr()), c.value()});
    }
    return slots;
}
// The flush message announcing ring slots first..end-1.
RingCommand flushed(u32 first, u32 end) { return {kFlush, end | first << 8}; }

TEST(SoundRingRoad, CommandsReachTheRingInCreationOrderAndTheResetHoldsTheFlush) {
    SoundWorld w(false);
    Guest& g = w.g;
    w.fx.call(fn::sound_cmd_queue_mute_all);
    w.fx.call(fn::sound_handle_play, s16{300}, s16{-1}, s16{1}, s16{63}, 1.0f);
    w.fx.call(fn::sound_cmd_queue_seq_start, s16{1}, s16{7}, s16{0});
    w.frame();
    EXPECT_EQ(ring_slots(g, 0, 6), (std::vector<RingCommand>{{0xF1000000u, 0}, port_write(0, 1, 0),
                                                             {word(0x82, 1, 7), 0}, port_write(0, 0, 0),
                                                             port_write(0, 4, 44), port_write(0, 5, 2)}));
    EXPECT_EQ(w.take_ring(), std::vector<RingCommand>{flushed(0, 6)});

    // The preset change stops the players past the queue; its reset goes out
    // (and is flushed) with the next walk, and what its resets queued waits.
    g.set(audio::var::reset_preset, u8{3});
    w.fx.call(fn::audio_preset_change, s16{3});
    w.frame();
    EXPECT_EQ(ring_slots(g, 6, 10), (std::vector<RingCommand>{{0x83000000u, 0},
                                                              {0x83010000u, 0},
                                                              {0x83020000u, 0},
                                                              {audio::kOpResetRequest, 3}}));
    EXPECT_EQ(w.take_ring(), std::vector<RingCommand>{flushed(6, 10)});
    EXPECT_EQ(g.get(var::sound_reset_pending), 1);
    w.frame();
    EXPECT_TRUE(w.take_ring().empty());
    EXPECT_EQ(g.get(audio::var::ring_write_index), 10);

    // The answer: the effects sequence's start and voice count go, and the
    // frame flushes them.
    w.reply = 1;
    w.frame();
    EXPECT_EQ(g.get(var::sound_reset_pending), 0);
    EXPECT_EQ(ring_slots(g, 10, 12),
              (std::vector<RingCommand>{{word(0x82, 2, 0), 0}, {word(0x46, 2, 0, 0), u32{kTestVoices} << 24}}));
    EXPECT_EQ(w.take_ring(), std::vector<RingCommand>{flushed(10, 12)});
}

}  // namespace
