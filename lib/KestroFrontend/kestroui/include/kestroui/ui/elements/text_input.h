#pragma once
// A single-line text field on the UI core's "input" (plain or password)
// that reports every change with the whole text.
#include <functional>
#include <string>
#include <vector>

#include "kestroui/ui/core/element.h"

namespace kestroui {

class TextInput : public Element {
public:
    // text_visible false: a password field.
    TextInput(ResourceId id, Element* parent, bool text_visible);
    std::string_view get_type_name() const override { return "TextInput"; }

    // Stores the text and shows it; reports nothing.
    void set_text(std::string_view text) override;
    const std::string& get_text() const { return text_; }
    void add_text_changed_callback(std::function<void(const std::string&)> callback);
    void set_focus_callback(std::function<void(bool)> callback) { on_focus_changed_ = std::move(callback); }

protected:
    void process_event(const Event& event) override;

private:
    std::string text_;
    std::vector<std::function<void(const std::string&)>> text_changed_callbacks_;
    std::function<void(bool)> on_focus_changed_;
    Style focus_style_{ResourceId{}};
};

}  // namespace kestroui
