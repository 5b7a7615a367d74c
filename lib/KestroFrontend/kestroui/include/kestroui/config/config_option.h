#pragma once
// The schema of a settings group: typed options in the order they were added,
// found by id. Shared by the settings tabs, the command line and mod configs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "kestro/config_value.h"

namespace kestro::config {

enum class ConfigOptionType : std::uint32_t {
    Enum = 1,
    Number = 2,
    String = 3,
    Bool = 4,
};

// One choice of an Enum option.
struct ConfigOptionEnumOption {
    std::uint32_t value = 0;
    // The stable name of the choice, stored in the settings file and used on
    // the command line; compared ignoring ASCII letter case.
    std::string key;
    // What the settings page shows.
    std::string name;
};

struct ConfigOptionEnumData {
    std::vector<ConfigOptionEnumOption> options;
    // Need not be the value of one of the choices.
    std::uint32_t default_value = 0;
};

struct ConfigOptionNumberData {
    double min = 0.0;
    double max = 0.0;
    double step = 1.0;
    // Decimals shown; 0 also makes the settings file store an integer.
    int precision = 0;
    // Shown as a percentage; the stored number is the percentage itself.
    bool percent = false;
    double default_value = 0.0;
};

struct ConfigOptionStringData {
    std::string default_value;
};

struct ConfigOptionBoolData {
    bool default_value = false;
};

struct ConfigOption {
    std::string id;
    std::string name;
    std::string description;
    // Never shown, but loaded and saved like any other option.
    bool hidden = false;
    ConfigOptionType type = ConfigOptionType::Bool;
    // The alternative's index is always type - 1.
    std::variant<ConfigOptionEnumData, ConfigOptionNumberData, ConfigOptionStringData, ConfigOptionBoolData> data;

    // Whether this mod config option is the switch for the mod's texture pack:
    // the id "_kestro_texture_pack_enabled" on a Bool, or on an Enum with
    // exactly two choices. With `report`, that id on another kind of option is
    // reported to the player through the config error reporter.
    bool is_texture_pack_toggle(bool report) const;
};

// Shows a settings error to the player. The UI installs its error box; until
// then (and after nullptr) the platform's error box is used.
using ConfigErrorReporter = void (*)(const std::string& text);
void set_config_error_reporter(ConfigErrorReporter reporter);
void report_config_error(const std::string& text);

// Declarations of one kind of dependency (disable or hide) between options,
// by option index.
struct ConfigOptionDependencies {
    // The options that depend on each source option.
    std::unordered_map<std::size_t, std::unordered_set<std::size_t>> dependents_by_source;
    // Per dependent: the values of its source for which the dependency holds.
    // One list per dependent: a later declaration replaces it, while the
    // earlier source keeps listing the dependent.
    std::unordered_map<std::size_t, std::vector<ConfigValue>> trigger_values;
};

struct ConfigSchema {
    // In the order the options were added; a position here is the option's
    // index, which stays valid for the life of the config.
    std::vector<ConfigOption> options;
    std::unordered_map<std::string, std::size_t> options_by_id;
    ConfigOptionDependencies disable_dependencies;
    ConfigOptionDependencies hidden_dependencies;
};

using EnumOptionList = std::vector<ConfigOptionEnumOption>;

// Same length and equal bytes once ASCII a-z are folded onto A-Z.
bool enum_keys_match(const std::string& a, const std::string& b);

// The first choice whose key matches ignoring ASCII letter case, or end.
EnumOptionList::const_iterator find_enum_option_by_key(const EnumOptionList& options, const std::string& key);

// The first choice with that value, or end.
EnumOptionList::const_iterator find_enum_option_by_value(const EnumOptionList& options, std::uint32_t value);

// True when the list is empty, or when no choice matches the key (ignoring
// ASCII letter case) and no choice has the value.
bool enum_option_is_new(const EnumOptionList& options, const std::string& key, std::uint32_t value);

}  // namespace kestro::config
