#include "input/profiles.h"

#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "input/players.h"
#include "model.h"

namespace kestroinput {

namespace detail {

std::shared_mutex& model_mutex() {
    static std::shared_mutex m;
    return m;
}

int ProfileStore::append(const std::string& key, const std::string& name, std::int32_t device, bool custom) {
    const std::uint32_t index = count_.load(std::memory_order_relaxed);
    int segment;
    std::uint32_t offset;
    locate(index, segment, offset);
    if (segment >= kSegments) throw std::length_error("too many mapping profiles");
    Profile* block = segments_[static_cast<std::size_t>(segment)].load(std::memory_order_relaxed);
    if (block == nullptr) {
        block = new Profile[std::size_t{kBase} << segment];
        segments_[static_cast<std::size_t>(segment)].store(block, std::memory_order_release);
    }
    Profile& p = block[offset];
    p.key = key;
    p.name = name;
    p.device = device;
    p.custom = custom;
    count_.store(index + 1, std::memory_order_release);
    return static_cast<int>(index);
}

Profile* ProfileStore::get(int index) const {
    if (index < 0 || static_cast<std::uint32_t>(index) >= count_.load(std::memory_order_acquire)) return nullptr;
    int segment;
    std::uint32_t offset;
    locate(static_cast<std::uint32_t>(index), segment, offset);
    return &segments_[static_cast<std::size_t>(segment)].load(std::memory_order_acquire)[offset];
}

// Never destroyed: threads that outlive main may still read bindings.
ProfileStore& profiles() {
    static ProfileStore* store = new ProfileStore;
    return *store;
}

}  // namespace detail

namespace {

using detail::model_mutex;
using detail::profiles;

const std::string kKeyboardPlayerPrefix = "keyboard_mp_player_";

struct PlayerChoice {
    int controller = 0;
    int keyboard = 0;
};

// Everything below is guarded by model_mutex.
struct ProfileIndex {
    std::unordered_map<std::string, int> by_key;
    std::vector<int> custom_controller;
    std::vector<int> custom_keyboard;
    int builtin_keyboard = -1;
    int builtin_controller = -1;
    std::array<PlayerChoice, kMaxPlayerSlots> players{};
};

ProfileIndex& index() {
    static ProfileIndex i;
    return i;
}

std::uint32_t checked_input(GameInput input) {
    const auto i = static_cast<std::uint32_t>(input);
    if (i >= kGameInputCount) throw std::out_of_range("game input " + std::to_string(i) + " out of range");
    return i;
}

std::atomic<std::uint64_t>* slot_of(int profile, std::uint32_t input, int slot) {
    detail::Profile* p = profiles().get(profile);
    if (p == nullptr || slot < 0 || slot > 1) return nullptr;
    return &p->slots[input * 2 + static_cast<std::uint32_t>(slot)];
}

void set_defaults(int profile, std::int32_t kind, std::uint32_t input) {
    const std::vector<InputBinding>& defaults = get_default_bindings(kind, static_cast<GameInput>(input));
    for (int s = 0; s < 2; ++s) {
        if (auto* slot = slot_of(profile, input, s))
            slot->store(static_cast<std::size_t>(s) < defaults.size() ? defaults[static_cast<std::size_t>(s)].pack() : 0);
    }
}

int create_locked(const std::string& key, const std::string& name, std::int32_t kind, bool custom) {
    ProfileIndex& ix = index();
    if (const auto it = ix.by_key.find(key); it != ix.by_key.end()) return it->second;
    const int created = profiles().append(key, name, kind, custom);
    ix.by_key.emplace(key, created);
    if (custom && kind == static_cast<std::int32_t>(DeviceKind::Keyboard)) ix.custom_keyboard.push_back(created);
    if (custom && kind == static_cast<std::int32_t>(DeviceKind::Controller)) ix.custom_controller.push_back(created);
    return created;
}

}  // namespace

InputBinding get_binding_slot(int profile, GameInput input, int slot) {
    const auto* s = slot_of(profile, checked_input(input), slot);
    return s ? InputBinding::unpack(s->load()) : InputBinding{};
}

void set_binding_slot(int profile, GameInput input, int slot, const InputBinding& binding) {
    if (auto* s = slot_of(profile, checked_input(input), slot)) s->store(binding.pack());
}

void clear_input_bindings(int profile, GameInput input) {
    const std::uint32_t i = checked_input(input);
    for (int s = 0; s < 2; ++s)
        if (auto* slot = slot_of(profile, i, s)) slot->store(0);
}

void reset_input_bindings(int profile, std::int32_t kind, GameInput input) {
    set_defaults(profile, kind, checked_input(input));
}

void clear_profile_bindings(int profile, std::int32_t kind) {
    if (kind == static_cast<std::int32_t>(DeviceKind::Keyboard)) {
        const std::uint64_t active = get_active_player_count();
        for (std::uint64_t i = 0; i < active && i < kMaxPlayerSlots; ++i) {
            if (find_profile(keyboard_player_profile_key(static_cast<int>(i))) != profile) continue;
            for (std::uint32_t input = 0; input < kGameInputCount; ++input)
                clear_input_bindings(profile, static_cast<GameInput>(input));
            return;
        }
    }
    for (std::uint32_t input = 0; input < kGameInputCount; ++input) set_defaults(profile, kind, input);
}

int create_profile(const std::string& key, const std::string& name, std::int32_t kind, bool custom) {
    std::unique_lock lock(model_mutex());
    return create_locked(key, name, kind, custom);
}

int find_profile(const std::string& key) {
    std::shared_lock lock(model_mutex());
    const auto it = index().by_key.find(key);
    return it == index().by_key.end() ? -1 : it->second;
}

std::string get_profile_name(int profile) {
    const detail::Profile* p = profiles().get(profile);
    return p ? p->name : std::string{};
}

std::string get_profile_key(int profile) {
    const detail::Profile* p = profiles().get(profile);
    return p ? p->key : std::string{};
}

std::int32_t get_profile_device(int profile) {
    const detail::Profile* p = profiles().get(profile);
    return p ? p->device : -1;
}

bool is_profile_custom(int profile) {
    const detail::Profile* p = profiles().get(profile);
    return p != nullptr && p->custom;
}

int profile_count() { return profiles().size(); }

std::vector<int> list_profiles_for_kind(std::int32_t kind) {
    std::shared_lock lock(model_mutex());
    if (kind == static_cast<std::int32_t>(DeviceKind::Keyboard)) return index().custom_keyboard;
    if (kind == static_cast<std::int32_t>(DeviceKind::Controller)) return index().custom_controller;
    return {};
}

int get_player_profile(int player, std::int32_t kind) {
    if (player < 0 || player >= kMaxPlayerSlots) return -1;
    std::shared_lock lock(model_mutex());
    const PlayerChoice& c = index().players[static_cast<std::size_t>(player)];
    if (kind == static_cast<std::int32_t>(DeviceKind::Controller)) return c.controller;
    if (kind == static_cast<std::int32_t>(DeviceKind::Keyboard)) return c.keyboard;
    return -1;
}

void set_player_profile(int player, int profile, std::int32_t kind) {
    if (player < 0 || player >= kMaxPlayerSlots) return;
    std::unique_lock lock(model_mutex());
    PlayerChoice& c = index().players[static_cast<std::size_t>(player)];
    if (kind == static_cast<std::int32_t>(DeviceKind::Controller)) c.controller = profile;
    if (kind == static_cast<std::int32_t>(DeviceKind::Keyboard)) c.keyboard = profile;
}

int get_default_keyboard_profile() {
    std::shared_lock lock(model_mutex());
    return index().builtin_keyboard;
}

int get_default_controller_profile() {
    std::shared_lock lock(model_mutex());
    return index().builtin_controller;
}

void create_builtin_profiles() {
    std::unique_lock lock(model_mutex());
    ProfileIndex& ix = index();
    ix.builtin_keyboard =
        create_locked("keyboard_sp", "Keyboard (SP)", static_cast<std::int32_t>(DeviceKind::Keyboard), false);
    ix.builtin_controller =
        create_locked("controller_sp", "Controller (SP)", static_cast<std::int32_t>(DeviceKind::Controller), false);
    ix.players[0] = {ix.builtin_controller, ix.builtin_keyboard};
}

int get_keyboard_profile_for_player(int player) {
    std::unique_lock lock(model_mutex());
    return create_locked(keyboard_player_profile_key(player), keyboard_player_profile_name(player),
                         static_cast<std::int32_t>(DeviceKind::Keyboard), false);
}

std::string keyboard_player_profile_key(int player) { return kKeyboardPlayerPrefix + std::to_string(player); }

std::string keyboard_player_profile_name(int player) { return "Keyboard (Player " + std::to_string(player + 1) + ")"; }

}  // namespace kestroinput
