#include "kestroui/config/config.h"

#include <stdexcept>
#include <utility>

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

}  // namespace

Config::Config(std::string name_, std::string id_, bool requires_confirmation_) {
    name = std::move(name_);
    id = std::move(id_);
    requires_confirmation = requires_confirmation_;
    file_name = id + ".json";
}

Config::Config() {
    name = "Mod Config";
    is_mod_config = true;
}

namespace {

ConfigFields copy_locked(const Config& other) {
    auto guard = other.lock();
    return static_cast<const ConfigFields&>(other);
}

ConfigFields move_locked(Config& other) {
    auto guard = other.lock();
    return std::move(static_cast<ConfigFields&>(other));
}

}  // namespace

Config::Config(const Config& other) : ConfigFields(copy_locked(other)) {}

Config::Config(Config&& other) : ConfigFields(move_locked(other)) {}

Config& Config::operator=(const Config& other) {
    if (this == &other) return *this;
    ConfigFields fields = copy_locked(other);
    std::lock_guard guard(mutex_);
    static_cast<ConfigFields&>(*this) = std::move(fields);
    return *this;
}

Config& Config::operator=(Config&& other) {
    if (this == &other) return *this;
    ConfigFields fields = move_locked(other);
    std::lock_guard guard(mutex_);
    static_cast<ConfigFields&>(*this) = std::move(fields);
    return *this;
}

void Config::set_id(const std::string& id_) {
    std::lock_guard guard(mutex_);
    id = id_;
    file_name = id_ + ".json";
}

void Config::set_mod_version(const std::string& version) {
    std::lock_guard guard(mutex_);
    mod_version = version;
}

