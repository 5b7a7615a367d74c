#include "screen_filters.h"

#include <cstdint>
#include <variant>
#include <vector>

#include "display_options.h"
#include "kestroui/config/config.h"
#include "kestroui/config/config_registry.h"

namespace velmoran {

namespace {

using kestro::config::ConfigOptionEnumOption;

// Choices whose key and label are the same text.
std::vector<ConfigOptionEnumOption> choices(std::initializer_list<const char*> names) {
    std::vector<ConfigOptionEnumOption> out;
    std::uint32_t value = 0;
    for (const char* name : names) out.push_back({value++, name, name});
    return out;
}

}  // namespace

void add_screen_filter_options(kestro::config::Config& graphics) {
    graphics.add_enum_option(
        "screen_filter", "Screen Filter",
        "A filter for the final picture. <kestro-color primary>CRT</kestro-color>: a flat CRT TV look, with scanlines, "
        "glow and a shadow mask. <kestro-color primary>Scanlines</kestro-color>: dark lines between the N64's lines. "
        "<kestro-color primary>LCD</kestro-color>: a handheld LCD grid. <kestro-color primary>xBR</kestro-color>, "
        "<kestro-color primary>xBRZ</kestro-color> and <kestro-color primary>HQ2x</kestro-color>: pixel-art upscalers "
        "that smooth the edges of the game's 240p picture.",
        choices({"None", "CRT", "Scanlines", "LCD", "xBR", "xBRZ", "HQ2x"}), 0, false);
    graphics.add_enum_option("texture_filter", "Texture Filtering",
                             "<kestro-color primary>Smooth</kestro-color> is the game's own filtering. <kestro-color "
                             "primary>Sharp</kestro-color> draws the sprites, HUD and backgrounds with sharp pixels; 3D "
                             "scenery keeps its smoothing.",
                             choices({"Smooth", "Sharp"}), 0, false);
    graphics.add_percent_option(
        "hybrid_dimming", "Hybrid Dimming",
        "How much the stretched sides are darkened with the <kestro-color primary>Hybrid</kestro-color> "
        "aspect ratio, so they fill the window without drawing the eye. <b>0%</b> leaves them as "
        "bright as the rest of the picture.",
        88.0, false);
    // Every aspect but "Hybrid" (4).
    graphics.add_option_disable_dependency("hybrid_dimming", "ar_option", std::uint32_t{0}, std::uint32_t{2},
                                           std::uint32_t{3}, std::uint32_t{1});
}

void apply_screen_filter_options() {
    const kestro::config::Config* config = kestroui::config::find_config("graphics");
    if (config == nullptr) return;  // no settings tabs (a program without its UI)
    const kestro::config::Config& graphics = *config;
    const kestro::config::ConfigValue filter = graphics.get_option_value("screen_filter");
    if (const auto* v = std::get_if<std::uint32_t>(&filter)) Vexa::setScreenFilter(static_cast<std::int32_t>(*v));
    const kestro::config::ConfigValue texture = graphics.get_option_value("texture_filter");
    if (const auto* v = std::get_if<std::uint32_t>(&texture)) Vexa::setTextureFilterOption(*v == 1);
    const kestro::config::ConfigValue dimming = graphics.get_option_value("hybrid_dimming");
    if (const auto* p = std::get_if<double>(&dimming)) Vexa::setHybridDimming(static_cast<float>(1.0 - *p / 100.0));
}

}  // namespace velmoran
