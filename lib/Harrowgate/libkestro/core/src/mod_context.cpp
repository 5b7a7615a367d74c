#include "kestro/mod_context.h"

namespace kestro {

void ModContext::set_mods_folder(const std::filesystem::path& mod_list_file) { mod_list_file_ = mod_list_file; }

void ModContext::set_mod_config_folder(const std::filesystem::path& folder) { mod_config_folder_ = folder; }

// Nothing is opened yet, so there are no opened mods, order or enabled sets to
// forget or to restore.
void ModContext::reset() {}
void ModContext::apply_mod_list_config() {}

void ModContext::register_game_id(const std::string& mod_game_id) {
    game_indices_.emplace(mod_game_id, game_indices_.size());
}

std::optional<std::size_t> ModContext::get_game_index(const std::string& mod_game_id) const {
    auto it = game_indices_.find(mod_game_id);
    if (it == game_indices_.end()) return std::nullopt;
    return it->second;
}

void ModContext::enable_mod(const std::string&, bool, bool) {}
bool ModContext::is_mod_enabled(const std::string&) const { return false; }
bool ModContext::is_mod_auto_enabled(const std::string&) const { return false; }
bool ModContext::has_mod_version(const std::string&, const Version&) const { return false; }
bool ModContext::is_mod_installed(const std::string&) const { return false; }

std::string ModContext::get_mod_display_name(std::size_t) const { return {}; }
std::filesystem::path ModContext::get_mod_path(std::size_t) const { return {}; }
mods::UnmetImport ModContext::get_unmet_import(std::size_t, std::size_t) const { return {}; }
std::uint32_t ModContext::get_dependency_status(std::size_t, const std::string&) const { return 1; }
config::ConfigValue ModContext::get_config_value(std::size_t, const std::string&) const { return {}; }
Version ModContext::get_mod_version(std::size_t) const { return {}; }
std::string ModContext::get_mod_id(std::size_t) const { return {}; }

const mods::ModEntryRecord* ModContext::get_mod_entry_record(const std::string&) const { return &default_entry_record_; }
config::Config* ModContext::get_mod_config(const std::string&) const { return nullptr; }
const std::vector<std::uint8_t>& ModContext::get_mod_thumbnail(const std::string&) const { return empty_thumbnail_; }
std::filesystem::path ModContext::get_mod_path_for_id(const std::string&) const { return {}; }
std::string ModContext::get_mod_id_for_path(const std::filesystem::path&) const { return {}; }
std::int64_t ModContext::get_mod_order_index(const std::string&) const { return -1; }
std::optional<mods::ModDetails> ModContext::get_mod_details(const std::string&) const { return std::nullopt; }
std::vector<mods::ModDetails> ModContext::get_mod_details_for_game(const std::string&) const { return {}; }
std::size_t ModContext::count_game_mode_mods(const std::string&, bool) const { return 0; }
void ModContext::set_mod_order(const std::string&, const std::string&, std::size_t) {}

std::string ModContext::get_latest_game_mode() const {
    return latest_game_mode_;
}

void ModContext::set_latest_game_mode(const std::string& game_mode_id) {
    latest_game_mode_ = game_mode_id;
}

std::vector<mods::ModOpenResult> scan_mods_folder(ModContext& context, const std::filesystem::path&) {
    context.reset();
    return {};
}

} // namespace kestro
