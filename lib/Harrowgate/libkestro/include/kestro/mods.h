#pragma once
// The runtime's side of the mod system: the mod folders, the scan at start-up
// and on the mod menu's refresh, and every question the UI and the launcher
// ask about mods. Each query takes the mod-context mutex around exactly one
// mod-context operation and never calls another query while holding it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kestro/config_value.h"
#include "kestro/mod_records.h"
#include "kestro/version.h"

namespace kestro::config {
class Config;
struct ConfigSchema;
}  // namespace kestro::config

namespace kestro {

// Creates "mods" and "mod_config" in the app folder (with parents) and hands
// the mod context the paths of "mods.json" and "mod_config". A folder that
// cannot be created throws std::filesystem::filesystem_error naming
// "create_directories". Called once when the runtime starts.
void configure_mod_folders();

// Opens every mod of the mods folder, prints "Error opening mod <path>:
// <reason> (<detail>)" on stdout for each that fails (the others are kept),
// then applies the mod list file (enabled mods, order, latest game mode). A
// mods folder that cannot be listed prints one line naming it and its error
// and leaves the mods opened before the failure (none at worst).
void scan_mods();

// The app folder's "mods" folder; nothing is created.
std::filesystem::path get_mods_folder();

// The text for a mod's known-issue code.
std::string mod_known_issue_text(std::int32_t code);

// Writes "mods.json" now, with every change made so far, and returns once it
// is written. The runtime's shutdown calls it: the save thread drops a batch it
// is still gathering when the process ends.
void save_mod_list_and_wait();

// Queries under the mod-context mutex. Ids of mods that do not exist give the
// empty, null, false or -1 answers.
void mods_reset();
void mods_enable_mod(const std::string& mod_id, bool enabled);  // and saves the mod list
bool mods_is_mod_enabled(const std::string& mod_id);
bool mods_is_mod_auto_enabled(const std::string& mod_id);
bool mods_has_mod_version(const std::string& mod_id, const Version& version);
bool mods_is_mod_installed(const std::string& mod_id);
bool mods_has_known_issue(const std::string& mod_id, const Version& version);
std::int32_t mods_get_known_issue(const std::string& mod_id);                // 0 when none
config::ConfigSchema mods_get_mod_config_schema(const std::string& mod_id);  // empty when unknown
std::string mods_get_mod_display_name(std::size_t mod_index);
std::filesystem::path mods_get_mod_path(std::size_t mod_index);
mods::UnmetImport mods_get_unmet_import(std::size_t mod_index, std::size_t stub_index);
std::uint32_t mods_get_dependency_status(std::size_t mod_index, const std::string& dependency_id);
const mods::ModEntryRecord* mods_get_mod_entry_record(const std::string& mod_id);
config::Config* mods_get_mod_config(const std::string& mod_id);
std::vector<std::uint8_t> mods_get_mod_thumbnail(const std::string& mod_id);
config::ConfigValue mods_get_config_value(std::size_t mod_index, const std::string& option_id);
std::string mods_get_latest_game_mode();
std::string mods_get_mod_id_for_path(const std::filesystem::path& path);
std::filesystem::path mods_get_mod_path_for_id(const std::string& mod_id);
std::int64_t mods_get_mod_order_index(const std::string& mod_id);
std::optional<mods::ModDetails> mods_get_mod_details(const std::string& mod_id);
std::vector<mods::ModDetails> mods_get_mod_details_for_game(const std::string& mod_game_id);
std::size_t mods_count_game_mode_mods(const std::string& mod_game_id, bool count_all);
Version mods_get_mod_version_by_index(std::size_t mod_index);
std::string mods_get_mod_id_by_index(std::size_t mod_index);
void mods_set_mod_order(const std::string& mod_game_id, const std::string& mod_id, std::size_t position);  // and saves

}  // namespace kestro
