#pragma once
// The settings groups of the program, registered at start-up in tab order
// (General, Graphics, Controls, Sound, Cheats and Hacks, Mods) and read from
// their files once by finalize.
#include <string>

#include "kestroui/config/config.h"

namespace kestroui::config {

// Creates a config and appends it to the registry; the reference stays valid
// for the life of the process. Throws std::runtime_error for an id that is
// already registered.
kestro::config::Config& register_config(const std::string& name, const std::string& id, bool requires_confirmation);

// The config registered under the id, or nullptr.
kestro::config::Config* find_config(const std::string& id);

// The config registered under the id; throws std::runtime_error
// "Could not find config with ID '<id>'." when there is none.
kestro::config::Config& get_config(const std::string& id);

// Reads every registered config from its file, in registration order. A
// second call throws std::runtime_error "Configurations have already been
// loaded." and reads nothing.
void finalize();

// finalize has run.
bool configs_loaded();

} // namespace kestroui::config
