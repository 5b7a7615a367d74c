#include "kestro/game_registry.h"

#include <mutex>
#include <utility>

#include "kestro/errors.h"
#include "kestro/runtime_state.h"

namespace kestro {

namespace {

struct RegistryState {
    std::mutex mutex;  // guards the two fields below
    std::filesystem::path app_folder;
    Version project_version;
};

RegistryState& registry_state() {
    // Never destroyed: the program ends without running static destructors.
    static RegistryState* state = new RegistryState();
    return *state;
}

} // namespace

bool register_game(const GameEntry& entry) {
    if (entry.display_name.empty()) {
        show_error_message("Game display name was not set.");
        KESTRO_FATAL_EXIT();
    }
    RuntimeState& s = runtime_state();
    {
        std::lock_guard lock(s.games_mutex);
        s.games.try_emplace(entry.game_id, entry);
    }
    if (!entry.mod_game_id.empty()) {
        std::lock_guard lock(s.mod_context_mutex);
        s.mod_context.register_game_id(entry.mod_game_id);
    }
    return true;
}

std::optional<GameEntry> find_game(const std::string& game_id) {
    RuntimeState& s = runtime_state();
    std::lock_guard lock(s.games_mutex);
    auto it = s.games.find(game_id);
    if (it == s.games.end()) return std::nullopt;
    return it->second;
}

void set_app_folder(std::filesystem::path folder) {
    RegistryState& r = registry_state();
    std::lock_guard lock(r.mutex);
    r.app_folder = std::move(folder);
}

std::filesystem::path get_app_folder() {
    RegistryState& r = registry_state();
    std::lock_guard lock(r.mutex);
    return r.app_folder;
}

void set_project_version(const Version& version) {
    RegistryState& r = registry_state();
    std::lock_guard lock(r.mutex);
    r.project_version = version;
}

Version get_project_version() {
    RegistryState& r = registry_state();
    std::lock_guard lock(r.mutex);
    return r.project_version;
}

} // namespace kestro
