#pragma once
// The command line, in two passes that main calls at different times.
// parse_command_line runs before anything is initialised and only records
// what was asked. apply_command_line runs once every settings config has been
// registered and read from its file, so names and values are checked against
// the real options. Mistakes are reported on standard error and skipped; only
// --help stops the program while parsing, and only --list-settings after
// applying.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kestro/rom.h"

namespace kestro::config {
class Config;
}

namespace velmoran {

// A short name for a setting: "--aspect expand" or "--aspect=expand" is
// "--set ar_option=expand". The help text is what --help prints for it.
struct SettingAlias {
    std::string_view alias;
    std::string_view setting_id;
    std::string_view help;
};

inline constexpr SettingAlias setting_aliases[] = {
    {"resolution", "res_option", "Original, Original2x, Auto"},
    {"aspect", "ar_option", "Original, Stretch, Hybrid, Expand"},
    {"hud", "hr_option", "HUD Placement: Original, Clamp16x9, Expand"},
    {"framerate", "rr_option", "Original, Display, Manual"},
    {"fps", "rr_manual_value", "Manual framerate (sets Framerate to Manual)"},
    {"msaa", "msaa_option", "None, MSAA2X, MSAA4X"},
    {"downsampling", "ds_option", "Downsampling Quality: Off, 2x, 4x"},
    {"api", "api_option", "Graphics API: Auto, D3D12, Vulkan"},
    {"screen-filter", "screen_filter", "None, CRT, Scanlines, LCD, xBR, xBRZ, HQ2x"},
    {"texture-filtering", "texture_filter", "Smooth, Sharp"},
    {"hybrid-dimming", "hybrid_dimming", "0 to 100 (percent)"},
    {"frame-generation", "frame_generation", "Vexa, LosslessScaling"},
    {"lsfg-multiplier", "lsfg_multiplier", "2x, 3x, 4x"},
    {"lsfg-mode", "lsfg_quality", "Quality, Performance"},
    {"volume", "main_volume", "0 to 100 (percent)"},
    {"rumble", "rumble_strength", "0 to 100 (percent)"},
    {"deadzone", "joystick_deadzone", "0 to 100 (percent)"},
    {"background-input", "background_input_mode", "On, Off"},
};

// The configs that --set, the aliases and --list-settings reach, searched in
// this order; the controls and mods configs are not among them.
inline constexpr std::string_view command_line_config_ids[] = {"general", "graphics", "sound", "cheats", "hacks"};

struct CommandLineOptions {
    // (setting id, value text) in command-line order; applied in order, so a
    // later pair for the same setting wins.
    std::vector<std::pair<std::string, std::string>> settings;
    bool save_settings = false;
    bool list_settings = false;
    bool play = false;
    // The last --rom file, made absolute; empty when none was given.
    std::filesystem::path rom;
    // Handed on to the runtime: --game, --game-mode and their values, then
    // the pair that --play adds.
    std::vector<std::string> runtime_args;
};

// Where the command line's messages go.
struct CommandLineOutput {
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    // Whether the program has a setting (by id): --help lists only the
    // aliases of settings it has; every alias when this is empty.
    std::function<bool(std::string_view setting_id)> has_setting;
};

// Reads argv[1..argc-1] into `options`. Returns false only when the usage
// was printed (--help, -h or /?): main then ends with status 0.
bool parse_command_line(int argc, const char* const* argv, CommandLineOptions& options,
                        const CommandLineOutput& output = {});

// The usage text of --help, with the aliases of the settings that
// `has_setting` accepts (all of them when it is empty).
void print_usage(std::FILE* out, const std::function<bool(std::string_view)>& has_setting = {});

// Whether one of the configs the command line reaches has the setting; the
// settings tabs must have been created.
bool program_has_setting(std::string_view setting_id);

// What applying the command line uses of the rest of the program.
struct CommandLineServices {
    // The config registered under an id, or nullptr.
    std::function<kestro::config::Config*(const std::string& config_id)> find_config;
    // Hands the graphics settings to the renderer after the command line
    // changed one; nothing is handed over while it is empty.
    std::function<void()> apply_graphics_config;
    // Checks the --rom file and stores it as the game's ROM.
    std::function<kestro::RomCheckResult(const std::filesystem::path& rom, const std::string& game_id)> select_rom;
    // Whether this build knows the supported ROM's hash; without it no ROM can match.
    bool rom_hash_known = true;
    CommandLineOutput output;
};

// The settings registry, the runtime's ROM check and stdout/stderr.
CommandLineServices default_command_line_services();

// Applies the settings (saving them with --save-settings), checks and stores
// the --rom file (a failure also opens an error box) and lists the settings
// for --list-settings. Returns false when --list-settings was given: main then
// ends with status 0.
bool apply_command_line(const CommandLineOptions& options, const CommandLineServices& services);
bool apply_command_line(const CommandLineOptions& options);

// What main hands to the runtime: the program path, then the runtime
// arguments. The strings stay owned by `options`.
std::vector<const char*> runtime_argument_vector(const char* program_path, const CommandLineOptions& options);

}  // namespace velmoran
