#include "sound_world.h"

#include "game/audio/command_ring.h"
#include "game/audio/driver.h"
#include "game/audio/functions.h"
#include "game/os_bridges.h"

namespace game::sound::testing {

void PrintTo(const RingCommand& c, std::ostream* os) {
    *os << std::hex << "{0x" << c.word << ", 0x" << c.value << "}" << std::dec;
}

namespace {
constexpr u32 kChannelSize = audio::SequenceChannel::kSize;
}  // namespace

SoundWorld::SoundWorld(bool record_ring) {
    fx.enter(section0_functions());
    if (record_ring) {
        fx.fake(audio::fn::audio_cmd_push_word).will([this](Guest&, u32 w, u32 v) { ring_.push_back({w, v}); });
        fx.fake(audio::fn::audio_cmd_push_byte).will([this](Guest&, u32 w, u32 v) { ring_.push_back({w, v << 24}); });
        fx.fake(audio::fn::audio_cmd_push_half).will([this](Guest&, u32 w, u32 v) { ring_.push_back({w, v << 16}); });
        fx.fake(audio::fn::audio_cmd_flush).will([this](Guest&) -> s32 {
            ring_.push_back({kFlush, 0});
            return 0;
        });
        fx.fake(audio::fn::audio_send_sync_command).will([this](Guest&, u32 v) -> s32 {
            ring_.push_back({audio::kOpResetRequest, v});
            ring_.push_back({kFlush, 0});
            return 0;
        });
        fx.fake(audio::fn::audio_poll_reply).will([this](Guest&) -> s32 {
            ++polls;
            return reply;
        });
    } else {
        // The engine's ring routines over console queues that keep what they
        // were sent: flushes are noted, and the reply queue answers `reply`
        // (the value the engine's reset holds) once it is set.
        fx.enter(audio::section0_functions());
        g.set(audio::var::command_queue_ptr, audio::kCommandQueue);
        g.set(audio::var::reply_queue_ptr, audio::kReplyQueue);
        fx.fake(game::os::fn::send_message).will([this](Guest&, GuestAddr, u32 message, u32) -> s32 {
            ring_.push_back({kFlush, message});
            return 0;
        });
        fx.fake(game::os::fn::recv_message).will([this](Guest& gg, GuestAddr, GuestAddr out, u32) -> s32 {
            if (reply == 0) return -1;
            if (out != 0) gg.write_u32(out, gg.get(audio::var::reset_preset));
            reply = 0;
            ++polls;
            return 0;
        });
    }
    for (u32 p = 0; p < 3; ++p) {
        player(p).set_flags(audio::kPlayerEnabled);
        for (u32 n = 0; n < audio::kChannelsPerPlayer; ++n) {
            player(p).set_channel(n, kChannels + (p * audio::kChannelsPerPlayer + n) * kChannelSize);
            channel(p, n).set_flags(audio::kChannelEnabled);
        }
    }
    g.set(kSilentHandlePriority, kTestSilentPriority);
    g.set(kPitchSendThreshold, kTestPitchThreshold);
    g.set(kVolumeSendThreshold, kTestVolumeThreshold);
    g.set(kEffectSendThreshold, kTestEffectThreshold);
    g.set(kSoundEffectVoiceCount, kTestVoices);
    g.set(kMusicVolumeSendThreshold, kTestMusicVolumeThreshold);
    // Every music slot free, as the sound system's start-up leaves them.
    fx.call(fn::music_slots_reset);
}

std::vector<RingCommand> SoundWorld::take_ring() {
    std::vector<RingCommand> taken;
    taken.swap(ring_);
    return taken;
}

audio::SequencePlayer SoundWorld::player(u32 p) const {
    return g.view<audio::SequencePlayer>(audio::sequence_player(p));
}

audio::SequenceChannel SoundWorld::channel(u32 p, u32 n) const {
    return g.view<audio::SequenceChannel>(player(p).channel(n));
}

void SoundWorld::set_voice_busy(u32 v, bool busy) const { channel(2, v).set_layer(0, busy ? 0x80310000u : 0u); }

std::vector<s32> SoundWorld::queued_types() const {
    std::vector<s32> types;
    for (GuestAddr e = g.get(var::sound_cmd_head); e != 0; e = cmd(e).next()) types.push_back(cmd(e).type());
    return types;
}

SoundHandle SoundWorld::plant_handle(u32 i, s32 state, s16 voice, f32 priority, s32 tracked, s16 group) const {
    const SoundHandle h = handle(i);
    h.set_state(state);
    h.set_voice(voice);
    h.set_priority(priority);
    h.set_tracked(tracked);
    h.set_group(group);
    h.volume().set_target(1.0f);
    h.volume().set_sent(1.0f);
    h.pan().set_target(63.0f);
    h.pan().set_sent(63.0f);
    h.pitch().set_target(1.0f);
    h.pitch().set_sent(1.0f);
    return h;
}

GuestAddr SoundWorld::playing_main(s16 song) {
    fx.call(fn::music_play_main, song, s16{0});
    const GuestAddr s = g.get(var::music_main_slot);
    music_slot(s).set_state(kSlotPlaying);
    music_slot(s).set_player(0);
    return s;
}

void SoundWorld::frame() {
    fx.call(fn::music_slots_update);
    fx.call(fn::sound_handles_update);
    fx.call(fn::sound_cmd_process);
    if (g.get(var::sound_reset_pending) == 0) fx.call(audio::fn::audio_cmd_flush);
}

}  // namespace game::sound::testing
