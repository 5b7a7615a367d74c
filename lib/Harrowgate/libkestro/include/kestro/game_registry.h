#pragma once
// The games the port registers, the app folder and the program version.
#include <filesystem>
#include <optional>
#include <string>

#include "kestro/game_entry.h"
#include "kestro/version.h"

namespace kestro {

// Adds a copy of the entry to the registry (an id already present keeps its
// first entry) and registers its mod game id, when it has one, with the mod
// context. An entry without a display name is a fatal error. Returns true.
bool register_game(const GameEntry& entry);

// A copy of the registered entry, or nothing for an unknown game id.
std::optional<GameEntry> find_game(const std::string& game_id);

// The folder where the program keeps its files: settings, saves, the stored
// ROMs. Set once by the port before anything reads it.
void set_app_folder(std::filesystem::path folder);
std::filesystem::path get_app_folder();

// The program's own version, recorded when the runtime starts.
void set_project_version(const Version& version);
Version get_project_version();

} // namespace kestro
