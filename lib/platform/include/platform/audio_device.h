#pragma once
// The sound card: one output device fed by a queue of interleaved stereo
// 32-bit float frames. Devices are numbered from 1; 0 means none.
#include <cstdint>

namespace platform::audio {

// Starts the sound service; false when the system has none.
bool start();
// Opens the default device at `rate` frames per second, paused; 0 on failure.
std::uint32_t open_stereo_float(std::uint32_t rate);
// Why the last call failed.
const char* last_error();
void close(std::uint32_t device);
void resume(std::uint32_t device);
// Bytes queued and not yet played.
std::uint32_t queued_bytes(std::uint32_t device);
void clear(std::uint32_t device);
void queue(std::uint32_t device, const void* data, std::uint32_t bytes);

}  // namespace platform::audio
