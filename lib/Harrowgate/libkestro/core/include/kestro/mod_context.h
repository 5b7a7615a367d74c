#pragma once
// The mod system's single context: every mod of the run (opened from the mods
// folder), which of them the player enabled and which are switched on because
// an enabled mod needs them, their order, the kinds of file a mod may contain
// and the archive extensions that hold mods, and the game mode started last.
//
// Callers outside the mod system reach it through the runtime's facade
// (mods.h), which holds the runtime's mod mutex around one operation. Beside
// them runs the context's save thread, which writes "mods.json" and mod config
// files; every operation that changes what it reads holds mod_list_mutex_.
// Lock order: the runtime's mod mutex, mod_list_mutex_, config_mutex_.
//
// Mod indices out of range and unknown ids get the empty answers (empty, null,
// false, 0 or -1, as each operation says).
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kestro/config_value.h"
#include "kestro/mod_code_handle.h"
#include "kestro/mod_errors.h"
#include "kestro/mod_records.h"
#include "kestro/version.h"

namespace kestro::config {
class Config;
struct ConfigSchema;
}  // namespace kestro::config

namespace kestro::mods {
struct ModManifest;
}

namespace kestro {

class ModContext;
struct ModHandle;

// One kind of file that a mod may contain, named by its index in the
// context's content types.
struct ModContentType {
    std::string content_filename;
    // A mod containing this file may be switched while a game runs.
    bool allow_runtime_toggle = false;
    // Run when a mod with this content becomes enabled (or is loaded) while a
    // game runs, and when it stops being enabled.
    std::function<void(ModContext&, const ModHandle&)> on_enabled;
    std::function<void(ModContext&, const ModHandle&)> on_disabled;
    // Run when such a mod moves in the mod order.
    std::function<void(ModContext&)> on_reordered;
};

// One archive extension that marks a mod.
struct ModContainerType {
    // The content types the opener looks for; empty means every one.
    std::vector<std::size_t> supported_content_types;
    bool requires_manifest = true;
};

// A known problem with some versions of a mod.
struct ModKnownIssue {
    // 0 none, 1 integrated into the game, 2 this version should be updated,
    // 3 should be uninstalled.
    std::int32_t reason = 0;
    // The highest affected version; -1.-1.-1 without suffix means every version.
    Version version{-1, -1, -1, {}};
};

class ModContext {
public:
    static constexpr std::chrono::milliseconds kDefaultQuietPeriod{1000};
    // The save thread's name; it runs for the life of the context, which the
    // runtime keeps until the process exits.
    static constexpr const char* kSaveThreadName = "Mod Config Save";

    // Registers the "mod_syms.bin" (0) and "patch.bps" (1) content types and
    // the ".nkm" container, and starts the save thread, which writes a batch
    // of requests once `quiet_period` passes without a new one.
    explicit ModContext(std::chrono::milliseconds quiet_period = kDefaultQuietPeriod);
    // Stops the save thread (a batch still being gathered is dropped) and joins it.
    ~ModContext();
    ModContext(const ModContext&) = delete;
    ModContext& operator=(const ModContext&) = delete;

    // Registration.
    std::size_t register_content_type(ModContentType type);
    // False, storing nothing, when the extension holds a ".", when a content
    // type index is out of range or when the extension is registered already.
    bool register_container_type(const std::string& extension, std::vector<std::size_t> content_types,
                                 bool requires_manifest);
    // An id registered again keeps its first index.
    void register_game_id(const std::string& mod_game_id);
    std::optional<std::size_t> get_game_index(const std::string& mod_game_id) const;
    const std::vector<ModContentType>& content_types() const { return content_types_; }
    // The container registered for an extension given with its dot, or null.
    const ModContainerType* find_container_type(const std::string& dot_extension) const;
    std::size_t mod_syms_content_type() const { return mod_syms_content_type_; }
    std::size_t patch_bps_content_type() const { return patch_bps_content_type_; }
    // The game index whose mods are loaded into the running game; -1 while none is.
    std::int64_t loaded_game_index() const { return loaded_game_index_; }

