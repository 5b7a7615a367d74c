// Box geometry of a laid-out element: content size with padding, border and margin
// edges, in pixels.
#pragma once

#include "uicore/transform.h"

namespace Rml {

enum class BoxArea { Margin = 0, Border = 1, Padding = 2, Content = 3 };
enum class BoxEdge { Top = 0, Right = 1, Bottom = 2, Left = 3 };

class Box {
public:
    Box() = default;
    explicit Box(Vector2f content) : content_(content) {}

    Vector2f GetSize(BoxArea area = BoxArea::Content) const;
    void SetContent(Vector2f content) { content_ = content; }
    float GetEdge(BoxArea area, BoxEdge edge) const { return edges_[static_cast<int>(area)][static_cast<int>(edge)]; }
    void SetEdge(BoxArea area, BoxEdge edge, float size) { edges_[static_cast<int>(area)][static_cast<int>(edge)] = size; }
    // Offset of an area's top-left corner from the border box's top-left corner.
    Vector2f GetPosition(BoxArea area = BoxArea::Content) const;
    // Sum of the edges between `outer` and `inner` on one side (outer excluded from none).
    float GetCumulativeEdge(BoxArea area, BoxEdge edge) const;

private:
    Vector2f content_;
    // Indexed [Margin, Border, Padding][Top, Right, Bottom, Left].
    float edges_[3][4] = {};
};

// What layout leaves on each element.
struct ElementLayout {
    Box box;
    // Border-box position relative to the containing element's border box (offset parent).
    Vector2f relative_offset;
    Element* offset_parent = nullptr;
    // Border-box position in the context, before transforms.
    Vector2f absolute_offset;
    // Scroll position and the size of the content that can be scrolled (padding box based).
    Vector2f scroll_offset;
    Vector2f scrollable_size;
    // Far corner of the border box and of everything inside it that it does not
    // clip, relative to the border box (what it adds to a scrolling ancestor).
    Vector2f overflow_far;
    // Whether the element takes part in the current layout (display not none, in a shown document).
    bool laid_out = false;
    // First and last baselines from the border-box top (flex items align by the first,
    // inline blocks sit on their last); < 0 when none.
    float baseline = -1;
    float last_baseline = -1;
    // Accumulated transform from element space to context space (identity when none).
    Matrix4f transform;
    bool has_transform = false;

    // Internal to the layout engine: results memoised within one layout pass.
    struct Memo {
        bool box_valid = false;
        float constraints[5] = {};
        bool shrink_to_fit = false;
        const void* absolute_list = nullptr;
        bool intrinsic_valid[2] = {};
        float intrinsic[2] = {};  // min-content, max-content margin-box widths
    } memo;

    // Room taken by scroll bars at the far edges of the padding box: the vertical
    // bar's width (x) and the horizontal bar's height (y). The client area is the
    // padding box without it.
    Vector2f scrollbar_size;
    // Placed in the offset parent's padding box without following its scrolling
    // (scroll bars).
    bool fixed_in_scroll = false;
};

}  // namespace Rml
