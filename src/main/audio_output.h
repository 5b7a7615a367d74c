#pragma once
// Sound output: the game's finished sample buffers go to an SDL audio device
// in queue mode, converted to float, scaled by the main volume, and kept to a
// short latency by dropping or flushing what piles up.
#include <cstdint>

namespace velmoran {

// The device and its queue. SDL's by default; tests put a fake in its place.
class AudioQueue {
public:
    virtual ~AudioQueue() = default;
    // Opens the default playback device for 32-bit float stereo in host byte
    // order at `rate`, with a 512-sample device buffer, no callback and no
    // format changes. Returns the device id, 0 on failure (see last_error).
    virtual std::uint32_t open(std::uint32_t rate) = 0;
    virtual const char* last_error() = 0;
    virtual void close(std::uint32_t device) = 0;
    virtual void resume(std::uint32_t device) = 0;
    virtual std::uint32_t queued_bytes(std::uint32_t device) = 0;
    virtual void clear(std::uint32_t device) = 0;
    virtual void queue(std::uint32_t device, const void* data, std::uint32_t bytes) = 0;
};

// Replaces the device layer (nullptr restores SDL's). A device open on the
// previous layer is closed first.
void set_audio_queue(AudioQueue* queue);

// Where the main volume (a percentage) comes from: the settings' "main_volume".
// Without a source the output plays at full volume.
using MainVolumeSource = double (*)();
void set_main_volume_source(MainVolumeSource source);

// (Re)opens the device at `rate`; anything still queued is lost. True on success.
bool sdl_audio_open(std::uint32_t rate);

// Plays `count` signed 16-bit samples, interleaved stereo, read as they lie in
// guest memory (each frame's two samples swapped by the word byte order).
void queue_samples(const std::int16_t* samples, std::uint64_t count);

// Stereo frames still queued beyond two video frames' worth; 0 without a device.
std::uint32_t get_frames_remaining();

// Reopens the device when `rate` differs from the current sample rate.
void set_frequency(std::uint32_t rate);

// The open device's id (0 when sound is off) and the rate of the last open.
std::uint32_t audio_device();
std::uint32_t current_sample_rate();

}  // namespace velmoran
