#pragma once
// The audio driver record: the engine's whole state in one block of guest
// memory (0x800B4D10, 0x57F8 bytes), named here region by region, and the
// engine's start-up.
#include "game/audio/caches.h"
#include "game/audio/command_ring.h"
#include "game/audio/pools.h"
#include "game/audio/reverb.h"
#include "game/audio/tables.h"
#include "game/entry.h"
#include "game/record.h"

namespace game::audio {

inline constexpr GuestAddr kDriver = 0x800B4D10u;
inline constexpr u32 kDriverSize = 0x57F8u;
constexpr GuestAddr driver_at(u32 offset) { return kDriver + offset; }

namespace var {
// --- configuration header (the configuration set-up writes it) -------------
inline constexpr Global<u8> reverb_count{driver_at(0x0001)};
inline constexpr Global<u16> config_header_value{driver_at(0x0002)};  // from the preset's +0x0C
inline constexpr Global<u16> config_header_flags{driver_at(0x0004)};
// Per-update synthesis records of the notes: updates x notes records of 32 bytes.
inline constexpr Global<GuestAddr> note_sub_records{driver_at(0x0014)};

// The codebook table last loaded into DMEM; 0 at the start of every frame.
inline constexpr Global<GuestAddr> loaded_codebook{driver_at(0x0010)};
}  // namespace var

// --- the used-sample list and the preload stack ------------------------------
inline constexpr GuestAddr kUsedSamples = driver_at(0x0180);
namespace var {
inline constexpr Global<u32> preload_stack_top{driver_at(0x0D84)};

// --- devices and message queues -------------------------------------------
inline constexpr Global<GuestAddr> cart_handle{driver_at(0x138C)};
inline constexpr Global<GuestAddr> region_handle{driver_at(0x1390)};  // bus region 0xA6000000
}  // namespace var

// The engine's own queues, each with its message slots.
struct DriverQueue {
    GuestAddr queue;
    GuestAddr slots;
    s32 capacity;
};
inline constexpr DriverQueue kAsyncLoadQueue{driver_at(0x1394), driver_at(0x13AC), 8};
inline constexpr DriverQueue kPreloadQueue{driver_at(0x13CC), driver_at(0x13E4), 8};
inline constexpr DriverQueue kSampleDmaQueue{driver_at(0x1404), driver_at(0x141C), 64};
inline constexpr DriverQueue kSyncDmaQueue{driver_at(0x1B1C), driver_at(0x1B34), 1};
// The I/O request of the synchronous loads' transfers (one in flight at a time).
inline constexpr GuestAddr kSyncDmaRequest = driver_at(0x1B38);

namespace var {
inline constexpr Global<u32> sample_dma_slot_count{driver_at(0x1B54)};

// --- asset tables --------------------------------------------------------------
inline constexpr Global<GuestAddr> sequence_table_ptr{driver_at(0x1D64)};
inline constexpr Global<GuestAddr> font_table_ptr{driver_at(0x1D68)};
inline constexpr Global<GuestAddr> sample_bank_table_ptr{driver_at(0x1D6C)};
inline constexpr Global<GuestAddr> sequence_font_map_ptr{driver_at(0x1D70)};
inline constexpr Global<u16> sequence_count{driver_at(0x1D74)};
inline constexpr Global<GuestAddr> font_info_ptr{driver_at(0x1D78)};

// --- the configuration in force ---------------------------------------------
inline constexpr Global<s16> frames_per_task{driver_at(0x1D7C)};
inline constexpr Global<u16> output_rate{driver_at(0x1D7E)};
inline constexpr Global<u16> ai_rate{driver_at(0x1D80)};  // what the audio interface answered
// Output lengths in samples (stereo frames), all multiplied by the frames per task.
inline constexpr Global<s16> target_samples{driver_at(0x1D82)};
inline constexpr Global<s16> max_samples{driver_at(0x1D84)};
inline constexpr Global<s16> min_samples{driver_at(0x1D86)};
inline constexpr Global<s16> updates_per_task{driver_at(0x1D88)};
inline constexpr Global<s16> samples_per_update{driver_at(0x1D8A)};
inline constexpr Global<s16> samples_per_update_max{driver_at(0x1D8C)};
inline constexpr Global<s16> samples_per_update_min{driver_at(0x1D8E)};
inline constexpr Global<s16> player_count{driver_at(0x1D90)};
inline constexpr Global<f32> rate_ratio{driver_at(0x1D94)};           // 32000 / output rate
inline constexpr Global<f32> inverse_updates{driver_at(0x1D98)};      // 1 / updates per frame
inline constexpr Global<f32> inverse_updates_256{driver_at(0x1D9C)};  // (1 / 256) / updates per frame
inline constexpr Global<f32> quarter_updates{driver_at(0x1DA0)};      // updates per frame / 4
inline constexpr Global<u32> command_capacity{driver_at(0x1DA8)};     // commands per list
inline constexpr Global<s32> note_count{driver_at(0x1DAC)};
inline constexpr Global<u16> tempo_divisor{driver_at(0x1DB0)};
inline constexpr Global<u8> sound_mode{driver_at(0x1DB2)};

// --- the frame build -------------------------------------------------------------
inline constexpr Global<u32> frame_counter{driver_at(0x1DB4)};
inline constexpr Global<u32> sample_dma_count{driver_at(0x1DB8)};
inline constexpr Global<u32> task_index{driver_at(0x1DBC)};
inline constexpr Global<s32> buffer_index{driver_at(0x1DC0)};
}  // namespace var

#define GAME_AUDIO_COMMAND_BUFFERS_FIELDS(FIELD, ARRAY) ARRAY(buffer, GuestAddr, 0x0, 2)
KESTRO_RECORD(CommandBuffers, 8, GAME_AUDIO_COMMAND_BUFFERS_FIELDS);
namespace var {
inline constexpr Global<CommandBuffers> command_buffers{driver_at(0x1DC4)};

inline constexpr Global<GuestAddr> command_pointer{driver_at(0x1DCC)};
inline constexpr Global<GuestAddr> current_task{driver_at(0x1DD0)};
inline constexpr Global<u32> frame_word_1e0c{driver_at(0x1E0C)};
inline constexpr Global<u32> frame_word_1e5c{driver_at(0x1E5C)};

// Set once the command list of this configuration ran short and a warning went
// out (a word of a driver record the game's own code never used; cleared by
// every configuration set-up).
inline constexpr Global<u32> command_list_warned{driver_at(0x1EF0)};

inline constexpr Global<f32> tempo_tuning{driver_at(0x1E78)};
inline constexpr Global<u32> refresh_rate{driver_at(0x1E7C)};
}  // namespace var

// Three output buffers rotate: one is filled, one waits, one plays.
inline constexpr u32 kOutputBufferCount = 3;
inline constexpr u32 kOutputBufferBytes = 2816;
#define GAME_AUDIO_OUTPUT_BUFFERS_FIELDS(FIELD, ARRAY) ARRAY(buffer, GuestAddr, 0x0, kOutputBufferCount)
KESTRO_RECORD(OutputBuffers, 12, GAME_AUDIO_OUTPUT_BUFFERS_FIELDS);
namespace var {
inline constexpr Global<OutputBuffers> output_buffers{driver_at(0x1E80)};
}  // namespace var
#define GAME_AUDIO_OUTPUT_LENGTHS_FIELDS(FIELD, ARRAY) ARRAY(length, s16, 0x0, kOutputBufferCount)
KESTRO_RECORD(OutputLengths, 6, GAME_AUDIO_OUTPUT_LENGTHS_FIELDS);
namespace var {
inline constexpr Global<OutputLengths> output_lengths{driver_at(0x1E8C)};

inline constexpr Global<u32> random_value{driver_at(0x1E94)};
// 0 while the engine runs; once set to 1 it counts the frames of the engine's stop.
inline constexpr Global<u32> stop_counter{driver_at(0x1E9C)};

// --- resets -----------------------------------------------------------------------
inline constexpr Global<u8> reset_state{driver_at(0x2A22)};
inline constexpr Global<u8> reset_preset{driver_at(0x2A23)};
inline constexpr Global<s32> reset_wait{driver_at(0x2A24)};

inline constexpr Global<GuestAddr> decay_table{driver_at(0x2A28)};
inline constexpr Global<GuestAddr> notes{driver_at(0x2A2C)};

// --- start-up data of the game ---------------------------------------------------
// Size of the permanent pool; start-up writes 0 when the start-up pool cannot hold it.
inline constexpr Global<u32> permanent_pool_size{0x800AC3BCu};
}  // namespace var
inline constexpr Global<f32> kTempoTuningData{0x800ABC38u};
namespace var {
// The routine that starts a PI DMA (called by vram), and a second word nothing reads.
inline constexpr Global<GuestAddr> dma_start_routine{0x80097E70u};
inline constexpr Global<u32> dma_routine_word_2{0x80097E74u};
}  // namespace var

inline constexpr u32 kInitialOutputLength = 160;
inline constexpr u32 kFramesPerSecond = 60;

#define GAME_AUDIO_DRIVER_FUNCTIONS(X)                        \
    X(80007B74, 0x0C, audio_set_dma_routine, void(GuestAddr)) \
    X(80007B80, 0x0C, audio_set_dma_routine_word2, void(u32)) \
    X(80007B8C, 0x548, audio_engine_init, void())
GAME_AUDIO_DRIVER_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::audio
