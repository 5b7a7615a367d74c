#include "kestroui/ui/elements/borders.h"

#include <cmath>

#include "tidewright/console_time.h"

namespace kestroui {

namespace {

std::uint32_t rgba8(const theme::ColorBytes& c) {
    return static_cast<std::uint32_t>(c.r) | static_cast<std::uint32_t>(c.g) << 8 | static_cast<std::uint32_t>(c.b) << 16 |
           static_cast<std::uint32_t>(c.a) << 24;
}

}  // namespace

std::uint32_t lerp_color(std::uint32_t a, std::uint32_t b, float t) {
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float from = static_cast<float>((a >> shift) & 0xFF);
        const float to = static_cast<float>((b >> shift) & 0xFF);
        result |= static_cast<std::uint32_t>(std::lerp(from, to, t)) << shift;
    }
    return result;
}

std::uint32_t get_pulse_color(std::uint32_t period_ms, std::uint64_t now_ms) {
    const auto phase = static_cast<std::uint32_t>(now_ms % period_ms);
    const float x = std::fabs(static_cast<float>(phase) * 2.0f / static_cast<float>(period_ms) - 1.0f);
    return lerp_color(rgba8(theme::get_color(theme::Color::Secondary)), rgba8(theme::get_color(theme::Color::SecondaryL)),
                      x);
}

std::uint32_t get_pulse_color(std::uint32_t period_ms) {
    return get_pulse_color(period_ms, tidewright::elapsed_since_start() / 1000000);
}

PseudoBorder::PseudoBorder(ResourceId id, Element* parent, bool inset, float width, float gap)
    : Element(id, parent, 0, "div", false) {
    if (width > 0) {
        set_border_width(width, Unit::Dp);
    } else {
        set_border_width(theme::border::width, Unit::Dp);
        width = theme::border::width;
    }
    set_position(Position::Absolute);
    set_pointer_events(PointerEvents::None);
    if (inset) set_inset(width, Unit::Dp);
    else set_inset(-(width + gap), Unit::Dp);
}

FocusBorder::FocusBorder(ResourceId id, Element* parent, bool thick)
    : PseudoBorder(id, parent, false, 2 * theme::border::width,
                   thick ? 4 * theme::border::width : 2 * theme::border::width) {
    set_border_color(theme::Color::PrimaryL, 0);
}

void FocusBorder::process_event(const Event& event) {
    if (event.type != EventType::Update) return;
    Element* parent = get_parent();
    if (parent && parent->is_style_enabled("focus")) set_border_color_rgba(get_pulse_color(750));
    else set_border_color(theme::Color::PrimaryL, 0);
    queue_update();
}

}  // namespace kestroui
