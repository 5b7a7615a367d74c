// The configuration set-up: one preset becomes the output rate, the frame and
// update sizes, the division of the configuration pool and everything the
// configuration allocates from it (notes, per-update note records, command
// lists, the decay-rate table, reverbs, players, sample DMA buffers).
#include "game/audio/config.h"

#include "game/arith.h"
#include "game/audio/caches.h"
#include "game/audio/driver.h"
#include "game/audio/envelope.h"
#include "game/audio/fonts.h"
#include "game/audio/loading.h"
#include "game/audio/notes.h"
#include "game/audio/players.h"
#include "game/audio/pools.h"
#include "game/audio/reverb.h"
#include "game/audio/sample_cache.h"
#include "game/audio/sample_dma.h"
#include "game/audio/slow_loads.h"
#include "game/os_bridges.h"

namespace game::audio {

namespace {

constexpr u32 kConfigInitVram = 0x80004DD4u;
constexpr u32 kNoteSubRecordSize = 32;
constexpr u32 kCommandSize = 8;
constexpr u32 kDecayTableBytes = 256 * 4;
constexpr u32 kResamplerStateBytes = 32;
constexpr u32 kCaptureBlockBytes = 832;  // both channels of one tick
constexpr u32 kFilterBytes = 16;
constexpr u32 kFilterStateBytes = 32;

// An allocation from the miscellaneous pool that the set-up uses unchecked.
GuestAddr misc_block(Guest& g, GuestAddr block, u32 size) {
    return require_block(g, block, var::misc_pool.addr, size, g.get(var::reset_preset));
}
GuestAddr misc_alloc(Guest& g, u32 size) {
    return misc_block(g, g.call(fn::audio_pool_alloc, var::misc_pool.addr, size), size);
}
GuestAddr misc_alloc_zeroed(Guest& g, u32 size) {
    return misc_block(g, g.call(fn::audio_pool_alloc_zeroed, var::misc_pool.addr, size), size);
}
GuestAddr misc_alloc_rsp(Guest& g, u32 size) {
    return misc_block(g, g.call(fn::audio_pool_alloc_rsp, var::misc_pool.addr, size), size);
}
GuestAddr misc_alloc_zeroed_rsp(Guest& g, u32 size) {
    return misc_block(g, g.call(fn::audio_pool_alloc_zeroed_rsp, var::misc_pool.addr, size), size);
}

// The driver record has room for one reverb with the items of five ticks. A
// configuration with more reverbs or ticks gets blocks of its own for the rest
// (see reverb_ring_item), so that further reverbs do not overwrite the
// used-sample list and six ticks do not share items.
void allocate_reverb_overflow(Guest& g, u32 reverbs, u32 ticks) {
    const ReverbOverflow overflow = g.get(var::reverb_overflow);
    overflow.set_records(reverbs > 1 ? misc_alloc_zeroed(g, SynthesisReverb::kSize * (reverbs - 1)) : 0);
    overflow.set_items(reverbs > 0 && ticks > kReverbRecordTicks
                           ? misc_alloc_zeroed(g, ReverbRingItem::kSize * 2 * reverbs * (ticks - kReverbRecordTicks))
                           : 0);
}

// A filter table and its state when the preset names a low-pass row for
// that side; no table otherwise.
void set_up_filter(Guest& g, GuestAddr table_word, GuestAddr state_word, s16 row) {
    if (row == 0) {
        g.write_u32(table_word, 0);
        return;
    }
    g.write_u32(state_word, misc_alloc_rsp(g, kFilterStateBytes));
    const GuestAddr table = misc_alloc_rsp(g, kFilterBytes);
    g.write_u32(table_word, table);
    g.call(fn::audio_filter_load_lowpass, table, static_cast<s32>(row));
}

// Fills reverb j from its preset: rings, gains, the resampler states and
// capture buffers of a downsampled reverb, the filters, and the sample record
// through which its left ring can be played like a looped sample.
void reverb_init(Guest& g, u32 j, const ReverbPreset p) {
    const SynthesisReverb r = g.view<SynthesisReverb>(reverb_record(g, j));
    const u8 k = p.downsample();
    r.set_downsample(k);
    const u16 window = static_cast<u16>(div_u32_checked(static_cast<u16>(p.window() * 64u), k, kConfigInitVram));
    r.set_window(window);
    r.set_decay(p.decay());
    r.set_return_gain(p.return_gain());
    r.set_cross_right_into_left(p.cross_right_into_left());
    r.set_cross_left_into_right(p.cross_left_into_right());
    r.set_feed_target(p.feed_target());
    r.set_feed_gain(p.feed_gain());
    r.set_in_use(8);
    r.set_left_ring(misc_alloc_zeroed_rsp(g, window * 2u));
    r.set_right_ring(misc_alloc_zeroed_rsp(g, window * 2u));
    r.set_command_flags(1);
    r.set_position(0);
    r.set_word18(0);
    r.set_current_half(0);
    r.set_frames_to_ignore(2);
    r.set_ring_length(window);
    r.set_sound_sample(r.sample_word_addr());
    r.set_sound_tuning(1.0f);
    // Codec 4 (raw 16-bit) in RAM; bits 24-25 stay as they were.
    r.set_sample_word((r.sample_word() & 0x03000000u) | (4u << 28) | ((window * 2u) & 0x00FFFFFFu));
    r.set_sample_address(r.left_ring());
    r.set_sample_loop(r.loop_start_addr());
    r.set_loop_start(0);
    r.set_loop_end(window);
    r.set_loop_count(1);

    if (k != 1) {
        r.set_pitch(static_cast<u16>(div_u32_checked(0x8000u, k, kConfigInitVram)));
        for (u32 i = 0; i < SynthesisReverb::resampler_state_count; ++i)
            r.set_resampler_state(i, misc_alloc_zeroed(g, kResamplerStateBytes));
        const s32 ticks = g.get(var::updates_per_task);
        for (s32 t = 0; t < ticks; ++t) {
            for (u32 half = 0; half < 2; ++half) {
                const GuestAddr block = misc_alloc_zeroed(g, kCaptureBlockBytes);
                const ReverbRingItem item = g.view<ReverbRingItem>(reverb_ring_item(g, j, half, static_cast<u32>(t)));
                item.set_left_capture(block);
                item.set_right_capture(block + kCaptureBlockBytes / 2);
            }
        }
    }

    set_up_filter(g, r.left_filter_addr(), r.left_filter_state_addr(), p.left_lowpass_row());
    set_up_filter(g, r.right_filter_addr(), r.right_filter_state_addr(), p.right_lowpass_row());
}

}  // namespace

static void audio_config_init(Guest& g) {
    g.set(var::sample_dma_slot_count, 0);
    g.set(var::command_list_warned, 0);
    const ConfigPreset p = g.view<ConfigPreset>(kConfigPresets, g.get(var::reset_preset));

    // Output rate and the sizes that follow from it.
    g.set(var::output_rate, static_cast<u16>(p.rate()));
    g.set(var::ai_rate, static_cast<u16>(g.call(game::os::fn::ai_set_frequency, static_cast<u32>(g.get(var::output_rate)))));
    const s32 rate = g.get(var::output_rate);
    const s32 target = (div_s32_checked(rate, static_cast<s32>(g.get(var::refresh_rate)), kConfigInitVram) + 15) & 0xFFF0;
    g.set(var::target_samples, static_cast<s16>(target));
    const s32 updates = (target + 16) / 208 + 1;
    g.set(var::updates_per_task, static_cast<s16>(updates));
    g.set(var::min_samples, static_cast<s16>(target - 16));
    g.set(var::max_samples, static_cast<s16>(target + 16));
    const s32 per_update = div_s32_checked(target, updates, kConfigInitVram) & ~7;
    g.set(var::samples_per_update, static_cast<s16>(per_update));
    g.set(var::samples_per_update_max, static_cast<s16>(per_update + 8));
    g.set(var::samples_per_update_min, static_cast<s16>(per_update - 8));
    const f32 updates_f = static_cast<f32>(updates);
    g.set(var::rate_ratio, 32000.0f / static_cast<f32>(rate));
    g.set(var::quarter_updates, updates_f * 0.25f);
    g.set(var::inverse_updates_256, (1.0f / 256.0f) / updates_f);
    g.set(var::inverse_updates, 1.0f / updates_f);

    g.set(var::note_count, p.notes());
    g.set(var::player_count, static_cast<s16>(p.players() >= 4 ? kMaxSequencePlayers : p.players()));
    g.set(var::config_header_value, p.header_value());
    const f32 tempo = g.get(kTempoScale) * updates_f / static_cast<f32>(g.get(kTempoDenominator)) / g.get(var::tempo_tuning);
    g.set(var::tempo_divisor, static_cast<u16>(trunc_to_s32(tempo)));

    // One task may span several frames: the frame sizes grow with it.
    const s16 frames = p.frames_per_task();
    g.set(var::frames_per_task, frames);
    g.set(var::target_samples, static_cast<s16>(g.get(var::target_samples) * frames));
    g.set(var::max_samples, static_cast<s16>(g.get(var::max_samples) * frames));
    g.set(var::min_samples, static_cast<s16>(g.get(var::min_samples) * frames));
    g.set(var::updates_per_task, static_cast<s16>(g.get(var::updates_per_task) * frames));
    if (frames >= 2) g.set(var::max_samples, static_cast<s16>(g.get(var::max_samples) - 16));

    const s32 notes = p.notes();
    const s32 ticks = g.get(var::updates_per_task);
    g.set(var::command_capacity, static_cast<u32>(notes * 20 * ticks + p.reverbs() * 32 + 480));

    // Divide the configuration pool: the caches take what the preset names,
    // the miscellaneous pool the rest but 256 bytes.
    const u32 persistent =
        p.persistent_area(0) + p.persistent_area(1) + p.persistent_area(2) + p.persistent_sample_cache() + 16;
    const u32 temporary = p.two_sided_area(0) + p.two_sided_area(1) + p.two_sided_area(2) + p.temporary_sample_cache() + 16;
    const u32 cache = persistent + temporary;
    const u32 config_size = g.get(var::config_pool).size();
    // Checked before the division: a preset that does not fit would leave the
    // miscellaneous pool a negative size.
    const u64 needed = u64{p.persistent_area(0)} + p.persistent_area(1) + p.persistent_area(2) +
                       p.persistent_sample_cache() + 16 + p.two_sided_area(0) + p.two_sided_area(1) + p.two_sided_area(2) +
                       p.temporary_sample_cache() + 16 + kConfigPoolReserve;
    if (needed > config_size) report_heap_shortfall(g.get(var::reset_preset), needed - config_size);

    const ConfigSizes config_sizes = g.get(var::config_sizes);
    config_sizes.set_misc(config_size - cache - kConfigPoolReserve);
    config_sizes.set_cache(cache);
    g.call(fn::audio_config_pools_init, config_sizes.addr());
    const CacheSizes cache_sizes = g.get(var::cache_sizes);
    cache_sizes.set_persistent(persistent);
    cache_sizes.set_temporary(temporary);
    g.call(fn::audio_cache_pools_init, cache_sizes.addr());
    const KindSizes persistent_sizes = g.get(var::persistent_kind_sizes);
    const KindSizes temporary_sizes = g.get(var::temporary_kind_sizes);
    for (u32 kind = 0; kind < kKindCount; ++kind) persistent_sizes.set_kind(kind, p.persistent_area(kind));
    g.call(fn::audio_persistent_areas_init, persistent_sizes.addr());
    for (u32 kind = 0; kind < kKindCount; ++kind) temporary_sizes.set_kind(kind, p.two_sided_area(kind));
    g.call(fn::audio_two_sided_areas_init, temporary_sizes.addr());
    g.call(fn::audio_sample_caches_init, p.persistent_sample_cache(), p.temporary_sample_cache());

    const AudioPool external = g.get(var::external_pool);
    if (external.start() != 0) external.set_current(external.start());

    g.call(fn::audio_load_status_reset);

    g.set(var::notes, misc_alloc_zeroed(g, static_cast<u32>(g.get(var::note_count)) * AudioNote::kSize));
    g.call(fn::audio_notes_init);
    g.call(fn::audio_note_pool_init);

    g.set(var::note_sub_records, misc_alloc_zeroed(g, static_cast<u32>(g.get(var::updates_per_task)) *
                                                          static_cast<u32>(g.get(var::note_count)) * kNoteSubRecordSize));

    const CommandBuffers buffers = g.get(var::command_buffers);
    for (u32 i = 0; i < CommandBuffers::buffer_count; ++i)
        buffers.set_buffer(i, misc_alloc_zeroed_rsp(g, g.get(var::command_capacity) * kCommandSize));

    g.set(var::decay_table, misc_alloc(g, kDecayTableBytes));
    g.call(fn::audio_decay_table_init);

    g.view<SynthesisReverb>(kReverb0).set_in_use(0);
    const u8 reverbs = p.reverbs();
    g.set(var::reverb_count, reverbs);
    allocate_reverb_overflow(g, reverbs, static_cast<u32>(ticks));
    for (u32 j = 0; j < reverbs; ++j) reverb_init(g, j, g.view<ReverbPreset>(p.reverb_presets() + ReverbPreset::kSize * j));

    g.call(fn::seq_players_init);
    for (s32 n = 0; n < g.get(var::player_count); ++n) {
        g.call(fn::seq_player_alloc_channels, n);
        g.call(fn::seq_player_reset, sequence_player(static_cast<u32>(n)));
    }

    g.call(fn::audio_sample_dma_slots_init, g.get(var::note_count));

    g.set(var::preload_stack_top, 0);
    g.call(fn::audio_slow_loads_idle);
    g.set(var::config_header_flags, 0x1000);
    g.call(fn::audio_preload_permanent_fonts);

    // Write the whole data cache back for the microcode, with interrupts masked.
    const u32 mask = g.call(game::os::fn::noop_interrupt_mask, 1u);
    g.call(game::os::fn::noop_stub_d);
    g.call(game::os::fn::noop_interrupt_mask, mask);
}
GAME_ENTRY(80004DD4, audio_config_init)

}  // namespace game::audio
