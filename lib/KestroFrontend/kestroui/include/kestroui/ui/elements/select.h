#pragma once
// A drop-down list on the UI core's "select", with one Option element per
// entry. The UI core opens and closes the box and moves the choice; the
// widget gives it the UI's look, turns its change events into callbacks and
// turns the caret while the box is open.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kestroui/ui/elements/basic.h"

namespace kestroui {

// One entry: the text shown, the form value compared with change events and
// a number carried along for the caller.
struct SelectOption {
    std::string text;
    std::string value;
    std::int32_t user_value = 0;
};

class Option : public Element {
public:
    // Made by the select only.
    Option(ResourceId id, Element* parent, const SelectOption& option);
    std::string_view get_type_name() const override { return "Option"; }

    const SelectOption& get_option() const { return option_; }
    bool is_active() const { return is_active_; }
    // The chosen entry's look: a bar on the left and bright text.
    void set_active(bool active);

protected:
    void process_event(const Event& event) override;

private:
    SelectOption option_;
    Style hover_style_{ResourceId{}};
    Style focus_style_{ResourceId{}};
    Style disabled_style_{ResourceId{}};
    Style active_style_{ResourceId{}};
    bool is_active_ = false;
};

class Select : public Element {
public:
    using ChangeCallback = std::function<void(SelectOption&, int)>;

    // The option whose value equals initial_value starts chosen; an empty one
    // chooses nothing.
    Select(ResourceId id, Element* parent, std::vector<SelectOption> options, std::string initial_value);
    std::string_view get_type_name() const override { return "Select"; }

    // Called, in insertion order, when the user picks an entry.
    void add_change_callback(ChangeCallback callback);
    int get_selected_index() const { return selected_index_; }
    const std::vector<SelectOption>& get_options() const { return options_; }
    const std::vector<Option*>& get_option_elements() const { return option_elements_; }
    // The box holding the select, its focus border and its caret.
    Element* get_wrapper() const { return wrapper_; }
    Svg* get_caret() const { return caret_; }

    // A wrapper (resource id 0) around the first child of the UI-core select
    // with the tag, its internal parts included; throws std::runtime_error
    // when there is none.
    Element get_child_by_tag(std::string_view tag) const;

protected:
    void process_event(const Event& event) override;

private:
    void build_options();

    int selected_index_ = -1;
    std::string initial_value_;
    Element* wrapper_ = nullptr;
    Svg* caret_ = nullptr;
    std::vector<SelectOption> options_;
    std::vector<Option*> option_elements_;
    bool is_open_ = false;
    Style hover_style_{ResourceId{}};
    Style focus_style_{ResourceId{}};
    Style wrapper_focus_style_{ResourceId{}};
    Style disabled_style_{ResourceId{}};
    Style hover_disabled_style_{ResourceId{}};
    std::vector<ChangeCallback> change_callbacks_;
};

}  // namespace kestroui