    // Records one mod that the opener read; returns its mod index.
    std::size_t add_opened_mod(mods::ModManifest&& manifest, config::Config&& config, std::vector<std::size_t> game_indices,
                               std::vector<std::size_t> content_types, std::vector<std::uint8_t> thumbnail);
    // Ids the opener accepted since the last reset (it refuses duplicates).
    std::unordered_set<std::string>& opened_mod_ids() { return opened_mod_ids_; }
    std::size_t opened_mod_count() const { return opened_mods_.size(); }
    // Forgets every opened mod, the order and the enabled sets. Game ids,
    // registered types, known issues, paths and the latest game mode stay.
    void reset();
    // Applies the mod list file to the opened mods: its latest game mode, the
    // order (mods it does not list first, in opening order, then the listed
    // ones in its order) and the enabled state (a mod it lists keeps the
    // player's choice, a new one takes its manifest default), enabling
    // through enable_mod without asking for a save.
    void apply_mod_list_config();

    // Opening one mod of a file (a zip archive) or folder, or of a zip
    // archive held in memory (the bytes must outlive the opened mod).
    // `content_types` are the kinds looked for (empty: every registered one).
    // On success the mod is recorded; otherwise `error_param` names what
    // failed. A mod whose id cannot name a file keeps its settings in memory only.
    mods::ModOpenError open_mod_from_path(const std::filesystem::path& path, std::string& error_param,
                                          const std::vector<std::size_t>& content_types, bool requires_manifest);
    mods::ModOpenError open_mod_from_bytes(std::span<const std::uint8_t> bytes, std::string& error_param,
                                           const std::vector<std::size_t>& content_types, bool requires_manifest);
    // The common tail: reads the manifest (or, when none is required, makes
    // one named after the file), refuses duplicate ids and mods of games not
    // registered, finds the content types by their marker files, loads the
    // stored settings and the thumbnail ("thumb.dds", else "thumb.png").
    mods::ModOpenError open_mod(mods::ModManifest&& manifest, std::string& error_param,
                                const std::vector<std::size_t>& content_types, bool requires_manifest);

    // Mod archives held in memory, by mod id; the scan opens those whose id no
    // mod of the folder has. The bytes must outlive the context's use of them.
    void add_in_memory_mod_archive(const std::string& mod_id, std::span<const std::uint8_t> bytes);
    const std::unordered_map<std::string, std::span<const std::uint8_t>>& in_memory_mod_archives() const {
        return in_memory_mod_archives_;
    }

    // Paths.
    void set_mod_list_path(const std::filesystem::path& path);
    void set_mod_config_folder(const std::filesystem::path& folder);
    const std::filesystem::path& mod_list_path() const { return mod_list_path_; }
    const std::filesystem::path& mod_config_folder() const { return mod_config_folder_; }

    // The game mode last started; storing it asks for the mod list file to be written.
    std::string get_latest_game_mode() const;
    void set_latest_game_mode(const std::string& game_mode_id);

    // Enabling. Switches the player's choice for a mod and keeps the
    // auto-enabled set equal to the required (non-optional) dependencies
    // reachable from the enabled mods, leaving out those with a known issue.
    // While a game runs, only mods that may be switched at run time and are for
    // that game change, and the content callbacks run. A mod with a known
    // issue is left as it is. `save` asks for the mod list file to be written.
    void enable_mod(const std::string& mod_id, bool enabled, bool save);
    bool is_mod_enabled(const std::string& mod_id) const;
    // Enabled because an enabled mod depends on it.
    bool is_mod_auto_enabled(const std::string& mod_id) const;
    // True when the mod is opened and its version is at least the given one.
    bool has_mod_version(const std::string& mod_id, const Version& version) const;
    bool is_mod_installed(const std::string& mod_id) const;
    // Known issues: 0 when the id has none.
    std::int32_t get_known_issue(const std::string& mod_id) const;
    bool has_known_issue(const std::string& mod_id, const Version& version) const;
    void set_known_issue(const std::string& mod_id, ModKnownIssue issue);

