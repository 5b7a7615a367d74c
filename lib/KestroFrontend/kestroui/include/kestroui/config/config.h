#pragma once
// One group of settings (one settings tab, or the settings of one mod): its
// option schema, the applied value of every option, and, for a group whose
// changes wait for the player's "Apply", a temporary value per option. Every
// change is reported to the option's change callback. Besides the values a
// group keeps what the settings page shows of each option (disabled, hidden,
// a status text, disabled choices) and a queue of updates for that page.
// Each group is stored as "<id>.json" in the app folder, a mod's in the
// "mod_config" folder inside it.
//
// A Config is read and changed from several threads (the UI, the renderer's
// threads, the game, the audio output, the mod-config save thread): every
// public operation holds the Config's recursive mutex, and the callbacks run
// under it on the calling thread. Code that keeps a reference returned by the
// Config (the schema, an option) while another thread may change it, or that
// reads the public members directly, holds lock() meanwhile.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kestro/file_names.h"
#include "kestroui/config/config_option.h"

namespace kestro::config {

// Why a change callback is called.
enum class OptionChangeContext : std::uint32_t {
    Load = 0,       // read from the settings file; new and old value are the same
    Temporary = 1,  // the temporary value changed (a config that needs confirmation)
    Permanent = 2,  // the applied value changed
};

// What the settings page refreshes for an option.
enum class OptionUpdateType : std::uint32_t {
    Disabled = 0,            // is_option_disabled
    Hidden = 1,              // is_option_hidden
    StatusText = 2,          // get_option_status_text
    EnumDisabledValues = 3,  // is_enum_value_disabled
    Value = 4,               // the option's value
    Description = 5,         // the option's description
};

// The queued updates of one option, in the order they were queued.
struct ConfigOptionUpdate {
    std::size_t option_index = 0;
    std::vector<OptionUpdateType> updates;
};

using OptionChangeCallback = std::function<void(ConfigValue new_value, ConfigValue old_value, OptionChangeContext context)>;

// Checks a settings document before it is loaded; false rejects it.
using ConfigValidator = std::function<bool(nlohmann::json& document)>;

// Per-option JSON form replacing the one of the option's type.
using OptionDeserializer = std::function<ConfigValue(const nlohmann::json& member)>;
using OptionSerializer = std::function<nlohmann::json(const ConfigValue& value)>;

// Tells the player that a settings file could not be written. The runtime
// installs its error output; until then (and after nullptr) the text and a
// line break go to stderr.
using ConfigFileErrorReporter = void (*)(const char* text);
void set_config_file_error_reporter(ConfigFileErrorReporter reporter);

// The folder that holds the settings files: the app folder, or its
// "mod_config" folder for mod configs.
std::filesystem::path get_config_folder(bool mod_config);

// The validator of a mod's config file: the document must be an object whose
// "mod_id" is that mod's id and whose "storage" is an object.
ConfigValidator make_mod_config_validator(const std::string& mod_id);

// A config whose file name is not one plain name reads and writes no file.
using kestro::is_plain_file_name;

// The data of a Config, public as the settings page and the tab builders use
// it. Reading or writing these directly takes the Config's lock().
struct ConfigFields {
    // The tab title and the header of the apply prompt.
    std::string name;
    // The registry key and file name stem; a mod config's is the mod's id.
    std::string id;
    bool requires_confirmation = false;
    // Indices of options whose temporary value differs from the applied one.
    std::unordered_set<std::size_t> modified_options;
    bool is_mod_config = false;
    // The id followed by ".json".
    std::string file_name;
    // The mod's version text, written into mod config files.
    std::string mod_version;
    ConfigSchema schema;
    std::unordered_map<std::string, ConfigValue> option_values;
    std::unordered_map<std::string, ConfigValue> temp_option_values;
    std::unordered_map<std::size_t, OptionChangeCallback> option_change_callbacks;
    // Run after the file was read, and after every attempt to write it.
    std::function<void()> load_callback;
    std::function<void()> save_callback;
    // At most one entry per option, in the order the options were first
    // queued since the queue was last emptied.
    std::vector<ConfigOptionUpdate> pending_option_updates;
    std::unordered_set<std::size_t> disabled_options;
    // Hidden by a hidden dependency (an option's own flag hides it as well).
    std::unordered_set<std::size_t> hidden_options;
    std::unordered_map<std::size_t, std::string> option_status_texts;
    // Per Enum option: the disabled choices by position in its choice list.
    std::unordered_map<std::size_t, std::unordered_set<std::uint32_t>> disabled_enum_values;
    std::unordered_map<std::string, OptionDeserializer> option_deserializers;
    std::unordered_map<std::string, OptionSerializer> option_serializers;
};

class Config : public ConfigFields {
public:
    Config(std::string name, std::string id, bool requires_confirmation);
    // A mod's config: named "Mod Config", no id or file name until set_id.
    Config();
    // Copies and moves take the other Config's lock; the new Config has a
    // lock of its own.
    Config(const Config& other);
    Config(Config&& other);
    Config& operator=(const Config& other);
    Config& operator=(Config&& other);
    ~Config() = default;

