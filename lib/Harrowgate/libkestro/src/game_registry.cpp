#include "kestro/game_registry.h"

#include <mutex>

#include "kestro/errors.h"
#include "kestro/runtime_state.h"

namespace kestro {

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

}  // namespace kestro
