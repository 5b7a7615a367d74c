// Style properties: units, property ids and the Property value (a Variant plus a
// unit). Keyword properties hold the index of the keyword in their keyword list (or
// the keyword's explicit value, such as font-weight 700), lengths a float with
// their unit, colours a Colourb, transforms a TransformPtr.
#pragma once

#include <cstdint>
#include <map>

#include "uicore/types.h"

namespace Rml {

enum class Unit : uint32_t {
    UNKNOWN = 0,
    KEYWORD = 1u << 0,
    STRING = 1u << 1,
    NUMBER = 1u << 2,
    PX = 1u << 3,
    DEG = 1u << 4,
    RAD = 1u << 5,
    COLOUR = 1u << 6,
    DP = 1u << 7,
    VW = 1u << 8,
    VH = 1u << 9,
    EM = 1u << 10,
    PERCENT = 1u << 11,
    REM = 1u << 12,
    TRANSFORM = 1u << 13,

    LENGTH = PX | DP | VW | VH | EM | REM,
    LENGTH_PERCENT = LENGTH | PERCENT,
    NUMBER_LENGTH_PERCENT = NUMBER | LENGTH | PERCENT,
    ANGLE = DEG | RAD,
};
constexpr Unit operator|(Unit a, Unit b) { return Unit(uint32_t(a) | uint32_t(b)); }
constexpr bool Any(Unit a, Unit mask) { return (uint32_t(a) & uint32_t(mask)) != 0; }

// Every property the UI core knows, with its CSS name. The list is the property id
// order: ids are stable 8-bit values and are what style maps are keyed by.
#define UICORE_PROPERTIES(X)                                                                                                \
    X(MarginTop, "margin-top")                                                                                              \
    X(MarginRight, "margin-right") X(MarginBottom, "margin-bottom") X(MarginLeft, "margin-left")                            \
        X(PaddingTop, "padding-top") X(PaddingRight, "padding-right") X(PaddingBottom, "padding-bottom") X(                 \
            PaddingLeft, "padding-left") X(BorderTopWidth, "border-top-width") X(BorderRightWidth, "border-right-width")    \
            X(BorderBottomWidth, "border-bottom-width") X(BorderLeftWidth, "border-left-width") X(                          \
                BorderTopColor, "border-top-color") X(BorderRightColor, "border-right-color")                               \
                X(BorderBottomColor, "border-bottom-color") X(BorderLeftColor, "border-left-color") X(                      \
                    BorderTopLeftRadius, "border-top-left-radius") X(BorderTopRightRadius, "border-top-right-radius")       \
                    X(BorderBottomRightRadius, "border-bottom-right-radius") X(                                             \
                        BorderBottomLeftRadius, "border-bottom-left-radius") X(Display, "display") X(Position, "position")  \
                        X(Top, "top") X(Right, "right") X(Bottom, "bottom") X(Left, "left") X(ZIndex, "z-index") X(         \
                            BoxSizing, "box-sizing") X(Width, "width") X(MinWidth, "min-width") X(MaxWidth, "max-width")    \
                            X(Height, "height") X(MinHeight, "min-height") X(MaxHeight, "max-height")                       \
                                X(OverflowX, "overflow-x") X(OverflowY, "overflow-y") X(Visibility, "visibility") X(        \
                                    BackgroundColor, "background-color") X(Color, "color")                                  \
                                    X(ImageColor, "image-color") X(Opacity, "opacity") X(FontFamily, "font-family") X(      \
                                        FontStyle, "font-style") X(FontWeight, "font-weight") X(FontSize, "font-size")      \
                                        X(LetterSpacing, "letter-spacing") X(LineHeight, "line-height") X(                  \
                                            TextAlign, "text-align") X(TextTransform, "text-transform")                     \
                                            X(WhiteSpace, "white-space") X(Cursor, "cursor") X(Drag, "drag")                \
                                                X(TabIndex, "tab-index") X(Focus, "focus") X(                               \
                                                    PointerEvents, "pointer-events") X(NavUp, "nav-up")                     \
                                                    X(NavRight, "nav-right") X(                                             \
                                                        NavDown, "nav-down") X(NavLeft, "nav-left")                         \
                                                        X(Transform, "transform") X(TransformOriginX, "transform-origin-x") \
                                                            X(TransformOriginY, "transform-origin-y") X(                    \
                                                                FlexDirection, "flex-direction") X(FlexWrap, "flex-wrap")   \
                                                                X(JustifyContent, "justify-content")                        \
                                                                    X(AlignItems, "align-items") X(AlignSelf, "align-self") \
                                                                        X(AlignContent, "align-content")                    \
                                                                            X(FlexGrow, "flex-grow")                        \
                                                                                X(FlexShrink, "flex-shrink")                \
                                                                                    X(FlexBasis, "flex-basis")              \
                                                                                        X(RowGap, "row-gap")                \
                                                                                            X(ColumnGap, "column-gap")

enum class PropertyId : uint8_t {
    Invalid = 0,
#define UICORE_PROPERTY_ENUM(id, name) id,
    UICORE_PROPERTIES(UICORE_PROPERTY_ENUM)
#undef UICORE_PROPERTY_ENUM
        NumDefinedIds
};
constexpr size_t kNumPropertyIds = static_cast<size_t>(PropertyId::NumDefinedIds);

class PropertyDefinition;

class Property {
public:
    Property() = default;
    template <typename T>
    Property(T v, Unit u, int specificity_ = -1) : value(MakeValue(std::move(v))), unit(u), specificity(specificity_) {}

