// The layout engine: block flow with inline text, flexbox, absolute and relative
// positioning, overflow and scrolling, transforms; and hit-testing on the result
// (not installed).
//
// Each element's border box is placed relative to its containing element (the DOM
// parent for elements in flow, the nearest positioned ancestor for absolutely
// positioned ones, the block container for inline content); a final pass turns
// those offsets into context coordinates, applying scroll offsets and transforms.
//
// The engine is split by formatting context: boxes, block flow and positioning
// (layout_block.cpp), inline content and text (layout_inline.cpp), flexbox
// (layout_flex.cpp), hit-testing (hit_testing.cpp), and the pass over a document
// (layout.cpp).
#pragma once

#include <vector>

#include "internal.h"

namespace Rml {

namespace layout {

using LPA = Style::LengthPercentageAuto;
using Style::ComputedValues;

inline float Resolve(const LPA& v, float base, float auto_value) {
    switch (v.type) {
    case LPA::Length: return v.value;
    case LPA::Percentage: return base < 0 ? auto_value : v.value * base / 100.0f;
    default: return auto_value;
    }
}

inline ElementText* AsText(Element* e) { return e->AsText(); }
inline bool IsText(Element* e) { return e->AsText() != nullptr; }

inline bool IsOutOfFlow(const ComputedValues& v) {
    return v.position() == Style::Position::Absolute || v.position() == Style::Position::Fixed;
}

inline bool IsPositioned(const ComputedValues& v) { return v.position() != Style::Position::Static; }

inline bool IsFlex(const ComputedValues& v) {
    return v.display() == Style::Display::Flex || v.display() == Style::Display::InlineFlex;
}

inline bool IsInlineLevel(Element* e) {
    if (IsText(e) || e->GetTagName() == "br") return true;
    auto d = e->GetComputedValues().display();
    return d == Style::Display::Inline || d == Style::Display::InlineBlock || d == Style::Display::InlineFlex ||
           d == Style::Display::InlineTable;
}

// Pictures (img, svg) have a size of their own.
inline bool IsReplaced(Element* e) {
    Vector2f dimensions;
    float ratio = 0;
    return e->GetIntrinsicDimensions(dimensions, ratio);
}

inline bool IsAtomicInline(Element* e) {
    if (IsText(e)) return false;
    auto d = e->GetComputedValues().display();
    return d == Style::Display::InlineBlock || d == Style::Display::InlineFlex || d == Style::Display::InlineTable ||
           (d == Style::Display::Inline && IsReplaced(e));
}

inline bool ClipsContent(const ComputedValues& v) {
    return v.overflow_x() != Style::Overflow::Visible || v.overflow_y() != Style::Overflow::Visible;
}

inline bool Scrolls(Style::Overflow o) { return o == Style::Overflow::Auto || o == Style::Overflow::Scroll; }

// The scroll bars among a box's internal children are placed by LayoutScrollbars,
// not by the flow.
inline bool IsScrollbarChild(Element* parent, int index, Element* child) {
    return index >= parent->GetNumChildren() && detail::IsScrollbar(child);
}

struct Edges {
    float margin[4] = {};  // top right bottom left
    bool margin_auto[4] = {};
    float border[4] = {};
    float padding[4] = {};
    float Horizontal() const { return border[1] + border[3] + padding[1] + padding[3]; }
    float Vertical() const { return border[0] + border[2] + padding[0] + padding[2]; }
};

inline Edges ComputeEdges(const ComputedValues& v, float cb_width) {
    Edges e;
    const LPA margins[4] = {v.margin_top(), v.margin_right(), v.margin_bottom(), v.margin_left()};
    const LPA paddings[4] = {v.padding_top(), v.padding_right(), v.padding_bottom(), v.padding_left()};
    const float borders[4] = {v.border_top_width(), v.border_right_width(), v.border_bottom_width(), v.border_left_width()};
    for (int i = 0; i < 4; ++i) {
        e.margin_auto[i] = margins[i].type == LPA::Auto;
        e.margin[i] = Resolve(margins[i], std::max(cb_width, 0.0f), 0);
        e.padding[i] = std::max(0.0f, Resolve(paddings[i], std::max(cb_width, 0.0f), 0));
        e.border[i] = std::max(0.0f, borders[i]);
    }
    return e;
}

inline void StoreEdges(Box& box, const Edges& e) {
    const BoxEdge sides[4] = {BoxEdge::Top, BoxEdge::Right, BoxEdge::Bottom, BoxEdge::Left};
    for (int i = 0; i < 4; ++i) {
        box.SetEdge(BoxArea::Margin, sides[i], e.margin[i]);
        box.SetEdge(BoxArea::Border, sides[i], e.border[i]);
        box.SetEdge(BoxArea::Padding, sides[i], e.padding[i]);
    }
}

// A size property (width, height, min, max) as a content-box length; < 0 for auto/none.
inline float ContentSize(const ComputedValues& v, const LPA& size, float base, float edges) {
    float s = Resolve(size, base, -1);
    if (s < 0) return -1;
    if (v.box_sizing() == Style::BoxSizing::BorderBox) s -= edges;
    return std::max(0.0f, s);
}

inline float Clamp(float size, float min, float max) {
    if (max >= 0) size = std::min(size, max);
    return std::max(size, min);
}

// Text ---------------------------------------------------------------------------

struct FontInfo {
    FontFaceHandle handle = 0;
    FontMetrics metrics;
    float letter_spacing = 0;
    float line_height = 0;
};

// The font of an element's text.
FontInfo GetFont(Element* e);

// One piece of inline content.
struct InlineItem {
    enum Type { Word, Space, Atomic, Break, Open, Close } type;
    Element* element;  // the text element, atomic box or inline element
    String text;
    float width = 0;
    float ascent = 0, descent = 0;  // half-leading applied for text
    bool can_break_before = true;
};

}  // namespace layout

class LayoutEngine {
public:
    explicit LayoutEngine(Context* context) : context_(context) {}

