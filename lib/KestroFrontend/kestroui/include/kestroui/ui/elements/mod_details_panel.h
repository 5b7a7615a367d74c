#pragma once
// The right half of the mod menu: one mod with its thumbnail, name, version,
// authors and description, its enable switch with the note that says why the
// switch is locked, and "Configure". The menu works out the mod's state and
// hands it over in one call; the switch and the button report back through
// two callbacks.
#include <cstdint>
#include <functional>
#include <string>

#include "kestro/mod_records.h"
#include "kestroui/ui/core/element.h"
#include "kestroui/ui/elements/basic.h"
#include "kestroui/ui/elements/button.h"
#include "kestroui/ui/elements/toggle.h"

namespace kestroui {

class ModDetailsPanel : public Element {
public:
    ModDetailsPanel(ResourceId id, Element* parent);
    ~ModDetailsPanel() override;
    std::string_view get_type_name() const override { return "ModDetailsPanel"; }

    // issue: the known-issue code of the mod, 0 for none; its text is the note
    // when show_note is set, else the note says that another mod needs this one.
    void set_mod_details(const kestro::mods::ModDetails& details, const std::string& thumbnail_source, bool enabled,
                         bool toggle_enabled, bool show_note, bool configure_enabled, std::int32_t issue);
    // Locks the switch until the next set_mod_details.
    void disable_toggle();
    void set_mod_toggled_callback(std::function<void(bool enabled)> callback);
    void set_mod_configure_pressed_callback(std::function<void()> callback);

    const kestro::mods::ModDetails& get_details() const { return details_; }
    Image* get_thumbnail() const { return thumbnail_; }
    Label* get_title_label() const { return title_label_; }
    Label* get_version_label() const { return version_label_; }
    Label* get_authors_label() const { return authors_label_; }
    Label* get_description_label() const { return description_label_; }
    Toggle* get_enable_toggle() const { return enable_toggle_; }
    Label* get_note_label() const { return note_label_; }
    Button* get_configure_button() const { return configure_button_; }

private:
    kestro::mods::ModDetails details_;
    Container* thumbnail_container_ = nullptr;
    Image* thumbnail_ = nullptr;
    Container* header_ = nullptr;
    Container* title_container_ = nullptr;
    Label* title_label_ = nullptr;
    Label* version_label_ = nullptr;
    ScrollContainer* body_ = nullptr;
    Label* description_label_ = nullptr;
    Label* authors_label_ = nullptr;
    Container* footer_ = nullptr;
    Container* toggle_row_ = nullptr;
    Toggle* enable_toggle_ = nullptr;
    Label* note_label_ = nullptr;
    Button* configure_button_ = nullptr;
    std::function<void(bool)> mod_toggled_callback_;
    std::function<void()> mod_configure_callback_;
};

}  // namespace kestroui
