#pragma once
// A row of mutually exclusive text choices, one of them checked. The row
// reports the position the user picks; code selects positions silently.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "kestroui/ui/elements/basic.h"

namespace kestroui {

class RadioOption : public Element {
public:
    RadioOption(ResourceId id, Element* parent, std::string_view label, std::uint32_t index);
    std::string_view get_type_name() const override { return "LabelRadioOption"; }

    void set_on_pressed(std::function<void(std::uint32_t)> callback) { on_pressed_ = std::move(callback); }
    void set_on_focus_changed(std::function<void(bool)> callback) { on_focus_changed_ = std::move(callback); }
    // The checked state and the primary-focus mark go together.
    void set_checked(bool checked);

protected:
    void process_event(const Event& event) override;

private:
    Style hover_style_{ResourceId{}};
    Style checked_style_{ResourceId{}};
    Style focus_style_{ResourceId{}};
    Style disabled_style_{ResourceId{}};
    std::function<void(std::uint32_t)> on_pressed_;
    std::function<void(bool)> on_focus_changed_;
    std::uint32_t index_;
};

class Radio : public Container {
public:
    Radio(ResourceId id, Element* parent);
    std::string_view get_type_name() const override { return "LabelRadio"; }

    void add_option(std::string_view label);
    // A position at or beyond the option count checks nothing.
    void set_index(std::uint32_t index) { set_index_internal(index, false, false); }
    void set_index_internal(std::uint32_t index, bool force, bool notify);
    std::uint32_t get_index() const { return selected_index_; }
    void add_index_changed_callback(std::function<void(std::uint32_t)> callback);
    void set_focus_callback(std::function<void(bool)> callback) { on_focus_changed_ = std::move(callback); }
    const std::vector<RadioOption*>& get_options() const { return options_; }

    ElementValue get_input_value() const override { return selected_index_; }
    void set_input_value(const ElementValue& value) override;
    // Up and Down reach every choice, Right the last and Left the first.
    void set_nav_auto(NavDirection direction) override;
    void set_nav_none(NavDirection direction) override;
    void set_nav(NavDirection direction, const Rml::Element& target) override;
    void set_nav_manual(NavDirection direction, const std::string& selector) override;

protected:
    void process_event(const Event& event) override;

private:
    template <class Fn>
    void forward_nav(NavDirection direction, Fn&& set);

    std::vector<RadioOption*> options_;
    std::uint32_t selected_index_ = 0;
    std::vector<std::function<void(std::uint32_t)>> index_changed_callbacks_;
    std::function<void(bool)> on_focus_changed_;
};

}  // namespace kestroui