void Config::add_option(const ConfigOption& option) {
    std::lock_guard guard(mutex_);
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

void Config::add_number_option(const std::string& id_, const std::string& name_, const std::string& description, double min,
                               double max, double step, int precision, bool percent, double default_value, bool hidden) {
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

std::size_t Config::index_of(const std::string& option_id) const {
    const auto it = schema.options_by_id.find(option_id);
    if (it == schema.options_by_id.end()) throw std::out_of_range("Option ID not found: " + option_id);
    return it->second;
}

void Config::add_dependency(ConfigOptionDependencies& kind, const std::string& dependent_id, const std::string& source_id,
                            const std::vector<ConfigValue>& values) {
    const std::size_t dependent = index_of(dependent_id);
    const std::size_t source = index_of(source_id);
    kind.dependents_by_source[source].insert(dependent);
    kind.trigger_values[dependent] = values;
}

void Config::add_option_disable_dependency(const std::string& dependent_id, const std::string& source_id,
                                           const std::vector<ConfigValue>& values) {
    std::lock_guard guard(mutex_);
    add_dependency(schema.disable_dependencies, dependent_id, source_id, values);
}

void Config::add_option_hidden_dependency(const std::string& dependent_id, const std::string& source_id,
                                          const std::vector<ConfigValue>& values) {
    std::lock_guard guard(mutex_);
    add_dependency(schema.hidden_dependencies, dependent_id, source_id, values);
}

const ConfigOption& Config::get_option_by_index(std::size_t index) const {
    std::lock_guard guard(mutex_);
    if (index >= schema.options.size()) throw std::out_of_range("Option index out of range: " + std::to_string(index));
    return schema.options[index];
}

const ConfigOption& Config::get_option_by_id(const std::string& option_id) const {
    std::lock_guard guard(mutex_);
    return schema.options[index_of(option_id)];
}

bool Config::has_option(const std::string& option_id) const {
    std::lock_guard guard(mutex_);
    return schema.options_by_id.count(option_id) != 0;
}

ConfigValue Config::get_option_default_value(const std::string& option_id) const {
    std::lock_guard guard(mutex_);
    const auto it = schema.options_by_id.find(option_id);
    if (it == schema.options_by_id.end()) return std::monostate{};
    return default_of(schema.options[it->second]);
}

ConfigValue Config::get_option_value(const std::string& option_id) const {
    std::lock_guard guard(mutex_);
    const auto it = option_values.find(option_id);
    return it != option_values.end() ? it->second : get_option_default_value(option_id);
}

ConfigValue Config::get_temp_option_value(const std::string& option_id) const {
    std::lock_guard guard(mutex_);
    const auto it = temp_option_values.find(option_id);
    return it != temp_option_values.end() ? it->second : get_option_default_value(option_id);
}

void Config::set_option_value(const std::string& option_id, const ConfigValue& value) {
    std::lock_guard guard(mutex_);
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
    // Also when nothing changed: a declaration made since the last set
    // takes effect now.
    const auto index = schema.options_by_id.find(option_id);
    if (index != schema.options_by_id.end()) evaluate_dependencies(index->second);
}

void Config::update_option_value(const std::string& option_id, const ConfigValue& value) {
    std::lock_guard guard(mutex_);
    set_option_value(option_id, value);
    queue_option_update(index_of(option_id), OptionUpdateType::Value);
}

void Config::apply_option(const std::string& option_id) {
    std::lock_guard guard(mutex_);
    if (!requires_confirmation) return;
    const auto it = schema.options_by_id.find(option_id);
    if (it == schema.options_by_id.end()) return;
    apply_temp_value(option_id);
    modified_options.erase(it->second);
}

bool Config::is_dirty() const {
    std::lock_guard guard(mutex_);
    return !modified_options.empty();
}

void Config::revert_pending_values() {
    std::lock_guard guard(mutex_);
    if (!requires_confirmation) return;
    modified_options.clear();
    for (const ConfigOption& option : schema.options) {
        const ConfigValue applied = get_option_value(option.id);
        const ConfigValue old_temp = get_temp_option_value(option.id);
        temp_option_values[option.id] = applied;
        report_change(option.id, applied, old_temp, OptionChangeContext::Temporary);
    }
    for (std::size_t i = 0; i < schema.options.size(); ++i) queue_option_update(i, OptionUpdateType::Value);
    evaluate_all_dependencies();
}

void Config::add_option_change_callback(const std::string& option_id, OptionChangeCallback callback) {
    std::lock_guard guard(mutex_);
    option_change_callbacks[index_of(option_id)] = std::move(callback);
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

// Presentation state and the update queue.

void Config::evaluate_dependencies(std::size_t source_index) {
    if (source_index >= schema.options.size()) return;
    const std::string& source_id = schema.options[source_index].id;
    // The dependents follow what the page shows: the temporary value.
    const ConfigValue source_value = requires_confirmation ? get_temp_option_value(source_id) : get_option_value(source_id);
    const auto holds = [&](const ConfigOptionDependencies& kind, std::size_t dependent) {
        const auto triggers = kind.trigger_values.find(dependent);
        if (triggers == kind.trigger_values.end()) return false;
        for (const ConfigValue& trigger : triggers->second) {
            if (trigger == source_value) return true;
        }
        return false;
    };

    const auto disabled = schema.disable_dependencies.dependents_by_source.find(source_index);
    if (disabled != schema.disable_dependencies.dependents_by_source.end()) {
        for (std::size_t dependent : disabled->second) {
            const bool now = holds(schema.disable_dependencies, dependent);
            if (now == (disabled_options.count(dependent) != 0)) continue;
            if (now) disabled_options.insert(dependent);
            else disabled_options.erase(dependent);
            queue_option_update(dependent, OptionUpdateType::Disabled);
        }
    }

    const auto hidden = schema.hidden_dependencies.dependents_by_source.find(source_index);
    if (hidden != schema.hidden_dependencies.dependents_by_source.end()) {
        for (std::size_t dependent : hidden->second) {
            // An option hidden by its own flag stays hidden whatever its source.
            if (dependent >= schema.options.size() || schema.options[dependent].hidden) continue;
            const bool now = holds(schema.hidden_dependencies, dependent);
            if (now == (hidden_options.count(dependent) != 0)) continue;
            if (now) hidden_options.insert(dependent);
            else hidden_options.erase(dependent);
            queue_option_update(dependent, OptionUpdateType::Hidden);
        }
    }
}

void Config::evaluate_all_dependencies() {
    for (std::size_t i = 0; i < schema.options.size(); ++i) evaluate_dependencies(i);
}

void Config::set_option_disabled(const std::string& option_id, bool disabled) {
    std::lock_guard guard(mutex_);
    const std::size_t index = index_of(option_id);
    if (disabled == (disabled_options.count(index) != 0)) return;
    if (disabled) disabled_options.insert(index);
    else disabled_options.erase(index);
    queue_option_update(index, OptionUpdateType::Disabled);
}

bool Config::is_option_disabled(std::size_t option_index) const {
    std::lock_guard guard(mutex_);
    return disabled_options.count(option_index) != 0;
}

bool Config::is_option_hidden(std::size_t option_index) const {
    std::lock_guard guard(mutex_);
    if (option_index < schema.options.size() && schema.options[option_index].hidden) return true;
    return hidden_options.count(option_index) != 0;
}

void Config::set_option_status_text(const std::string& option_id, const std::string& text) {
    std::lock_guard guard(mutex_);
    const std::size_t index = index_of(option_id);
    option_status_texts[index] = text;
    queue_option_update(index, OptionUpdateType::StatusText);
}

std::string Config::get_option_status_text(std::size_t option_index) const {
    std::lock_guard guard(mutex_);
    const auto it = option_status_texts.find(option_index);
    return it != option_status_texts.end() ? it->second : std::string();
}

void Config::set_option_description(const std::string& option_id, const std::string& text) {
    std::lock_guard guard(mutex_);
    const std::size_t index = index_of(option_id);
    schema.options[index].description = text;
    queue_option_update(index, OptionUpdateType::Description);
}

std::string Config::get_option_description(std::size_t option_index) const {
    std::lock_guard guard(mutex_);
    return get_option_by_index(option_index).description;
}

void Config::set_enum_value_disabled(const std::string& option_id, std::uint32_t choice_position, bool disabled) {
    std::lock_guard guard(mutex_);
    const std::size_t index = index_of(option_id);
    auto& positions = disabled_enum_values[index];
    if (disabled) positions.insert(choice_position);
    else positions.erase(choice_position);
    queue_option_update(index, OptionUpdateType::EnumDisabledValues);
}

bool Config::is_enum_value_disabled(std::size_t option_index, std::uint32_t choice_position) const {
    std::lock_guard guard(mutex_);
    const auto it = disabled_enum_values.find(option_index);
    return it != disabled_enum_values.end() && it->second.count(choice_position) != 0;
}

void Config::queue_option_update(std::size_t option_index, OptionUpdateType type) {
    std::lock_guard guard(mutex_);
    for (ConfigOptionUpdate& entry : pending_option_updates) {
        if (entry.option_index == option_index) {
            entry.updates.push_back(type);
            return;
        }
    }
    pending_option_updates.push_back({option_index, {type}});
}

std::vector<ConfigOptionUpdate> Config::take_pending_option_updates() {
    std::lock_guard guard(mutex_);
    return std::exchange(pending_option_updates, {});
}

}  // namespace kestro::config
