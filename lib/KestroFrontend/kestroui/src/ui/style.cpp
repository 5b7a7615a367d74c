#include "kestroui/ui/style.h"

#include "uicore/element.h"

namespace kestroui {

namespace {

using Rml::PropertyId;

// Keyword indices of the UI core's keyword lists.
constexpr int kAutoKeyword = 0;  // the lists whose only keyword is "auto"
constexpr int kNavNone = 0;
constexpr int kNavAuto = 1;
constexpr int kNone = 0, kAuto = 1;  // "tab-index", "focus", "pointer-events"
constexpr int kPositionRelative = 1, kPositionAbsolute = 2;
constexpr int kRow = 0, kRowReverse = 1, kColumn = 2, kColumnReverse = 3;
constexpr std::uint32_t kDisplayCount = 14;

Rml::Unit length_unit(Unit unit) {
    switch (unit) {
    case Unit::Px: return Rml::Unit::PX;
    case Unit::Dp: return Rml::Unit::DP;
    case Unit::Percent: return Rml::Unit::PERCENT;
    }
    return Rml::Unit::UNKNOWN;
}

// A keyword enum's index, or the first keyword for a value outside the list.
int keyword_or_first(std::uint32_t value, std::uint32_t count) { return value < count ? static_cast<int>(value) : 0; }

PropertyId nav_property(NavDirection direction) {
    switch (direction) {
    case NavDirection::Up: return PropertyId::NavUp;
    case NavDirection::Right: return PropertyId::NavRight;
    case NavDirection::Down: return PropertyId::NavDown;
    case NavDirection::Left: return PropertyId::NavLeft;
    }
    return PropertyId::Invalid;
}

Rml::Colourb rgba8(std::uint32_t rgba) {
    return Rml::Colourb(static_cast<Rml::byte>(rgba), static_cast<Rml::byte>(rgba >> 8), static_cast<Rml::byte>(rgba >> 16),
                        static_cast<Rml::byte>(rgba >> 24));
}

}  // namespace

Style::Style(ResourceId id) : resource_id_(id) {}

Style::~Style() = default;

void Style::set_property(Rml::PropertyId id, const Rml::Property& property) { properties_[id] = property; }

void Style::clear_property(Rml::PropertyId id) { properties_.erase(id); }

void Style::set_nav_auto(NavDirection direction) {
    const PropertyId id = nav_property(direction);
    if (id != PropertyId::Invalid) set_keyword(id, kNavAuto);
}

void Style::set_nav_none(NavDirection direction) {
    const PropertyId id = nav_property(direction);
    if (id != PropertyId::Invalid) set_keyword(id, kNavNone);
}

void Style::set_nav(NavDirection direction, const Rml::Element& target) { set_nav_manual(direction, "#" + target.GetId()); }

void Style::set_nav_manual(NavDirection direction, const std::string& selector) {
    const PropertyId id = nav_property(direction);
    if (id != PropertyId::Invalid) set_property(id, Rml::Property(selector, Rml::Unit::STRING));
}

void Style::set_length(Rml::PropertyId id, float value, Unit unit) {
    set_property(id, Rml::Property(value, length_unit(unit)));
}

void Style::set_keyword(Rml::PropertyId id, int keyword) { set_property(id, Rml::Property(keyword, Rml::Unit::KEYWORD)); }

void Style::set_theme_color(Rml::PropertyId id, theme::Color color, int alpha) {
    const theme::ColorBytes& bytes = theme::get_color(color);
    const auto a = alpha == -1 ? bytes.a : static_cast<Rml::byte>(alpha);
    set_property(id, Rml::Property(Rml::Colourb(bytes.r, bytes.g, bytes.b, a), Rml::Unit::COLOUR));
}

void Style::set_position(Position position) {
    if (position == Position::Absolute) set_keyword(PropertyId::Position, kPositionAbsolute);
    else if (position == Position::Relative) set_keyword(PropertyId::Position, kPositionRelative);
}

void Style::set_left(float value, Unit unit) { set_length(PropertyId::Left, value, unit); }
void Style::set_top(float value, Unit unit) { set_length(PropertyId::Top, value, unit); }
void Style::set_right(float value, Unit unit) { set_length(PropertyId::Right, value, unit); }
void Style::set_bottom(float value, Unit unit) { set_length(PropertyId::Bottom, value, unit); }

void Style::set_inset(float value, Unit unit) {
    for (PropertyId id : {PropertyId::Top, PropertyId::Left, PropertyId::Right, PropertyId::Bottom})
        set_length(id, value, unit);
}

void Style::set_width(float value, Unit unit) { set_length(PropertyId::Width, value, unit); }
void Style::set_height(float value, Unit unit) { set_length(PropertyId::Height, value, unit); }
void Style::set_width_auto() { set_keyword(PropertyId::Width, kAutoKeyword); }
void Style::set_height_auto() { set_keyword(PropertyId::Height, kAutoKeyword); }
void Style::set_min_width(float value, Unit unit) { set_length(PropertyId::MinWidth, value, unit); }
void Style::set_min_height(float value, Unit unit) { set_length(PropertyId::MinHeight, value, unit); }
void Style::set_max_width(float value, Unit unit) { set_length(PropertyId::MaxWidth, value, unit); }
void Style::set_max_height(float value, Unit unit) { set_length(PropertyId::MaxHeight, value, unit); }

void Style::set_padding(float value, Unit unit) {
    for (PropertyId id :
         {PropertyId::PaddingLeft, PropertyId::PaddingTop, PropertyId::PaddingRight, PropertyId::PaddingBottom})
        set_length(id, value, unit);
}
void Style::set_padding_left(float value, Unit unit) { set_length(PropertyId::PaddingLeft, value, unit); }
void Style::set_padding_top(float value, Unit unit) { set_length(PropertyId::PaddingTop, value, unit); }
void Style::set_padding_right(float value, Unit unit) { set_length(PropertyId::PaddingRight, value, unit); }
void Style::set_padding_bottom(float value, Unit unit) { set_length(PropertyId::PaddingBottom, value, unit); }

void Style::set_margin(float value, Unit unit) {
    for (PropertyId id : {PropertyId::MarginLeft, PropertyId::MarginTop, PropertyId::MarginRight, PropertyId::MarginBottom})
        set_length(id, value, unit);
}
void Style::set_margin_left(float value, Unit unit) { set_length(PropertyId::MarginLeft, value, unit); }
void Style::set_margin_top(float value, Unit unit) { set_length(PropertyId::MarginTop, value, unit); }
void Style::set_margin_right(float value, Unit unit) { set_length(PropertyId::MarginRight, value, unit); }
void Style::set_margin_bottom(float value, Unit unit) { set_length(PropertyId::MarginBottom, value, unit); }

void Style::set_margin_auto() {
    for (PropertyId id : {PropertyId::MarginLeft, PropertyId::MarginTop, PropertyId::MarginRight, PropertyId::MarginBottom})
        set_keyword(id, kAutoKeyword);
}
void Style::set_margin_left_auto() { set_keyword(PropertyId::MarginLeft, kAutoKeyword); }
void Style::set_margin_right_auto() { set_keyword(PropertyId::MarginRight, kAutoKeyword); }

void Style::set_border_width(float value, Unit unit) {
    for (PropertyId id : {PropertyId::BorderTopWidth, PropertyId::BorderBottomWidth, PropertyId::BorderLeftWidth,
                          PropertyId::BorderRightWidth})
        set_length(id, value, unit);
}
void Style::set_border_left_width(float value, Unit unit) { set_length(PropertyId::BorderLeftWidth, value, unit); }
void Style::set_border_top_width(float value, Unit unit) { set_length(PropertyId::BorderTopWidth, value, unit); }
void Style::set_border_bottom_width(float value, Unit unit) { set_length(PropertyId::BorderBottomWidth, value, unit); }

void Style::set_border_radius(float value, Unit unit) {
    for (PropertyId id : {PropertyId::BorderTopLeftRadius, PropertyId::BorderTopRightRadius,
                          PropertyId::BorderBottomLeftRadius, PropertyId::BorderBottomRightRadius})
        set_length(id, value, unit);
}
void Style::set_border_top_left_radius(float value, Unit unit) { set_length(PropertyId::BorderTopLeftRadius, value, unit); }
void Style::set_border_top_right_radius(float value, Unit unit) {
    set_length(PropertyId::BorderTopRightRadius, value, unit);
}
void Style::set_border_bottom_left_radius(float value, Unit unit) {
    set_length(PropertyId::BorderBottomLeftRadius, value, unit);
}
void Style::set_border_bottom_right_radius(float value, Unit unit) {
    set_length(PropertyId::BorderBottomRightRadius, value, unit);
}

void Style::set_background_color(theme::Color color, int alpha) {
    set_theme_color(PropertyId::BackgroundColor, color, alpha);
}
void Style::set_background_color_rgba(std::uint32_t rgba) {
    set_property(PropertyId::BackgroundColor, Rml::Property(rgba8(rgba), Rml::Unit::COLOUR));
}

void Style::set_border_color(theme::Color color, int alpha) {
    for (PropertyId id : {PropertyId::BorderTopColor, PropertyId::BorderBottomColor, PropertyId::BorderLeftColor,
                          PropertyId::BorderRightColor})
        set_theme_color(id, color, alpha);
}
void Style::set_border_color_rgba(std::uint32_t rgba) {
    for (PropertyId id : {PropertyId::BorderTopColor, PropertyId::BorderBottomColor, PropertyId::BorderLeftColor,
                          PropertyId::BorderRightColor})
        set_property(id, Rml::Property(rgba8(rgba), Rml::Unit::COLOUR));
}
void Style::set_border_left_color(theme::Color color, int alpha) {
    set_theme_color(PropertyId::BorderLeftColor, color, alpha);
}
void Style::set_border_top_color(theme::Color color, int alpha) {
    set_theme_color(PropertyId::BorderTopColor, color, alpha);
}
void Style::set_border_bottom_color(theme::Color color, int alpha) {
    set_theme_color(PropertyId::BorderBottomColor, color, alpha);
}

void Style::set_color(theme::Color color, int alpha) { set_theme_color(PropertyId::Color, color, alpha); }
void Style::set_color_rgba(std::uint32_t rgba) {
    set_property(PropertyId::Color, Rml::Property(rgba8(rgba), Rml::Unit::COLOUR));
}
void Style::set_image_color(theme::Color color, int alpha) { set_theme_color(PropertyId::ImageColor, color, alpha); }
void Style::set_opacity(float opacity) { set_property(PropertyId::Opacity, Rml::Property(opacity, Rml::Unit::NUMBER)); }

void Style::set_cursor(Cursor cursor) {
    if (cursor == Cursor::Pointer)
        set_property(PropertyId::Cursor, Rml::Property(std::string("pointer"), Rml::Unit::STRING));
    else if (cursor == Cursor::None) set_property(PropertyId::Cursor, Rml::Property(std::string(), Rml::Unit::STRING));
}

void Style::set_display(Display display) {
    const auto value = static_cast<std::uint32_t>(display);
    set_keyword(PropertyId::Display,
                static_cast<int>(value < kDisplayCount ? value : static_cast<std::uint32_t>(Display::Block)));
    if (display != Display::None) remembered_display_ = display;
}

Display Style::get_display() const {
    const auto it = properties_.find(PropertyId::Display);
    if (it == properties_.end()) return Display::Block;
    if (it->second.value.GetType() != Rml::Variant::INT) return Display::None;
    const int value = it->second.Get<int>();
    if (value < 0 || static_cast<std::uint32_t>(value) >= kDisplayCount) return Display::Block;
    return static_cast<Display>(value);
}

void Style::hide() {
    const Display current = get_display();
    if (current == Display::None) return;
    remembered_display_ = current;
    set_keyword(PropertyId::Display, static_cast<int>(Display::None));
}

void Style::show() { set_display(remembered_display_); }

void Style::set_justify_content(JustifyContent value) {
    set_keyword(PropertyId::JustifyContent, keyword_or_first(static_cast<std::uint32_t>(value), 6));
}

void Style::set_align_items(AlignItems value) {
    set_keyword(PropertyId::AlignItems, keyword_or_first(static_cast<std::uint32_t>(value), 5));
}

void Style::set_flex_direction(FlexDirection value) {
    switch (value) {
    case FlexDirection::Row: set_keyword(PropertyId::FlexDirection, kRow); break;
    case FlexDirection::Column: set_keyword(PropertyId::FlexDirection, kColumn); break;
    case FlexDirection::RowReverse: set_keyword(PropertyId::FlexDirection, kRowReverse); break;
    case FlexDirection::ColumnReverse: set_keyword(PropertyId::FlexDirection, kColumnReverse); break;
    }
}

void Style::set_flex_grow(float grow) { set_property(PropertyId::FlexGrow, Rml::Property(grow, Rml::Unit::NUMBER)); }
void Style::set_flex_shrink(float shrink) { set_property(PropertyId::FlexShrink, Rml::Property(shrink, Rml::Unit::NUMBER)); }
void Style::set_flex_basis(float value, Unit unit) { set_length(PropertyId::FlexBasis, value, unit); }
void Style::set_flex_basis_auto() { set_keyword(PropertyId::FlexBasis, kAutoKeyword); }

void Style::set_flex(float grow, float shrink) {
    set_flex_grow(grow);
    set_flex_shrink(shrink);
    set_flex_basis_auto();
}

void Style::set_flex_with_basis(float grow, float shrink, float basis, Unit unit) {
    set_flex_grow(grow);
    set_flex_shrink(shrink);
    set_flex_basis(basis, unit);
}

void Style::set_overflow(Overflow overflow) {
    set_overflow_x(overflow);
    set_overflow_y(overflow);
}
void Style::set_overflow_x(Overflow overflow) {
    set_keyword(PropertyId::OverflowX, keyword_or_first(static_cast<std::uint32_t>(overflow), 4));
}
void Style::set_overflow_y(Overflow overflow) {
    set_keyword(PropertyId::OverflowY, keyword_or_first(static_cast<std::uint32_t>(overflow), 4));
}

void Style::set_gap(float value, Unit unit) {
    set_row_gap(value, unit);
    set_column_gap(value, unit);
}
void Style::set_row_gap(float value, Unit unit) { set_length(PropertyId::RowGap, value, unit); }
void Style::set_column_gap(float value, Unit unit) { set_length(PropertyId::ColumnGap, value, unit); }

void Style::set_font_size(float value, Unit unit) { set_length(PropertyId::FontSize, value, unit); }
void Style::set_line_height(float value, Unit unit) { set_length(PropertyId::LineHeight, value, unit); }

void Style::set_font_style(FontStyle style) {
    if (style == FontStyle::Normal || style == FontStyle::Italic)
        set_keyword(PropertyId::FontStyle, static_cast<int>(style));
}

void Style::set_font_weight(std::uint16_t weight) { set_keyword(PropertyId::FontWeight, weight); }

void Style::set_font_family(const std::string& family) {
    set_property(PropertyId::FontFamily, Rml::Property(family, Rml::Unit::STRING));
}

void Style::set_typography(theme::Typography typography) {
    const theme::TypographyData& row = theme::get_typography(typography);
    set_length(PropertyId::FontSize, row.font_size, Unit::Dp);
    set_length(PropertyId::LetterSpacing, row.letter_spacing, Unit::Dp);
    set_length(PropertyId::LineHeight, row.line_height, Unit::Dp);
    set_font_weight(row.font_weight);
    set_font_style(row.style);
}

void Style::set_text_align(TextAlign value) {
    set_keyword(PropertyId::TextAlign, keyword_or_first(static_cast<std::uint32_t>(value), 4));
}
void Style::set_text_transform(TextTransform value) {
    set_keyword(PropertyId::TextTransform, keyword_or_first(static_cast<std::uint32_t>(value), 4));
}
void Style::set_white_space(WhiteSpace value) {
    set_keyword(PropertyId::WhiteSpace, keyword_or_first(static_cast<std::uint32_t>(value), 5));
}

void Style::set_drag(Drag drag) { set_keyword(PropertyId::Drag, keyword_or_first(static_cast<std::uint32_t>(drag), 5)); }
void Style::set_tab_index(TabIndex tab_index) {
    set_keyword(PropertyId::TabIndex, tab_index == TabIndex::Auto ? kAuto : kNone);
}
void Style::set_tab_index_auto() { set_keyword(PropertyId::TabIndex, kAuto); }
void Style::set_tab_index_none() { set_keyword(PropertyId::TabIndex, kNone); }
void Style::set_focusable(bool focusable) { set_keyword(PropertyId::Focus, focusable ? kAuto : kNone); }

void Style::set_pointer_events(PointerEvents pointer_events) {
    if (pointer_events == PointerEvents::None) set_keyword(PropertyId::PointerEvents, kNone);
    else if (pointer_events == PointerEvents::Auto) set_keyword(PropertyId::PointerEvents, kAuto);
}

Rml::TransformPtr Style::get_transform() const {
    const auto it = properties_.find(PropertyId::Transform);
    if (it == properties_.end()) return nullptr;
    return it->second.Get<Rml::TransformPtr>(nullptr);
}

void Style::add_transform(const Rml::TransformPrimitive& primitive) {
    std::vector<Rml::TransformPrimitive> primitives;
    bool replaced = false;
    if (const Rml::TransformPtr current = get_transform()) {
        for (const Rml::TransformPrimitive& existing : current->GetPrimitives()) {
            if (existing.type == primitive.type) {
                primitives.push_back(primitive);
                replaced = true;
            } else {
                primitives.push_back(existing);
            }
        }
    }
    if (!replaced) primitives.push_back(primitive);
    set_property(PropertyId::Transform,
                 Rml::Property(Rml::Transform::MakeProperty(std::move(primitives)), Rml::Unit::TRANSFORM));
}

void Style::set_translate_2d(float x, float y, Unit unit) {
    add_transform(Rml::Transforms::Translate2D(x, y, length_unit(unit)));
}

void Style::set_scale_2d(float x, float y) { add_transform(Rml::Transforms::Scale2D(x, y)); }

void Style::set_rotation(float degrees) { add_transform(Rml::Transforms::Rotate2D(degrees, Rml::Unit::DEG)); }

}  // namespace kestroui
