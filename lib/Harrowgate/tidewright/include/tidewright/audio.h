#pragma once
// The audio interface (AI): the game's finished sample buffers go to the port's
// audio output, and the length the game reads back is derived from how much
// the output still has queued. The AI interrupt itself comes from the VI Thread,
// once per retrace.
#include <cstdint>

#include "kestro/cpu_context.h"

namespace tidewright {

// The port's audio output. A null entry is skipped.
struct AudioCallbacks {
    // Queues `count` 16-bit samples read in place from the game's buffer: stereo
    // frames, each one 32-bit word in host order, so read as host 16-bit values
    // the two samples of a frame come swapped. The port swaps them back.
    void (*queue_samples)(const std::int16_t* samples, std::uint64_t count);
    // Stereo frames still queued for playback.
    std::uint32_t (*get_frames_remaining)();
    // The output sample rate.
    void (*set_frequency)(std::uint32_t rate);
};

inline constexpr std::uint32_t kDefaultAudioRate = 48000;

void set_audio_callbacks(const AudioCallbacks& callbacks);
// Hands the rate to set_frequency (when set) and records it.
void set_audio_rate(std::uint32_t rate);
// The last rate given to set_audio_rate; 48000 at start.
std::uint32_t audio_rate();

// What the bridges do.
// Queues length / 2 samples from the guest buffer; buffers under 2 bytes queue nothing.
void ai_set_next_buffer(std::uint8_t* rdram, std::uint32_t buffer, std::uint32_t length);
// Bytes still to play beyond one retrace's budget of samples; 0 when less is queued.
std::uint32_t ai_get_length();

// --- bridges ---

inline constexpr std::uint32_t kOsAiSetFrequencyVram = 0x8008BE00;
inline constexpr std::uint32_t kOsAiGetLengthVram = 0x8008EEE0;

// a0 rate in Hz; v0 = that rate (low 32 bits of a0, zero-extended).
void os_ai_set_frequency_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// Called directly by the audio engine (no vram of its own): a0 buffer, a1 length in bytes; v0 = 0.
void os_ai_set_next_buffer_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);
// v0 = remaining length in bytes, zero-extended.
void os_ai_get_length_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);

}  // namespace tidewright
