// The synthesis driver: the players and notes advance tick by tick, then each
// tick's reverbs and voices are written as commands, followed by the
// interleave and save of the tick's samples.
#include "game/audio/synthesis.h"

#include <cstdio>
#include <vector>

#include "game/arith.h"
#include "game/audio/driver.h"
#include "game/audio/notes.h"
#include "game/audio/players.h"
#include "game/audio/reverb.h"
#include "game/audio/sequence_tick.h"
#include "game/audio/writers.h"

namespace game::audio {

namespace {

constexpr GuestAddr kPhysicalBase = 0x80000000u;

GuestAddr note_at(const Guest& g, s32 n) { return g.get(var::notes) + AudioNote::kSize * static_cast<u32>(n); }

// The note's record of tick t, written by the note code during the frame's updates.
NoteSubRecord tick_record(const Guest& g, s32 tick, s32 n) {
    return g.view<NoteSubRecord>(g.get(var::note_sub_records), static_cast<u32>(tick * g.get(var::note_count) + n));
}

void put(Guest& g, GuestAddr c, u32 w0, u32 w1) {
    g.write_u32(c, w0);
    g.write_u32(c + 4, w1);
}

// Nothing in the console's code keeps a frame's commands within the list the
// configuration sized. Each step that might not fit what is left, after the
// room every remaining tick needs for its own clear, interleave and save, is
// left out of the tick, with one warning per configuration.
class CommandRoom {
public:
    CommandRoom(Guest& g, s32 tick) : g_(g) {
        const u32 later_ticks = static_cast<u32>(g.get(var::updates_per_task) - 1 - tick);
        reserve_ = 2 + kTickCommands * later_ticks;  // this tick's interleave and save, then every later tick
    }

