#pragma once
// "controls.json": every mapping profile with its bindings and the remembered
// controllers with the profile each uses. Read once at start-up (which also
// creates the built-in profiles), written each time the Controls tab closes,
// always through the runtime's backup-safe files.
#include <filesystem>

namespace kestroinput {

// Creates the built-in profiles, then reads the file (or its ".bak"); true
// when a file was read through. Without a readable file the built-in profiles
// get their defaults.
bool load_controls(const std::filesystem::path& path);
// Writes the current profiles and remembered controllers; true when the file
// was replaced.
bool write_controller_profiles(const std::filesystem::path& path);

}  // namespace kestroinput
