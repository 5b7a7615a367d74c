#include "kestro/mod_config_schema.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "kestroui/config/config.h"

namespace kestro::mods {

namespace {

using config::ConfigOptionType;
using config::ConfigValue;
using nlohmann::json;

const std::vector<std::pair<std::string, ConfigOptionType>> config_option_type_names = {
    {"Enum", ConfigOptionType::Enum},
    {"Number", ConfigOptionType::Number},
    {"String", ConfigOptionType::String},
    {"Bool", ConfigOptionType::Bool},
};

// Reads an optional member of one JSON kind: absent leaves `out`, another
// kind fails with ConfigSchemaFieldTypeIncorrect naming the key.
template <class Check, class Read>
ModOpenError read_member(const json& object, const char* key, std::string& error_param, Check is_kind, Read read) {
    auto it = object.find(key);
    if (it == object.end()) return ModOpenError::Good;
    if (!is_kind(*it)) {
        error_param = key;
        return ModOpenError::ConfigSchemaFieldTypeIncorrect;
    }
    read(*it);
    return ModOpenError::Good;
}

ModOpenError read_string(const json& object, const char* key, bool required, std::string& out, std::string& error_param) {
    if (required && !object.contains(key)) {
        error_param = key;
        return ModOpenError::ConfigSchemaFieldMissing;
    }
    return read_member(
        object, key, error_param, [](const json& v) { return v.is_string(); },
        [&](const json& v) { out = v.get<std::string>(); });
}

ModOpenError read_number(const json& object, const char* key, double& out, std::string& error_param) {
    return read_member(
        object, key, error_param, [](const json& v) { return v.is_number(); },
        [&](const json& v) { out = v.get<double>(); });
}

ModOpenError read_bool(const json& object, const char* key, bool& out, std::string& error_param) {
    return read_member(
        object, key, error_param, [](const json& v) { return v.is_boolean(); }, [&](const json& v) { out = v.get<bool>(); });
}

ModOpenError read_enum_data(const json& object, config::ConfigOptionEnumData& data, std::string& error_param) {
    if (auto it = object.find("options"); it != object.end()) {
        error_param = "options";
        if (!it->is_array()) return ModOpenError::ConfigSchemaFieldTypeIncorrect;
        for (const json& choice : *it) {
            if (!choice.is_string()) return ModOpenError::ConfigSchemaFieldTypeIncorrect;
        }
        for (const json& choice : *it) {
            const std::string key = choice.get<std::string>();
            if (config::find_enum_option_by_key(data.options, key) != data.options.end()) {
                return ModOpenError::DuplicateEnumStrings;
            }
            data.options.push_back({static_cast<std::uint32_t>(data.options.size()), key, key});
        }
        error_param.clear();
    }
    std::optional<std::string> default_key;
    if (ModOpenError e = read_member(
            object, "default", error_param, [](const json& v) { return v.is_string(); },
            [&](const json& v) { default_key = v.get<std::string>(); });
        e != ModOpenError::Good) {
        return e;
    }
    if (default_key) {
        auto choice = config::find_enum_option_by_key(data.options, *default_key);
        if (choice == data.options.end()) {
            error_param = "default";
            return ModOpenError::ConfigSchemaDefaultInvalid;
        }
        data.default_value = choice->value;
    }
    return ModOpenError::Good;
}

ModOpenError read_number_data(const json& object, config::ConfigOptionNumberData& data, std::string& error_param) {
    data.step = 0.0;
    double precision = 0.0;
    for (auto [key, out] :
         {std::pair{"min", &data.min}, {"max", &data.max}, {"step", &data.step}, {"precision", &precision}}) {
        if (ModOpenError e = read_number(object, key, *out, error_param); e != ModOpenError::Good) return e;
    }
    // Truncated toward zero, and kept within the integer's range rather than
    // converted with an undefined result.
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    data.precision = static_cast<int>(std::clamp(std::trunc(precision), lowest, highest));
    if (ModOpenError e = read_bool(object, "percent", data.percent, error_param); e != ModOpenError::Good) return e;
    return read_number(object, "default", data.default_value, error_param);
}

// The trigger values that "matches" names for the source option; empty when
// nothing usable is named.
std::vector<ConfigValue> mod_option_dependency_values(const json& matches, const config::ConfigOption& source) {
    std::vector<ConfigValue> values;
    if (source.type == ConfigOptionType::Bool) {
        if (matches.is_boolean()) values.emplace_back(matches.get<bool>());
    } else if (source.type == ConfigOptionType::Enum && matches.is_array()) {
        const auto& choices = std::get<config::ConfigOptionEnumData>(source.data).options;
        // Collection stops at the first string that names no choice.
        for (const json& match : matches) {
            if (!match.is_string()) break;
            auto choice = config::find_enum_option_by_key(choices, match.get<std::string>());
            if (choice == choices.end()) break;
            values.emplace_back(choice->value);
        }
    }
    return values;
}

// True when the key is absent or names a valid dependency, which is then
// registered in the config.
bool parse_mod_option_dependency(const std::string& dependent_id, const char* key, const json& option,
                                 config::Config& config) {
    auto it = option.find(key);
    if (it == option.end()) return true;
    const json& dependency = *it;
    if (!dependency.is_object()) return false;
    auto source_id = dependency.find("id");
    auto matches = dependency.find("matches");
    if (source_id == dependency.end() || !source_id->is_string() || matches == dependency.end()) return false;
    const std::string source = source_id->get<std::string>();
    if (!config.has_option(source)) return false;
    const std::vector<ConfigValue> values = mod_option_dependency_values(*matches, config.get_option_by_id(source));
    if (values.empty()) return false;
    if (std::string(key) == "disabled_from") {
        config.add_option_disable_dependency(dependent_id, source, values);
    } else {
        config.add_option_hidden_dependency(dependent_id, source, values);
    }
    return true;
}

ModOpenError parse_mod_option_dependencies(const json& option, config::Config& config, std::string& error_param) {
    const std::string id = option.at("id").get<std::string>();
    for (auto [key, code] : {std::pair{"disabled_from", ModOpenError::DisableOptionDependencyInvalid},
                             {"hidden_from", ModOpenError::HiddenOptionDependencyInvalid}}) {
        if (!parse_mod_option_dependency(id, key, option, config)) {
            error_param = key;
            return code;
        }
    }
    return ModOpenError::Good;
}

}  // namespace

ModOpenError parse_mod_config_option(const json& option, config::Config* config, std::string& error_param) {
    if (!option.is_object()) {
        error_param = "id";
        return ModOpenError::ConfigSchemaFieldMissing;
    }
    config::ConfigOption result;
    std::string type_name;
    if (ModOpenError e = read_string(option, "id", true, result.id, error_param); e != ModOpenError::Good) return e;
    if (ModOpenError e = read_string(option, "name", true, result.name, error_param); e != ModOpenError::Good) return e;
    if (ModOpenError e = read_string(option, "description", false, result.description, error_param);
        e != ModOpenError::Good) {
        return e;
    }
    if (ModOpenError e = read_string(option, "type", true, type_name, error_param); e != ModOpenError::Good) return e;
    auto type = std::find_if(config_option_type_names.begin(), config_option_type_names.end(),
                             [&](const auto& entry) { return entry.first == type_name; });
    if (type == config_option_type_names.end()) {
        error_param = "type";
        return ModOpenError::ConfigSchemaFieldTypeIncorrect;
    }
    result.type = type->second;

    ModOpenError e = ModOpenError::Good;
    switch (result.type) {
    case ConfigOptionType::Enum: {
        config::ConfigOptionEnumData data;
        e = read_enum_data(option, data, error_param);
        result.data = std::move(data);
        break;
    }
    case ConfigOptionType::Number: {
        config::ConfigOptionNumberData data;
        e = read_number_data(option, data, error_param);
        result.data = data;
        break;
    }
    case ConfigOptionType::String: {
        config::ConfigOptionStringData data;
        e = read_string(option, "default", false, data.default_value, error_param);
        result.data = std::move(data);
        break;
    }
    case ConfigOptionType::Bool: {
        config::ConfigOptionBoolData data;
        e = read_bool(option, "default", data.default_value, error_param);
        result.data = data;
        break;
    }
    }
    if (e != ModOpenError::Good) return e;
    if (config != nullptr) {
        // The config refuses a second option with one id by throwing.
        if (config->has_option(result.id)) {
            error_param = "id";
            return ModOpenError::ConfigSchemaFieldTypeIncorrect;
        }
        config->add_option(result);
    }
    return ModOpenError::Good;
}

ModOpenError parse_mod_config_schema(const json& schema, config::Config* config, std::string& error_param) {
    if (!schema.is_object()) {
        error_param = "config_schema";
        return ModOpenError::ManifestFieldTypeIncorrect;
    }
    auto options = schema.find("options");
    if (options == schema.end()) {
        error_param = "options";
        return ModOpenError::ConfigSchemaFieldMissing;
    }
    if (!options->is_array()) {
        error_param = "options";
        return ModOpenError::ManifestFieldTypeIncorrect;
    }
    std::unordered_set<std::string> ids;
    for (const json& option : *options) {
        if (ModOpenError e = parse_mod_config_option(option, config, error_param); e != ModOpenError::Good) return e;
        // Without a config, duplicates are found here.
        if (!ids.insert(option.at("id").get<std::string>()).second) {
            error_param = "id";
            return ModOpenError::ConfigSchemaFieldTypeIncorrect;
        }
    }
    if (config == nullptr) return ModOpenError::Good;
    // Sources may be declared after the options that depend on them.
    for (const json& option : *options) {
        if (ModOpenError e = parse_mod_option_dependencies(option, *config, error_param); e != ModOpenError::Good) {
            return e;
        }
    }
    return ModOpenError::Good;
}

}  // namespace kestro::mods
