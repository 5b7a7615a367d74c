#include "input/players.h"

#include <SDL.h>

#include <array>
#include <atomic>
#include <mutex>

#include "input/controllers.h"
#include "input/hooks.h"
#include "input/profiles.h"
#include "model.h"
#include "tidewright/console_time.h"

namespace kestroinput {

namespace {

using detail::model_mutex;

constexpr std::size_t kSlots = kMaxPlayerSlots;

struct PlayerTable {
    std::array<PlayerSlot, kSlots> slots{};
    std::uint64_t count = 0;
};

// Guarded by model_mutex.
PlayerTable g_active, g_pending;

std::atomic<bool> g_single_player_only{false};
std::atomic<bool> g_assigning{false};
std::atomic<bool> g_close_requested{false};

const PlayerTable& table(bool pending) { return pending ? g_pending : g_active; }

bool in_range(std::int64_t player) { return player >= 0 && player < static_cast<std::int64_t>(kSlots); }

int kind_of(const PlayerSlot& s) {
    if (s.controller != nullptr) return kSlotController;
    return s.keyboard ? kSlotKeyboard : kSlotEmpty;
}

std::uint64_t now() { return tidewright::elapsed_since_start(); }

// With model_mutex held exclusively.
void claim_keyboard_locked() {
    if (g_pending.count >= kSlots) return;
    g_pending.slots[g_pending.count] = {nullptr, true, now()};
    ++g_pending.count;
}

}  // namespace

bool is_single_player_only() { return g_single_player_only.load(); }

void set_single_player_only(bool on) {
    if (!on && g_single_player_only.load()) apply_deferred_controllers();
    g_single_player_only.store(on);
}

int get_max_players() { return is_single_player_only() ? 1 : kMaxShownPlayers; }

std::uint64_t get_active_player_count() {
    std::shared_lock lock(model_mutex());
    return g_active.count;
}

PlayerSlot get_player_slot(std::int64_t player, bool pending) {
    if (!in_range(player)) return {};
    std::shared_lock lock(model_mutex());
    return table(pending).slots[static_cast<std::size_t>(player)];
}

bool is_player_slot_valid(std::int64_t player, bool pending) {
    if (!in_range(player)) return false;
    std::shared_lock lock(model_mutex());
    return static_cast<std::uint64_t>(player) < table(pending).count;
}

int get_player_slot_kind(std::int64_t player, bool pending) {
    if (!in_range(player)) return kSlotEmpty;
    std::shared_lock lock(model_mutex());
    const PlayerTable& t = table(pending);
    if (static_cast<std::uint64_t>(player) >= t.count) return kSlotEmpty;
    return kind_of(t.slots[static_cast<std::size_t>(player)]);
}

bool have_enough_players() { return get_active_player_count() >= static_cast<std::uint64_t>(kMinPlayers); }

bool is_assigning_players() { return g_assigning.load(); }

void start_player_assignment() {
    std::unique_lock lock(model_mutex());
    g_assigning.store(true);
    g_pending = {};
}

void cancel_player_assignment() {
    g_assigning.store(false);
    g_close_requested.store(true);
}

void confirm_player_assignment() {
    g_assigning.store(false);
    g_close_requested.store(true);
    PlayerTable confirmed;
    {
        std::unique_lock lock(model_mutex());
        g_active = g_pending;
        confirmed = g_active;
    }
    // Profiles are looked up outside the lock: they take it themselves, and
    // the controller's identity comes from SDL.
    for (std::uint64_t i = 0; i < confirmed.count; ++i) {
        const int player = static_cast<int>(i);
        const PlayerSlot& s = confirmed.slots[i];
        if (s.controller != nullptr) {
            // An unplugged controller's handle is no longer SDL's to ask.
            const int p = is_controller_registered(s.controller) ? get_controller_profile_for_device(s.controller) : -1;
            if (p >= 0) set_player_profile(player, p, static_cast<std::int32_t>(DeviceKind::Controller));
        } else {
            set_player_profile(player, get_keyboard_profile_for_player(player),
                               static_cast<std::int32_t>(DeviceKind::Keyboard));
        }
    }
}

bool pending_players_enough() {
    std::shared_lock lock(model_mutex());
    return g_pending.count >= static_cast<std::uint64_t>(kMinPlayers);
}

bool pending_players_missing() { return is_assigning_players() && !pending_players_enough(); }

bool is_next_player_slot(std::int64_t player) {
    if (!is_assigning_players() || player < 0) return false;
    std::shared_lock lock(model_mutex());
    return static_cast<std::uint64_t>(player) == g_pending.count;
}

bool pending_has_keyboard() {
    std::shared_lock lock(model_mutex());
    for (const PlayerSlot& s : g_pending.slots)
        if (s.keyboard) return true;
    return false;
}

std::uint64_t time_since_player_input(std::int64_t player) {
    if (!in_range(player)) return 0;
    std::uint64_t last;
    {
        std::shared_lock lock(model_mutex());
        if (static_cast<std::uint64_t>(player) >= g_pending.count) return 0;
        last = g_pending.slots[static_cast<std::size_t>(player)].last_input;
    }
    return now() - last;
}

void claim_keyboard_slot() {
    std::unique_lock lock(model_mutex());
    claim_keyboard_locked();
}

void handle_assignment_event(const SDL_Event& event) {
    if (g_close_requested.load()) {
        const InputHooks& hooks = input_hooks();
        if (hooks.close_assign_players_modal) hooks.close_assign_players_modal();
        g_close_requested.store(false);
        if (hooks.notify_controls_changed) hooks.notify_controls_changed();
        return;
    }
    if (!is_assigning_players()) return;
    if (event.type == SDL_CONTROLLERBUTTONDOWN) {
        GameControllerHandle handle = get_controller_handle(event.cbutton.which);
        // A controller the registry does not know would match every empty slot.
        if (handle == nullptr) return;
        std::unique_lock lock(model_mutex());
        for (PlayerSlot& s : g_pending.slots) {
            if (s.controller == handle) {
                s.last_input = now();
                return;
            }
        }
        if (g_pending.count >= kSlots) return;
        g_pending.slots[g_pending.count] = {handle, false, now()};
        ++g_pending.count;
    } else if (event.type == SDL_KEYDOWN) {
        const SDL_Scancode scancode = event.key.keysym.scancode;
        if (scancode >= SDL_SCANCODE_RIGHT && scancode <= SDL_SCANCODE_UP) return;
        if (scancode == SDL_SCANCODE_ESCAPE) {
            g_assigning.store(false);
            return;
        }
        std::unique_lock lock(model_mutex());
        bool has_keyboard = false;
        for (const PlayerSlot& s : g_pending.slots) has_keyboard = has_keyboard || s.keyboard;
        if (!has_keyboard) {
            claim_keyboard_locked();
            return;
        }
        for (PlayerSlot& s : g_pending.slots)
            if (s.keyboard && s.controller == nullptr) s.last_input = now();
    }
}

}  // namespace kestroinput
