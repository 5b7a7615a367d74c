#include "kestro/mod_context.h"

namespace kestro {

void ModContext::register_game_id(const std::string& mod_game_id) {
    game_indices_.emplace(mod_game_id, game_indices_.size());
}

std::optional<std::size_t> ModContext::get_game_index(const std::string& mod_game_id) const {
    auto it = game_indices_.find(mod_game_id);
    if (it == game_indices_.end()) return std::nullopt;
    return it->second;
}

std::string ModContext::get_latest_game_mode() const {
    return latest_game_mode_;
}

void ModContext::set_latest_game_mode(const std::string& game_mode_id) {
    latest_game_mode_ = game_mode_id;
}

} // namespace kestro
