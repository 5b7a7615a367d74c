#pragma once
// The port's own options on the Graphics tab: a filter for the final picture,
// sharp or smooth pixels for 2D elements, and how strongly the stretched sides
// are darkened in the "Hybrid" aspect mode. They reach the renderer on every
// retrace.
namespace kestro::config {
class Config;
}

namespace velmoran {

// Adds "screen_filter", "texture_filter" and "hybrid_dimming" to the graphics
// config; "Hybrid Dimming" is shown disabled unless the aspect is "Hybrid".
void add_screen_filter_options(kestro::config::Config& graphics);

// Hands the three values of the "graphics" config to the renderer; a value of
// another type is skipped. Called from the retrace callback.
void apply_screen_filter_options();

}  // namespace velmoran
