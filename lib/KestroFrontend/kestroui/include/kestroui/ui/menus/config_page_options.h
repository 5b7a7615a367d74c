#pragma once
// A settings page for one config: a row per option in schema order, the
// description of the option under focus or the pointer, an "Apply" footer for
// configs whose changes wait for confirmation, and a per-frame loop that
// carries changes made to the config elsewhere into the rows.
#include <string>
#include <vector>

#include "kestroui/config/config.h"
#include "kestroui/ui/elements/button.h"
#include "kestroui/ui/elements/config_option.h"
#include "kestroui/ui/menus/page_frames.h"

namespace kestroui {

class ConfigPageOptionsMenu : public ConfigPage {
public:
    // allow_markup: descriptions are RML (the program's own tabs); otherwise
    // plain text (mod configs).
    ConfigPageOptionsMenu(ResourceId id, Element* parent, kestro::config::Config* config, bool allow_markup);
    std::string_view get_type_name() const override { return "ConfigPageOptionsMenu"; }

    void show_option_description(const std::string& option_id);
    void on_option_value_changed(const std::string& option_id, kestro::config::ConfigValue value);
    // Applies the config's queued updates to the rows; once per frame.
    void process_option_updates();

    const std::vector<ConfigOptionElement*>& get_option_elements() const { return option_elements_; }
    Element* get_description() const { return description_; }
    const std::string& get_description_option_id() const { return description_option_id_; }
    // Null without confirmation.
    Button* get_apply_button() const { return apply_button_; }

protected:
    void process_event(const Event& event) override;

private:
    void render_config_options();
    template <typename Row>
    ConfigOptionElement* make_row(Element* list, const std::string& option_id, std::size_t index);
    void render_confirmation_footer();
    void set_description_text(const std::string& text);

    kestro::config::Config* config_;
    bool allow_markup_;
    std::vector<ConfigOptionElement*> option_elements_;
    Element* description_ = nullptr;
    std::string description_option_id_;
    Button* apply_button_ = nullptr;
    OptionFocusCallback on_option_focus_;
    OptionValueCallback on_option_value_change_;
};

}  // namespace kestroui
