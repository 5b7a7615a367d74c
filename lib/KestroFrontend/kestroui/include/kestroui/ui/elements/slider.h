#pragma once
// A number between a minimum and a maximum: a value label, then a track with
// a round handle. Clicks and drags on the track and left and right keys
// change it, snapped to the step.
#include <cstdint>
#include <functional>
#include <string>

#include "kestroui/ui/elements/basic.h"
#include "kestroui/ui/elements/clickable.h"

namespace kestroui {

// Double "%.*f" with the precision, Percent "%d%%", Integer (and any other) "%d".
enum class SliderType : std::uint32_t { Double = 0, Percent = 1, Integer = 2 };

class Slider : public Element {
public:
    Slider(ResourceId id, Element* parent, SliderType type);
    std::string_view get_type_name() const override { return "Slider"; }

    void set_min_value(double value);
    void set_max_value(double value);
    void set_step_value(double value);
    void set_precision(int precision);
    void set_value(double value) { set_value_internal(value, false, false); }
    void set_value_internal(double value, bool force, bool notify);
    double get_value() const { return value_; }
    void add_value_changed_callback(std::function<void(double)> callback);
    void set_focus_callback(std::function<void(bool)> callback) { on_focus_changed_ = std::move(callback); }

    ElementValue get_input_value() const override { return value_; }
    void set_input_value(const ElementValue& value) override;

    // The label's text for the current value.
    std::string format_value() const;
    Clickable* get_track_area() const { return track_area_; }
    Clickable* get_handle() const { return handle_; }
    Label* get_value_label() const { return value_label_; }

protected:
    void process_event(const Event& event) override;

private:
    void on_position(float x);
    void refresh();

    SliderType slider_type_;
    Label* value_label_ = nullptr;
    Clickable* track_area_ = nullptr;
    Clickable* track_ = nullptr;
    Clickable* handle_ = nullptr;
    double value_ = 50;
    double min_value_ = 0;
    double max_value_ = 100;
    double step_value_ = 0;
    int precision_ = 0;
    std::vector<std::function<void(double)>> value_changed_callbacks_;
    std::function<void(bool)> on_focus_changed_;
};

}  // namespace kestroui
