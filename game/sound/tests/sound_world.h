#pragma once
// A small guest world for the sound layer's tests: the sound functions
// entered, recording stand-ins at the engine's ring routines, sequence players
// with a channel record in every slot, and the game-data constants the layer
// reads.
#include <bit>
#include <ostream>
#include <vector>

#include "game/audio/players.h"
#include "game/sound/functions.h"
#include "game/testing/fixture.h"

namespace game::sound::testing {

// One command as the engine's ring would hold it: {word, value}; a flush of
// the ring is {kFlush, 0}.
struct RingCommand {
    u32 word;
    u32 value;
    bool operator==(const RingCommand&) const = default;
};
void PrintTo(const RingCommand& c, std::ostream* os);
inline constexpr u32 kFlush = 0xFFFFFFFFu;

inline u32 bits(f32 v) { return std::bit_cast<u32>(v); }
inline u32 word(u32 op, u32 player, u32 channel = 0, u32 arg = 0) {
    return op << 24 | player << 16 | channel << 8 | arg;
}
// A channel-port write of the effects sequence: player 2, voice, port, byte.
inline RingCommand port_write(u32 voice, u32 port, u32 value) { return {word(0x06, 2, voice, port), value << 24}; }

// Game data of the tests.
inline constexpr f32 kTestSilentPriority = 100.0f;
inline constexpr f64 kTestPitchThreshold = 0.001;
inline constexpr f64 kTestVolumeThreshold = 0.002;
inline constexpr f64 kTestEffectThreshold = 0.5;
inline constexpr s16 kTestVoices = 16;
inline constexpr f64 kTestMusicVolumeThreshold = 0.01;

inline constexpr GuestAddr kChannels = 0x80300000u;

class SoundWorld {
public:
    // With recording stand-ins at the ring routines (record_ring), or with the
    // engine's own ring routines entered (the test supplies the console's
    // message queues).
    explicit SoundWorld(bool record_ring = true);

    game::testing::GuestFixture fx;
    Guest& g = fx.guest();

    // What reached the ring stand-ins since the last take, oldest first.
    std::vector<RingCommand> take_ring();
    // The reply audio_poll_reply gives (1: the reset's answer came).
    s32 reply = 0;
    u32 polls = 0;

    // Sequence player p, its channel n.
    audio::SequencePlayer player(u32 p) const;
    audio::SequenceChannel channel(u32 p, u32 n) const;
    // Effect voice v plays (its channel's first layer is set) or not.
    void set_voice_busy(u32 v, bool busy) const;

    SoundHandle handle(u32 i) const { return g.view<SoundHandle>(kSoundHandlePool, i); }
    SoundCmd cmd(GuestAddr e) const { return g.view<SoundCmd>(e); }
    // The queued commands' types, oldest first.
    std::vector<s32> queued_types() const;
    u32 queued() const { return static_cast<u32>(queued_types().size()); }

    MusicSlot music_slot(GuestAddr s) const { return g.view<MusicSlot>(s); }
    // A main song (music_play_main) that plays on player 0; answers its slot.
    GuestAddr playing_main(s16 song);

    // A handle planted in a state, on a voice, with a priority.
    SoundHandle plant_handle(u32 i, s32 state, s16 voice, f32 priority, s32 tracked = 0, s16 group = -1) const;

    // The shape of the game's sound frame: the music slots' and the handles'
    // steps, the queue's walk, then a flush of the ring unless a reset waits
    // for its answer.
    void frame();

private:
    std::vector<RingCommand> ring_;
};

}  // namespace game::sound::testing
