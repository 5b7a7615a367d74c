#include "tidewright/audio.h"

#include <atomic>
#include <cstdio>

#include "kestro/guest_memory.h"

namespace tidewright {

namespace {

// Used by game threads, one at a time, and by the Game Start Thread before the
// game runs; atomics keep a late callback change harmless.
struct AudioInterface {
    std::atomic<void (*)(const std::int16_t*, std::uint64_t)> queue_samples{nullptr};
    std::atomic<std::uint32_t (*)()> get_frames_remaining{nullptr};
    std::atomic<void (*)(std::uint32_t)> set_frequency{nullptr};
    std::atomic<std::uint32_t> rate{kDefaultAudioRate};
};

AudioInterface& ai() {
    static AudioInterface* a = new AudioInterface();
    return *a;
}

// What the output may hold before the game is asked for more: half of two
// retraces' worth of bytes (one retrace of 16-bit stereo frames at the rate).
std::uint64_t retrace_budget_bytes(std::uint32_t rate) {
    return static_cast<std::uint64_t>(static_cast<float>(rate / 60) * 2.0f * 0.5f);
}

// Bytes the guest holds from `buffer` up, capped at `length`.
std::uint32_t bytes_inside_guest(std::uint32_t buffer, std::uint32_t length) {
    const std::uint64_t offset = kestro::guest_offset(buffer);
    if (offset >= kestro::kGuestWindow) return 0;
    const std::uint64_t room = kestro::kGuestWindow - offset;
    return length <= room ? length : static_cast<std::uint32_t>(room);
}

}  // namespace

void set_audio_callbacks(const AudioCallbacks& callbacks) {
    ai().queue_samples.store(callbacks.queue_samples);
    ai().get_frames_remaining.store(callbacks.get_frames_remaining);
    ai().set_frequency.store(callbacks.set_frequency);
}

void set_audio_rate(std::uint32_t rate) {
    if (auto set_frequency = ai().set_frequency.load()) set_frequency(rate);
    ai().rate.store(rate);
}

std::uint32_t audio_rate() { return ai().rate.load(); }

void ai_set_next_buffer(std::uint8_t* rdram, std::uint32_t buffer, std::uint32_t length) {
    auto queue_samples = ai().queue_samples.load();
    if (queue_samples == nullptr || length < 2) return;
    const std::uint32_t inside = bytes_inside_guest(buffer, length);
    if (inside != length) {
        std::fprintf(stderr, "[WARN] Audio buffer 0x%08X (%u bytes) leaves guest memory; %u bytes played\n", buffer, length,
                     inside);
    }
    if (inside < 2) return;
    queue_samples(reinterpret_cast<const std::int16_t*>(rdram + kestro::guest_offset(buffer)), inside / 2);
}

std::uint32_t ai_get_length() {
    auto get_frames_remaining = ai().get_frames_remaining.load();
    const std::uint64_t remaining = get_frames_remaining != nullptr ? std::uint64_t{get_frames_remaining()} * 4 : 100;
    const std::uint64_t budget = retrace_budget_bytes(ai().rate.load());
    if (remaining < budget) return 0;
    const std::uint64_t left = remaining - budget;
    return left > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(left);
}

void os_ai_set_frequency_bridge(std::uint8_t*, kestro::GuestCpuContext* ctx) {
    const std::uint32_t rate = kestro::reg_u32(*ctx, kestro::kA0);
    ctx->r[kestro::kV0] = rate;
    set_audio_rate(rate);
}

void os_ai_set_next_buffer_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx) {
    ai_set_next_buffer(rdram, kestro::reg_u32(*ctx, kestro::kA0), kestro::reg_u32(*ctx, kestro::kA1));
    kestro::set_reg_s32(*ctx, kestro::kV0, 0);
}

void os_ai_get_length_bridge(std::uint8_t*, kestro::GuestCpuContext* ctx) { ctx->r[kestro::kV0] = ai_get_length(); }

}  // namespace tidewright
