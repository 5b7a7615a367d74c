// The cascade: style sheet rules by specificity and order, then local properties,
// then inheritance, then defaults; and the resolution into ComputedValues.
#include <algorithm>
#include <array>

#include "internal.h"

namespace Rml {

namespace {

using LPA = Style::LengthPercentageAuto;

struct ResolveContext {
    float parent_font_size = 12.0f;
    float font_size = 12.0f;
    float root_font_size = 12.0f;
    float dp_ratio = 1.0f;
    Vector2f viewport;
};

// Converts font-relative, density and viewport units to pixels.
bool ToPixels(const Property& p, float em_base, const ResolveContext& rc, float& out) {
    float v = p.Get<float>();
    switch (p.unit) {
    case Unit::PX: out = v; return true;
    case Unit::DP: out = v * rc.dp_ratio; return true;
    case Unit::EM: out = v * em_base; return true;
    case Unit::REM: out = v * rc.root_font_size; return true;
    case Unit::VW: out = v * rc.viewport.x / 100.0f; return true;
    case Unit::VH: out = v * rc.viewport.y / 100.0f; return true;
    default: return false;
    }
}

void Resolve(PropertyId id, Property& p, const ResolveContext& rc) {
    if (!Any(p.unit, Unit::LENGTH | Unit::PERCENT)) return;
    float px = 0;
    if (id == PropertyId::FontSize) {
        if (p.unit == Unit::PERCENT) px = p.Get<float>() * rc.parent_font_size / 100.0f;
        else if (!ToPixels(p, rc.parent_font_size, rc, px)) return;
    } else if (id == PropertyId::LineHeight && p.unit == Unit::PERCENT) {
        px = p.Get<float>() * rc.font_size / 100.0f;
    } else if (!ToPixels(p, rc.font_size, rc, px)) {
        return;
    }
    const PropertyDefinition* def = p.definition;
    p = Property(px, Unit::PX);
    p.definition = def;
}

LPA ToLPA(const Property& p) {
    if (p.unit == Unit::KEYWORD) return LPA(LPA::Auto);
    if (p.unit == Unit::PERCENT) return LPA(LPA::Percentage, p.Get<float>());
    return LPA(LPA::Length, p.Get<float>());
}

template <typename E>
E Keyword(const Property& p) {
    return static_cast<E>(p.Get<int>());
}

void FillComputed(const std::vector<Property>& s, Style::ComputedValues& v) {
    using P = PropertyId;
    auto at = [&](P id) -> const Property& { return s[static_cast<size_t>(id)]; };
    v.set_display(Keyword<Style::Display>(at(P::Display)));
    v.set_position(Keyword<Style::Position>(at(P::Position)));
    v.set_box_sizing(Keyword<Style::BoxSizing>(at(P::BoxSizing)));
    v.set_width(ToLPA(at(P::Width)));
    v.set_height(ToLPA(at(P::Height)));
    v.set_min_width(ToLPA(at(P::MinWidth)));
    v.set_min_height(ToLPA(at(P::MinHeight)));
    v.set_max_width(ToLPA(at(P::MaxWidth)));
    v.set_max_height(ToLPA(at(P::MaxHeight)));
    v.set_top(ToLPA(at(P::Top)));
    v.set_right(ToLPA(at(P::Right)));
    v.set_bottom(ToLPA(at(P::Bottom)));
    v.set_left(ToLPA(at(P::Left)));
    v.set_margin_top(ToLPA(at(P::MarginTop)));
    v.set_margin_right(ToLPA(at(P::MarginRight)));
    v.set_margin_bottom(ToLPA(at(P::MarginBottom)));
    v.set_margin_left(ToLPA(at(P::MarginLeft)));
    v.set_padding_top(ToLPA(at(P::PaddingTop)));
    v.set_padding_right(ToLPA(at(P::PaddingRight)));
    v.set_padding_bottom(ToLPA(at(P::PaddingBottom)));
    v.set_padding_left(ToLPA(at(P::PaddingLeft)));
    v.set_border_top_width(at(P::BorderTopWidth).Get<float>());
    v.set_border_right_width(at(P::BorderRightWidth).Get<float>());
    v.set_border_bottom_width(at(P::BorderBottomWidth).Get<float>());
    v.set_border_left_width(at(P::BorderLeftWidth).Get<float>());
    v.set_border_top_color(at(P::BorderTopColor).Get<Colourb>());
    v.set_border_right_color(at(P::BorderRightColor).Get<Colourb>());
    v.set_border_bottom_color(at(P::BorderBottomColor).Get<Colourb>());
    v.set_border_left_color(at(P::BorderLeftColor).Get<Colourb>());
    v.set_border_top_left_radius(ToLPA(at(P::BorderTopLeftRadius)));
    v.set_border_top_right_radius(ToLPA(at(P::BorderTopRightRadius)));
    v.set_border_bottom_right_radius(ToLPA(at(P::BorderBottomRightRadius)));
    v.set_border_bottom_left_radius(ToLPA(at(P::BorderBottomLeftRadius)));
    v.set_overflow_x(Keyword<Style::Overflow>(at(P::OverflowX)));
    v.set_overflow_y(Keyword<Style::Overflow>(at(P::OverflowY)));
    v.set_visibility(Keyword<Style::Visibility>(at(P::Visibility)));
    v.set_z_index_auto(at(P::ZIndex).unit == Unit::KEYWORD);
    v.set_z_index(v.z_index_auto() ? 0 : static_cast<int>(at(P::ZIndex).Get<float>()));
    v.set_background_color(at(P::BackgroundColor).Get<Colourb>());
    v.set_color(at(P::Color).Get<Colourb>());
    v.set_image_color(at(P::ImageColor).Get<Colourb>());
    v.set_opacity(std::clamp(at(P::Opacity).Get<float>(), 0.0f, 1.0f));
    v.set_font_family(at(P::FontFamily).Get<String>());
    v.set_font_style(Keyword<Style::FontStyle>(at(P::FontStyle)));
    v.set_font_weight(static_cast<Style::FontWeight>(static_cast<uint16_t>(at(P::FontWeight).Get<float>())));
    v.set_font_size(at(P::FontSize).Get<float>());
    v.set_letter_spacing(at(P::LetterSpacing).unit == Unit::KEYWORD ? 0.0f : at(P::LetterSpacing).Get<float>());
    const Property& lh = at(P::LineHeight);
    Style::LineHeight line_height;
    if (lh.unit == Unit::KEYWORD) line_height = {1.2f, true};
    else if (lh.unit == Unit::NUMBER) line_height = {lh.Get<float>(), true};
    else line_height = {lh.Get<float>(), false};
    v.set_line_height(line_height);
    v.set_text_align(Keyword<Style::TextAlign>(at(P::TextAlign)));
    v.set_text_transform(Keyword<Style::TextTransform>(at(P::TextTransform)));
    v.set_white_space(Keyword<Style::WhiteSpace>(at(P::WhiteSpace)));
    v.set_cursor(at(P::Cursor).Get<String>());
    v.set_drag(Keyword<Style::Drag>(at(P::Drag)));
    v.set_tab_index(Keyword<Style::TabIndex>(at(P::TabIndex)));
    v.set_focus(Keyword<Style::Focus>(at(P::Focus)));
    v.set_pointer_events(Keyword<Style::PointerEvents>(at(P::PointerEvents)));
    v.set_transform(at(P::Transform).unit == Unit::TRANSFORM ? at(P::Transform).Get<TransformPtr>() : nullptr);
    auto origin = [](const Property& p) {
        if (p.unit == Unit::KEYWORD) return LPA(LPA::Percentage, 50.0f * static_cast<float>(p.Get<int>()));
        return ToLPA(p);
    };
    v.set_transform_origin_x(origin(at(P::TransformOriginX)));
    v.set_transform_origin_y(origin(at(P::TransformOriginY)));
    v.set_flex_direction(Keyword<Style::FlexDirection>(at(P::FlexDirection)));
    v.set_flex_wrap(Keyword<Style::FlexWrap>(at(P::FlexWrap)));
    v.set_justify_content(Keyword<Style::JustifyContent>(at(P::JustifyContent)));
    v.set_align_items(Keyword<Style::AlignItems>(at(P::AlignItems)));
    v.set_align_self(Keyword<Style::AlignSelf>(at(P::AlignSelf)));
    v.set_align_content(Keyword<Style::AlignContent>(at(P::AlignContent)));
    v.set_flex_grow(std::max(0.0f, at(P::FlexGrow).Get<float>()));
    v.set_flex_shrink(std::max(0.0f, at(P::FlexShrink).Get<float>()));
    v.set_flex_basis(ToLPA(at(P::FlexBasis)));
    v.set_row_gap(ToLPA(at(P::RowGap)));
    v.set_column_gap(ToLPA(at(P::ColumnGap)));
}

// Properties that change how a box is painted but neither its layout nor what is
// hit at a point: changing them alone leaves the layout as it is.
bool IsPaintOnly(PropertyId id) {
    switch (id) {
    case PropertyId::BorderTopColor:
    case PropertyId::BorderRightColor:
    case PropertyId::BorderBottomColor:
    case PropertyId::BorderLeftColor:
    case PropertyId::BorderTopLeftRadius:
    case PropertyId::BorderTopRightRadius:
    case PropertyId::BorderBottomRightRadius:
    case PropertyId::BorderBottomLeftRadius:
    case PropertyId::BackgroundColor:
    case PropertyId::Color:
    case PropertyId::ImageColor:
    case PropertyId::Opacity:
    case PropertyId::Cursor:
    case PropertyId::Drag:
    case PropertyId::TabIndex:
    case PropertyId::Focus:
    case PropertyId::NavUp:
    case PropertyId::NavRight:
    case PropertyId::NavDown:
    case PropertyId::NavLeft: return true;
    default: return false;
    }
}
}  // namespace

namespace detail {
float RootFontSize(const Element* element) {
    const Element* root = element;
    while (root->GetParentNode()) root = root->GetParentNode();
    if (root == element) return 12.0f;
    return const_cast<Element*>(root)->GetComputedValues().font_size();
}
}  // namespace detail

void Element::EnsureStyle() {
    // DirtyStyle always marks whole subtrees, so a clean element has clean ancestors.
    if (!style_dirty_ && !specified_.empty()) return;
    if (parent_) parent_->EnsureStyle();
    style_dirty_ = false;

    const ElementDocument* document = owner_document_;
    const StyleSheet* sheet = document ? document->GetStyleSheet() : nullptr;
    thread_local std::vector<const StyleRule*> rules, default_rules;
    rules.clear();
    if (sheet) sheet->GetMatchingRules(*this, rules);
    // The core's own sheet for its built-in elements comes first: any document rule wins.
    detail::DefaultStyleSheet().GetMatchingRules(*this, default_rules);

    std::array<const Property*, kNumPropertyIds> chosen{};
    for (const StyleRule* rule : default_rules)
        for (const auto& [id, p] : rule->properties.GetProperties()) chosen[static_cast<size_t>(id)] = &p;
    for (const StyleRule* rule : rules)
        for (const auto& [id, p] : rule->properties.GetProperties()) chosen[static_cast<size_t>(id)] = &p;
    for (const auto& [id, p] : local_properties_.GetProperties()) chosen[static_cast<size_t>(id)] = &p;

    ResolveContext rc;
    if (Context* context = GetContext()) {
        rc.dp_ratio = context->GetDensityIndependentPixelRatio();
        rc.viewport = Vector2f(float(context->GetDimensions().x), float(context->GetDimensions().y));
    }
    rc.parent_font_size = parent_ ? parent_->computed_.font_size() : 12.0f;
    rc.root_font_size = parent_ ? detail::RootFontSize(this) : 12.0f;

    bool first = specified_.size() != kNumPropertyIds;
    if (first) specified_.assign(kNumPropertyIds, Property());
    std::vector<PropertyId> changed;
    thread_local Property value;
    auto compute = [&](size_t i) {
        const PropertyDefinition* def = StyleSheetSpecification::GetProperty(static_cast<PropertyId>(i));
        const Property* source;
        bool resolve = true;
        if (chosen[i]) {
            source = chosen[i];
        } else if (def->IsInherited() && parent_) {
            source = &parent_->specified_[i];  // already resolved
            resolve = false;
        } else {
            source = def->GetDefaultValue();
        }
        if (resolve && Any(source->unit, Unit::LENGTH | Unit::PERCENT)) {
            value = *source;
            value.definition = def;
            Resolve(static_cast<PropertyId>(i), value, rc);
            source = &value;
        }
        if (first || specified_[i] != *source) {
            specified_[i] = *source;
            specified_[i].definition = def;
            changed.push_back(static_cast<PropertyId>(i));
        }
    };
    // Font size first: em lengths of the other properties depend on it.
    compute(static_cast<size_t>(PropertyId::FontSize));
    rc.font_size = specified_[static_cast<size_t>(PropertyId::FontSize)].Get<float>();
    if (!parent_) rc.root_font_size = rc.font_size;
    for (size_t i = 1; i < kNumPropertyIds; ++i)
        if (i != static_cast<size_t>(PropertyId::FontSize)) compute(i);

    if (!changed.empty()) FillComputed(specified_, computed_);

    if (!changed.empty()) {
        if (std::any_of(changed.begin(), changed.end(), [](PropertyId id) { return !IsPaintOnly(id); })) OnTreeChanged();
        OnPropertyChange(changed);
    }
}

}  // namespace Rml
