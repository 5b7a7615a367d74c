#include "kestroui/config/standard_tabs.h"

#include <atomic>
#include <stdexcept>
#include <variant>
#include <vector>

#include "kestroui/config/config_registry.h"
#include "kestroui/config/graphics_config.h"

namespace kestroui::config {

namespace {

using kestro::config::Config;
using kestro::config::ConfigOptionEnumOption;
using kestro::config::ConfigValue;
using kestro::config::OptionChangeContext;

const std::vector<ConfigOptionEnumOption> kOffOnChoices = {{0, "Off", "Off"}, {1, "On", "On"}};
constexpr std::uint32_t kOn = 1;

constexpr const char* kDebugModeDescription = "Enables debugging features.";
constexpr const char* kRumbleDescription =
    "Controls the strength of rumble when using a controller that supports it. <b>Setting this to zero will "
    "disable rumble.</b>";
constexpr const char* kGyroDescription =
    "Controls the sensitivity of gyro aiming when using items in first person for controllers that support "
    "it.<b>Setting this to zero will disable gyro.</b><br /><br /><b>Note: To recalibrate controller gyro, set "
    "the controller down on a still, flat surface for 5 seconds.</b>";
constexpr const char* kMouseDescription =
    "Controls the sensitivity of mouse aiming when using items in first person. <b>Setting this to zero will "
    "disable mouse aiming.</b><br /><br /><b>Note: This option does not allow mouse buttons to activate items. "
    "Mouse aiming is intended to be used with inputs that are mapped to mouse movement, such as gyro on Steam "
    "Deck.</b>";
constexpr const char* kDeadzoneDescription = "Applies a deadzone to joystick inputs.";
constexpr const char* kBackgroundInputDescription =
    "Allows the game to read controller input when out of focus.<br/><b>This setting does not affect keyboard "
    "input.</b>";
constexpr const char* kMainVolumeDescription = "Controls the main volume of the game.";

// The applied values the getters read, kept in step by change callbacks.
struct GeneralValues {
    std::atomic<bool> created{false};
    std::atomic<bool> has_rumble{false};
    std::atomic<bool> has_mouse{false};
    std::atomic<double> rumble_strength{0.0};
    std::atomic<double> mouse_sensitivity{0.0};
    std::atomic<double> joystick_deadzone{0.0};
    std::atomic<bool> background_input{false};
    std::atomic<bool> debug_mode{false};
};
GeneralValues g_general;

std::atomic<bool> g_sound_created{false};
std::atomic<double> g_main_volume{0.0};

// Copies the option's applied value into `copy` now and after every load or
// applied change (these configs apply every change at once).
template <typename T, typename Convert>
void mirror(Config& config, const std::string& option_id, std::atomic<T>& copy, Convert convert) {
    copy = convert(config.get_option_value(option_id));
    config.add_option_change_callback(option_id,
                                      [&copy, convert](ConfigValue value, ConfigValue, OptionChangeContext context) {
                                          if (context != OptionChangeContext::Temporary) copy = convert(value);
                                      });
}

double as_number(const ConfigValue& value) { return std::get<double>(value); }

bool as_bool(const ConfigValue& value) { return std::get<bool>(value); }

void require_general() {
    if (!g_general.created)
        throw std::runtime_error("General config has not been created yet. Call create_general_tab() first.");
}

}  // namespace

kestro::config::Config& create_general_tab(const GeneralTabOptions& options, const std::string& name) {
    g_general.created = true;
    Config& config = create_config_tab(name, "general", false);
    config.add_bool_option("debug_mode", "Debug Mode", kDebugModeDescription, false, true);
    mirror(config, "debug_mode", g_general.debug_mode, as_bool);
    if (options.rumble) {
        config.add_percent_option("rumble_strength", "Rumble Strength", kRumbleDescription, 25.0, false);
        mirror(config, "rumble_strength", g_general.rumble_strength, as_number);
        g_general.has_rumble = true;
    }
    if (options.gyro) config.add_percent_option("gyro_sensitivity", "Gyro Sensitivity", kGyroDescription, 25.0, false);
    if (options.mouse) {
        config.add_percent_option("mouse_sensitivity", "Mouse Sensitivity", kMouseDescription,
                                  use_platform_defaults() ? 50.0 : 0.0, false);
        mirror(config, "mouse_sensitivity", g_general.mouse_sensitivity, as_number);
        g_general.has_mouse = true;
    }
    config.add_percent_option("joystick_deadzone", "Joystick Deadzone", kDeadzoneDescription, 5.0, false);
    mirror(config, "joystick_deadzone", g_general.joystick_deadzone, as_number);
    config.add_enum_option("background_input_mode", "Background Input Mode", kBackgroundInputDescription, kOffOnChoices, kOn,
                           false);
    mirror(config, "background_input_mode", g_general.background_input,
           [](const ConfigValue& value) { return std::get<std::uint32_t>(value) == kOn; });
    return config;
}

kestro::config::Config& create_sound_tab(const std::string& name) {
    g_sound_created = true;
    Config& config = create_config_tab(name, "sound", false);
    config.add_percent_option("main_volume", "Main Volume", kMainVolumeDescription, 100.0, false);
    mirror(config, "main_volume", g_main_volume, as_number);
    return config;
}

bool has_rumble_strength() {
    require_general();
    return g_general.has_rumble;
}

double get_rumble_strength() {
    require_general();
    if (!g_general.has_rumble) throw std::bad_variant_access();
    return g_general.rumble_strength;
}

bool has_mouse_sensitivity() {
    require_general();
    return g_general.has_mouse;
}

double get_mouse_sensitivity() {
    require_general();
    if (!g_general.has_mouse) throw std::bad_variant_access();
    return g_general.mouse_sensitivity;
}

double get_joystick_deadzone() {
    require_general();
    return g_general.joystick_deadzone;
}

bool get_background_input_mode() {
    require_general();
    return g_general.background_input;
}

bool get_debug_mode() {
    require_general();
    return g_general.debug_mode;
}

double get_main_volume() {
    if (!g_sound_created) throw std::runtime_error("sound config has not been created yet. Call create_sound_tab() first.");
    return g_main_volume;
}

}  // namespace kestroui::config
