#include "kestroui/ui/elements/basic.h"

namespace kestroui {

namespace {

void apply_label_style(Label& label, LabelStyle style) {
    switch (style) {
    case LabelStyle::Small: label.set_typography(theme::Typography::LabelXSM); break;
    case LabelStyle::Normal: label.set_typography(theme::Typography::Body); break;
    case LabelStyle::Large: label.set_typography(theme::Typography::LabelMD); break;
    case LabelStyle::Header: label.set_typography(theme::Typography::Header3); break;
    }
}

}  // namespace

Label::Label(ResourceId id, Element* parent, LabelStyle style) : Element(id, parent, 0, "div", true) {
    apply_label_style(*this, style);
}

Label::Label(ResourceId id, Element* parent, const std::string& text, LabelStyle style) : Label(id, parent, style) {
    set_text(text);
}

Label::Label(ResourceId id, Element* parent, const std::string& text, theme::Typography typography)
    : Element(id, parent, 0, "div", true) {
    set_typography(typography);
    set_text(text);
}

Container::Container(ResourceId id, Element* parent, FlexDirection direction, JustifyContent justify,
                     std::uint32_t events_mask)
    : Element(id, parent, events_mask, "div", false) {
    set_display(Display::Flex);
    set_flex_direction(direction);
    set_justify_content(justify);
}

ScrollContainer::ScrollContainer(ResourceId id, Element* parent, ScrollDirection direction)
    : Element(id, parent, 0, "div", false) {
    set_flex_with_basis(1, 1, 100, Unit::Percent);
    set_width(100, Unit::Percent);
    set_height(100, Unit::Percent);
    if (direction == ScrollDirection::Vertical) {
        set_max_height(100, Unit::Percent);
        set_overflow_y(Overflow::Auto);
    } else if (direction == ScrollDirection::Horizontal) {
        set_max_width(100, Unit::Percent);
        set_overflow_x(Overflow::Auto);
    }
}

Svg::Svg(ResourceId id, Element* parent, std::string_view source) : Element(id, parent, 0, "svg", false) { set_src(source); }

Image::Image(ResourceId id, Element* parent, std::string_view source) : Element(id, parent, 0, "img", false) {
    set_src(source);
}

}  // namespace kestroui
