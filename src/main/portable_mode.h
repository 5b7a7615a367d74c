#pragma once
// Portable mode: settings, saves, mods and the stored ROM kept next to the
// executable. A "portable.txt" beside the executable asks for it; a fresh
// installation writes that marker itself, unless the player already keeps
// data in the usual place. With APP_FOLDER_PATH set nothing is decided here:
// no marker is written and the one beside the executable is not followed (a
// value that is not empty names the app folder itself). Decided once per start,
// after the program id is set and before the app folder is computed, which
// then finds the marker in the current folder.
#include <filesystem>

namespace velmoran {

// The one line written into a new marker file.
inline constexpr const char* kPortableMarkerText =
    "Settings, saves and mods are kept in this folder. Delete this file to keep them in the usual place instead.\n";

// Decides for the folder of the running executable. May make that folder the
// current folder and may write the marker there; reports no failure.
void choose_portable_mode();

// The same for a given executable folder; an empty path decides nothing.
void choose_portable_mode(const std::filesystem::path& executable_folder);

}  // namespace velmoran
