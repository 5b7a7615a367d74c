#pragma once
// One group of settings (one settings tab): its option schema, the applied
// value of every option, and, for a group whose changes wait for the player's
// "Apply", a temporary value per option. Every change is reported to the
// option's change callback. Each group is stored as "<id>.json" in the app
// folder. A Config takes no lock: keep each one to one thread at a time.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kestroui/config/config_option.h"

namespace kestro::config {

// Why a change callback is called.
enum class OptionChangeContext : std::uint32_t {
    Load = 0,       // read from the settings file; new and old value are the same
    Temporary = 1,  // the temporary value changed (a config that needs confirmation)
    Permanent = 2,  // the applied value changed
};

using OptionChangeCallback = std::function<void(ConfigValue new_value, ConfigValue old_value, OptionChangeContext context)>;

// Checks a settings document before it is loaded; false rejects it.
using ConfigValidator = std::function<bool(nlohmann::json& document)>;

// The folder that holds the settings files: the app folder.
std::filesystem::path get_config_folder();

class Config {
public:
    Config(std::string name, std::string id, bool requires_confirmation);

    // Schema.

    // Appends the option; its default becomes its applied (and temporary)
    // value without any callback. Throws std::invalid_argument for an id the
    // config already has.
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
    void add_bool_option(const std::string& id, const std::string& name, const std::string& description,
                         bool default_value, bool hidden);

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
    // confirmation, else as the applied value, and reports a real change.
    // An id without a stored value changes nothing.
    void set_option_value(const std::string& option_id, const ConfigValue& value);
    // Makes the option's temporary value its applied value. Nothing happens
    // for an unknown id or a config without confirmation.
    void apply_option(const std::string& option_id);
    // Some temporary value differs from its applied value.
    bool is_dirty() const { return !modified_options.empty(); }
    // Drops every temporary change (configs that require confirmation).
    void revert_pending_values();
    // Called with (new, old, context) on each load of the option and on each
    // real change of its value; replaces an earlier callback.
    void add_option_change_callback(const std::string& option_id, OptionChangeCallback callback);

    // Settings file.

    std::filesystem::path get_file_path() const;
    // Reads the settings file, or its backup when the file cannot be read or
    // parsed. With neither, the current values are written as the new file.
    // False only when the validator rejects the document (nothing changes).
    bool load_config(ConfigValidator validator = {});
    // Applies every temporary value, then writes the file; true when written.
    bool save_config();
    // The file's document: one member per option, named by its id.
    nlohmann::json to_json() const;
    nlohmann::json values_to_json() const;
    // Writes the document through the backup-safe routines; runs the save
    // callback whatever the outcome. True when the new file is in place.
    bool write_json_file(const nlohmann::json& document);

    std::string name;
    std::string id;
    bool requires_confirmation = false;
    // Indices of options whose temporary value differs from the applied one.
    std::unordered_set<std::size_t> modified_options;
    // The id followed by ".json".
    std::string file_name;
    ConfigSchema schema;
    std::unordered_map<std::string, ConfigValue> option_values;
    std::unordered_map<std::string, ConfigValue> temp_option_values;
    std::unordered_map<std::size_t, OptionChangeCallback> option_change_callbacks;
    // Run after the file was read, and after every attempt to write it.
    std::function<void()> load_callback;
    std::function<void()> save_callback;

private:
    void report_change(const std::string& option_id, const ConfigValue& new_value, const ConfigValue& old_value,
                       OptionChangeContext context);
    void update_modified_state(const std::string& option_id);
    void apply_temp_value(const std::string& option_id);
    ConfigValue value_from_json(const ConfigOption& option, const nlohmann::json& member) const;
};

} // namespace kestro::config
