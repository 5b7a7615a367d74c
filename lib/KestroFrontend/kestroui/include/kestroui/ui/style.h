#pragma once
// The styling vocabulary of the UI: a set of UI-core properties keyed by
// property id, with one typed setter per styling decision a widget makes.
// Every setter builds one property value and hands it to the virtual
// set_property. A plain Style only keeps the values (a state style that an
// element applies while its states are on); the element class overrides
// set_property and clear_property so that each value also styles its UI-core
// element at once.
#include <cstdint>
#include <map>
#include <string>

#include "kestroui/ui/core/context_id.h"
#include "kestroui/ui/style_types.h"
#include "kestroui/ui/theme.h"
#include "uicore/transform.h"

namespace Rml {
class Element;
}

namespace kestroui {

class Style {
public:
    explicit Style(ResourceId id);
    Style(const Style&) = delete;
    Style& operator=(const Style&) = delete;

    // Stores or replaces the entry.
    virtual void set_property(Rml::PropertyId id, const Rml::Property& property);
    // Removes the entry if present.
    virtual void clear_property(Rml::PropertyId id);
    virtual ~Style();
    // The navigation property of the direction ("nav-up" ...): the keyword
    // "auto", the keyword "none", "#" + the target's id, or a selector.
    virtual void set_nav_auto(NavDirection direction);
    virtual void set_nav_none(NavDirection direction);
    virtual void set_nav(NavDirection direction, const Rml::Element& target);
    virtual void set_nav_manual(NavDirection direction, const std::string& selector);
    virtual bool is_element() const { return false; }

    ResourceId get_resource_id() const { return resource_id_; }
    // The style's own properties, by id.
    const std::map<Rml::PropertyId, Rml::Property>& get_properties() const { return properties_; }

    // Position and size.
    void set_position(Position position);
    void set_left(float value, Unit unit);
    void set_top(float value, Unit unit);
    void set_right(float value, Unit unit);
    void set_bottom(float value, Unit unit);
    void set_inset(float value, Unit unit);
    void set_width(float value, Unit unit);
    void set_height(float value, Unit unit);
    void set_width_auto();
    void set_height_auto();
    void set_min_width(float value, Unit unit);
    void set_min_height(float value, Unit unit);
    void set_max_width(float value, Unit unit);
    void set_max_height(float value, Unit unit);

    // Box.
    void set_padding(float value, Unit unit);
    void set_padding_left(float value, Unit unit);
    void set_padding_top(float value, Unit unit);
    void set_padding_right(float value, Unit unit);
    void set_padding_bottom(float value, Unit unit);
    void set_margin(float value, Unit unit);
    void set_margin_left(float value, Unit unit);
    void set_margin_top(float value, Unit unit);
    void set_margin_right(float value, Unit unit);
    void set_margin_bottom(float value, Unit unit);
    void set_margin_auto();
    void set_margin_left_auto();
    void set_margin_right_auto();
    void set_border_width(float value, Unit unit);
    void set_border_left_width(float value, Unit unit);
    void set_border_top_width(float value, Unit unit);
    void set_border_bottom_width(float value, Unit unit);
    void set_border_radius(float value, Unit unit);
    void set_border_top_left_radius(float value, Unit unit);
    void set_border_top_right_radius(float value, Unit unit);
    void set_border_bottom_left_radius(float value, Unit unit);
    void set_border_bottom_right_radius(float value, Unit unit);

    // Colours: a theme colour with an alpha (-1 keeps the theme's), or an
    // RGBA8 value (red in the lowest byte, alpha in the highest).
    void set_background_color(theme::Color color, int alpha);
    void set_background_color_rgba(std::uint32_t rgba);
    void set_border_color(theme::Color color, int alpha);
    void set_border_color_rgba(std::uint32_t rgba);
    void set_border_left_color(theme::Color color, int alpha);
    void set_border_top_color(theme::Color color, int alpha);
    void set_border_bottom_color(theme::Color color, int alpha);
    void set_color(theme::Color color, int alpha);
    void set_color_rgba(std::uint32_t rgba);
    void set_image_color(theme::Color color, int alpha);
    void set_opacity(float opacity);
    void set_cursor(Cursor cursor);

    // Display: set_display remembers every value but None for show; values
    // of 14 and more display as Block.
    void set_display(Display display);
    Display get_display() const;
    void hide();
    void show();

    // Flex layout.
    void set_justify_content(JustifyContent justify_content);
    void set_align_items(AlignItems align_items);
    void set_flex_direction(FlexDirection flex_direction);
    void set_flex_grow(float grow);
    void set_flex_shrink(float shrink);
    void set_flex_basis(float value, Unit unit);
    void set_flex_basis_auto();
    void set_flex(float grow, float shrink);
    void set_flex_with_basis(float grow, float shrink, float basis, Unit unit);
    void set_overflow(Overflow overflow);
    void set_overflow_x(Overflow overflow);
    void set_overflow_y(Overflow overflow);
    void set_gap(float value, Unit unit);
    void set_row_gap(float value, Unit unit);
    void set_column_gap(float value, Unit unit);

    // Text.
    void set_font_size(float value, Unit unit);
    void set_line_height(float value, Unit unit);
    void set_font_style(FontStyle style);
    // 400 normal, 700 bold.
    void set_font_weight(std::uint16_t weight);
    void set_font_family(const std::string& family);
    void set_typography(theme::Typography typography);
    void set_text_align(TextAlign text_align);
    void set_text_transform(TextTransform text_transform);
    void set_white_space(WhiteSpace white_space);

    // Interaction.
    void set_drag(Drag drag);
    void set_tab_index(TabIndex tab_index);
    void set_tab_index_auto();
    void set_tab_index_none();
    void set_focusable(bool focusable);
    void set_pointer_events(PointerEvents pointer_events);

    // Transforms: a primitive of a kind already present replaces it in place,
    // a new kind is appended.
    Rml::TransformPtr get_transform() const;
    void add_transform(const Rml::TransformPrimitive& primitive);
    void set_translate_2d(float x, float y, Unit unit);
    void set_scale_2d(float x, float y);
    void set_rotation(float degrees);

private:
    void set_length(Rml::PropertyId id, float value, Unit unit);
    void set_keyword(Rml::PropertyId id, int keyword);
    void set_theme_color(Rml::PropertyId id, theme::Color color, int alpha);

    std::map<Rml::PropertyId, Rml::Property> properties_;
    Display remembered_display_ = Display::Block;
    ResourceId resource_id_;
};

}  // namespace kestroui