    std::unique_lock<std::recursive_mutex> lock() const { return std::unique_lock(mutex_); }

    // Identity (mod configs).

    // Sets the id and the file name (the id followed by ".json").
    void set_id(const std::string& id);
    void set_mod_version(const std::string& version);

    // Schema.

    // Appends the option; its default becomes its applied (and temporary)
    // value without any callback or queued update. Throws
    // std::invalid_argument for an id the config already has.
    void add_option(const ConfigOption& option);
    void add_enum_option(const std::string& id, const std::string& name, const std::string& description,
                         std::vector<ConfigOptionEnumOption> choices, std::uint32_t default_value, bool hidden);
    void add_number_option(const std::string& id, const std::string& name, const std::string& description, double min,
                           double max, double step, int precision, bool percent, double default_value, bool hidden);
    // A Number from 0 to 100 in steps of 1, no decimals, shown as a percentage.
    void add_percent_option(const std::string& id, const std::string& name, const std::string& description,
                            double default_value, bool hidden);
    void add_string_option(const std::string& id, const std::string& name, const std::string& description,
                           std::string default_value, bool hidden);
    void add_bool_option(const std::string& id, const std::string& name, const std::string& description, bool default_value,
                         bool hidden);

    // The dependent is disabled (or hidden) while the source holds one of the
    // values. Takes effect the next time the source is set or the config
    // loaded. Throws std::out_of_range "Option ID not found: <id>" for an id
    // the schema does not hold.
    void add_option_disable_dependency(const std::string& dependent_id, const std::string& source_id,
                                       const std::vector<ConfigValue>& values);
    void add_option_hidden_dependency(const std::string& dependent_id, const std::string& source_id,
                                      const std::vector<ConfigValue>& values);
    // The same with the values as trailing arguments.
    template <typename First, typename... Rest>
    void add_option_disable_dependency(const std::string& dependent_id, const std::string& source_id, First first,
                                       Rest... rest) {
        add_option_disable_dependency(dependent_id, source_id,
                                      std::vector<ConfigValue>{ConfigValue(first), ConfigValue(rest)...});
    }
    template <typename First, typename... Rest>
    void add_option_hidden_dependency(const std::string& dependent_id, const std::string& source_id, First first,
                                      Rest... rest) {
        add_option_hidden_dependency(dependent_id, source_id,
                                     std::vector<ConfigValue>{ConfigValue(first), ConfigValue(rest)...});
    }

    // The schema; see the note on references at the top.
    const ConfigSchema& get_schema() const { return schema; }
    // Throws std::out_of_range "Option index out of range: <index>".
    const ConfigOption& get_option_by_index(std::size_t index) const;
    // Throws std::out_of_range "Option ID not found: <id>".
    const ConfigOption& get_option_by_id(const std::string& option_id) const;
    bool has_option(const std::string& option_id) const;
    // The option's default; no value for an id the schema does not hold.
    ConfigValue get_option_default_value(const std::string& option_id) const;

    // Values. Stored values are not checked: callers pass the alternative
    // that the option's type names.