    bool fits(GuestAddr c, u32 most) {
        const u32 used = (c - g_.get(var::command_pointer)) / kCommandBytes;
        const u32 capacity = g_.get(var::command_capacity);
        if (u64{used} + reserve_ + most <= capacity) return true;
        if (g_.get(var::command_list_warned) == 0) {
            g_.set(var::command_list_warned, 1);
            std::fprintf(stderr,
                         "[AUDIO] The audio command list (%u commands) is too short for this frame; voices and "
                         "reverbs are left out.\n",
                         capacity);
        }
        return false;
    }

private:
    Guest& g_;
    u32 reserve_;
};

}  // namespace

// Start of a tick for the notes: a note that plays keeps its record but is no
// longer new; one that does not is off in this tick's record.
static void audio_notes_tick_start(Guest& g, s32 tick) {
    for (s32 n = 0; n < g.get(var::note_count); ++n) {
        const NoteSubRecord own = g.view<AudioNote>(note_at(g, n)).sub_record();
        if (own.word() & kSubRecordEnabled) {
            own.set_word(own.word() & ~kSubRecordNeedsInit);
        } else {
            const NoteSubRecord rec = tick_record(g, tick, n);
            rec.set_word(rec.word() & ~kSubRecordEnabled);
        }
        own.set_ratio_index(0);
    }
}
GAME_ENTRY(80000724, audio_notes_tick_start)

static GuestAddr audio_synthesize_frame(Guest& g, GuestAddr commands, GuestAddr count_out, GuestAddr output, s32 length) {
    const s32 ticks = g.get(var::updates_per_task);
    for (s32 i = ticks; i > 0; --i) {
        g.call(fn::seq_players_tick, i - 1);
        g.call(fn::audio_notes_tick_start, ticks - i);
    }
    g.set(var::loaded_codebook, 0);

    GuestAddr c = commands;
    s32 left = length;
    GuestAddr out = output;
    const s32 reverbs = static_cast<s8>(g.get(var::reverb_count));
    for (s32 i = ticks; i > 0; --i) {
        const s32 tick = ticks - i;
        s32 n;
        if (i == 1) {
            n = left;
        } else {
            const s32 share = div_s32(left, i);
            if (share >= g.get(var::samples_per_update_max)) n = g.get(var::samples_per_update_max);
            else if (share <= g.get(var::samples_per_update_min)) n = g.get(var::samples_per_update_min);
            else n = g.get(var::samples_per_update);
        }
        for (s32 j = 0; j < reverbs; ++j)
            if (g.view<SynthesisReverb>(reverb_record(g, static_cast<u32>(j))).in_use() != 0)
                g.call(fn::audio_reverb_ring_item, n, tick, j);
        c = g.call(fn::audio_tick_commands, out, n, c, tick);
        left -= n;
        out += 4u * static_cast<u32>(n);
    }

    // Every reverb, in use or not, moves on to the other half of its ring items.
    for (s32 j = 0; j < reverbs; ++j) {
        const SynthesisReverb r = g.view<SynthesisReverb>(reverb_record(g, static_cast<u32>(j)));
        if (r.frames_to_ignore() != 0) r.set_frames_to_ignore(static_cast<u8>(r.frames_to_ignore() - 1));
        r.set_current_half(r.current_half() ^ 1);
    }

    g.write_u32(count_out, (c - commands) / kCommandBytes);
    return c;
}
GAME_ENTRY(800007B0, audio_synthesize_frame)

static GuestAddr audio_tick_commands(Guest& g, GuestAddr output, s32 n, GuestAddr c, s32 tick) {
    // The tick's voices: those of reverb 0, then of reverb 1 and so on, then
    // those of no configured reverb, each group in note order.
    const s32 reverbs = static_cast<s8>(g.get(var::reverb_count));
    const s32 notes = g.get(var::note_count);
    std::vector<s32> voices;
    auto gather = [&](auto belongs) {
        for (s32 n2 = 0; n2 < notes; ++n2) {
            const u32 word = tick_record(g, tick, n2).word();
            if ((word & kSubRecordEnabled) && belongs(static_cast<s32>(sub_record_reverb(word)))) voices.push_back(n2);
        }
    };
    for (s32 j = 0; j < reverbs; ++j) gather([j](s32 reverb) { return reverb == j; });
    gather([reverbs](s32 reverb) { return reverb >= reverbs; });

    CommandRoom room(g, tick);
    auto synthesize = [&](s32 note) {
        if (!room.fits(c, kVoiceCommandsMax)) return;
        c = g.call(fn::audio_voice_synthesize, note, tick_record(g, tick, note).addr(),
                   note_at(g, note) + kNoteSynthesisState, output, n, c, tick);
    };

    put(g, c, kOpClearBuffer << 24 | kDmemDryLeft, kDmemDryPairBytes);
    c += kCommandBytes;

    std::size_t next = 0;
    for (s32 j = 0; j < reverbs; ++j) {
        const SynthesisReverb r = g.view<SynthesisReverb>(reverb_record(g, static_cast<u32>(j)));
        // A reverb whose ring could not be loaded leaves its ring alone this tick.
        const bool active = r.in_use() != 0 && room.fits(c, kReverbLoadCommandsMax);
        if (active) c = g.call(fn::audio_reverb_ring_load, c, n, j, tick);
        for (; next < voices.size() && static_cast<s32>(sub_record_reverb(tick_record(g, tick, voices[next]).word())) == j;
             ++next)
            synthesize(voices[next]);
        if (!active) continue;
        if ((r.left_filter() != 0 || r.right_filter() != 0) && room.fits(c, kReverbFilterCommandsMax))
            c = g.call(fn::audio_reverb_filters, c, 2 * n, j);
        if (!room.fits(c, kReverbSaveCommandsMax)) continue;
        c = g.call(fn::audio_reverb_ring_save, c, j, tick);
        if (r.feed_target() != -1 && room.fits(c, kReverbFeedCommandsMax)) c = g.call(fn::audio_reverb_feed, c, j, tick);
    }
    for (; next < voices.size(); ++next) synthesize(voices[next]);

    const u32 bytes = 2u * static_cast<u32>(n);
    put(g, c, kOpInterleave << 24 | ((bytes >> 4) & 0xFFu) << 16 | kDmemInterleaved, kDmemDryLeft << 16 | kDmemDryRight);
    c += kCommandBytes;
    put(g, c, kOpSaveBuffer << 24 | ((bytes >> 3) & 0xFFu) << 16 | kDmemInterleaved, output - kPhysicalBase);
    c += kCommandBytes;
    return c;
}
GAME_ENTRY(800016A8, audio_tick_commands)

}  // namespace game::audio
