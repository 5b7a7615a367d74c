#include "kestroui/config/config.h"

#include <stdexcept>
#include <utility>

#include "kestro/game_registry.h"

namespace kestro::config {

namespace {

ConfigValue default_of(const ConfigOption& option) {
    switch (option.type) {
        case ConfigOptionType::Enum: return std::get<ConfigOptionEnumData>(option.data).default_value;
        case ConfigOptionType::Number: return std::get<ConfigOptionNumberData>(option.data).default_value;
        case ConfigOptionType::String: return std::get<ConfigOptionStringData>(option.data).default_value;
        case ConfigOptionType::Bool: return std::get<ConfigOptionBoolData>(option.data).default_value;
    }
    return std::monostate{};
}

ConfigOption make_option(const std::string& id, const std::string& name, const std::string& description, bool hidden,
                         ConfigOptionType type) {
    ConfigOption option;
    option.id = id;
    option.name = name;
    option.description = description;
    option.hidden = hidden;
    option.type = type;
    return option;
}

} // namespace

std::filesystem::path get_config_folder() {
    return kestro::get_app_folder();
}

Config::Config(std::string name_, std::string id_, bool requires_confirmation_)
    : name(std::move(name_)), id(std::move(id_)), requires_confirmation(requires_confirmation_), file_name(id + ".json") {}

void Config::add_option(const ConfigOption& option) {
    // A second option under the same id would shadow the first one's value
    // while both stay in the list: a mistake in the tab's code.
    if (schema.options_by_id.count(option.id)) throw std::invalid_argument("Option ID added twice: " + option.id);
    schema.options.push_back(option);
    schema.options_by_id[option.id] = schema.options.size() - 1;
    const ConfigValue value = default_of(option);
    option_values[option.id] = value;
    if (requires_confirmation) temp_option_values[option.id] = value;
}

void Config::add_enum_option(const std::string& id_, const std::string& name_, const std::string& description,
                             std::vector<ConfigOptionEnumOption> choices, std::uint32_t default_value, bool hidden) {
    ConfigOption option = make_option(id_, name_, description, hidden, ConfigOptionType::Enum);
    option.data = ConfigOptionEnumData{std::move(choices), default_value};
    add_option(option);
}

void Config::add_number_option(const std::string& id_, const std::string& name_, const std::string& description,
                               double min, double max, double step, int precision, bool percent, double default_value,
                               bool hidden) {
    ConfigOption option = make_option(id_, name_, description, hidden, ConfigOptionType::Number);
    option.data = ConfigOptionNumberData{min, max, step, precision, percent, default_value};
    add_option(option);
}

void Config::add_percent_option(const std::string& id_, const std::string& name_, const std::string& description,
                                double default_value, bool hidden) {
    add_number_option(id_, name_, description, 0.0, 100.0, 1.0, 0, true, default_value, hidden);
}

void Config::add_string_option(const std::string& id_, const std::string& name_, const std::string& description,
                               std::string default_value, bool hidden) {
    ConfigOption option = make_option(id_, name_, description, hidden, ConfigOptionType::String);
    option.data = ConfigOptionStringData{std::move(default_value)};
    add_option(option);
}

void Config::add_bool_option(const std::string& id_, const std::string& name_, const std::string& description,
                             bool default_value, bool hidden) {
    ConfigOption option = make_option(id_, name_, description, hidden, ConfigOptionType::Bool);
    option.data = ConfigOptionBoolData{default_value};
    add_option(option);
}

const ConfigOption& Config::get_option_by_index(std::size_t index) const {
    if (index >= schema.options.size()) throw std::out_of_range("Option index out of range: " + std::to_string(index));
    return schema.options[index];
}

const ConfigOption& Config::get_option_by_id(const std::string& option_id) const {
    const auto it = schema.options_by_id.find(option_id);
    if (it == schema.options_by_id.end()) throw std::out_of_range("Option ID not found: " + option_id);
    return schema.options[it->second];
}

bool Config::has_option(const std::string& option_id) const {
    return schema.options_by_id.count(option_id) != 0;
}

ConfigValue Config::get_option_default_value(const std::string& option_id) const {
    const auto it = schema.options_by_id.find(option_id);
    if (it == schema.options_by_id.end()) return std::monostate{};
    return default_of(schema.options[it->second]);
}

ConfigValue Config::get_option_value(const std::string& option_id) const {
    const auto it = option_values.find(option_id);
    return it != option_values.end() ? it->second : get_option_default_value(option_id);
}

ConfigValue Config::get_temp_option_value(const std::string& option_id) const {
    const auto it = temp_option_values.find(option_id);
    return it != temp_option_values.end() ? it->second : get_option_default_value(option_id);
}

void Config::set_option_value(const std::string& option_id, const ConfigValue& value) {
    auto& values = requires_confirmation ? temp_option_values : option_values;
    const auto it = values.find(option_id);
    if (it == values.end()) return;
    const ConfigValue old_value = std::exchange(it->second, value);
    if (requires_confirmation) {
        update_modified_state(option_id);
        report_change(option_id, value, old_value, OptionChangeContext::Temporary);
    } else {
        report_change(option_id, value, old_value, OptionChangeContext::Permanent);
    }
}

void Config::apply_option(const std::string& option_id) {
    if (!requires_confirmation) return;
    const auto it = schema.options_by_id.find(option_id);
    if (it == schema.options_by_id.end()) return;
    apply_temp_value(option_id);
    modified_options.erase(it->second);
}

void Config::revert_pending_values() {
    if (!requires_confirmation) return;
    modified_options.clear();
    for (const ConfigOption& option : schema.options) {
        const ConfigValue applied = get_option_value(option.id);
        const ConfigValue old_temp = get_temp_option_value(option.id);
        temp_option_values[option.id] = applied;
        report_change(option.id, applied, old_temp, OptionChangeContext::Temporary);
    }
}

void Config::add_option_change_callback(const std::string& option_id, OptionChangeCallback callback) {
    const auto it = schema.options_by_id.find(option_id);
    if (it == schema.options_by_id.end()) throw std::out_of_range("Option ID not found: " + option_id);
    option_change_callbacks[it->second] = std::move(callback);
}

void Config::report_change(const std::string& option_id, const ConfigValue& new_value, const ConfigValue& old_value,
                           OptionChangeContext context) {
    const auto index = schema.options_by_id.find(option_id);
    if (index == schema.options_by_id.end()) return;
    const auto callback = option_change_callbacks.find(index->second);
    if (callback == option_change_callbacks.end() || !callback->second) return;
    // A load is always reported; an edit only when the value really changed
    // (a NaN never equals itself, so it always counts as a change).
    if (context == OptionChangeContext::Load || !(new_value == old_value)) callback->second(new_value, old_value, context);
}

void Config::update_modified_state(const std::string& option_id) {
    const auto index = schema.options_by_id.find(option_id);
    if (index == schema.options_by_id.end()) return;
    if (get_temp_option_value(option_id) == get_option_value(option_id)) modified_options.erase(index->second);
    else modified_options.insert(index->second);
}

void Config::apply_temp_value(const std::string& option_id) {
    const ConfigValue old_value = get_option_value(option_id);
    const ConfigValue new_value = get_temp_option_value(option_id);
    option_values[option_id] = new_value;
    report_change(option_id, new_value, old_value, OptionChangeContext::Permanent);
}

} // namespace kestro::config
