#include "kestroui/ui/elements/mod_details_panel.h"

#include "kestro/mods.h"
#include "kestroui/ui/core/context_id.h"

namespace kestroui {

using theme::Color;

namespace {
constexpr float kRuleWidth = 1.1f;
}

ModDetailsPanel::ModDetailsPanel(ResourceId id, Element* parent) : Element(id, parent, 0, "div", false) {
    set_flex_with_basis(1, 1, 200, Unit::Percent);
    set_height(100, Unit::Percent);
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Column);
    set_background_color(Color::BGOverlay, -1);

    const ContextId context = get_current_context();
    header_ = context.create_element<Container>(this, FlexDirection::Row, JustifyContent::FlexStart, 0u);
    header_->set_flex(0, 0);
    header_->set_padding(16, Unit::Dp);
    header_->set_gap(16, Unit::Dp);
    header_->set_background_color(Color::BGShadow, -1);
    header_->set_border_bottom_width(kRuleWidth, Unit::Dp);
    header_->set_border_bottom_color(Color::BorderSoft, -1);

    thumbnail_container_ =
        context.create_element<Container>(header_, FlexDirection::Column, JustifyContent::SpaceEvenly, 0u);
    thumbnail_container_->set_flex(0, 0);
    thumbnail_ = context.create_element<Image>(thumbnail_container_, std::string_view());
    thumbnail_->set_width(100, Unit::Dp);
    thumbnail_->set_height(100, Unit::Dp);
    thumbnail_->set_background_color(Color::BGOverlay, -1);

    title_container_ = context.create_element<Container>(header_, FlexDirection::Column, JustifyContent::SpaceEvenly, 0u);
    title_container_->set_flex_with_basis(1, 1, 100, Unit::Percent);
    title_container_->set_text_align(TextAlign::Left);
    title_label_ = context.create_element<Label>(title_container_, LabelStyle::Header);
    version_label_ = context.create_element<Label>(title_container_, LabelStyle::Large);

    body_ = context.create_element<ScrollContainer>(this, ScrollDirection::Vertical);
    body_->set_text_align(TextAlign::Left);
    body_->set_padding(16, Unit::Dp);
    authors_label_ = context.create_element<Label>(body_, LabelStyle::Large);
    authors_label_->set_margin_bottom(16, Unit::Dp);
    description_label_ = context.create_element<Label>(body_, LabelStyle::Large);

    footer_ = context.create_element<Container>(this, FlexDirection::Row, JustifyContent::SpaceBetween, 0u);
    footer_->set_as_navigation_container(NavigationType::Horizontal);
    footer_->set_flex(0, 0);
    footer_->set_padding(16, Unit::Dp);
    footer_->set_border_top_width(kRuleWidth, Unit::Dp);
    footer_->set_border_top_color(Color::BorderSoft, -1);
    footer_->set_background_color(Color::BGShadow, -1);

    toggle_row_ = context.create_element<Container>(footer_, FlexDirection::Row, JustifyContent::FlexStart, 0u);
    toggle_row_->set_align_items(AlignItems::Center);
    toggle_row_->set_gap(16, Unit::Dp);
    enable_toggle_ = context.create_element<Toggle>(toggle_row_, true);
    enable_toggle_->add_checked_callback([this](bool checked) {
        if (mod_toggled_callback_) mod_toggled_callback_(checked);
    });
    note_label_ = context.create_element<Label>(toggle_row_, std::string(), LabelStyle::Small);
    // Small text: the light primary reads at 4.5:1 on the dark ground.
    note_label_->set_color(Color::PrimaryL, -1);
    note_label_->set_display(Display::None);

    configure_button_ = context.create_element<Button>(footer_, std::string("Configure"), ButtonStyle::Secondary, 72);
    configure_button_->add_pressed_callback([this] {
        if (mod_configure_callback_) mod_configure_callback_();
    });
}

ModDetailsPanel::~ModDetailsPanel() = default;

void ModDetailsPanel::set_mod_details(const kestro::mods::ModDetails& details, const std::string& thumbnail_source,
                                      bool enabled, bool toggle_enabled, bool show_note, bool configure_enabled,
                                      std::int32_t issue) {
    details_ = details;
    thumbnail_->set_src(thumbnail_source);
    title_label_->set_text(details.display_name);
    version_label_->set_text(kestro::to_string(details.version));
    std::string authors = "Authors:";
    for (std::size_t i = 0; i < details.authors.size(); i++) authors += (i == 0 ? " " : ", ") + details.authors[i];
    authors_label_->set_text(authors);
    description_label_->set_text(details.description);
    enable_toggle_->set_checked(enabled);
    enable_toggle_->set_enabled(toggle_enabled);
    configure_button_->set_enabled(configure_enabled);
    note_label_->set_display(show_note ? Display::Block : Display::None);
    if (show_note) {
        note_label_->set_text(issue != 0 ? kestro::mod_known_issue_text(issue)
                                         : std::string("A currently enabled mod requires this mod"));
    }
}

void ModDetailsPanel::disable_toggle() { enable_toggle_->set_enabled(false); }

void ModDetailsPanel::set_mod_toggled_callback(std::function<void(bool)> callback) {
    mod_toggled_callback_ = std::move(callback);
}

void ModDetailsPanel::set_mod_configure_pressed_callback(std::function<void()> callback) {
    mod_configure_callback_ = std::move(callback);
}

}  // namespace kestroui
