// Reading and writing a Config's settings file.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "kestro/app_folder.h"
#include "kestro/files.h"
#include "kestroui/config/config.h"

namespace kestro::config {

namespace {

std::atomic<ConfigFileErrorReporter> g_file_error_reporter{nullptr};

void report_file_error(const char* text) {
    if (ConfigFileErrorReporter reporter = g_file_error_reporter.load()) {
        reporter(text);
    } else {
        std::fprintf(stderr, "%s\n", text);
    }
}

using nlohmann::json;

// One JSON value read from the start of the text; anything after it is not
// looked at. Nothing when there is no text or the text is not JSON.
// A document that cannot be read member by member (an array, a number...)
// counts as unreadable, so the backup gets its chance.
std::optional<json> read_json(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    try {
        std::istringstream stream(*text);
        json document;
        stream >> document;
        if (!document.is_object() && !document.is_null()) return std::nullopt;
        return document;
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

// A precision-0 number is stored as an integer, cut toward zero; values past
// the 32-bit range are held at its ends rather than overflowing.
std::int32_t to_stored_integer(double value) {
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

// A hand-edited number outside the option's range would reach the game as it
// is (a negative dead zone holds the stick, a rumble strength past 100 wraps
// the motor's value): it is held at the nearer end, and the log says so.
double number_in_range(const ConfigOption& option, double value, const std::string& file_name) {
    const auto& data = std::get<ConfigOptionNumberData>(option.data);
    if (!(data.max > data.min) || (value >= data.min && value <= data.max)) return value;
    const double held = std::clamp(value, data.min, data.max);
    std::fprintf(stderr, "[Warning] %s: %s is %g, outside %g to %g; %g is used.\n", file_name.c_str(), option.id.c_str(),
                 value, data.min, data.max, held);
    return held;
}

}  // namespace

void set_config_file_error_reporter(ConfigFileErrorReporter reporter) { g_file_error_reporter.store(reporter); }

std::filesystem::path get_config_folder(bool mod_config) {
    std::filesystem::path folder = kestro::get_app_folder();
    if (mod_config) folder /= "mod_config";
    return folder;
}

ConfigValidator make_mod_config_validator(const std::string& mod_id) {
    return [mod_id](json& document) {
        if (!document.is_object()) return false;
        const auto found_id = document.find("mod_id");
        if (found_id == document.end() || !found_id->is_string() || found_id->get<std::string>() != mod_id) return false;
        const auto storage = document.find("storage");
        return storage != document.end() && storage->is_object();
    };
}

std::filesystem::path Config::get_file_path() const {
    std::lock_guard guard(mutex_);
    return get_config_folder(is_mod_config) / file_name;
}

void Config::set_option_deserializer(const std::string& option_id, OptionDeserializer deserializer) {
    std::lock_guard guard(mutex_);
    option_deserializers[option_id] = std::move(deserializer);
}

void Config::set_option_serializer(const std::string& option_id, OptionSerializer serializer) {
    std::lock_guard guard(mutex_);
    option_serializers[option_id] = std::move(serializer);
}

ConfigValue Config::value_from_json(const ConfigOption& option, const json& member) const {
    const auto hook = option_deserializers.find(option.id);
    if (hook != option_deserializers.end() && hook->second) return hook->second(member);
    switch (option.type) {
    case ConfigOptionType::Number:
        if (member.is_number()) return number_in_range(option, member.get<double>(), file_name);
        break;
    case ConfigOptionType::String:
        if (member.is_string()) return member.get<std::string>();
        break;
    case ConfigOptionType::Bool:
        if (member.is_boolean()) return member.get<bool>();
        break;
    case ConfigOptionType::Enum:
        if (member.is_string()) {
            const auto& choices = std::get<ConfigOptionEnumData>(option.data).options;
            const auto choice = find_enum_option_by_key(choices, member.get<std::string>());
            if (choice != choices.end()) return choice->value;
        }
        break;
    default: return std::monostate{};
    }
    return get_option_default_value(option.id);
}

bool Config::load_config(ConfigValidator validator) {
    std::lock_guard guard(mutex_);
    std::optional<json> document;
    // A file name that is not one plain name (a mod id such as "../x") would
    // lead outside the config folder: such a config reads no file.
    if (is_plain_file_name(file_name)) {
        const std::filesystem::path path = get_file_path();
        // Only regular files of a sane size are read: a folder, a pipe or a
        // device in the file's place gives the backup, then the defaults.
        document = read_json(kestro::read_app_file_text(path));
        if (!document) document = read_json(kestro::read_app_file_text(kestro::append_path_suffix(path, ".bak")));
    }

    if (!document) {
        // First start (or both copies lost): keep the values in memory and
        // write them, so the player has a file to edit.
        revert_pending_values();
        if (!is_mod_config) save_config();
        evaluate_all_dependencies();
        pending_option_updates.clear();
        return true;
    }

    if (validator && !validator(*document)) return false;

    static const json kNull;
    const json* values = &*document;
    if (is_mod_config) {
        values = &kNull;
        if (document->is_object()) {
            const auto storage = document->find("storage");
            if (storage != document->end()) values = &*storage;
        }
    }
    for (const ConfigOption& option : schema.options) {
        const json* member = &kNull;
        if (values->is_object()) {
            const auto it = values->find(option.id);
            if (it != values->end()) member = &*it;
        }
        const ConfigValue value = value_from_json(option, *member);
        option_values[option.id] = value;
        if (requires_confirmation) temp_option_values[option.id] = value;
        report_change(option.id, value, value, OptionChangeContext::Load);
    }
    modified_options.clear();
    evaluate_all_dependencies();
    // What loading changed never reaches a settings page.
    pending_option_updates.clear();

    if (load_callback) load_callback();
    return true;
}

bool Config::save_config() {
    std::lock_guard guard(mutex_);
    if (requires_confirmation) {
        for (const ConfigOption& option : schema.options) apply_temp_value(option.id);
        modified_options.clear();
    }
    return write_json_file(to_json());
}

json Config::to_json() const {
    std::lock_guard guard(mutex_);
    if (!is_mod_config) return values_to_json();
    json document = json::object();
    document["mod_id"] = id;
    document["mod_version"] = mod_version;
    document["kestro_version"] = kestro::to_string(kestro::get_project_version());
    document["storage"] = values_to_json();
    return document;
}

json Config::values_to_json() const {
    std::lock_guard guard(mutex_);
    json values = json::object();
    for (const ConfigOption& option : schema.options) {
        const ConfigValue value = get_option_value(option.id);
        const auto hook = option_serializers.find(option.id);
        if (hook != option_serializers.end() && hook->second) {
            values[option.id] = hook->second(value);
            continue;
        }
        switch (option.type) {
        case ConfigOptionType::Enum: {
            const auto* choice_value = std::get_if<std::uint32_t>(&value);
            if (!choice_value) break;
            const auto& choices = std::get<ConfigOptionEnumData>(option.data).options;
            const auto choice = find_enum_option_by_value(choices, *choice_value);
            // A value that no choice has cannot be named in the file.
            if (choice != choices.end()) values[option.id] = choice->key;
            break;
        }
        case ConfigOptionType::Number:
            if (const auto* number = std::get_if<double>(&value)) {
                if (std::get<ConfigOptionNumberData>(option.data).precision == 0)
                    values[option.id] = to_stored_integer(*number);
                else values[option.id] = *number;
            }
            break;
        case ConfigOptionType::String:
            if (const auto* text = std::get_if<std::string>(&value)) values[option.id] = *text;
            break;
        case ConfigOptionType::Bool:
            if (const auto* flag = std::get_if<bool>(&value)) values[option.id] = *flag;
            break;
        }
    }
    return values;
}

bool Config::write_json_file(const json& document) {
    std::lock_guard guard(mutex_);
    bool written = false;
    if (is_plain_file_name(file_name)) {
        const std::filesystem::path path = get_file_path();
        // On a first start outside portable mode the app folder may not exist yet.
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);

        // A string that is not valid UTF-8 (a mod's text, say) is written
        // with replacement characters rather than failing the whole file.
        const std::string text = document.dump(4, ' ', false, json::error_handler_t::replace);
        std::ofstream stream;
        kestro::open_temp_output(stream, path, std::ios::out);
        if (stream.good()) {
            stream << text;
            stream.close();
            written = !stream.fail() && kestro::commit_temp_output(path);
        }
    }
    if (!written) {
        // Told like a failed save: the player's changes would otherwise vanish
        // without a word when the program ends.
        const std::u8string name = get_file_path().filename().u8string();
        const std::string text = "Failed to write to the settings file \"" + std::string(name.begin(), name.end()) +
                                 "\". Check your file permissions and whether the app folder has been moved to "
                                 "Dropbox or similar, as this can cause issues.";
        report_file_error(text.c_str());
    }
    if (save_callback) save_callback();
    return written;
}

}  // namespace kestro::config