    void LayoutDocument(ElementDocument* document);
    static void ResetLayout(Element* e);
    static void Finalise(Element* e, Vector2f parent_absolute, const Matrix4f& parent_transform, bool parent_has_transform);
    static Element* HitTest(Element* e, Vector2f point);

private:
    struct Constraints {
        float cb_width = 0;          // containing block width (definite)
        float cb_height = -1;        // containing block height, < 0 when indefinite
        float forced_width = -1;     // border-box width chosen by the parent (flex), or < 0
        float forced_height = -1;    // border-box height chosen by the parent, or < 0
        bool shrink_to_fit = false;  // width auto shrinks to its content
        float available_width = -1;  // for shrink-to-fit: the space to fill at most
        bool operator==(const Constraints&) const = default;
    };

    struct PendingAbsolute {
        Element* element;
        Element* static_parent;  // static position is relative to this element's border box
        Vector2f static_position;
        // The static parent is a flex container: the box is placed as if it were its
        // only item, from the content box's corner in `static_position`.
        bool flex_static = false;
    };

    // Lays out `e`: sets its box and lays out its children.
    void LayoutBox(Element* e, const Constraints& c);
    void LayoutBlockChildren(Element* e, float content_width, float content_height, float& used_height);
    void LayoutFlexChildren(Element* e, float content_width, float content_height, float min_h, float max_h,
                            float& used_width, float& used_height, bool width_auto);
    void LayoutAbsolute(Element* container, const PendingAbsolute& p);
    // Where the flex container `flex` places an absolutely positioned child with the
    // margin-box size `outer` and no insets, from its content box's corner.
    static Vector2f FlexStaticOffset(Element* flex, Element* e, Vector2f outer);
    float LayoutInlineRun(Element* container, const std::vector<Element*>& run, Vector2f origin, float width);
    void CollectInline(Element* e, std::vector<layout::InlineItem>& items, bool& last_space);

    // Intrinsic margin-box widths.
    float IntrinsicWidth(Element* e, bool max_content);
    float ComputeIntrinsicWidth(Element* e, bool max_content);
    float IntrinsicInlineWidth(const std::vector<Element*>& run, bool max_content);

    void PlaceRelative(Element* e, float cb_width, float cb_height);
    // Scroll bars: the room they take from the content box (making the bars that
    // are asked for), and their placement along the padding box's far edges.
    Vector2f ScrollbarRoom(Element* e, bool horizontal, bool vertical);
    void LayoutScrollbars(Element* e, bool horizontal, bool vertical);
    void PlacePart(Element* parent, Element* part, Vector2f position, Vector2f size);
    Element* ContainingBlockFor(Element* e) const;

    Context* context_;
    std::vector<std::vector<PendingAbsolute>*> absolute_stack_;
};

}  // namespace Rml
