#pragma once
// The program's identity and the folder that holds its files. main sets the
// name and id once at start-up, before any thread that reads them starts.
#include <filesystem>
#include <functional>
#include <list>
#include <string>

namespace kestroui::programconfig {

// The display name, the title of every error box.
void set_program_name(const std::string& name);
// Throws std::runtime_error while no (or an empty) name is set.
const std::string& get_program_name();

// The id, the name of the app folder under the local application data.
void set_program_id(const std::string& id);
// Throws std::runtime_error while no (or an empty) id is set.
const std::string& get_program_id();

}  // namespace kestroui::programconfig

namespace kestroui {

// The folder that holds settings, saves, mods and the stored ROM: the folder
// named by the environment variable APP_FOLDER_PATH when it is set and not
// empty (so tests and players can keep the data anywhere, whatever markers
// lie about), else the current folder when a "portable.txt" lies in it,
// otherwise the local application data folder joined with the program id;
// empty when there is no local application data folder. Nothing is created. Throws std::runtime_error when
// the program id is needed but not set, and std::filesystem::filesystem_error
// when the marker cannot be tested for another reason than its absence.
std::filesystem::path get_app_folder_path();

// "assets" joined with the name, relative to the current folder (which the
// shell makes the executable's folder when "assets" is not in the start
// folder); the empty name gives "assets/".
std::filesystem::path get_asset_path(const char* name);

// The system's open-file dialog (zenity here), blocking until it closes. The
// callback runs exactly once before the call returns: with true and the chosen
// file, or with false and an empty path when the dialog was cancelled, failed
// or could not be shown. When it could not be shown at all (zenity cannot be
// run), `on_unavailable` runs first, so the caller can tell the player.
void open_file_dialog(const std::function<void(bool, const std::filesystem::path&)>& callback,
                      const std::function<void()>& on_unavailable = {});
// The same with multiple selection; the files come in the dialog's order.
void open_file_dialog_multiple(const std::function<void(bool, const std::list<std::filesystem::path>&)>& callback);

// Shows the text in an error box titled with the program name (blocking until
// it is dismissed), then prints "[ERROR] <text>" to standard output.
void message_box(const char* text);

}  // namespace kestroui
