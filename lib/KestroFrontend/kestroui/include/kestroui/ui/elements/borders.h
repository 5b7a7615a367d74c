#pragma once
// Borders drawn over an element without taking part in its layout, the
// pulsing focus border of the interactive widgets, and the pulse colour that
// animated widgets share.
#include <cstdint>

#include "kestroui/ui/core/element.h"

namespace kestroui {

// An absolutely placed box with a border, inside its parent (inset) or
// around it at `gap` dp; a width of 0 takes the theme's border width. The
// owner gives it a colour and a radius.
class PseudoBorder : public Element {
public:
    PseudoBorder(ResourceId id, Element* parent, bool inset, float width, float gap);
    std::string_view get_type_name() const override { return "PseudoBorder"; }
};

// Invisible until its parent's "focus" state is on; then it pulses every frame.
class FocusBorder : public PseudoBorder {
public:
    FocusBorder(ResourceId id, Element* parent, bool thick);
    std::string_view get_type_name() const override { return "FocusBorder"; }

protected:
    void process_event(const Event& event) override;
};

// RGBA8 colours: red in the lowest byte, alpha in the highest.
std::uint32_t lerp_color(std::uint32_t a, std::uint32_t b, float t);
// SecondaryL at the start of each period, Secondary at its half, at the
// runtime's elapsed time or at the given milliseconds.
std::uint32_t get_pulse_color(std::uint32_t period_ms);
std::uint32_t get_pulse_color(std::uint32_t period_ms, std::uint64_t now_ms);

}  // namespace kestroui
