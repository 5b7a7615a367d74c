#pragma once
// The mod system's single context. Every call is made with the runtime's
// mod-context mutex held (see runtime_state.h), except the two folder setters.
//
// Opening mods (archives, folders, manifests) belongs to the mod loader, which
// fills this context when it scans. Until a mod has been opened the context
// knows none: every question about a mod id or index gets the answer for an
// unknown mod (empty, null, false, 0 or -1, as each operation says).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "kestro/config_value.h"
#include "kestro/mod_errors.h"
#include "kestro/mod_records.h"
#include "kestro/version.h"

namespace kestro::config {
class Config;
}

namespace kestro {

class ModContext {
public:
    ModContext() = default;
    ModContext(const ModContext&) = delete;
    ModContext& operator=(const ModContext&) = delete;

    // Where the mod list file lives and where per-mod config files go.
    void set_mods_folder(const std::filesystem::path& mod_list_file);
    void set_mod_config_folder(const std::filesystem::path& folder);
    const std::filesystem::path& mod_list_file() const { return mod_list_file_; }
    const std::filesystem::path& mod_config_folder() const { return mod_config_folder_; }

    // Forgets every opened mod, the order and the enabled sets before a new
    // scan. Game ids, folders and the latest game mode stay.
    void reset();
    // Applies the mod list file (enabled mods, order, latest game mode) to the opened mods.
    void apply_mod_list_config();

    // Adds a game's mod id to the per-game map with the next free index; an id
    // already present keeps its index.
    void register_game_id(const std::string& mod_game_id);
    // The index given to a game's mod id, or nothing when it was never registered.
    std::optional<std::size_t> get_game_index(const std::string& mod_game_id) const;

    // Switches the player's choice for a mod; an unknown id changes nothing.
    void enable_mod(const std::string& mod_id, bool enabled, bool save);
    bool is_mod_enabled(const std::string& mod_id) const;
    // Enabled because an enabled mod depends on it.
    bool is_mod_auto_enabled(const std::string& mod_id) const;
    // True when the mod is known and its version is at least the given one.
    bool has_mod_version(const std::string& mod_id, const Version& version) const;
    bool is_mod_installed(const std::string& mod_id) const;

    // By mod index; an index that names no opened mod gives an empty answer.
    std::string get_mod_display_name(std::size_t mod_index) const;
    std::filesystem::path get_mod_path(std::size_t mod_index) const;
    mods::UnmetImport get_unmet_import(std::size_t mod_index, std::size_t stub_index) const;
    // 1 when the id is not among the mod's dependencies.
    std::uint32_t get_dependency_status(std::size_t mod_index, const std::string& dependency_id) const;
    config::ConfigValue get_config_value(std::size_t mod_index, const std::string& option_id) const;
    Version get_mod_version(std::size_t mod_index) const;
    std::string get_mod_id(std::size_t mod_index) const;

    // By mod id.
    // The mod's entry record, or a shared default record for an unknown id.
    const mods::ModEntryRecord* get_mod_entry_record(const std::string& mod_id) const;
    // Null for an unknown id.
    config::Config* get_mod_config(const std::string& mod_id) const;
    // Empty for an unknown id.
    const std::vector<std::uint8_t>& get_mod_thumbnail(const std::string& mod_id) const;
    std::filesystem::path get_mod_path_for_id(const std::string& mod_id) const;
    // The id of the opened mod whose path ends in that file name; empty when none.
    std::string get_mod_id_for_path(const std::filesystem::path& file_name) const;
    // Position in the mod order; -1 for an unknown id.
    std::int64_t get_mod_order_index(const std::string& mod_id) const;
    // Nothing for an unknown id.
    std::optional<mods::ModDetails> get_mod_details(const std::string& mod_id) const;
    // The game's mods in mod order.
    std::vector<mods::ModDetails> get_mod_details_for_game(const std::string& mod_game_id) const;
    // The game's mods that declare a custom game mode; unless count_all, only
    // enabled or auto-enabled ones.
    std::size_t count_game_mode_mods(const std::string& mod_game_id, bool count_all) const;
    // Moves the mod within the game's order; an unknown id changes nothing.
    void set_mod_order(const std::string& mod_game_id, const std::string& mod_id, std::size_t position);

    // The game mode last started. Kept for this run only until the mod list
    // file is written.
    std::string get_latest_game_mode() const;
    void set_latest_game_mode(const std::string& game_mode_id);

private:
    std::filesystem::path mod_list_file_;
    std::filesystem::path mod_config_folder_;
    std::unordered_map<std::string, std::size_t> game_indices_;
    std::string latest_game_mode_;
    mods::ModEntryRecord default_entry_record_;
    std::vector<std::uint8_t> empty_thumbnail_;
};

// Opens every mod in the folder into the context (after a reset) and returns
// the mods that failed to open.
std::vector<mods::ModOpenResult> scan_mods_folder(ModContext& context, const std::filesystem::path& folder);

} // namespace kestro
