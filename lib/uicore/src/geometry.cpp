// Geometry queries on laid-out elements, scrolling and hit-testing.
#include <algorithm>

#include "internal.h"

namespace Rml {

namespace {
void EnsureLayout(Element* e) {
    if (ElementDocument* doc = e->GetOwnerDocument())
        if (doc->IsLayoutDirty()) doc->UpdateLayout();
}
}  // namespace

const Box& Element::GetBox() {
    EnsureLayout(this);
    return layout_.box;
}

Vector2f Element::GetAbsoluteOffset(BoxArea area) {
    EnsureLayout(this);
    return layout_.absolute_offset + layout_.box.GetPosition(area);
}

float Element::GetAbsoluteLeft() { return GetAbsoluteOffset(BoxArea::Border).x; }
float Element::GetAbsoluteTop() { return GetAbsoluteOffset(BoxArea::Border).y; }

Element* Element::GetOffsetParent() {
    EnsureLayout(this);
    return layout_.offset_parent;
}

float Element::GetOffsetLeft() {
    EnsureLayout(this);
    return layout_.relative_offset.x;
}

float Element::GetOffsetTop() {
    EnsureLayout(this);
    return layout_.relative_offset.y;
}

float Element::GetOffsetWidth() { return GetBox().GetSize(BoxArea::Border).x; }
float Element::GetOffsetHeight() { return GetBox().GetSize(BoxArea::Border).y; }
float Element::GetClientLeft() { return GetBox().GetEdge(BoxArea::Border, BoxEdge::Left); }
float Element::GetClientTop() { return GetBox().GetEdge(BoxArea::Border, BoxEdge::Top); }
// The padding box without the scroll bars.
float Element::GetClientWidth() {
    float padding = GetBox().GetSize(BoxArea::Padding).x;
    return padding - layout_.scrollbar_size.x;
}
float Element::GetClientHeight() {
    float padding = GetBox().GetSize(BoxArea::Padding).y;
    return padding - layout_.scrollbar_size.y;
}

float Element::GetScrollLeft() {
    EnsureLayout(this);
    return layout_.scroll_offset.x;
}

float Element::GetScrollTop() {
    EnsureLayout(this);
    return layout_.scroll_offset.y;
}

float Element::GetScrollWidth() {
    EnsureLayout(this);
    return std::max(layout_.scrollable_size.x, GetClientWidth());
}

float Element::GetScrollHeight() {
    EnsureLayout(this);
    return std::max(layout_.scrollable_size.y, GetClientHeight());
}

void Element::SetScrollLeft(float scroll_left) {
    float max = std::max(0.0f, GetScrollWidth() - GetClientWidth());
    float v = std::clamp(scroll_left, 0.0f, max);
    if (v == layout_.scroll_offset.x) return;
    layout_.scroll_offset.x = v;
    if (ElementDocument* doc = GetOwnerDocument()) doc->DirtyLayout();
    DispatchEvent(EventId::Scroll, {});
}

void Element::SetScrollTop(float scroll_top) {
    float max = std::max(0.0f, GetScrollHeight() - GetClientHeight());
    float v = std::clamp(scroll_top, 0.0f, max);
    if (v == layout_.scroll_offset.y) return;
    layout_.scroll_offset.y = v;
    if (ElementDocument* doc = GetOwnerDocument()) doc->DirtyLayout();
    DispatchEvent(EventId::Scroll, {});
}

namespace {
// New scroll position that brings [begin, end) into the view [view_begin, view_end).
float AlignScroll(float scroll, float begin, float end, float view_begin, float view_end, ScrollAlignment align) {
    float size = end - begin, view = view_end - view_begin;
    switch (align) {
    case ScrollAlignment::Start: return scroll + (begin - view_begin);
    case ScrollAlignment::End: return scroll + (end - view_end);
    case ScrollAlignment::Center: return scroll + (begin + size / 2) - (view_begin + view / 2);
    case ScrollAlignment::Nearest:
        if (begin < view_begin || size > view) return scroll + (begin - view_begin);
        if (end > view_end) return scroll + (end - view_end);
        return scroll;
    }
    return scroll;
}
}  // namespace

void Element::ScrollIntoView(const ScrollIntoViewOptions& options) {
    // The end positions are found by scrolling at once, innermost scroller first;
    // smooth scrolling then puts the old positions back and animates towards them.
    std::vector<std::pair<Element*, Vector2f>> before;
    for (Element* scroller = parent_; scroller; scroller = scroller->parent_) {
        const auto& v = scroller->GetComputedValues();
        bool scroll_x = v.overflow_x() != Style::Overflow::Visible;
        bool scroll_y = v.overflow_y() != Style::Overflow::Visible;
        if (!scroll_x && !scroll_y) continue;
        before.push_back({scroller, {scroller->GetScrollLeft(), scroller->GetScrollTop()}});
        Vector2f pos = GetAbsoluteOffset(BoxArea::Border);
        Vector2f size = GetBox().GetSize(BoxArea::Border);
        Vector2f view = scroller->GetAbsoluteOffset(BoxArea::Padding);
        Vector2f view_size = scroller->GetBox().GetSize(BoxArea::Padding) - scroller->layout_.scrollbar_size;
        float top = scroller->GetScrollTop(), left = scroller->GetScrollLeft();
        if (scroll_y) top = AlignScroll(top, pos.y, pos.y + size.y, view.y, view.y + view_size.y, options.vertical);
        if (scroll_x) left = AlignScroll(left, pos.x, pos.x + size.x, view.x, view.x + view_size.x, options.horizontal);
        if (options.behavior == ScrollBehavior::Smooth) {
            // Without events: the animation reports its own steps.
            float max_x = std::max(0.0f, scroller->GetScrollWidth() - scroller->GetClientWidth());
            float max_y = std::max(0.0f, scroller->GetScrollHeight() - scroller->GetClientHeight());
            scroller->layout_.scroll_offset = {std::clamp(left, 0.0f, max_x), std::clamp(top, 0.0f, max_y)};
            if (ElementDocument* doc = scroller->GetOwnerDocument()) doc->DirtyLayout();
        } else {
            scroller->SetScrollTop(top);
            scroller->SetScrollLeft(left);
        }
    }
    if (options.behavior != ScrollBehavior::Smooth) return;
    Context* context = GetContext();
    for (auto& [scroller, old] : before) {
        Vector2f target = scroller->layout_.scroll_offset;
        scroller->layout_.scroll_offset = old;
        if (ElementDocument* doc = scroller->GetOwnerDocument()) doc->DirtyLayout();
        if (context && target != old) context->StartSmoothScroll(scroller, target);
    }
}

void Element::ScrollIntoView(bool align_with_top) {
    ScrollIntoViewOptions options;
    options.vertical = align_with_top ? ScrollAlignment::Start : ScrollAlignment::End;
    options.horizontal = ScrollAlignment::Nearest;
    ScrollIntoView(options);
}

bool Element::IsPointWithinElement(Vector2f point) {
    EnsureLayout(this);
    if (!layout_.laid_out) return false;
    Vector2f local = point;
    if (layout_.has_transform) {
        Matrix4f inverse;
        if (!layout_.transform.Inverse2D(inverse)) return false;
        local = inverse.TransformPoint(point);
    }
    Vector2f pos = layout_.absolute_offset;
    Vector2f size = layout_.box.GetSize(BoxArea::Border);
    return local.x >= pos.x && local.y >= pos.y && local.x < pos.x + size.x && local.y < pos.y + size.y;
}

}  // namespace Rml
