#include "command_line.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <system_error>

#include "game_table.h"
#include "kestro/game_registry.h"
#include "kestroui/config/config.h"
#include "kestroui/config/config_registry.h"
#include "kestroui/config/graphics_config.h"
#include "platform/files.h"
#include "platform/message_box.h"

namespace fs = std::filesystem;
using kestro::config::Config;
using kestro::config::ConfigOption;
using kestro::config::ConfigOptionType;
using kestro::config::ConfigValue;

namespace velmoran {

namespace {

constexpr const char* kProgramName = "Velmoran";

std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

const SettingAlias* find_alias(std::string_view name) {
    if (name.empty()) return nullptr;
    for (const SettingAlias& row : setting_aliases) {
        if (row.alias == name) return &row;
    }
    return nullptr;
}

void print_option_line(std::FILE* out, std::string_view option, std::string_view description) {
    std::fprintf(out, "  %-30.*s %.*s\n", static_cast<int>(option.size()), option.data(),
                 static_cast<int>(description.size()), description.data());
}

// ---- Applying ----

std::string join_keys(const std::vector<kestro::config::ConfigOptionEnumOption>& choices) {
    std::string joined;
    for (const auto& choice : choices) {
        if (!joined.empty()) joined += ", ";
        joined += choice.key;
    }
    return joined;
}

std::optional<ConfigValue> parse_number(const ConfigOption& option, const std::string& text, std::FILE* err) {
    std::string number = text;
    if (!number.empty() && number.back() == '%') number.pop_back();
    char* end = nullptr;
    const double value = number.empty() ? 0.0 : std::strtod(number.c_str(), &end);
    // "nan" and "inf" parse, but no setting can hold them.
    if (number.empty() || end != number.c_str() + number.size() || !std::isfinite(value)) {
        std::fprintf(err, "%s: \"%s\" isn't a number.\n", option.id.c_str(), text.c_str());
        return std::nullopt;
    }
    const auto& data = std::get<kestro::config::ConfigOptionNumberData>(option.data);
    if (data.max > data.min) return std::clamp(value, data.min, data.max);
    return value;
}

std::optional<ConfigValue> parse_bool(const ConfigOption& option, const std::string& text, std::FILE* err) {
    const std::string lower = ascii_lower(text);
    if (lower == "1" || lower == "on" || lower == "yes" || lower == "true") return true;
    if (lower == "0" || lower == "no" || lower == "off" || lower == "false") return false;
    std::fprintf(err, "%s: \"%s\" isn't true or false.\n", option.id.c_str(), text.c_str());
    return std::nullopt;
}

// A key ignoring case, then a shown name ignoring case, then a piece of
// exactly one key.
std::optional<ConfigValue> parse_enum(const ConfigOption& option, const std::string& text, std::FILE* err) {
    const auto& choices = std::get<kestro::config::ConfigOptionEnumData>(option.data).options;
    if (auto it = kestro::config::find_enum_option_by_key(choices, text); it != choices.end()) return it->value;

    const std::string lower = ascii_lower(text);
    for (const auto& choice : choices) {
        if (ascii_lower(choice.name) == lower) return choice.value;
    }
    if (!lower.empty()) {
        const kestro::config::ConfigOptionEnumOption* only = nullptr;
        int matches = 0;
        for (const auto& choice : choices) {
            if (ascii_lower(choice.key).find(lower) != std::string::npos) {
                only = &choice;
                ++matches;
            }
        }
        if (matches == 1) return only->value;
    }
    std::fprintf(err, "%s: \"%s\" isn't one of %s.\n", option.id.c_str(), text.c_str(), join_keys(choices).c_str());
    return std::nullopt;
}

std::optional<ConfigValue> parse_value(const ConfigOption& option, const std::string& text, std::FILE* err) {
    switch (option.type) {
    case ConfigOptionType::Number: return parse_number(option, text, err);
    case ConfigOptionType::Bool: return parse_bool(option, text, err);
    case ConfigOptionType::String: return ConfigValue(text);
    case ConfigOptionType::Enum: return parse_enum(option, text, err);
    }
    return std::nullopt;
}

Config* config_with_option(const CommandLineServices& services, const std::string& option_id) {
    if (!services.find_config) return nullptr;
    for (std::string_view config_id : command_line_config_ids) {
        Config* config = services.find_config(std::string(config_id));
        if (config && config->has_option(option_id)) return config;
    }
    return nullptr;
}

void apply_settings(const CommandLineOptions& options, const CommandLineServices& services) {
    std::FILE* err = services.output.err;
    std::vector<Config*> touched;
    for (const auto& [option_id, text] : options.settings) {
        Config* config = config_with_option(services, option_id);
        if (!config) {
            std::fprintf(err, "There's no setting \"%s\" (--list-settings shows them).\n", option_id.c_str());
            continue;
        }
        const std::optional<ConfigValue> value = parse_value(config->get_option_by_id(option_id), text, err);
        if (!value) continue;
        config->set_option_value(option_id, *value);
        // The command line's values never wait for the settings screen's Apply.
        if (config->requires_confirmation) config->apply_option(option_id);
        if (std::find(touched.begin(), touched.end(), config) == touched.end()) touched.push_back(config);
    }

    for (Config* config : touched) {
        if (config->id == "graphics" && services.apply_graphics_config) services.apply_graphics_config();
        if (options.save_settings && !config->save_config()) {
            std::fprintf(err, "--save-settings: couldn't write %s.\n",
                         platform::path_to_utf8(config->get_file_path()).c_str());
        }
    }
}

void apply_rom(const CommandLineOptions& options, const CommandLineServices& services) {
    const std::string path = platform::path_to_utf8(options.rom);
    std::string message;
    std::error_code ec;
    const fs::file_status status = fs::status(options.rom, ec);
    if (ec || !fs::exists(status)) {
        message = "--rom: " + path + " doesn't exist.";
    } else {
        const kestro::RomCheckResult result =
            services.select_rom ? services.select_rom(options.rom, kGameId) : kestro::RomCheckResult::UnknownGame;
        switch (result) {
        case kestro::RomCheckResult::Ok: std::fprintf(services.output.out, "ROM picked: %s\n", path.c_str()); return;
        case kestro::RomCheckResult::FileUnreadable: message = "--rom: couldn't open " + path + "."; break;
        case kestro::RomCheckResult::NotARom: message = "--rom: " + path + " isn't an N64 ROM."; break;
        case kestro::RomCheckResult::WrongGame:
        case kestro::RomCheckResult::UnsupportedGame:
        case kestro::RomCheckResult::WrongVersion:
            message = services.rom_hash_known
                          ? "--rom: " + path + " isn't Marrowind (USA)."
                          : "--rom: " + path + " can't be checked: this build was made without the supported ROM's hash.";
            break;
        case kestro::RomCheckResult::StoreFailed:
            message = "--rom: " + path + " is Marrowind (USA), but it couldn't be copied into the app folder " +
                      platform::path_to_utf8(kestro::get_app_folder()) + ".";
            break;
        default: message = "--rom: couldn't use " + path + "."; break;
        }
    }
    std::fprintf(services.output.err, "%s\n", message.c_str());
    platform::show_error_box(kProgramName, message.c_str());
}

std::string value_text(const ConfigOption& option, const ConfigValue& value) {
    if (const auto* number = std::get_if<std::uint32_t>(&value)) {
        if (option.type == ConfigOptionType::Enum) {
            const auto& choices = std::get<kestro::config::ConfigOptionEnumData>(option.data).options;
            const auto choice = kestro::config::find_enum_option_by_value(choices, *number);
            if (choice != choices.end()) return choice->key;
        }
        return std::to_string(*number);
    }
    if (const auto* number = std::get_if<double>(&value)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%g", *number);
        return buf;
    }
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* flag = std::get_if<bool>(&value)) return *flag ? "true" : "false";
    return {};
}

std::string accepted_values(const ConfigOption& option) {
    switch (option.type) {
    case ConfigOptionType::Bool: return "true, false";
    case ConfigOptionType::Number: {
        const auto& data = std::get<kestro::config::ConfigOptionNumberData>(option.data);
        char buf[96];
        std::snprintf(buf, sizeof buf, "%g to %g", data.min, data.max);
        return buf;
    }
    case ConfigOptionType::Enum: return join_keys(std::get<kestro::config::ConfigOptionEnumData>(option.data).options);
    case ConfigOptionType::String: return "text";
    }
    return {};
}

void list_settings(const CommandLineServices& services) {
    std::FILE* out = services.output.out;
    for (std::string_view config_id : command_line_config_ids) {
        const Config* config = services.find_config ? services.find_config(std::string(config_id)) : nullptr;
        if (!config) continue;
        std::fprintf(out, "%s:\n", config->name.c_str());
        for (const ConfigOption& option : config->get_schema().options) {
            if (option.hidden) continue;
            const std::string shown_name = option.name.empty() ? "" : " (" + option.name + ")";
            std::fprintf(out, "  %-24s %-16s%s: %s\n", option.id.c_str(),
                         value_text(option, config->get_option_value(option.id)).c_str(), shown_name.c_str(),
                         accepted_values(option).c_str());
        }
    }
}

}  // namespace

