#pragma once
// The plain building blocks of pages: text, flex rows and columns, scrolling
// areas, vector icons and pictures.
#include <cstdint>
#include <string>
#include <string_view>

#include "kestroui/ui/core/element.h"

namespace kestroui {

// Small LabelXSM, Normal Body, Large LabelMD, Header Header3.
enum class LabelStyle : std::uint32_t { Small = 0, Normal = 1, Large = 2, Header = 3 };

class Label : public Element {
public:
    Label(ResourceId id, Element* parent, LabelStyle style);
    Label(ResourceId id, Element* parent, const std::string& text, LabelStyle style);
    // The row must be one of the eight typographies.
    Label(ResourceId id, Element* parent, const std::string& text, theme::Typography typography);
    std::string_view get_type_name() const override { return "Label"; }
};

class Container : public Element {
public:
    Container(ResourceId id, Element* parent, FlexDirection direction, JustifyContent justify, std::uint32_t events_mask);
    std::string_view get_type_name() const override { return "Container"; }
};

enum class ScrollDirection : std::uint32_t { Horizontal = 0, Vertical = 1 };

// Fills its parent and scrolls along its direction; other values scroll neither way.
class ScrollContainer : public Element {
public:
    ScrollContainer(ResourceId id, Element* parent, ScrollDirection direction);
    std::string_view get_type_name() const override { return "ScrollContainer"; }
};

class Svg : public Element {
public:
    Svg(ResourceId id, Element* parent, std::string_view source);
    std::string_view get_type_name() const override { return "Svg"; }
};

class Image : public Element {
public:
    Image(ResourceId id, Element* parent, std::string_view source);
    std::string_view get_type_name() const override { return "ImageView"; }
};

}  // namespace kestroui
