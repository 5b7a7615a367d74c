#pragma once
// One entry of the launcher's menu: a full-width row with a large label that
// runs its callback when pressed. Dim at rest, raised and bright when hovered
// or focused (its text pulsing while it has the focus), half transparent when
// disabled.
#include <cstdint>
#include <functional>
#include <string>

#include "kestroui/ui/core/element.h"
#include "kestroui/ui/elements/basic.h"

namespace kestroui {

// Where the launcher's menu sits and how its entries align their labels.
enum class GameOptionsMenuLayout : std::uint32_t {
    Left = 0,    // bottom left; labels at the start
    Center = 1,  // centred, a quarter up from the bottom; labels centred
    Right = 2,   // bottom right; labels at the end
};

class GameOption : public Element {
public:
    GameOption(ResourceId id, Element* parent, const std::string& text, std::function<void()> pressed_callback,
               GameOptionsMenuLayout layout);
    ~GameOption() override;
    std::string_view get_type_name() const override { return "GameOption"; }

    // The label shows the new text; the callback stays.
    void set_name(const std::string& text);
    const std::string& get_name() const { return name_; }
    void set_pressed_callback(std::function<void()> callback);
    Label* get_label() const { return label_; }
    const Style& get_focus_style() const { return focus_style_; }

protected:
    void process_event(const Event& event) override;

private:
    void apply_option_styles();

    std::string name_;
    std::function<void()> pressed_callback_;
    Label* label_ = nullptr;
    Style hover_style_{ResourceId{}};
    Style focus_style_{ResourceId{}};
    Style disabled_style_{ResourceId{}};
    Style hover_disabled_style_{ResourceId{}};
};

}  // namespace kestroui
