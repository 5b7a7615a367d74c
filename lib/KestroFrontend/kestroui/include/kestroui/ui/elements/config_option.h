#pragma once
// The rows of a settings page: one per option of a config, with the option's
// name above the widget that edits its type (choices, slider, text field or
// toggle). A row reads values and states from the config and reports the
// player's changes and focus through its two callbacks; it never writes to
// the config itself.
#include <cstddef>
#include <functional>
#include <string>

#include "kestroui/config/config.h"
#include "kestroui/ui/elements/basic.h"

namespace kestroui {

class Radio;
class Slider;
class TextInput;
class Toggle;

using OptionValueCallback = std::function<void(const std::string& option_id, kestro::config::ConfigValue value)>;
using OptionFocusCallback = std::function<void(const std::string& option_id)>;

class ConfigOptionElement : public Element {
public:
    ConfigOptionElement(ResourceId id, Element* parent, std::string option_id, std::size_t option_index,
                        const kestro::config::Config* config, OptionValueCallback on_value_change,
                        OptionFocusCallback on_focus);
    std::string_view get_type_name() const override { return "ConfigOptionElement"; }

    // Shows the option's value: the pending one in a config that needs
    // confirmation, the current one otherwise. Reports nothing.
    virtual void update_value() = 0;
    virtual void update_disabled() = 0;
    // Hidden rows are out of the layout and disabled.
    void update_hidden();

    const std::string& get_option_id() const { return option_id_; }
    std::size_t get_option_index() const { return option_index_; }
    Label* get_name_label() const { return name_label_; }

protected:
    void process_event(const Event& event) override;
    // The value the row shows.
    kestro::config::ConfigValue shown_value() const;
    const kestro::config::ConfigOption& option() const { return config_->get_option_by_index(option_index_); }
    // Display and enabled state from the hidden state; true when hidden.
    bool show_hidden_state();
    // A focus callback for the row's widget: gaining focus reports the option.
    std::function<void(bool)> focus_reporter();

    std::string option_id_;
    std::size_t option_index_;
    const kestro::config::Config* config_;
    OptionValueCallback on_value_change_;
    OptionFocusCallback on_focus_;
    Label* name_label_ = nullptr;
};

class ConfigOptionEnum : public ConfigOptionElement {
public:
    ConfigOptionEnum(ResourceId id, Element* parent, std::string option_id, std::size_t option_index,
                     const kestro::config::Config* config, OptionValueCallback on_value_change,
                     OptionFocusCallback on_focus);
    std::string_view get_type_name() const override { return "ConfigOptionEnum"; }
    void update_value() override;
    void update_disabled() override;
    void update_status_text();
    // The whole radio off while the option is disabled, else each choice
    // unless the config disables its position.
    void update_disabled_values();
    Radio* get_radio() const { return radio_; }
    Label* get_status_label() const { return status_label_; }

private:
    Radio* radio_ = nullptr;
    Label* status_label_ = nullptr;
};

class ConfigOptionNumber : public ConfigOptionElement {
public:
    ConfigOptionNumber(ResourceId id, Element* parent, std::string option_id, std::size_t option_index,
                       const kestro::config::Config* config, OptionValueCallback on_value_change,
                       OptionFocusCallback on_focus);
    std::string_view get_type_name() const override { return "ConfigOptionNumber"; }
    void update_value() override;
    // The whole row, name included.
    void update_disabled() override;
    Slider* get_slider() const { return slider_; }

private:
    Slider* slider_ = nullptr;
};

class ConfigOptionString : public ConfigOptionElement {
public:
    ConfigOptionString(ResourceId id, Element* parent, std::string option_id, std::size_t option_index,
                       const kestro::config::Config* config, OptionValueCallback on_value_change,
                       OptionFocusCallback on_focus);
    std::string_view get_type_name() const override { return "ConfigOptionString"; }
    void update_value() override;
    void update_disabled() override;
    TextInput* get_text_input() const { return text_input_; }

private:
    TextInput* text_input_ = nullptr;
};

class ConfigOptionBool : public ConfigOptionElement {
public:
    ConfigOptionBool(ResourceId id, Element* parent, std::string option_id, std::size_t option_index,
                     const kestro::config::Config* config, OptionValueCallback on_value_change,
                     OptionFocusCallback on_focus);
    std::string_view get_type_name() const override { return "ConfigOptionBool"; }
    void update_value() override;
    void update_disabled() override;
    Toggle* get_toggle() const { return toggle_; }

private:
    Toggle* toggle_ = nullptr;
};

}  // namespace kestroui
