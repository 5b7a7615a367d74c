#pragma once
// The schema of a settings group: typed options in the order they were added,
// found by id. Shared by the settings tabs, the command line and mod configs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace kestro::config {

// A setting's value. The alternative's index matters (code switches on it):
// 0 no value, 1 an Enum choice's value, 2 a Number, 3 a String, 4 a Bool.
using ConfigValue = std::variant<std::monostate, std::uint32_t, double, std::string, bool>;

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
};

struct ConfigSchema {
    // In the order the options were added; a position here is the option's
    // index, which stays valid for the life of the config.
    std::vector<ConfigOption> options;
    std::unordered_map<std::string, std::size_t> options_by_id;
};

using EnumOptionList = std::vector<ConfigOptionEnumOption>;

// Same length and equal bytes once ASCII a-z are folded onto A-Z.
bool enum_keys_match(const std::string& a, const std::string& b);

// The first choice whose key matches ignoring ASCII letter case, or end.
EnumOptionList::const_iterator find_enum_option_by_key(const EnumOptionList& options, const std::string& key);

// The first choice with that value, or end.
EnumOptionList::const_iterator find_enum_option_by_value(const EnumOptionList& options, std::uint32_t value);

} // namespace kestro::config
