// The reset sequence, one step per frame: stop the players, let the reverbs
// decay, release the notes and let them fade, silence the output, move the
// permanent fonts' samples out of the cache, then rebuild the configuration.
#include "game/audio/reset.h"

#include "game/arith.h"
#include "game/audio/config.h"
#include "game/audio/driver.h"
#include "game/audio/notes.h"
#include "game/audio/players.h"
#include "game/audio/reverb.h"
#include "game/audio/sample_cache.h"
#include "game/block_ops.h"

namespace game::audio {

namespace {

constexpr u32 kResetStepVram = 0x80004AD8u;

void clear_output_buffer(Guest& g, u32 i, s16 length) {
    g.get(var::output_lengths).set_length(i, length);
    guest_fill_bytes(g.rdram, g.get(var::output_buffers).buffer(i), kOutputBufferBytes, 0);
}

// Every sounding note fades to silence within one frame's updates.
void release_notes(Guest& g) {
    for (s32 n = 0; n < g.get(var::note_count); ++n) {
        const AudioNote note = g.view<AudioNote>(g.get(var::notes), static_cast<u32>(n));
        if ((note.sub_record().word() & kSubRecordEnabled) == 0 || (note.envelope_flags() & kEnvelopeStateMask) == 0)
            continue;
        note.set_fade_velocity(g.get(var::inverse_updates));
        note.set_envelope_flags(note.envelope_flags() | kEnvelopeRelease);
    }
}

// One frame of a wait while the reverbs die away; true once the wait is over.
bool wait_with_decay(Guest& g) {
    if (g.get(var::reset_wait) == 0) return true;
    g.set(var::reset_wait, g.get(var::reset_wait) - 1);
    g.call(fn::audio_reverb_decay);
    return false;
}

}  // namespace

static void audio_ai_buffer_clear(Guest& g) {
    clear_output_buffer(g, static_cast<u32>(g.get(var::buffer_index)), g.get(var::min_samples));
}
GAME_ENTRY(80004A6C, audio_ai_buffer_clear)

// Returns 1 while the frame still sounds (state 3 or more after the step).
static s32 audio_reset_step(Guest& g) {
    // One task spanning two frames halves the waits.
    const s32 m = g.get(var::frames_per_task) == 2 ? 2 : 1;
    switch (g.get(var::reset_state)) {
    case kResetStopPlayers:
        for (s32 n = 0; n < g.get(var::player_count); ++n)
            g.call(fn::seq_player_disable, sequence_player(static_cast<u32>(n)));
        g.set(var::reset_wait, div_s32_checked(4, m, kResetStepVram));
        g.set(var::reset_state, kResetRelease);
        break;
    case kResetRelease:
        if (wait_with_decay(g)) {
            release_notes(g);
            g.set(var::reset_wait, div_s32_checked(16, m, kResetStepVram));
            g.set(var::reset_state, kResetFade);
        }
        break;
    case kResetFade:
        if (wait_with_decay(g)) {
            g.set(var::reset_wait, div_s32_checked(4, m, kResetStepVram));
            g.set(var::reset_state, kResetSilence);
        }
        break;
    case kResetSilence:
        g.call(fn::audio_ai_buffer_clear);
        if (g.get(var::reset_wait) != 0) {
            g.set(var::reset_wait, g.get(var::reset_wait) - 1);
        } else {
            g.set(var::reset_state, kResetRebuild);
            g.call(fn::audio_permanent_fonts_samples_restore);
        }
        break;
    case kResetRebuild:
        g.call(fn::audio_config_init);
        g.set(var::reset_state, kResetNone);
        for (u32 i = 0; i < kOutputBufferCount; ++i) clear_output_buffer(g, i, g.get(var::max_samples));
        break;
    default: break;
    }
    return g.get(var::reset_state) >= kResetFade ? 1 : 0;
}
GAME_ENTRY(80004AD8, audio_reset_step)

}  // namespace game::audio