// ---- Parsing ----

void print_usage(std::FILE* out, const std::function<bool(std::string_view)>& has_setting) {
    std::fputs("Usage: Velmoran [options]\n\nStarting:\n", out);
    print_option_line(out, "--rom <file>",
                      "Pick the ROM (.z64, .n64, .v64, or inside a .zip or .7z), as the launcher does.");
    print_option_line(out, "--play", "Skip the launcher and start the game (needs a ROM picked, now or before).");
    std::fputs("\nSettings (for this run; with --save-settings, saved too):\n", out);
    print_option_line(out, "--fullscreen", "Fullscreen.");
    print_option_line(out, "--windowed", "Windowed.");
    for (const SettingAlias& row : setting_aliases) {
        if (has_setting && !has_setting(row.setting_id)) continue;
        print_option_line(out, "--" + std::string(row.alias) + " <value>", row.help);
    }
    print_option_line(out, "--set <option>=<value>",
                      "Any setting on the General, Graphics, Sound, Cheats and Hacks tabs, by its name");
    std::fprintf(out, "%33s%s\n", "", "in the settings files (--list-settings shows them and their values).");
    print_option_line(out, "--save-settings", "Save the settings given on the command line.");
    std::fputs("\nOther:\n", out);
    print_option_line(out, "--list-settings", "List every setting, its current value and the values it takes.");
    print_option_line(out, "--help", "Show this.");
    std::fputs("\nExample: Velmoran --rom \"Marrowind.z64\" --aspect expand --fullscreen --play\n", out);
}