    template <typename T>
    T Get(T default_value = T()) const {
        return value.Get<T>(default_value);
    }
    // The value written back as RCSS text (keywords by name when the definition is known).
    String ToString() const;

    bool operator==(const Property& o) const { return unit == o.unit && value == o.value; }
    bool operator!=(const Property& o) const { return !(*this == o); }

    Variant value;
    Unit unit = Unit::UNKNOWN;
    int specificity = -1;
    const PropertyDefinition* definition = nullptr;

private:
    template <typename T>
    static Variant MakeValue(T v) {
        if constexpr (std::is_enum_v<T>) return Variant(static_cast<int>(v));
        else return Variant(std::move(v));
    }
};

// Properties by id, ordered by id.
using PropertyMap = std::map<PropertyId, Property>;

class PropertyDictionary {
public:
    void SetProperty(PropertyId id, const Property& p) { properties_[id] = p; }
    void RemoveProperty(PropertyId id) { properties_.erase(id); }
    const Property* GetProperty(PropertyId id) const {
        auto it = properties_.find(id);
        return it == properties_.end() ? nullptr : &it->second;
    }
    size_t GetNumProperties() const { return properties_.size(); }
    const PropertyMap& GetProperties() const { return properties_; }
    void Merge(const PropertyDictionary& other) {
        for (const auto& [id, p] : other.properties_) properties_[id] = p;
    }
    void Clear() { properties_.clear(); }

private:
    PropertyMap properties_;
};

// Keyword values, in the order of each property's keyword list.
namespace Style {
enum class Display : uint8_t {
    None,
    Block,
    Inline,
    InlineBlock,
    FlowRoot,
    Flex,
    InlineFlex,
    Table,
    InlineTable,
    TableRow,
    TableRowGroup,
    TableColumn,
    TableColumnGroup,
    TableCell
};
enum class Position : uint8_t { Static, Relative, Absolute, Fixed };
enum class BoxSizing : uint8_t { ContentBox, BorderBox };
enum class Overflow : uint8_t { Visible, Hidden, Auto, Scroll };
enum class Visibility : uint8_t { Visible, Hidden };
enum class FontStyle : uint8_t { Normal, Italic };
enum class FontWeight : uint16_t { Auto = 0, Normal = 400, Bold = 700 };
enum class TextAlign : uint8_t { Left, Right, Center, Justify };
enum class TextTransform : uint8_t { None, Capitalize, Uppercase, Lowercase };
enum class WhiteSpace : uint8_t { Normal, Pre, Nowrap, Prewrap, Preline };
enum class Drag : uint8_t { None, Drag, DragDrop, Block, Clone };
enum class TabIndex : uint8_t { None, Auto };
enum class Focus : uint8_t { None, Auto };
enum class PointerEvents : uint8_t { None, Auto };
enum class Nav : uint8_t { None, Auto, Horizontal, Vertical };
enum class FlexDirection : uint8_t { Row, RowReverse, Column, ColumnReverse };
enum class FlexWrap : uint8_t { Nowrap, Wrap, WrapReverse };
enum class JustifyContent : uint8_t { FlexStart, FlexEnd, Center, SpaceBetween, SpaceAround, SpaceEvenly };
enum class AlignItems : uint8_t { FlexStart, FlexEnd, Center, Baseline, Stretch };
enum class AlignSelf : uint8_t { Auto, FlexStart, FlexEnd, Center, Baseline, Stretch };
enum class AlignContent : uint8_t { FlexStart, FlexEnd, Center, SpaceBetween, SpaceAround, SpaceEvenly, Stretch };
enum class OriginX : uint8_t { Left, Center, Right };
enum class OriginY : uint8_t { Top, Center, Bottom };
}  // namespace Style

}  // namespace Rml
