#include "kestro/mods.h"

#include <cstdio>
#include <mutex>
#include <system_error>

#include "kestro/game_registry.h"
#include "kestro/mod_handle.h"
#include "kestro/runtime_state.h"

namespace kestro {

namespace fs = std::filesystem;

namespace {

// Runs one mod-context operation under the mod-context mutex.
template <class Operation>
auto with_mod_context(Operation&& operation) {
    RuntimeState& s = runtime_state();
    std::lock_guard lock(s.mod_context_mutex);
    return operation(s.mod_context);
}

void create_folder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw fs::filesystem_error("create_directories", folder, ec);
}

}  // namespace

void configure_mod_folders() {
    const fs::path app_folder = get_app_folder();
    create_folder(app_folder / "mods");
    const fs::path config_folder = app_folder / "mod_config";
    create_folder(config_folder);
    with_mod_context([&](ModContext& c) {
        c.set_mod_list_path(app_folder / "mods.json");
        c.set_mod_config_folder(config_folder);
    });
}

void scan_mods() {
    const fs::path folder = get_mods_folder();
    std::vector<mods::ModOpenResult> errors;
    try {
        errors = with_mod_context([&](ModContext& c) { return scan_mods_folder(c, folder); });
    } catch (const fs::filesystem_error& e) {
        // A folder that vanished or an entry that cannot be read must not end
        // the program (or the UI thread on a refresh): the mods opened so far stay.
        std::printf("Error scanning mods folder %s: %s\n", folder.string().c_str(), e.code().message().c_str());
    }
    for (const mods::ModOpenResult& e : errors) {
        std::printf("Error opening mod %s: %s (%s)\n", e.mod_path.string().c_str(),
                    mods::describe_mod_open_error(e.error).c_str(), e.detail.c_str());
    }
    std::fflush(stdout);
    with_mod_context([](ModContext& c) { c.apply_mod_list_config(); });
}

fs::path get_mods_folder() { return get_app_folder() / "mods"; }

std::string mod_known_issue_text(std::int32_t code) {
    switch (code) {
    case 1: return "This mod has already been integrated into the game";
    case 2: return "This version of the mod is known to cause issues. Please update it";
    case 3: return "This mod is known to cause issues. Please uninstall it";
    default: return "Reason is unknown";
    }
}

void save_mod_list_and_wait() {
    // The save thread takes only the context's own locks, so the wait happens
    // without the runtime's mod mutex.
    runtime_state().mod_context.save_and_wait();
}

void mods_reset() {
    with_mod_context([](ModContext& c) { c.reset(); });
}

void mods_enable_mod(const std::string& mod_id, bool enabled) {
    with_mod_context([&](ModContext& c) { c.enable_mod(mod_id, enabled, true); });
}

bool mods_is_mod_enabled(const std::string& mod_id) {
    return with_mod_context([&](ModContext& c) { return c.is_mod_enabled(mod_id); });
}

bool mods_is_mod_auto_enabled(const std::string& mod_id) {
    return with_mod_context([&](ModContext& c) { return c.is_mod_auto_enabled(mod_id); });
}

bool mods_has_mod_version(const std::string& mod_id, const Version& version) {
    return with_mod_context([&](ModContext& c) { return c.has_mod_version(mod_id, version); });
}

bool mods_is_mod_installed(const std::string& mod_id) {
    return with_mod_context([&](ModContext& c) { return c.is_mod_installed(mod_id); });
}

bool mods_has_known_issue(const std::string& mod_id, const Version& version) {
    return with_mod_context([&](ModContext& c) { return c.has_known_issue(mod_id, version); });
}

std::int32_t mods_get_known_issue(const std::string& mod_id) {
    return with_mod_context([&](ModContext& c) { return c.get_known_issue(mod_id); });
}

config::ConfigSchema mods_get_mod_config_schema(const std::string& mod_id) {
    return with_mod_context([&](ModContext& c) { return c.get_mod_config_schema(mod_id); });
}

std::string mods_get_mod_display_name(std::size_t mod_index) {
    return with_mod_context([&](ModContext& c) { return c.get_mod_display_name(mod_index); });
}

fs::path mods_get_mod_path(std::size_t mod_index) {
    return with_mod_context([&](ModContext& c) { return c.get_mod_path(mod_index); });
}

mods::UnmetImport mods_get_unmet_import(std::size_t mod_index, std::size_t stub_index) {
    return with_mod_context([&](ModContext& c) { return c.get_unmet_import(mod_index, stub_index); });
}

std::uint32_t mods_get_dependency_status(std::size_t mod_index, const std::string& dependency_id) {
    return with_mod_context([&](ModContext& c) { return c.get_dependency_status(mod_index, dependency_id); });
}

const mods::ModEntryRecord* mods_get_mod_entry_record(const std::string& mod_id) {
    return with_mod_context([&](ModContext& c) { return c.get_mod_entry_record(mod_id); });
}

config::Config* mods_get_mod_config(const std::string& mod_id) {
    return with_mod_context([&](ModContext& c) { return c.get_mod_config(mod_id); });
}

std::vector<std::uint8_t> mods_get_mod_thumbnail(const std::string& mod_id) {
    return with_mod_context([&](ModContext& c) { return c.get_mod_thumbnail(mod_id); });
}

config::ConfigValue mods_get_config_value(std::size_t mod_index, const std::string& option_id) {
    return with_mod_context([&](ModContext& c) { return c.get_config_value(mod_index, option_id); });
}

std::string mods_get_latest_game_mode() {
    return with_mod_context([](ModContext& c) { return c.get_latest_game_mode(); });
}

std::string mods_get_mod_id_for_path(const fs::path& path) {
    return with_mod_context([&](ModContext& c) { return c.get_mod_id_for_path(path); });
}

fs::path mods_get_mod_path_for_id(const std::string& mod_id) {
    return with_mod_context([&](ModContext& c) { return c.get_mod_path_for_id(mod_id); });
}

std::int64_t mods_get_mod_order_index(const std::string& mod_id) {
    return with_mod_context([&](ModContext& c) { return c.get_mod_order_index(mod_id); });
}

std::optional<mods::ModDetails> mods_get_mod_details(const std::string& mod_id) {
    return with_mod_context([&](ModContext& c) { return c.get_mod_details(mod_id); });
}

std::vector<mods::ModDetails> mods_get_mod_details_for_game(const std::string& mod_game_id) {
    return with_mod_context([&](ModContext& c) { return c.get_mod_details_for_game(mod_game_id); });
}

std::size_t mods_count_game_mode_mods(const std::string& mod_game_id, bool count_all) {
    return with_mod_context([&](ModContext& c) { return c.count_game_mode_mods(mod_game_id, count_all); });
}

Version mods_get_mod_version_by_index(std::size_t mod_index) {
    return with_mod_context([&](ModContext& c) { return c.get_mod_version(mod_index); });
}

std::string mods_get_mod_id_by_index(std::size_t mod_index) {
    return with_mod_context([&](ModContext& c) { return c.get_mod_id(mod_index); });
}

void mods_set_mod_order(const std::string& mod_game_id, const std::string& mod_id, std::size_t position) {
    with_mod_context([&](ModContext& c) { c.set_mod_order(mod_game_id, mod_id, position); });
}

}  // namespace kestro
