#pragma once
// The theme's colours in RML and RCSS: the inline element "kestro-color",
// whose attribute primary, secondary, warning, danger or success colours its
// text, and a colour parser that knows every theme colour name (any letter
// case) besides the HTML names and the numeric forms.
#include "uicore/element.h"
#include "uicore/style_sheet_specification.h"

namespace kestroui {

class ElementColor : public Rml::Element {
public:
    explicit ElementColor(const Rml::String& tag);
    ~ElementColor() override;

protected:
    void OnAttributeChange(const Rml::ElementAttributes& changed_attributes) override;
};

// Parses "#rgb", "#rgba", "#rrggbb", "#rrggbbaa", "rgb(r, g, b)",
// "rgba(r, g, b, a)" (values or percentages, clamped) and colour names.
class PropertyParserColorHack : public Rml::PropertyParser {
public:
    PropertyParserColorHack();
    bool ParseValue(Rml::Property& property, const Rml::String& value, const Rml::ParameterMap& parameters) const override;
};

// Registers the element for the tag "kestro-color".
void register_color_element();
// Makes every colour property parse through PropertyParserColorHack.
void install_color_parser();

}  // namespace kestroui
