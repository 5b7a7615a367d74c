#pragma once
// A round button showing one SVG icon in the text colour, with the colour
// styles of the text button, a focus ring and callbacks run when pressed.
#include <functional>
#include <string>
#include <vector>

#include "kestroui/ui/elements/basic.h"
#include "kestroui/ui/elements/button.h"

namespace kestroui {

class IconButton : public Element {
public:
    // size: the outer size in dp; the icon is 16 dp for 20, 24 for 32, 40 for 72, else 32.
    IconButton(ResourceId id, Element* parent, const std::string& svg_source, ButtonStyle style, int size);
    std::string_view get_type_name() const override { return "IconButton"; }
    void add_pressed_callback(std::function<void()> callback) { pressed_callbacks_.push_back(std::move(callback)); }
    // A value outside the seven styles is kept and changes no colour.
    void set_style(ButtonStyle style);
    Svg* get_icon() const { return icon_; }

protected:
    void process_event(const Event& event) override;

private:
    ButtonStyle style_;
    Style hover_style_{ResourceId{}};
    Style focus_style_{ResourceId{}};
    Style disabled_style_{ResourceId{}};
    Style hover_disabled_style_{ResourceId{}};
    std::vector<std::function<void()>> pressed_callbacks_;
    Svg* icon_ = nullptr;
    bool styles_attached_ = false;
};

}  // namespace kestroui
