#pragma once
// The input model's shared state inside the library: the lock, and the profile
// storage whose elements never move, so that bindings can be read without it.
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>

#include "input/game_inputs.h"

namespace kestroinput::detail {

// Guards the key map, the custom lists, the player choices, the remembered
// controllers and the deferred identities. Never held across a call into SDL
// or the UI, nor across a call of another function of the model.
std::shared_mutex& model_mutex();

struct Profile {
    std::string key;
    std::string name;
    std::int32_t device = 0;
    bool custom = false;
    std::array<std::atomic<std::uint64_t>, kGameInputCount * 2> slots{};
};

// Append-only storage: segment s holds 16 << s profiles, allocated when
// first needed and never moved or freed while the program runs.
class ProfileStore {
public:
    // Only with model_mutex held exclusively: the new profile's index. Its
    // fields are set before it is published.
    int append(const std::string& key, const std::string& name, std::int32_t device, bool custom);
    // Any thread: the profile, or nullptr for an index not yet published.
    Profile* get(int index) const;
    int size() const { return static_cast<int>(count_.load(std::memory_order_acquire)); }

private:
    static constexpr std::uint32_t kBase = 16;
    static constexpr int kSegments = 26;
    static void locate(std::uint32_t index, int& segment, std::uint32_t& offset) {
        const std::uint32_t q = index / kBase + 1;
        segment = std::bit_width(q) - 1;
        offset = index - kBase * ((1u << segment) - 1);
    }
    std::array<std::atomic<Profile*>, kSegments> segments_{};
    std::atomic<std::uint32_t> count_{0};
};

ProfileStore& profiles();

// Under the controllers mutex: sends the high-frequency motor value to the
// player's controllers (every open one in single-player-only mode), skipping
// and marking those that refuse it.
void send_rumble(std::int32_t player, bool single, std::uint16_t value);

}  // namespace kestroinput::detail