bool parse_command_line(int argc, const char* const* argv, CommandLineOptions& options, const CommandLineOutput& output) {
    std::FILE* err = output.err;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i] ? argv[i] : "";
        // An option's value is the next argument, whatever it looks like.
        auto take_value = [&]() -> std::optional<std::string> {
            if (i + 1 < argc && argv[i + 1]) return std::string(argv[++i]);
            std::fprintf(err, "%s needs a value.\n", arg.c_str());
            return std::nullopt;
        };

        if (arg == "-h" || arg == "/?" || arg == "--help") {
            print_usage(output.out, output.has_setting);
            return false;
        }
        if (arg == "--rom") {
            const std::optional<std::string> value = take_value();
            if (!value) continue;
            if (value->empty()) {
                // An empty name would read as "no --rom" later on.
                std::fprintf(err, "%s needs a value.\n", arg.c_str());
                continue;
            }
            std::error_code ec;
            const fs::path absolute = fs::absolute(fs::path(*value), ec);
            options.rom = ec ? fs::path(*value) : absolute;
            continue;
        }
        if (arg == "--set") {
            const std::optional<std::string> value = take_value();
            if (!value) continue;
            const std::size_t eq = value->find('=');
            if (eq == std::string::npos || eq == 0) {
                std::fprintf(err, "--set takes <option>=<value>, not \"%s\".\n", value->c_str());
                continue;
            }
            options.settings.emplace_back(value->substr(0, eq), value->substr(eq + 1));
            continue;
        }
        if (arg == "--play") {
            options.play = true;
            continue;
        }
        if (arg == "--windowed" || arg == "--fullscreen") {
            options.settings.emplace_back("wm_option", arg == "--windowed" ? "Windowed" : "Fullscreen");
            continue;
        }
        if (arg == "--save-settings") {
            options.save_settings = true;
            continue;
        }
        if (arg == "--list-settings") {
            options.list_settings = true;
            continue;
        }
        if (arg == "--game" || arg == "--game-mode") {
            // Without a value the runtime lists what it could have been.
            options.runtime_args.push_back(arg);
            if (i + 1 < argc && argv[i + 1]) options.runtime_args.emplace_back(argv[++i]);
            continue;
        }

        // A setting alias: "--aspect expand" or "--aspect=expand".
        std::string_view name;
        if (arg.size() >= 2 && arg.compare(0, 2, "--") == 0) name = std::string_view(arg).substr(2);
        std::optional<std::string> value;
        if (const std::size_t eq = name.find('='); eq != std::string_view::npos) {
            value = std::string(name.substr(eq + 1));
            name = name.substr(0, eq);
        }
        const SettingAlias* row = find_alias(name);
        if (!row) {
            std::fprintf(err, "Unknown option \"%s\" (--help lists them).\n", arg.c_str());
            continue;
        }
        if (!value) value = take_value();
        if (!value) continue;
        if (row->setting_id == "rr_manual_value") options.settings.emplace_back("rr_option", "Manual");
        options.settings.emplace_back(std::string(row->setting_id), *value);
    }

    // The runtime's own --game starts the game instead of waiting in the launcher.
    if (options.play) {
        options.runtime_args.emplace_back("--game");
        options.runtime_args.emplace_back(kModGameId);
    }
    return true;
}