    // By mod index.
    std::string get_mod_display_name(std::size_t mod_index) const;
    std::filesystem::path get_mod_path(std::size_t mod_index) const;
    std::string get_mod_id(std::size_t mod_index) const;
    Version get_mod_version(std::size_t mod_index) const;
    // The place in the mod order; -1 for none.
    std::int64_t get_mod_order_position(std::size_t mod_index) const;
    mods::UnmetImport get_unmet_import(std::size_t mod_index, std::size_t stub_index) const;
    // 0 loaded at the needed version or above, 1 not among the mod's
    // dependencies, 2 not loaded, 3 loaded at a lower version.
    std::uint32_t get_dependency_status(std::size_t mod_index, const std::string& dependency_id) const;
    // The empty value for an index past the opened mods.
    config::ConfigValue get_config_value(std::size_t mod_index, const std::string& option_id) const;
    const ModHandle* get_mod_handle(std::size_t mod_index) const;

    // By mod id (compared byte for byte).
    std::optional<mods::ModDetails> get_mod_details(const std::string& mod_id) const;
    std::filesystem::path get_mod_path_for_id(const std::string& mod_id) const;
    // The id of the opened mod whose path has that file name as its last
    // component; a full path finds nothing.
    std::string get_mod_id_for_path(const std::filesystem::path& file_name) const;
    std::int64_t get_mod_order_index(const std::string& mod_id) const;
    // Null for an unknown id.
    config::Config* get_mod_config(const std::string& mod_id);
    // References to empty objects, valid for the life of the context, for an unknown id.
    const config::ConfigSchema& get_mod_config_schema(const std::string& mod_id) const;
    const std::vector<std::uint8_t>& get_mod_thumbnail(const std::string& mod_id) const;
    const mods::ModEntryRecord* get_mod_entry_record(const std::string& mod_id) const;

    // By game id: every opened mod for an empty id, nothing for an unregistered one.
    std::vector<mods::ModDetails> get_mod_details_for_game(const std::string& mod_game_id) const;
    // Opened mods for the game that declare a custom game mode; without
    // `include_disabled` only enabled and auto-enabled ones count.
    std::size_t count_game_mode_mods(const std::string& mod_game_id, bool include_disabled) const;
    // Moves the mod to `position` among the game's mods in the order (the last
    // of them when the position is past their end), runs its content types'
    // reorder callbacks and asks for the mod list file to be written.
    void set_mod_order(const std::string& mod_game_id, const std::string& mod_id, std::size_t position);

    // The per-mod step of loading: forgets the mod's section addresses, then
    // 2 with the needed version's text in `out` when the program is older than
    // the mod's minimum version; else runs the content types' enable
    // callbacks and gives 0.
    std::uint32_t load_mod_content(ModHandle& mod, std::string& out);

    // Loader state: the game whose mods are loaded (-1 for none), the mods
    // loaded into it, and the loaded mods that carry symbols.
    void set_loaded_game_index(std::int64_t game_index) { loaded_game_index_ = game_index; }
    void set_loaded_mod_index(const std::string& mod_id, std::size_t mod_index) { loaded_mod_indices_[mod_id] = mod_index; }
    const std::vector<std::size_t>& code_mod_indices() const { return code_mod_indices_; }
    ModHandle* get_mod_handle(std::size_t mod_index);

    // What loading mods keeps between its steps.
    // The next free global event index.
    std::uint64_t next_event_index = 0;
    // Per game function a mod replaced: its native code's first 16 bytes and
    // the id of the mod that patched it. Not empty while mods are loaded.
    struct PatchedCodeBackup {
        std::array<std::uint8_t, 16> bytes{};
        std::string mod_id;
    };
    std::map<std::uintptr_t, PatchedCodeBackup> patched_code_backups;
    // One hook slot per distinct hooked function, numbered in order of first request.
    std::unordered_map<HookTarget, std::size_t, HookTargetHash> hook_slot_indices;
    // Per hook slot: a mod's replacement function calls its hooks itself.
    std::vector<bool> served_hook_slots;
    // Code blocks made while linking (export trampolines).
    std::vector<std::shared_ptr<void>> export_trampolines;
    // The game functions translated again with their hooks: from the ROM and
    // from the program's own patch sections.
    std::unique_ptr<mods::ModCodeHandle> rom_hook_code;
    std::unique_ptr<mods::ModCodeHandle> patch_hook_code;

