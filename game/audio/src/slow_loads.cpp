// Slow loads: requests take the two slots in turn; each frame moves one piece
// of each slot in flight, waiting for the previous piece first.
#include "game/audio/slow_loads.h"

#include "game/audio/driver.h"
#include "game/audio/fonts.h"
#include "game/audio/instruments.h"
#include "game/audio/reverb.h"
#include "game/audio/sample_cache.h"
#include "game/audio/sample_dma.h"
#include "game/audio/tables.h"
#include "game/block_ops.h"

namespace game::audio {

namespace {

constexpr u32 kCodecNeverCached = 2;
constexpr u32 kDrumBase = 128;

SlowLoad next_slot(const Guest& g) { return g.view<SlowLoad>(kSlowLoads, g.get(var::slow_load_next) & 1u); }
void flip_next(Guest& g) { g.set(var::slow_load_next, g.get(var::slow_load_next) ^ 1u); }

void create_slot_queue(Guest& g, const SlowLoad s) {
    g.call(game::os::fn::create_message_queue, s.queue_addr(), s.queue_slot_addr(), 1);
}

}  // namespace

static void audio_slow_loads_idle(Guest& g) {
    for (u32 k = 0; k < kSlowLoadCount; ++k) g.view<SlowLoad>(kSlowLoads, k).set_state(kSlowIdle);
}
GAME_ENTRY(800080D4, audio_slow_loads_idle)

static s32 audio_slow_load_sample(Guest& g, u32 font, u32 instrument, GuestAddr done) {
    const u32 id = instrument & 0xFF;
    const GuestAddr sample = g.call(fn::audio_instrument_sample, font, id);
    if (sample == 0) {
        g.write_u8(done, kSlowNothing);
        return -1;
    }
    const SampleHeader h = g.view<SampleHeader>(sample);
    const u32 medium = sample_medium(h.word());
    if (medium == kMediumRam) {
        g.write_u8(done, kSlowInRam);
        return 0;
    }
    const SlowLoad s = next_slot(g);
    guest_copy_ascending(g.rdram, s.sample_addr(0), sample, SampleHeader::kSize);
    s.set_done(done);
    const u32 size = h.word() & kSampleSizeMask;
    const GuestAddr ram = g.call(fn::audio_temp_sample_alloc, size, font, h.address(), medium);
    if (ram == 0) {
        s.set_next_ram(0);
        const bool never = medium == kMediumOne || (h.word() >> kSampleCodecShift) == kCodecNeverCached;
        g.write_u8(done, never ? kSlowNothing : kSlowNoRoom);
        return -1;
    }
    s.set_next_ram(ram);
    s.set_ram(ram);
    s.set_state(kSlowStart);
    s.set_remaining((size + 15u) & ~15u);
    s.set_device(h.address());
    s.set_medium(static_cast<u8>(medium));
    s.set_id(static_cast<u8>(font));
    s.set_instrument(static_cast<u8>(id));
    flip_next(g);
    return 0;
}
GAME_ENTRY(800080E8, audio_slow_load_sample)

static GuestAddr audio_instrument_sample(Guest& g, u32 font, u32 id) {
    if (id < kDrumBase) {
        const GuestAddr record = g.call(fn::audio_instrument_get, font, id);
        return record != 0 ? g.view<Instrument>(record).normal_sample() : 0;
    }
    const GuestAddr record = g.call(fn::audio_drum_get, font, id - kDrumBase);
    return record != 0 ? g.view<Drum>(record).sample() : 0;
}
GAME_ENTRY(80008298, audio_instrument_sample)

// A loaded sample is pointed at its copy, unless its font went meanwhile.
static void audio_slow_load_finish(Guest& g, GuestAddr slot) {
    const SlowLoad s = g.view<SlowLoad>(slot);
    if (g.read_u32(s.sample_addr(4)) == 0) return;  // a sequence: its data is in the requester's buffer
    const GuestAddr sample = g.call(fn::audio_instrument_sample, u32{s.id()}, u32{s.instrument()});
    if (sample == 0) return;
    guest_copy_ascending(g.rdram, s.sample_addr(0), sample, SampleHeader::kSize);
    const SampleHeader h = g.view<SampleHeader>(sample);
    h.set_address(s.ram());
    h.set_word(with_sample_medium(h.word(), kMediumRam));
}
GAME_ENTRY(80008304, audio_slow_load_finish)

// A slot waits only for a piece in flight: a medium-1 piece (which moves
// nothing) posts its own message, and a piece that starts nothing ends the
// load, leaving the slot idle and the done byte alone.
static void audio_slow_loads_process(Guest& g, u32 reset_state) {
    for (u32 k = 0; k < kSlowLoadCount; ++k) {
        const SlowLoad s = g.view<SlowLoad>(kSlowLoads, k);
        if (s.state() == kSlowInFlight) {
            g.call(game::os::fn::recv_message, s.queue_addr(), 0u, os::kBlock);
            if (reset_state != 0) {
                s.set_state(kSlowDone);
                continue;
            }
        } else if (s.state() != kSlowStart) {
            continue;
        }
        s.set_state(kSlowInFlight);
        if (s.remaining() == 0) {
            g.call(fn::audio_slow_load_finish, s.addr());
            s.set_state(kSlowDone);
            g.write_u8(s.done(), kSlowFinished);
            continue;
        }
        const u32 n = s.remaining() < kSlowLoadPiece ? s.remaining() : kSlowLoadPiece;
        if (s.medium() == kMediumOne) {
            g.call(fn::audio_slow_piece_medium1, s.addr(), n);
            create_slot_queue(g, s);
            g.call(game::os::fn::send_message, s.queue_addr(), 0u, os::kNoBlock);
        } else {
            set_dma_started(true);
            g.call(fn::audio_slow_piece_transfer, s.addr(), n);
            if (!dma_started()) {
                s.set_state(kSlowIdle);
                continue;
            }
        }
        if (s.remaining() < kSlowLoadPiece) {
            s.set_remaining(0);
        } else {
            s.set_remaining(s.remaining() - kSlowLoadPiece);
            s.set_device(s.device() + kSlowLoadPiece);
            s.set_next_ram(s.next_ram() + kSlowLoadPiece);
        }
    }
}
GAME_ENTRY(80008378, audio_slow_loads_process)

static void audio_slow_piece_transfer(Guest& g, GuestAddr slot, u32 bytes) {
    const SlowLoad s = g.view<SlowLoad>(slot);
    g.call(fn::audio_cache_invalidate, s.next_ram(), bytes);
    create_slot_queue(g, s);
    g.call(fn::audio_dma_start, s.request_addr(), 0u, 0u, s.device(), s.next_ram(), bytes, s.queue_addr(), u32{s.medium()});
}
GAME_ENTRY(80008504, audio_slow_piece_transfer)

// Medium 1 has no device: its pieces move nothing.
static void audio_slow_piece_medium1(Guest&, GuestAddr, u32) {}
GAME_ENTRY(80008588, audio_slow_piece_medium1)

// A request takes its slot whatever the slot was doing.
static s32 audio_slow_load_sequence(Guest& g, u32 sequence, GuestAddr buffer, GuestAddr done) {
    const u32 real = g.call(fn::audio_real_id, kKindSequences, sequence);
    if (!audio_id_in_range(g, kKindSequences, real)) return 0;
    const AudioTableEntry entry = table_entry(g, g.get(var::sequence_table_ptr), real);
    const SlowLoad s = next_slot(g);
    g.write_u32(s.sample_addr(4), 0);
    s.set_done(done);
    s.set_state(kSlowStart);
    s.set_next_ram(buffer);
    s.set_ram(buffer);
    s.set_remaining((entry.size() + 15u) & ~15u);
    s.set_device(entry.address());
    s.set_medium(entry.medium());
    s.set_id(static_cast<u8>(real));
    flip_next(g);
    return 0;
}
GAME_ENTRY(8000859C, audio_slow_load_sequence)

}  // namespace game::audio