bool program_has_setting(std::string_view setting_id) {
    CommandLineServices services;
    services.find_config = [](const std::string& config_id) { return kestroui::config::find_config(config_id); };
    return config_with_option(services, std::string(setting_id)) != nullptr;
}

CommandLineServices default_command_line_services() {
    CommandLineServices services;
    services.find_config = [](const std::string& config_id) { return kestroui::config::find_config(config_id); };
    services.apply_graphics_config = [] { kestroui::config::apply_graphics_config(); };
    services.select_rom = [](const fs::path& rom, const std::string& game_id) {
        return kestro::select_rom_for_game(rom, game_id);
    };
    services.rom_hash_known = kSupportedRomHashKnown;
    return services;
}

bool apply_command_line(const CommandLineOptions& options, const CommandLineServices& services) {
    apply_settings(options, services);
    if (!options.rom.empty()) apply_rom(options, services);
    if (options.list_settings) list_settings(services);
    return !options.list_settings;
}

bool apply_command_line(const CommandLineOptions& options) {
    return apply_command_line(options, default_command_line_services());
}

std::vector<const char*> runtime_argument_vector(const char* program_path, const CommandLineOptions& options) {
    std::vector<const char*> args;
    args.reserve(options.runtime_args.size() + 1);
    args.push_back(program_path);
    for (const std::string& arg : options.runtime_args) args.push_back(arg.c_str());
    return args;
}

}  // namespace velmoran
