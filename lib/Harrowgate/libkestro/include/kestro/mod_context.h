#pragma once
// The mod system's single context. Every call is made with the runtime's
// mod-context mutex held (see runtime_state.h).
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>

namespace kestro {

class ModContext {
public:
    ModContext() = default;
    ModContext(const ModContext&) = delete;
    ModContext& operator=(const ModContext&) = delete;

    // Adds a game's mod id to the per-game map with the next free index; an id
    // already present keeps its index.
    void register_game_id(const std::string& mod_game_id);
    // The index given to a game's mod id, or nothing when it was never registered.
    std::optional<std::size_t> get_game_index(const std::string& mod_game_id) const;

    // The game mode last started. Kept for this run only until the mod list
    // file is written.
    std::string get_latest_game_mode() const;
    void set_latest_game_mode(const std::string& game_mode_id);

private:
    std::unordered_map<std::string, std::size_t> game_indices_;
    std::string latest_game_mode_;
};

} // namespace kestro
