#pragma once
// The games the port registers (and, through app_folder.h, the app folder
// and the program version).
#include <filesystem>
#include <optional>
#include <string>

#include "kestro/app_folder.h"
#include "kestro/game_entry.h"

namespace kestro {

// Adds a copy of the entry to the registry (an id already present keeps its
// first entry) and registers its mod game id, when it has one, with the mod
// context. An entry without a display name is a fatal error. Returns true.
bool register_game(const GameEntry& entry);

// A copy of the registered entry, or nothing for an unknown game id.
std::optional<GameEntry> find_game(const std::string& game_id);

}  // namespace kestro
