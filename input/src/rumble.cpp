#include "input/rumble.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "input/hooks.h"
#include "input/players.h"
#include "input/profiles.h"
#include "model.h"

namespace kestroinput {

namespace {

std::array<std::atomic<std::uint8_t>, kMaxPlayerSlots> g_requests{};
// Touched only by update_rumble (the VI thread); atomics for the readers of rumble_level.
std::array<std::atomic<float>, kMaxPlayerSlots> g_levels{};

}  // namespace

void set_rumble(std::int32_t player, bool on) {
    if (player < 0 || player >= kMaxPlayerSlots) return;
    g_requests[static_cast<std::size_t>(player)].store(on ? 1 : 0);
}

void set_rumble_callback(std::uint32_t channel, bool on) {
    if (channel < static_cast<std::uint32_t>(kMaxPlayerSlots)) set_rumble(static_cast<std::int32_t>(channel), on);
}

void update_rumble() {
    const InputHooks& hooks = input_hooks();
    if (hooks.has_rumble_strength == nullptr || !hooks.has_rumble_strength()) return;
    const bool single = is_single_player_only();
    std::uint64_t players = single ? 1 : std::min<std::uint64_t>(get_active_player_count(), kMaxPlayerSlots);
    if (players == 0) return;
    for (std::uint64_t i = 0; i < players; ++i) {
        float level = g_levels[i].load();
        if (g_requests[i].load() == 1) {
            level = std::min(level + 0.17f, 1.0f);
        } else {
            level = std::max(level * 0.92f - 0.01f, 0.0f);
        }
        g_levels[i].store(level);
        const float eased = level * level * (3.0f - 2.0f * level);
        const double scale = (hooks.get_rumble_strength ? hooks.get_rumble_strength() : 0.0) * 65535.0 / 100.0;
        const auto value = static_cast<std::uint16_t>(static_cast<std::int64_t>(scale * eased));
        detail::send_rumble(static_cast<std::int32_t>(i), single, value);
    }
}

float rumble_level(std::int32_t player) {
    if (player < 0 || player >= kMaxPlayerSlots) return 0.0f;
    return g_levels[static_cast<std::size_t>(player)].load();
}

}  // namespace kestroinput
