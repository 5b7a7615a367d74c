#pragma once
// One binding slot of one game input on the controls page: the binding's text
// in the "promptfont" glyph font, or a question mark when it cannot be shown.
// A press runs the pressed callbacks and switches to the recording look, a
// breathing red dot in a red ring, until the owner switches it off.
#include <functional>
#include <string>
#include <vector>

#include "kestroui/ui/elements/basic.h"

namespace kestroui {

class BindingButton : public Element {
public:
    BindingButton(ResourceId id, Element* parent, const std::string& binding_text);
    std::string_view get_type_name() const override { return "BindingButton"; }

    // "UNKNOWN" shows the question mark instead of the text.
    void set_binding(const std::string& text);
    const std::string& get_binding() const { return binding_text_; }
    void set_recording(bool recording);
    bool is_recording() const { return recording_; }
    void add_pressed_callback(std::function<void()> callback);

    Element* get_text_element() const { return text_element_; }
    Svg* get_question_icon() const { return question_icon_; }
    Element* get_recording_overlay() const { return recording_overlay_; }
    Element* get_record_dot() const { return record_dot_; }

protected:
    void process_event(const Event& event) override;

private:
    bool recording_ = false;
    std::string binding_text_;
    Element* text_element_ = nullptr;
    Svg* question_icon_ = nullptr;
    Element* recording_overlay_ = nullptr;
    Element* record_dot_ = nullptr;
    Element* ring_holder_ = nullptr;
    Svg* ring_ = nullptr;
    Style hover_style_{ResourceId{}};
    Style focus_style_{ResourceId{}};
    Style disabled_style_{ResourceId{}};
    std::vector<std::function<void()>> pressed_callbacks_;
};

}  // namespace kestroui
