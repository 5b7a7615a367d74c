#pragma once
// A compact button with half-circle ends showing an icon, a text or both;
// its text and icon stay dim until it is hovered or focused.
#include <functional>
#include <string>
#include <vector>

#include "kestroui/ui/elements/basic.h"
#include "kestroui/ui/elements/button.h"

namespace kestroui {

class PillButton : public Element {
public:
    // An empty text gives no label, an empty icon source no icon.
    PillButton(ResourceId id, Element* parent, const std::string& text, const std::string& icon_source, ButtonStyle style,
               int size);
    std::string_view get_type_name() const override { return "PillButton"; }

    void set_style(ButtonStyle style);
    void apply_style_colors(theme::Color color, bool basic, bool colored_text);
    void add_pressed_callback(std::function<void()> callback);
    Svg* get_icon() const { return icon_; }
    Label* get_label() const { return label_; }
    const Style& get_hover_style() const { return hover_style_; }

protected:
    void process_event(const Event& event) override;

private:
    void dim_icon(bool bright);

    ButtonStyle button_style_;
    Style hover_style_{ResourceId{}};
    Style focus_style_{ResourceId{}};
    Style disabled_style_{ResourceId{}};
    Style hover_disabled_style_{ResourceId{}};
    bool styles_attached_ = false;
    std::vector<std::function<void()>> pressed_callbacks_;
    Svg* icon_ = nullptr;
    Label* label_ = nullptr;
    bool colored_text_ = false;
};

}  // namespace kestroui
