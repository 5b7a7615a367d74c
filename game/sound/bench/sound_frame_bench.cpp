// One frame of the sound layer's own work: 50 sounding handles, each ramping
// all four parameters, step and push 200 queued commands, which the queue's
// walk then sends to the engine's ring, all through calls by vram. The
// reference is a host loop that reads and writes the same guest fields (each
// ramp's step, the queue entries and the ring's slots) without the calls and
// without the game's searches: an allocation scans the pool from its first
// entry and the walk asks each command's handle whether it sounds. Goal:
// within 8x.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstring>

#include "game/audio/command_ring.h"
#include "game/audio/functions.h"
#include "game/audio/players.h"
#include "game/memory_map.h"
#include "game/sound/functions.h"
#include "kestro/function_lookup.h"
#include "kestro/guest_memory.h"
#include "velmoran_bench/goal.h"

namespace {

using namespace game;
using namespace game::sound;

constexpr u32 kHandles = 50;
constexpr GuestAddr kChannels = 0x80300000u;

// Every frame each ramp heads for the other end over two frames, so every
// parameter moves and is sent.
void retarget(const Guest& g, bool up) {
    for (u32 i = 0; i < kHandles; ++i) {
        const SoundHandle h = g.view<SoundHandle>(kSoundHandlePool, i);
        for (const SoundRamp r : {h.volume(), h.pan(), h.pitch(), h.effect()}) {
            r.set_target(up ? 100.0f : 0.0f);
            r.set_frames(2);
        }
    }
}

struct GuestWorld {
    std::uint8_t* rdram = kestro::reserve_guest_memory();
    kestro::GuestCpuContext ctx;
    Guest g{rdram, &ctx};

    GuestWorld() {
        std::memset(rdram, 0, kRdramEnd - kRdramStart);
        kestro::init_context(ctx);
        kestro::set_reg_u32(ctx, kestro::kSp, 0x807FFF00);
        for (const auto rows : {sound::section0_functions(), audio::section0_functions()})
            for (const kestro::SectionFunc& row : rows)
                kestro::set_function_at_vram(kMainSegmentVram + row.offset, row.func);
        // The ring's reader keeps up: every push finds room.
        kestro::set_function_at_vram(audio::fn::audio_cmd_push.vram, [](std::uint8_t* r, kestro::GuestCpuContext* c) {
            const Guest gg{r, c};
            const u8 w = gg.get(audio::var::ring_write_index);
            const audio::AudioCommand slot = gg.view<audio::AudioCommand>(audio::ring_slot(w));
            gg.write_u32(slot.addr(), static_cast<u32>(c->r[kestro::kA0]));
            slot.set_value(gg.read_u32(static_cast<GuestAddr>(c->r[kestro::kA1])));
            gg.set(audio::var::ring_write_index, static_cast<u8>(w + 1));
        });
        const audio::SequencePlayer p = g.view<audio::SequencePlayer>(audio::sequence_player(2));
        p.set_flags(audio::kPlayerEnabled);
        for (u32 n = 0; n < audio::kChannelsPerPlayer; ++n) {
            p.set_channel(n, kChannels + n * audio::SequenceChannel::kSize);
            g.view<audio::SequenceChannel>(p.channel(n)).set_layer(0, 1);  // every voice plays
        }
        g.set(kSoundEffectVoiceCount, s16{16});
        g.set(kPitchSendThreshold, 0.0);
        g.set(kVolumeSendThreshold, 0.0);
        g.set(kEffectSendThreshold, 0.0);
        for (u32 i = 0; i < kHandles; ++i) {
            const SoundHandle h = g.view<SoundHandle>(kSoundHandlePool, i);
            h.set_state(kHandleSounding);
            h.set_voice(static_cast<s16>(i % 16));
        }
    }
    bool up = false;
    void frame() {
        retarget(g, up = !up);
        g.call(fn::sound_handles_update);
        g.call(fn::sound_cmd_process);
    }
};

// The same fields, read and written by a host loop: each ramp's step goes
// into the next queue entry, linked at the tail, and the walk sends every
// entry of a sounding handle to its voice and frees it.
struct HostWorld {
    GuestWorld& w;
    bool up = false;
    void frame() {
        const Guest& g = w.g;
        retarget(g, up = !up);
        u32 n = 0;
        GuestAddr tail = 0;
        for (u32 i = 0; i < kHandles; ++i) {
            const SoundHandle h = g.view<SoundHandle>(kSoundHandlePool, i);
            if (h.state() != kHandleSounding) continue;
            s32 type = kCmdPitch;
            for (const SoundRamp r : {h.pitch(), h.volume(), h.pan(), h.effect()}) {
                if (r.target() == r.sent()) continue;
                const SoundCmd c = g.view<SoundCmd>(kSoundCmdPool, n++);
                c.set_in_use(1);
                c.set_key_kind(kKeyHandle);
                c.set_handle(h.addr());
                c.set_player(kEffectsPlayer);
                c.set_channel(h.voice());
                c.set_type(type++);
                c.set_step_source(r.addr());
                c.set_value(step_sound_ramp(r));
                c.set_prev(tail);
                c.set_next(0);
                if (tail != 0) g.view<SoundCmd>(tail).set_next(c.addr());
                else g.set(var::sound_cmd_head, c.addr());
                tail = c.addr();
            }
        }
        u8 slot = g.get(audio::var::ring_write_index);
        for (GuestAddr e = g.get(var::sound_cmd_head); e != 0;) {
            const SoundCmd c = g.view<SoundCmd>(e);
            const SoundHandle h = g.view<SoundHandle>(c.handle());
            if (h.state() == kHandleSounding) {
                const audio::AudioCommand out = g.view<audio::AudioCommand>(audio::ring_slot(slot++));
                g.write_u32(out.addr(), static_cast<u32>(c.type()) << 24 | 2u << 16 | static_cast<u32>(h.voice()) << 8);
                out.set_value(std::bit_cast<u32>(c.value()));
                c.set_in_use(0);
            }
            e = c.next();
        }
        g.set(var::sound_cmd_head, 0);
        g.set(audio::var::ring_write_index, slot);
        benchmark::ClobberMemory();
    }
};

void BM_SoundFrame(benchmark::State& state) {
    GuestWorld guest;
    HostWorld host{guest};
    guest.frame();
    if (guest.g.get(audio::var::ring_write_index) != static_cast<u8>(4 * kHandles)) {
        state.SkipWithError("the frame did not send every parameter");
        return;
    }
    velmoran_bench::measure_against(
        state, 8.0, [&] { guest.frame(); }, [&] { host.frame(); }, 16);
}
VELMORAN_GOAL_BENCHMARK(BM_SoundFrame);

}  // namespace