    // The applied value, or the default when none is stored.
    ConfigValue get_option_value(const std::string& option_id) const;
    // The temporary value, or the default when none is stored (always the
    // case for a config without confirmation).
    ConfigValue get_temp_option_value(const std::string& option_id) const;
    // Stores the value: as the temporary value when the config requires
    // confirmation, else as the applied value, reports a real change and
    // re-evaluates the dependencies on the option. An id without a stored
    // value changes nothing.
    void set_option_value(const std::string& option_id, const ConfigValue& value);
    // set_option_value, then a queued Value update for the option.
    void update_option_value(const std::string& option_id, const ConfigValue& value);
    // Makes the option's temporary value its applied value. Nothing happens
    // for an unknown id or a config without confirmation.
    void apply_option(const std::string& option_id);
    // Some temporary value differs from its applied value.
    bool is_dirty() const;
    // Drops every temporary change (configs that require confirmation).
    void revert_pending_values();
    // Called with (new, old, context) on each load of the option and on each
    // real change of its value; replaces an earlier callback. Throws
    // std::out_of_range for an id the schema does not hold.
    void add_option_change_callback(const std::string& option_id, OptionChangeCallback callback);

    // Presentation state.

    // Queues Disabled when the state changes.
    void set_option_disabled(const std::string& option_id, bool disabled);
    bool is_option_disabled(std::size_t option_index) const;
    // The option's own hidden flag, or hidden by a hidden dependency.
    bool is_option_hidden(std::size_t option_index) const;
    // Stores the text (an empty one too) and queues StatusText.
    void set_option_status_text(const std::string& option_id, const std::string& text);
    // The stored text, or "".
    std::string get_option_status_text(std::size_t option_index) const;
    // Replaces the option's description and queues Description.
    void set_option_description(const std::string& option_id, const std::string& text);
    // A copy of the option's description (the text can change at any time).
    std::string get_option_description(std::size_t option_index) const;
    // Disables or enables the choice at that position of an Enum option's
    // list and queues EnumDisabledValues, even when nothing changed.
    void set_enum_value_disabled(const std::string& option_id, std::uint32_t choice_position, bool disabled);
    bool is_enum_value_disabled(std::size_t option_index, std::uint32_t choice_position) const;

    // Update queue.

    // Appends the type to the option's entry, creating the entry at the end
    // of the queue when the option has none yet.
    void queue_option_update(std::size_t option_index, OptionUpdateType type);
    // The queued updates, leaving the queue empty.
    std::vector<ConfigOptionUpdate> take_pending_option_updates();

    // Settings file.

    std::filesystem::path get_file_path() const;
    // Reads the settings file, or its backup when the file cannot be read or
    // parsed (or does not hold an object). With neither, the current values
    // are kept and, for an ordinary config, written as the new file. False
    // only when the validator rejects the document (nothing changes). The
    // update queue is empty afterwards.
    bool load_config(ConfigValidator validator = {});
    // Applies every temporary value, then writes the file; true when written.
    bool save_config();
    // The file's document: the values object, or for a mod config the values
    // under "storage" with the mod's and the program's identity.
    nlohmann::json to_json() const;
    nlohmann::json values_to_json() const;
    // Writes the document through the backup-safe routines; runs the save
    // callback whatever the outcome. True when the new file is in place.
    bool write_json_file(const nlohmann::json& document);
    // Replace the JSON form of one option (replacing an earlier hook).
    void set_option_deserializer(const std::string& option_id, OptionDeserializer deserializer);
    void set_option_serializer(const std::string& option_id, OptionSerializer serializer);

private:
    std::size_t index_of(const std::string& option_id) const;
    void add_dependency(ConfigOptionDependencies& kind, const std::string& dependent_id, const std::string& source_id,
                        const std::vector<ConfigValue>& values);
    void evaluate_dependencies(std::size_t source_index);
    void evaluate_all_dependencies();
    void report_change(const std::string& option_id, const ConfigValue& new_value, const ConfigValue& old_value,
                       OptionChangeContext context);
    void update_modified_state(const std::string& option_id);
    void apply_temp_value(const std::string& option_id);
    ConfigValue value_from_json(const ConfigOption& option, const nlohmann::json& member) const;

    mutable std::recursive_mutex mutex_;
};

}  // namespace kestro::config
