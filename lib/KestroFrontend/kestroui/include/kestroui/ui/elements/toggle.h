#pragma once
// The on/off switch: a rounded track with a knob that slides at 740 dp per
// second between its off (left) and on (right) rest positions. A click flips
// the state and reports it; set_checked shows a state at once and reports
// nothing. The icon toggle shows an icon at each rest position, the active
// one opaque.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "kestroui/ui/core/element.h"
#include "kestroui/ui/elements/basic.h"
#include "kestroui/ui/elements/borders.h"

namespace kestroui {

struct ToggleColors {
    theme::Color border_color;
    theme::Color hover_focus_color;  // background while hovered or focused
    theme::Color knob_color;
    theme::Color disabled_knob_color;
};

class Toggle : public Element {
public:
    Toggle(ResourceId id, Element* parent, bool large);
    std::string_view get_type_name() const override { return "Toggle"; }

    virtual ToggleColors get_unchecked_colors() const;
    virtual ToggleColors get_checked_colors() const;
    virtual void set_checked_internal(bool checked, bool animate, bool force, bool notify);

    void set_checked(bool checked) { set_checked_internal(checked, false, false, false); }
    bool is_checked() const { return checked_; }
    void add_checked_callback(std::function<void(bool checked)> callback);
    // The knob's left offset in dp.
    float get_knob_position() const { return knob_position_; }
    // The rest position of a state for this toggle's size, in dp.
    float rest_position(bool checked) const;
    Element* get_knob() const { return knob_; }

protected:
    void process_event(const Event& event) override;
    void apply_colors(bool for_checked);

private:
    void set_state(std::string_view state, bool enable);

    Element* knob_ = nullptr;
    PseudoBorder* pseudo_border_ = nullptr;
    FocusBorder* focus_border_ = nullptr;
    float knob_position_ = 0;
    std::int64_t last_step_time_ = 0;
    std::vector<std::function<void(bool)>> checked_callbacks_;
    // Off group, by element: hover, focus, disabled.
    Style toggle_off_[3]{Style{ResourceId{}}, Style{ResourceId{}}, Style{ResourceId{}}};
    Style knob_off_[3]{Style{ResourceId{}}, Style{ResourceId{}}, Style{ResourceId{}}};
    Style border_off_[3]{Style{ResourceId{}}, Style{ResourceId{}}, Style{ResourceId{}}};
    // On group, by element: checked, checked+hover, checked+focus, checked+disabled.
    Style toggle_on_[4]{Style{ResourceId{}}, Style{ResourceId{}}, Style{ResourceId{}}, Style{ResourceId{}}};
    Style knob_on_[4]{Style{ResourceId{}}, Style{ResourceId{}}, Style{ResourceId{}}, Style{ResourceId{}}};
    Style border_on_[4]{Style{ResourceId{}}, Style{ResourceId{}}, Style{ResourceId{}}, Style{ResourceId{}}};
    bool checked_ = false;
    bool large_;
};

class IconToggle : public Toggle {
public:
    IconToggle(ResourceId id, Element* parent, std::string_view off_icon_source, std::string_view on_icon_source,
               bool large);
    std::string_view get_type_name() const override { return "IconToggle"; }
    ToggleColors get_unchecked_colors() const override;
    void set_checked_internal(bool checked, bool animate, bool force, bool notify) override;
    Svg* get_off_icon() const { return off_icon_; }
    Svg* get_on_icon() const { return on_icon_; }

private:
    void show_icon_opacities();

    Svg* off_icon_ = nullptr;
    Svg* on_icon_ = nullptr;
};

}  // namespace kestroui