    // Save requests. Posting never blocks.
    void request_mod_list_save();
    // How many mod list saves were asked for so far.
    std::uint64_t mod_list_save_requests() const;
    void request_mod_config_save(const std::string& mod_id);
    // Writes the mod list now (with the config files asked for so far) and
    // returns once it is written: the runtime's shutdown calls it so that the
    // last change before exit is not lost.
    void save_and_wait();

private:
    struct SaveThread;
    friend struct SaveThread;

    std::optional<std::size_t> find_mod_index(const std::string& mod_id) const;
    // A mod of the game: every mod for "", none for an unregistered id.
    bool mod_matches_game(const ModHandle& mod, const std::string& mod_game_id,
                          const std::optional<std::size_t>& game) const;
    // Adds to `into` the required dependencies reachable from `root`, running
    // the enable callbacks of each opened one newly added when `notify` is set.
    void add_required_mods(const std::string& root, std::unordered_set<std::string>& into, bool notify);
    void run_on_enabled(const ModHandle& mod);
    void run_on_disabled(const ModHandle& mod);
    void rebuild_mod_order_positions();

    std::vector<ModContentType> content_types_;
    std::unordered_map<std::string, ModContainerType> container_types_;
    std::unordered_map<std::string, std::size_t> game_indices_;
    std::unordered_map<std::string, std::span<const std::uint8_t>> in_memory_mod_archives_;
    std::vector<std::unique_ptr<ModHandle>> opened_mods_;
    std::unordered_map<std::string, std::size_t> mod_index_by_id_;
    std::unordered_map<std::string, std::size_t> mod_index_by_filename_;
    std::vector<std::size_t> mod_order_;
    std::vector<std::int64_t> mod_order_positions_;
    mutable std::mutex mod_list_mutex_;
    std::unordered_set<std::string> opened_mod_ids_;
    std::unordered_set<std::string> enabled_mods_;
    std::unordered_set<std::string> auto_enabled_mods_;
    std::unordered_map<std::string, ModKnownIssue> known_issues_;
    std::unordered_map<std::string, std::size_t> loaded_mod_indices_;
    std::filesystem::path mod_list_path_;
    std::filesystem::path mod_config_folder_;
    mutable std::mutex config_mutex_;
    std::vector<std::size_t> code_mod_indices_;
    std::unique_ptr<config::ConfigSchema> empty_config_schema_;
    std::vector<std::uint8_t> empty_thumbnail_;
    mods::ModEntryRecord default_entry_record_;
    std::size_t mod_syms_content_type_ = 0;
    std::size_t patch_bps_content_type_ = 0;
    std::int64_t loaded_game_index_ = -1;
    std::string latest_game_mode_;
    // Last: started after every other member is built, stopped first.
    std::unique_ptr<SaveThread> save_thread_;
};

// What the scan opens mods with: the context's own openers unless a caller
// hands it others.
struct ModOpener {
    std::function<mods::ModOpenError(ModContext&, const std::filesystem::path&, std::string& error_param,
                                     const std::vector<std::size_t>& content_types, bool requires_manifest)>
        open_path;
    std::function<mods::ModOpenError(ModContext&, std::span<const std::uint8_t>, std::string& error_param,
                                     const std::vector<std::size_t>& content_types, bool requires_manifest)>
        open_bytes;
};
ModOpener context_mod_opener();

// Empties the context, then opens every folder and every file with a
// registered container extension (letter case included) in the folder,
// printing "Opening mod <stem>" before each and "Skipping non-mod <name>" for
// the other entries, then each archive held in memory whose id no opened mod
// has. Returns the mods that failed to open, in order. A folder that may not
// be read for lack of permission counts as empty; one that cannot be listed
// for another reason, or an entry whose status cannot be read, throws
// std::filesystem::filesystem_error.
std::vector<mods::ModOpenResult> scan_mods_folder(ModContext& context, const std::filesystem::path& folder,
                                                  const ModOpener& opener = context_mod_opener());

}  // namespace kestro
