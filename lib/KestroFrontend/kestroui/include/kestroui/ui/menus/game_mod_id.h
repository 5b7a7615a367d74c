#pragma once
// The game whose mods the mod menu and the game mode menu work on, named by
// the id under which mods name it. The launcher sets it when it builds its
// menu and before each action that opens the settings or starts the game.
// Used on the UI's thread only.
#include <string>

namespace kestroui {

// Stores a copy; empty until the launcher sets it, never cleared.
void update_game_mod_id(const std::string& mod_game_id);
const std::string& get_game_mod_id();

}  // namespace kestroui
