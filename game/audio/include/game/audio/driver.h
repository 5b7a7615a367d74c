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

// --- configuration header (the configuration set-up writes it) -------------
inline constexpr Global<u8> kReverbCount{driver_at(0x0001)};
inline constexpr Global<u16> kConfigHeaderValue{driver_at(0x0002)};  // from the preset's +0x0C
inline constexpr Global<u16> kConfigHeaderFlags{driver_at(0x0004)};
// Per-update synthesis records of the notes: updates x notes records of 32 bytes.
inline constexpr Global<GuestAddr> kNoteSubRecords{driver_at(0x0014)};

// The codebook table last loaded into DMEM; 0 at the start of every frame.
inline constexpr Global<GuestAddr> kLoadedCodebook{driver_at(0x0010)};

// --- the used-sample list and the preload stack ------------------------------
inline constexpr GuestAddr kUsedSamples = driver_at(0x0180);
inline constexpr Global<u32> kPreloadStackTop{driver_at(0x0D84)};

// --- devices and message queues -------------------------------------------
inline constexpr Global<GuestAddr> kCartHandle{driver_at(0x138C)};
inline constexpr Global<GuestAddr> kRegionHandle{driver_at(0x1390)};  // bus region 0xA6000000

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

inline constexpr Global<u32> kSampleDmaSlotCount{driver_at(0x1B54)};

// --- asset tables --------------------------------------------------------------
inline constexpr Global<GuestAddr> kSequenceTablePtr{driver_at(0x1D64)};
inline constexpr Global<GuestAddr> kFontTablePtr{driver_at(0x1D68)};
inline constexpr Global<GuestAddr> kSampleBankTablePtr{driver_at(0x1D6C)};
inline constexpr Global<GuestAddr> kSequenceFontMapPtr{driver_at(0x1D70)};
inline constexpr Global<u16> kSequenceCount{driver_at(0x1D74)};
inline constexpr Global<GuestAddr> kFontInfoPtr{driver_at(0x1D78)};

// --- the configuration in force ---------------------------------------------
inline constexpr Global<s16> kFramesPerTask{driver_at(0x1D7C)};
inline constexpr Global<u16> kOutputRate{driver_at(0x1D7E)};
inline constexpr Global<u16> kAiRate{driver_at(0x1D80)};  // what the audio interface answered
// Output lengths in samples (stereo frames), all multiplied by the frames per task.
inline constexpr Global<s16> kTargetSamples{driver_at(0x1D82)};
inline constexpr Global<s16> kMaxSamples{driver_at(0x1D84)};
inline constexpr Global<s16> kMinSamples{driver_at(0x1D86)};
inline constexpr Global<s16> kUpdatesPerTask{driver_at(0x1D88)};
inline constexpr Global<s16> kSamplesPerUpdate{driver_at(0x1D8A)};
inline constexpr Global<s16> kSamplesPerUpdateMax{driver_at(0x1D8C)};
inline constexpr Global<s16> kSamplesPerUpdateMin{driver_at(0x1D8E)};
inline constexpr Global<s16> kPlayerCount{driver_at(0x1D90)};
inline constexpr Global<f32> kRateRatio{driver_at(0x1D94)};          // 32000 / output rate
inline constexpr Global<f32> kInverseUpdates{driver_at(0x1D98)};     // 1 / updates per frame
inline constexpr Global<f32> kInverseUpdates256{driver_at(0x1D9C)};  // (1 / 256) / updates per frame
inline constexpr Global<f32> kQuarterUpdates{driver_at(0x1DA0)};     // updates per frame / 4
inline constexpr Global<u32> kCommandCapacity{driver_at(0x1DA8)};    // commands per list
inline constexpr Global<s32> kNoteCount{driver_at(0x1DAC)};
inline constexpr Global<u16> kTempoDivisor{driver_at(0x1DB0)};
inline constexpr Global<u8> kSoundMode{driver_at(0x1DB2)};

// --- the frame build -------------------------------------------------------------
inline constexpr Global<u32> kFrameCounter{driver_at(0x1DB4)};
inline constexpr Global<u32> kSampleDmaCount{driver_at(0x1DB8)};
inline constexpr Global<u32> kTaskIndex{driver_at(0x1DBC)};
inline constexpr Global<s32> kBufferIndex{driver_at(0x1DC0)};

