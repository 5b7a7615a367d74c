// Computed style of an element: every property resolved for layout and painting.
// Lengths in absolute units (px, dp, em, rem, vw, vh) are converted to pixels;
// percentages stay percentages and are resolved by layout against the containing block.
#pragma once

#include "uicore/transform.h"

namespace Rml::Style {

struct LengthPercentageAuto {
    enum Type : uint8_t { Auto, Length, Percentage } type = Auto;
    float value = 0;
    constexpr LengthPercentageAuto() = default;
    constexpr LengthPercentageAuto(Type t, float v = 0) : type(t), value(v) {}
    bool operator==(const LengthPercentageAuto&) const = default;
};
using LengthPercentage = LengthPercentageAuto;      // never Auto
using LengthPercentageNone = LengthPercentageAuto;  // Auto stands for "none"

// A line height is either a multiple of the font size or a fixed length.
struct LineHeight {
    float value = 1.2f;
    bool is_number = true;
};

#define UICORE_COMPUTED_VALUES(X)                                                                                           \
    X(Display, display, Display::Inline)                                                                                    \
    X(Position, position, Position::Static)                                                                                 \
    X(BoxSizing, box_sizing, BoxSizing::ContentBox)                                                                         \
    X(LengthPercentageAuto, width, {})                                                                                      \
    X(LengthPercentageAuto, height, {})                                                                                     \
    X(LengthPercentage, min_width, LengthPercentage(LengthPercentage::Length, 0))                                           \
    X(LengthPercentage, min_height, LengthPercentage(LengthPercentage::Length, 0))                                          \
    X(LengthPercentageNone, max_width, {})                                                                                  \
    X(LengthPercentageNone, max_height, {})                                                                                 \
    X(LengthPercentageAuto, top, {})                                                                                        \
    X(LengthPercentageAuto, right, {}) X(LengthPercentageAuto, bottom, {}) X(LengthPercentageAuto, left, {}) X(             \
        LengthPercentageAuto, margin_top, LengthPercentage(LengthPercentage::Length, 0))                                    \
        X(LengthPercentageAuto, margin_right, LengthPercentage(LengthPercentage::Length, 0)) X(                             \
            LengthPercentageAuto, margin_bottom, LengthPercentage(LengthPercentage::Length, 0))                             \
            X(LengthPercentageAuto, margin_left, LengthPercentage(LengthPercentage::Length, 0)) X(                          \
                LengthPercentage, padding_top, LengthPercentage(LengthPercentage::Length, 0))                               \
                X(LengthPercentage, padding_right, LengthPercentage(LengthPercentage::Length, 0)) X(                        \
                    LengthPercentage, padding_bottom, LengthPercentage(LengthPercentage::Length, 0))                        \
                    X(LengthPercentage, padding_left, LengthPercentage(LengthPercentage::Length, 0)) X(                     \
                        float, border_top_width, 0) X(float, border_right_width, 0) X(float, border_bottom_width, 0)        \
                        X(float, border_left_width, 0) X(Colourb, border_top_color, Colourb(0, 0, 0, 255)) X(               \
                            Colourb, border_right_color,                                                                    \
                            Colourb(0, 0, 0, 255)) X(Colourb, border_bottom_color, Colourb(0, 0, 0, 255))                   \
                            X(Colourb, border_left_color,                                                                   \
                              Colourb(0, 0, 0, 255)) X(LengthPercentage, border_top_left_radius,                            \
                                                       {}) X(LengthPercentage, border_top_right_radius,                     \
                                                             {}) X(LengthPercentage, border_bottom_right_radius,            \
                                                                   {}) X(LengthPercentage, border_bottom_left_radius, {})   \
                                X(Overflow, overflow_x, Overflow::Visible) X(Overflow, overflow_y, Overflow::Visible) X(    \
                                    Visibility, visibility,                                                                 \
                                    Visibility::Visible)                                                                    \
                                    X(int, z_index, 0) X(bool, z_index_auto, true) X(                                       \
                                        Colourb, background_color,                                                          \
                                        Colourb(0, 0, 0, 0)) X(Colourb, color, Colourb(255, 255, 255, 255))                 \
                                        X(Colourb, image_color, Colourb(255, 255, 255, 255)) X(float, opacity, 1.0f) X(     \
                                            String,                                                                         \
                                            font_family, {}) X(FontStyle, font_style, FontStyle::Normal)                    \
                                            X(FontWeight, font_weight, FontWeight::Normal) X(float, font_size, 12.0f) X(    \
                                                float, letter_spacing,                                                      \
                                                0) X(LineHeight, line_height,                                               \
                                                     {}) X(TextAlign, text_align, TextAlign::Left)                          \
                                                X(TextTransform, text_transform, TextTransform::None) X(                    \
                                                    WhiteSpace,                                                             \
                                                    white_space, WhiteSpace::Normal) X(String, cursor,                      \
                                                                                       {}) X(Drag, drag, Drag::None)        \
                                                    X(TabIndex, tab_index, TabIndex::None) X(Focus, focus, Focus::Auto) X(  \
                                                        PointerEvents, pointer_events,                                      \
                                                        PointerEvents::Auto) X(TransformPtr, transform, nullptr)            \
                                                        X(LengthPercentage, transform_origin_x,                             \
                                                          LengthPercentage(LengthPercentage::Percentage, 50))               \
                                                            X(LengthPercentage, transform_origin_y,                         \
                                                              LengthPercentage(LengthPercentage::Percentage, 50))           \
                                                                X(FlexDirection, flex_direction, FlexDirection::Row)        \
                                                                    X(FlexWrap, flex_wrap, FlexWrap::Nowrap) X(             \
                                                                        JustifyContent,                                     \
                                                                        justify_content, JustifyContent::FlexStart)         \
                                                                        X(AlignItems, align_items, AlignItems::Stretch) X(  \
                                                                            AlignSelf, align_self, AlignSelf::Auto)         \
                                                                            X(AlignContent, align_content,                  \
                                                                              AlignContent::Stretch) X(float, flex_grow, 0) \
                                                                                X(float, flex_shrink, 1) X(                 \
                                                                                    LengthPercentageAuto, flex_basis, {})   \
                                                                                    X(LengthPercentage, row_gap,            \
                                                                                      LengthPercentage(                     \
                                                                                          LengthPercentage::Length, 0))     \
                                                                                        X(LengthPercentage, column_gap,     \
                                                                                          LengthPercentage(                 \
                                                                                              LengthPercentage::Length, 0))

class ComputedValues {
public:
#define UICORE_CV_ACCESSOR(type, name, def)      \
    const type& name() const { return name##_; } \
    void set_##name(const type& v) { name##_ = v; }
    UICORE_COMPUTED_VALUES(UICORE_CV_ACCESSOR)
#undef UICORE_CV_ACCESSOR

private:
#define UICORE_CV_MEMBER(type, name, def) type name##_ = type(def);
    UICORE_COMPUTED_VALUES(UICORE_CV_MEMBER)
#undef UICORE_CV_MEMBER
};

}  // namespace Rml::Style
