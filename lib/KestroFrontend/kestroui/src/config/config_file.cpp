// Reading and writing a Config's settings file.
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iomanip>
#include <limits>
#include <optional>
#include <system_error>

#include <nlohmann/json.hpp>

#include "kestro/errors.h"
#include "kestro/files.h"
#include "kestroui/config/config.h"

namespace kestro::config {

namespace {

using nlohmann::json;

// One JSON value read from the start of the stream; anything after it is not
// looked at. Nothing when the stream is not usable or the text is not JSON.
// A document that cannot be read member by member (an array, a number...)
// counts as unreadable, so the backup gets its chance.
std::optional<json> read_json(std::ifstream& stream) {
    if (!stream.is_open() || !stream.good()) return std::nullopt;
    try {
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

} // namespace

std::filesystem::path Config::get_file_path() const {
    return get_config_folder() / file_name;
}

ConfigValue Config::value_from_json(const ConfigOption& option, const json& member) const {
    switch (option.type) {
        case ConfigOptionType::Number:
            if (member.is_number()) return member.get<double>();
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
        default:
            return std::monostate{};
    }
    return get_option_default_value(option.id);
}

bool Config::load_config(ConfigValidator validator) {
    const std::filesystem::path path = get_file_path();
    std::optional<json> document;
    {
        std::ifstream stream(path, std::ios::in);
        document = read_json(stream);
    }
    if (!document) {
        std::ifstream backup = kestro::open_backup_input(path, std::ios::in);
        document = read_json(backup);
    }

    if (!document) {
        // First start (or both copies lost): keep the values in memory and
        // write them, so the player has a file to edit.
        revert_pending_values();
        save_config();
        return true;
    }

    if (validator && !validator(*document)) return false;

    static const json kNull;
    for (const ConfigOption& option : schema.options) {
        const json* member = &kNull;
        if (document->is_object()) {
            const auto it = document->find(option.id);
            if (it != document->end()) member = &*it;
        }
        const ConfigValue value = value_from_json(option, *member);
        option_values[option.id] = value;
        if (requires_confirmation) temp_option_values[option.id] = value;
        report_change(option.id, value, value, OptionChangeContext::Load);
    }
    modified_options.clear();

    if (load_callback) load_callback();
    return true;
}

bool Config::save_config() {
    if (requires_confirmation) {
        for (const ConfigOption& option : schema.options) apply_temp_value(option.id);
        modified_options.clear();
    }
    return write_json_file(to_json());
}

json Config::to_json() const {
    return values_to_json();
}

json Config::values_to_json() const {
    json values = json::object();
    for (const ConfigOption& option : schema.options) {
        const ConfigValue value = get_option_value(option.id);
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
                    else
                        values[option.id] = *number;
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
    const std::filesystem::path path = get_file_path();
    // On a first start outside portable mode the app folder may not exist yet.
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);

    bool written = false;
    std::ofstream stream;
    kestro::open_temp_output(stream, path, std::ios::out);
    if (stream.good()) {
        stream << std::setw(4) << document;
        stream.close();
        written = !stream.fail() && kestro::commit_temp_output(path);
    }
    if (!written) {
        // Told like a failed save: the player's changes would otherwise vanish
        // without a word when the program ends.
        const std::u8string name = path.filename().u8string();
        const std::string text = "Failed to write to the settings file \"" + std::string(name.begin(), name.end()) +
                                 "\". Check your file permissions and whether the app folder has been moved to "
                                 "Dropbox or similar, as this can cause issues.";
        kestro::show_error_message(text.c_str());
    }
    if (save_callback) save_callback();
    return written;
}

} // namespace kestro::config
