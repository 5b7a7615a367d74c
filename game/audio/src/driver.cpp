// The engine's start-up: clear the record and the heap, fix the constant
// settings, create the queues, open the PI handles, build the start-up pools
// and output buffers, apply preset 0, relocate the asset tables, build the
// font summaries and the permanent pool, and post the first frame message.
#include "game/audio/driver.h"

#include "game/arith.h"
#include "game/audio/reset.h"
#include "game/block_ops.h"
#include "game/gfx/system.h"
#include "game/os_bridges.h"

namespace game::audio {

namespace {

// A block of the start-up pool that start-up uses unchecked.
GuestAddr startup_alloc(Guest& g, u32 size) {
    return require_block(g, g.call(fn::audio_pool_alloc, var::startup_pool.addr, size), var::startup_pool.addr, size, -1);
}

void create_queue(Guest& g, const DriverQueue& q) {
    g.call(game::os::fn::create_message_queue, q.queue, q.slots, q.capacity);
}

// One summary per font: its instrument and drum counts and its two sample
// banks; the list pointers stay 0 until the font is relocated.
void build_font_info(Guest& g) {
    const GuestAddr font_table = g.get(var::font_table_ptr);
    const u32 fonts = g.view<AudioTableHeader>(font_table).count();
    const GuestAddr info = startup_alloc(g, FontInfo::kSize * fonts);
    g.set(var::font_info_ptr, info);
    for (u32 i = 0; i < fonts; ++i) {
        const AudioTableEntry entry = table_entry(g, font_table, i);
        const FontInfo f = g.view<FontInfo>(info, i);
        f.set_instruments(static_cast<u8>(entry.counts() >> 8));
        f.set_drums(static_cast<u8>(entry.counts()));
        f.set_bank1(static_cast<u8>(entry.banks() >> 8));
        f.set_bank2(static_cast<u8>(entry.banks()));
    }
}

}  // namespace

static void audio_set_dma_routine(Guest& g, GuestAddr routine) { g.set(var::dma_start_routine, routine); }
GAME_ENTRY(80007B74, audio_set_dma_routine)

static void audio_set_dma_routine_word2(Guest& g, u32 word) { g.set(var::dma_routine_word_2, word); }
GAME_ENTRY(80007B80, audio_set_dma_routine_word2)

static void audio_engine_init(Guest& g) {
    g.set(var::frame_callback, 0);
    g.set(var::stop_counter, 0);

    const s32 heap_words = div_s32(static_cast<s32>(g.get(kAudioHeapSize)), 8);
    if (heap_words >= 1) guest_fill_bytes(g.rdram, kAudioHeapStart, 8u * static_cast<u32>(heap_words), 0);
    guest_fill_bytes(g.rdram, kDriver, kDriverSize, 0);

    g.set(var::tempo_tuning, g.get(kTempoTuningData));
    g.set(var::refresh_rate, kFramesPerSecond);
    g.call(fn::audio_cmd_queues_init);
    const OutputLengths lengths = g.get(var::output_lengths);
    for (u32 i = 0; i < kOutputBufferCount; ++i) lengths.set_length(i, kInitialOutputLength);
    g.set(var::frame_counter, 0);
    g.set(var::task_index, 0);
    g.set(var::buffer_index, 0);
    g.set(var::sound_mode, 0);
    g.set(var::current_task, 0);
    g.set(var::frame_word_1e0c, 0);
    g.set(var::frame_word_1e5c, 0);

    create_queue(g, kSyncDmaQueue);
    create_queue(g, kSampleDmaQueue);
    create_queue(g, kAsyncLoadQueue);
    create_queue(g, kPreloadQueue);
    g.set(var::sample_dma_count, 0);
    g.set(var::sample_dma_slot_count, 0);

    g.set(var::cart_handle, g.call(game::os::fn::cart_rom_init));
    g.set(var::region_handle, g.call(gfx::fn::pi_handle_init_a6000000));

    g.call(fn::audio_main_pools_init, g.get(kStartupPoolSize));
    const OutputBuffers buffers = g.get(var::output_buffers);
    for (u32 i = 0; i < kOutputBufferCount; ++i) {
        buffers.set_buffer(i, startup_alloc(g, kOutputBufferBytes));
        guest_fill_bytes(g.rdram, buffers.buffer(i), kOutputBufferBytes, 0);
    }

    // Preset 0 comes into force through the last step of a reset.
    g.set(var::reset_preset, 0);
    g.set(var::reset_state, kResetRebuild);
    g.call(fn::audio_reset_step);

    g.set(var::sequence_table_ptr, kSequenceTable);
    g.set(var::font_table_ptr, kFontTable);
    g.set(var::sample_bank_table_ptr, kSampleBankTable);
    g.set(var::sequence_font_map_ptr, kSequenceFontMap);
    g.set(var::sequence_count, g.view<AudioTableHeader>(kSequenceTable).count());
    g.call(fn::audio_table_relocate, g.get(var::sequence_table_ptr), kSequenceRomBase, 0u);
    g.call(fn::audio_table_relocate, g.get(var::font_table_ptr), kFontRomBase, 0u);
    g.call(fn::audio_table_relocate, g.get(var::sample_bank_table_ptr), kSampleBankRomBase, 0u);

    build_font_info(g);

    // The permanent pool, or an empty one when the start-up pool cannot hold it.
    const GuestAddr permanent = g.call(fn::audio_pool_alloc, var::startup_pool.addr, g.get(var::permanent_pool_size));
    if (permanent == 0) g.set(var::permanent_pool_size, 0);
    g.call(fn::audio_pool_init, var::permanent_pool.addr, permanent, g.get(var::permanent_pool_size));

    g.call(game::os::fn::send_message, g.get(var::frame_queue_ptr), g.get(var::frame_counter), os::kNoBlock);
}
GAME_ENTRY(80007B8C, audio_engine_init)

}  // namespace game::audio
