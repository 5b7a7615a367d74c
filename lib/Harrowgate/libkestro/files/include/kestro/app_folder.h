#pragma once
// The folder where the program keeps its files, and the program's own version:
// the two facts about the program that its file code (settings, saves, mod
// configs) needs, kept apart from the runtime so that such code links only them.
#include <filesystem>

#include "kestro/version.h"

namespace kestro {

// The folder where the program keeps its files: settings, saves, the stored
// ROMs. Set once by the port before anything reads it.
void set_app_folder(std::filesystem::path folder);
std::filesystem::path get_app_folder();

// The program's own version, recorded when the runtime starts.
void set_project_version(const Version& version);
Version get_project_version();

}  // namespace kestro
