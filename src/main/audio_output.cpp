#include "audio_output.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/audio_device.h"

namespace velmoran {

namespace {

class DeviceAudioQueue final : public AudioQueue {
public:
    std::uint32_t open(std::uint32_t rate) override { return platform::audio::open_stereo_float(rate); }
    const char* last_error() override { return platform::audio::last_error(); }
    void close(std::uint32_t device) override { platform::audio::close(device); }
    void resume(std::uint32_t device) override { platform::audio::resume(device); }
    std::uint32_t queued_bytes(std::uint32_t device) override { return platform::audio::queued_bytes(device); }
    void clear(std::uint32_t device) override { platform::audio::clear(device); }
    void queue(std::uint32_t device, const void* data, std::uint32_t bytes) override {
        platform::audio::queue(device, data, bytes);
    }
};

constexpr std::uint32_t kResyncMs = 500;
constexpr std::uint32_t kDropMs = 200;
constexpr std::uint32_t kVideoRate = 60;
constexpr std::uint32_t kBytesPerFrame = 2 * sizeof(float);

DeviceAudioQueue g_sdl_queue;
AudioQueue* g_queue = &g_sdl_queue;
MainVolumeSource g_volume_source = nullptr;

std::mutex g_audio_mutex;
std::uint32_t g_audio_device = 0;
std::uint32_t g_current_sample_rate = 44100;
std::vector<float> g_float_sample_buffer;

// 8 bytes per stereo float frame: 2 × rate / 250 bytes per millisecond.
std::uint32_t bytes_per_ms(std::uint32_t rate) {
    const std::uint32_t n = 2 * rate / 250;
    return n == 0 ? 1 : n;  // a nonsense rate must not divide by zero
}

}  // namespace

void set_audio_queue(AudioQueue* queue) {
    std::lock_guard lock(g_audio_mutex);
    if (g_audio_device != 0) {
        g_queue->close(g_audio_device);
        g_audio_device = 0;
    }
    g_queue = queue ? queue : &g_sdl_queue;
}

void set_main_volume_source(MainVolumeSource source) {
    std::lock_guard lock(g_audio_mutex);
    g_volume_source = source;
}

bool sdl_audio_open(std::uint32_t rate) {
    std::lock_guard lock(g_audio_mutex);
    if (g_audio_device != 0) {
        g_queue->close(g_audio_device);
        g_audio_device = 0;
    }
    g_audio_device = g_queue->open(rate);
    g_current_sample_rate = rate;
    if (g_audio_device == 0) {
        std::fprintf(stderr, "Failed to open audio device: %s (continuing without sound)\n", g_queue->last_error());
        return false;
    }
    g_queue->resume(g_audio_device);
    return true;
}

void queue_samples(const std::int16_t* samples, std::uint64_t count) {
    MainVolumeSource volume_source;
    {
        std::lock_guard lock(g_audio_mutex);
        if (g_audio_device == 0) return;
        volume_source = g_volume_source;
    }
    // Read outside the lock: the settings take their own.
    const double volume = volume_source ? volume_source() : 100.0;
    const float factor = static_cast<float>(volume / 100.0) * (1.0f / 32768.0f);

    std::lock_guard lock(g_audio_mutex);
    if (g_audio_device == 0) return;

    // Only whole stereo frames can be played; a stray last sample would put
    // every later buffer's channels the wrong way round.
    const std::uint64_t frames = count / 2;
    g_float_sample_buffer.resize(frames * 2);
    float* out = g_float_sample_buffer.data();
    for (std::uint64_t k = 0; k < frames; ++k) {
        // Guest words keep host byte order, so the frame's halfwords come swapped.
        out[2 * k] = static_cast<float>(samples[2 * k + 1]) * factor;
        out[2 * k + 1] = static_cast<float>(samples[2 * k]) * factor;
    }

    const std::uint32_t queued = g_queue->queued_bytes(g_audio_device);
    const std::uint32_t per_ms = bytes_per_ms(g_current_sample_rate);
    const auto bytes = static_cast<std::uint32_t>(frames * kBytesPerFrame);
    if (queued > kResyncMs * per_ms) {
        std::printf("[AUDIO] %zu ms queued, resyncing\n", static_cast<std::size_t>(queued / per_ms));
        std::fflush(stdout);
        g_queue->clear(g_audio_device);
        g_queue->queue(g_audio_device, out, bytes);
    } else if (queued > kDropMs * per_ms) {
        // Too far ahead: skip this buffer and let playback catch up.
    } else {
        g_queue->queue(g_audio_device, out, bytes);
    }
}

std::uint32_t get_frames_remaining() {
    std::lock_guard lock(g_audio_mutex);
    if (g_audio_device == 0) return 0;
    const std::int64_t frames = g_queue->queued_bytes(g_audio_device) / kBytesPerFrame;
    const std::int64_t two_video_frames = 2 * (g_current_sample_rate / kVideoRate);
    const std::int64_t remaining = frames - two_video_frames;
    return remaining > 0 ? static_cast<std::uint32_t>(remaining) : 0;
}

void set_frequency(std::uint32_t rate) {
    {
        std::lock_guard lock(g_audio_mutex);
        if (rate == g_current_sample_rate) return;
    }
    sdl_audio_open(rate);
}

std::uint32_t audio_device() {
    std::lock_guard lock(g_audio_mutex);
    return g_audio_device;
}

std::uint32_t current_sample_rate() {
    std::lock_guard lock(g_audio_mutex);
    return g_current_sample_rate;
}

}  // namespace velmoran
