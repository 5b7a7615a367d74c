#pragma once
// The text button: a focusable "button" with a label, coloured by its style
// and its states (hover, focus, disabled, and hover while disabled), calling
// its pressed callbacks in order on a click while enabled.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kestroui/ui/core/element.h"
#include "kestroui/ui/elements/basic.h"

namespace kestroui {

enum class ButtonStyle : std::uint32_t {
    Primary = 0,
    Secondary = 1,
    Tertiary = 2,
    Success = 3,
    Warning = 4,
    Danger = 5,
    Basic = 6,
};

// The theme colour of a style: Elevated for Tertiary, Basic and unknown values.
theme::Color button_style_color(ButtonStyle style);

class Button : public Element {
public:
    // size: the outer height in dp (32, 48 or 72 in use).
    Button(ResourceId id, Element* parent, const std::string& text, ButtonStyle style, int size);
    ~Button() override;
    std::string_view get_type_name() const override { return "Button"; }

    void set_style(ButtonStyle style);
    ButtonStyle get_style() const { return style_; }
    void add_pressed_callback(std::function<void()> callback);
    // The label's text.
    void set_text(std::string_view text) override;
    Label* get_label() const { return label_; }

    // The state styles, for their colours.
    const Style& get_hover_style() const { return hover_style_; }
    const Style& get_disabled_style() const { return disabled_style_; }
    const Style& get_hover_disabled_style() const { return hover_disabled_style_; }

protected:
    void process_event(const Event& event) override;

private:
    ButtonStyle style_;
    Style hover_style_{ResourceId{}};
    Style focus_style_{ResourceId{}};
    Style disabled_style_{ResourceId{}};
    Style hover_disabled_style_{ResourceId{}};
    bool styles_attached_ = false;
    std::vector<std::function<void()>> pressed_callbacks_;
    Label* label_ = nullptr;
};

}  // namespace kestroui
