#include "kestroui/config/graphics_config.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "kestroui/config/config_registry.h"
#include "tidewright/renderer.h"

bool use_platform_defaults() { return false; }

namespace kestroui::config {

namespace {

using kestro::config::Config;
using kestro::config::ConfigOptionEnumData;
using kestro::config::ConfigOptionEnumOption;
using kestro::config::ConfigValue;
using kestro::config::OptionChangeContext;

constexpr const char* kNotCreated = "Graphics config has not been created yet. Call create_graphics_tab() first.";

// Value of the aspect-ratio choice Expand; resolution value of Auto.
constexpr std::uint32_t kExpandValue = 1;
constexpr std::uint32_t kAutoResolution = 2;
constexpr std::uint32_t kDownsamplingDefault = 0;

const std::vector<ConfigOptionEnumOption> kResolutionChoices = {
    {0, "Original", "Original"}, {1, "Original2x", "Original 2x"}, {2, "Auto", "Auto"}};
const std::vector<ConfigOptionEnumOption> kDownsamplingChoices = {{0, "Off", "Off"}, {2, "2x", "2x"}, {4, "4x", "4x"}};
// Offered in this order while their values are 0, 3, 4, 1.
const std::vector<ConfigOptionEnumOption> kAspectRatioChoices = {
    {0, "Original", "Original"}, {3, "Stretch", "Stretch"}, {4, "Hybrid", "Hybrid"}, {kExpandValue, "Expand", "Expand"}};
const std::vector<ConfigOptionEnumOption> kWindowModeChoices = {{0, "Windowed", "Windowed"},
                                                                {1, "Fullscreen", "Fullscreen"}};
const std::vector<ConfigOptionEnumOption> kRefreshRateChoices = {
    {0, "Original", "Original"}, {1, "Display", "Display"}, {2, "Manual", "Manual"}};
const std::vector<ConfigOptionEnumOption> kMsaaChoices = {{0, "None", "None"}, {1, "MSAA2X", "2X"}, {2, "MSAA4X", "4X"}};
const std::vector<ConfigOptionEnumOption> kHudChoices = {
    {0, "Original", "Original"}, {1, "Clamp16x9", "16:9"}, {2, "Expand", "Expand"}};
const std::vector<ConfigOptionEnumOption> kApiChoices = {
    {0, "Auto", "Auto"}, {1, "D3D12", "D3D12"}, {2, "Vulkan", "Vulkan"}};
const std::vector<ConfigOptionEnumOption> kHighPrecisionChoices = {{0, "Auto", "Auto"}, {1, "On", "On"}, {2, "Off", "Off"}};

constexpr const char* kDeveloperModeDescription = "Enables developer features.";
constexpr const char* kResolutionDescription =
    "Sets the resolution the game is rendered at. <kestro-color primary>Original</kestro-color>: 240p, "
    "the N64's own resolution. <kestro-color primary>Original 2x</kestro-color>: 480p. <kestro-color "
    "primary>Auto</kestro-color>: the window's own resolution, so 720p, 1080p, 1440p or 4K in a "
    "fullscreen window on a screen of that size.";
constexpr const char* kDownsamplingDescription =
    "Renders at a higher resolution and scales it down to the output resolution for increased quality. "
    "Only available in <kestro-color primary>Original</kestro-color> and <kestro-color primary>Original "
    "2x</kestro-color> resolution.<br /><br />Note: <kestro-color primary>4x</kestro-color> downsampling "
    "quality at <kestro-color primary>Original 2x</kestro-color> resolution may cause performance issues "
    "on low end devices, as it will cause the game to render <kestro-color warning>at almost 4k internal "
    "resolution</kestro-color>.";
constexpr const char* kAspectRatioDescription =
    "Sets the horizontal aspect ratio. <kestro-color primary>Original</kestro-color> uses the game's "
    "original 4:3 aspect ratio. <kestro-color primary>Stretch</kestro-color> stretches the original "
    "picture to fill the window. <kestro-color primary>Hybrid</kestro-color> (experimental) stretches the "
    "backgrounds to fill the window and keeps the sprites' shape; objects only show in the middle 4:3 "
    "area, so the sides are dimmed. <kestro-color primary>Expand</kestro-color> (experimental) shows more "
    "of each level.";
constexpr const char* kExpandOutsideLevelNote =
    "<br /><br /><kestro-color primary>Expand can only be turned on outside a level.</kestro-color> Quit "
    "to the menu or course select to choose it.";
constexpr const char* kWindowModeDescription =
    "Sets whether the game should display <kestro-color primary>Windowed</kestro-color> or <kestro-color "
    "primary>Fullscreen</kestro-color>. You can also use <kestro-color primary>F11</kestro-color> or "
    "<kestro-color primary>Alt + Enter</kestro-color> to toggle this option.";
constexpr const char* kMsaaDescription =
    "Sets the multisample anti-aliasing (MSAA) quality level. This reduces jagged edges in the final "
    "image at the expense of rendering performance.<br /><br /><kestro-color primary>Note: This option "
    "won't be available if your GPU does not support programmable MSAA sample positions, as it is "
    "currently required to avoid rendering glitches.</kestro-color>";
constexpr const char* kHudDescription =
    "Adjusts the placement of HUD elements to fit the selected aspect ratio. <kestro-color "
    "primary>Expand</kestro-color> will use the aspect ratio of the game's output window.";
constexpr const char* kApiDescription =
    "Selects the graphics API to use. <kestro-color primary>Auto</kestro-color> uses D3D12 on Windows; "
    "try <kestro-color primary>Vulkan</kestro-color> if the game crashes in the graphics driver. Takes "
    "effect the next time the game starts.";
constexpr const char* kHighPrecisionDescription = "Sets whether to use a high precision framebuffer.";
constexpr const char* kNoSamplePositions = "Not available (missing sample positions support)";

std::atomic<bool> g_created{false};
// The latest Expand request of the game thread: -1 none, 0 not allowed, 1 allowed.
std::atomic<std::int32_t> g_pending_expand{-1};
// The Expand state last applied to the options (allowed at start).
std::atomic<std::int32_t> g_applied_expand{1};
std::atomic<std::uint32_t (*)()> g_max_msaa_level_source{nullptr};

Config& graphics() {
    if (!g_created) throw std::runtime_error(kNotCreated);
    return get_config("graphics");
}

std::string build_refresh_rate_description(std::uint32_t rate) {
    return std::string(
               "Sets the game's output framerate. This option does not affect gameplay.<br /><br />Note: If you have "
               "issues with <kestro-color primary>Display</kestro-color> mode while using an external frame limiter, "
               "use <kestro-color primary>Manual</kestro-color> mode instead and configure it to that same frame "
               "limit.<br /><br /><kestro-color primary>Detected display refresh rate: ") +
           std::to_string(rate) + "hz</kestro-color>";
}

// What the page shows: the temporary value while editing, else the applied one.
ConfigValue get_graphics_option_value(const std::string& option_id, OptionChangeContext context) {
    Config& config = graphics();
    return context == OptionChangeContext::Temporary ? config.get_temp_option_value(option_id)
                                                     : config.get_option_value(option_id);
}

void update_downsampling_status(std::uint32_t resolution, OptionChangeContext context) {
    Config& config = graphics();
    const std::uint32_t downsampling = std::get<std::uint32_t>(get_graphics_option_value("ds_option", context));
    const char* text = "";
    if (resolution == 0) {
        if (downsampling == 2) text = "Rendered in 480p and scaled to 240p";
        else if (downsampling == 4) text = "Rendered in 960p and scaled to 240p";
    } else if (resolution == 1) {
        if (downsampling == 2) text = "Rendered in 960p and scaled to 480p";
        else if (downsampling == 4) text = "Rendered in 4K and scaled to 480p";
    } else {
        text = "Downsampling is not available at auto resolution";
    }
    config.set_option_status_text("ds_option", text);
}

// "ds_option" is stored as its number (0, 2, 4). A number out of the
// unsigned 32-bit range, or anything but a number or a boolean, reads as
// the default.
ConfigValue read_downsampling(const nlohmann::json& member) {
    constexpr double kMax = std::numeric_limits<std::uint32_t>::max();
    if (member.is_number_unsigned()) {
        const auto value = member.get<std::uint64_t>();
        if (value <= kMax) return static_cast<std::uint32_t>(value);
    } else if (member.is_number_integer()) {
        const auto value = member.get<std::int64_t>();
        if (value >= 0 && value <= kMax) return static_cast<std::uint32_t>(value);
    } else if (member.is_number_float()) {
        const double value = std::trunc(member.get<double>());
        if (value >= 0.0 && value <= kMax) return static_cast<std::uint32_t>(value);
    } else if (member.is_boolean()) {
        return static_cast<std::uint32_t>(member.get<bool>() ? 1 : 0);
    }
    return kDownsamplingDefault;
}

nlohmann::json write_downsampling(const ConfigValue& value) { return std::get<std::uint32_t>(value); }

}  // namespace

kestro::config::Config& create_graphics_tab(const std::string& name) {
    g_created = true;
    Config& config = create_config_tab(name, "graphics", true);
    config.save_callback = apply_graphics_config;
    config.load_callback = apply_graphics_config;

    const std::string refresh_rate_description = build_refresh_rate_description(60);
    config.add_bool_option("developer_mode", "Dev Mode", kDeveloperModeDescription, false, true);
    config.add_enum_option("res_option", "Resolution", kResolutionDescription, kResolutionChoices, kAutoResolution, false);
    config.add_option_change_callback("res_option", [](ConfigValue value, ConfigValue, OptionChangeContext context) {
        update_downsampling_status(std::get<std::uint32_t>(value), context);
    });
    config.add_enum_option("ds_option", "Downsampling Quality", kDownsamplingDescription, kDownsamplingChoices,
                           kDownsamplingDefault, false);
    config.add_option_change_callback("ds_option", [](ConfigValue, ConfigValue, OptionChangeContext context) {
        update_downsampling_status(std::get<std::uint32_t>(get_graphics_option_value("res_option", context)), context);
    });
    config.add_option_disable_dependency("ds_option", "res_option", kAutoResolution);
    config.set_option_deserializer("ds_option", read_downsampling);
    config.set_option_serializer("ds_option", write_downsampling);
    config.add_enum_option("ar_option", "Aspect Ratio", kAspectRatioDescription, kAspectRatioChoices, 0, false);
    config.add_enum_option("wm_option", "Window Mode", kWindowModeDescription, kWindowModeChoices,
                           use_platform_defaults() ? 1 : 0, false);
    config.add_enum_option("rr_option", "Framerate", refresh_rate_description, kRefreshRateChoices, 1, false);
    config.add_number_option("rr_manual_value", "", refresh_rate_description, 20.0, 240.0, 1.0, 0, false, 60.0, false);
    config.add_option_hidden_dependency("rr_manual_value", "rr_option", 0u, 1u);
    config.add_enum_option("msaa_option", "MS Anti-Aliasing", kMsaaDescription, kMsaaChoices, 1, false);
    config.add_enum_option("hr_option", "HUD Placement", kHudDescription, kHudChoices, 1, false);
    config.add_enum_option("api_option", "Graphics API", kApiDescription, kApiChoices, 0, false);
    // This build draws with Vulkan only: D3D12 is shown, as not available.
    config.set_enum_value_disabled("api_option", 1, true);
    config.add_enum_option("hpfb_option", "High Precision Framebuffer", kHighPrecisionDescription, kHighPrecisionChoices, 2,
                           true);
    return config;
}

kestro::config::Config& get_graphics_config() { return graphics(); }

void apply_graphics_config() {
    Config& config = graphics();
    const auto guard = config.lock();
    const auto choice = [&](const char* option_id) { return std::get<std::uint32_t>(config.get_option_value(option_id)); };
    tidewright::renderer::GraphicsConfig record;
    record.developer_mode = std::get<bool>(config.get_option_value("developer_mode"));
    record.res_option = choice("res_option");
    record.wm_option = choice("wm_option");
    record.hr_option = choice("hr_option");
    record.api_option = choice("api_option");
    record.ar_option = choice("ar_option");
    record.msaa_option = choice("msaa_option");
    record.rr_option = choice("rr_option");
    record.hpfb_option = choice("hpfb_option");
    record.rr_manual_value =
        tidewright::renderer::manual_refresh_rate_from_setting(std::get<double>(config.get_option_value("rr_manual_value")));
    record.ds_option = choice("ds_option");
    tidewright::renderer::set_graphics_config(record);
}

void toggle_window_mode() {
    Config& config = graphics();
    const auto guard = config.lock();
    const std::uint32_t mode = std::get<std::uint32_t>(config.get_temp_option_value("wm_option"));
    config.set_option_value("wm_option", mode == 0 ? 1u : 0u);
    config.apply_option("wm_option");
    apply_graphics_config();
}

void update_msaa_availability(bool sample_positions_supported) {
    Config& config = graphics();
    const auto guard = config.lock();
    if (!sample_positions_supported) {
        config.set_option_status_text("msaa_option", kNoSamplePositions);
        config.set_option_disabled("msaa_option", true);
        return;
    }
    // The choices' positions equal their values: 1 is 2X, 2 is 4X.
    const auto source = g_max_msaa_level_source.load();
    const std::uint32_t level = source ? source() : 0;
    if (level == 0) config.set_enum_value_disabled("msaa_option", 1, true);
    if (level <= 1) config.set_enum_value_disabled("msaa_option", 2, true);
}

void set_max_msaa_level_source(std::uint32_t (*source)()) { g_max_msaa_level_source = source; }

void request_expand_aspect_allowed(bool allowed) { g_pending_expand.exchange(allowed ? 1 : 0); }

void update_aspect_ratio_option() {
    const std::int32_t request = g_pending_expand.exchange(-1);
    if (request < 0 || request == g_applied_expand.load()) return;
    g_applied_expand = request;
    Config& config = graphics();
    const auto guard = config.lock();
    const auto& choices = std::get<ConfigOptionEnumData>(config.get_option_by_id("ar_option").data).options;
    for (std::uint32_t position = 0; position < choices.size(); ++position) {
        if (choices[position].value == kExpandValue) config.set_enum_value_disabled("ar_option", position, request == 0);
    }
    std::string description = kAspectRatioDescription;
    if (request == 0) description += kExpandOutsideLevelNote;
    config.set_option_description("ar_option", description);
}

void update_refresh_rate_descriptions(std::uint32_t refresh_rate) {
    Config& config = graphics();
    const auto guard = config.lock();
    const std::string description = build_refresh_rate_description(refresh_rate);
    config.set_option_description("rr_option", description);
    config.set_option_description("rr_manual_value", description);
}

}  // namespace kestroui::config