#define GAME_AUDIO_COMMAND_BUFFERS_FIELDS(FIELD, ARRAY) ARRAY(buffer, GuestAddr, 0x0, 2)
KESTRO_RECORD(CommandBuffers, 8, GAME_AUDIO_COMMAND_BUFFERS_FIELDS);
inline constexpr Global<CommandBuffers> kCommandBuffers{driver_at(0x1DC4)};

inline constexpr Global<GuestAddr> kCommandPointer{driver_at(0x1DCC)};
inline constexpr Global<GuestAddr> kCurrentTask{driver_at(0x1DD0)};
inline constexpr Global<u32> kFrameWord1E0C{driver_at(0x1E0C)};
inline constexpr Global<u32> kFrameWord1E5C{driver_at(0x1E5C)};

// Set once the command list of this configuration ran short and a warning went
// out (a word of a driver record the game's own code never used; cleared by
// every configuration set-up).
inline constexpr Global<u32> kCommandListWarned{driver_at(0x1EF0)};

inline constexpr Global<f32> kTempoTuning{driver_at(0x1E78)};
inline constexpr Global<u32> kRefreshRate{driver_at(0x1E7C)};

// Three output buffers rotate: one is filled, one waits, one plays.
inline constexpr u32 kOutputBufferCount = 3;
inline constexpr u32 kOutputBufferBytes = 2816;
#define GAME_AUDIO_OUTPUT_BUFFERS_FIELDS(FIELD, ARRAY) ARRAY(buffer, GuestAddr, 0x0, kOutputBufferCount)
KESTRO_RECORD(OutputBuffers, 12, GAME_AUDIO_OUTPUT_BUFFERS_FIELDS);
inline constexpr Global<OutputBuffers> kOutputBuffers{driver_at(0x1E80)};
#define GAME_AUDIO_OUTPUT_LENGTHS_FIELDS(FIELD, ARRAY) ARRAY(length, s16, 0x0, kOutputBufferCount)
KESTRO_RECORD(OutputLengths, 6, GAME_AUDIO_OUTPUT_LENGTHS_FIELDS);
inline constexpr Global<OutputLengths> kOutputLengths{driver_at(0x1E8C)};

inline constexpr Global<u32> kRandomValue{driver_at(0x1E94)};
// 0 while the engine runs; once set to 1 it counts the frames of the engine's stop.
inline constexpr Global<u32> kStopCounter{driver_at(0x1E9C)};

// --- resets -----------------------------------------------------------------------
inline constexpr Global<u8> kResetState{driver_at(0x2A22)};
inline constexpr Global<u8> kResetPreset{driver_at(0x2A23)};
inline constexpr Global<s32> kResetWait{driver_at(0x2A24)};

inline constexpr Global<GuestAddr> kDecayTable{driver_at(0x2A28)};
inline constexpr Global<GuestAddr> kNotes{driver_at(0x2A2C)};

// --- start-up data of the game ---------------------------------------------------
// Size of the permanent pool; start-up writes 0 when the start-up pool cannot hold it.
inline constexpr Global<u32> kPermanentPoolSize{0x800AC3BCu};
inline constexpr Global<f32> kTempoTuningData{0x800ABC38u};
// The routine that starts a PI DMA (called by vram), and a second word nothing reads.
inline constexpr Global<GuestAddr> kDmaStartRoutine{0x80097E70u};
inline constexpr Global<u32> kDmaRoutineWord2{0x80097E74u};

inline constexpr u32 kInitialOutputLength = 160;
inline constexpr u32 kFramesPerSecond = 60;

#define GAME_AUDIO_DRIVER_FUNCTIONS(X)                        \
    X(80007B74, 0x0C, audio_set_dma_routine, void(GuestAddr)) \
    X(80007B80, 0x0C, audio_set_dma_routine_word2, void(u32)) \
    X(80007B8C, 0x548, audio_engine_init, void())
GAME_AUDIO_DRIVER_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::audio
