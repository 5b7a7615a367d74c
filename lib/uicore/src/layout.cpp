// The layout pass over a document: styles first, then the boxes from the root,
// then context coordinates with scroll offsets and transforms.
#include <algorithm>

#include "layout_engine.h"

namespace Rml {

using namespace layout;

void LayoutEngine::ResetLayout(Element* e) {
    Vector2f scroll = e->layout_.scroll_offset, bars = e->layout_.scrollbar_size;
    e->layout_ = ElementLayout();
    e->layout_.scroll_offset = scroll;
    e->layout_.scrollbar_size = bars;  // where to start looking for scroll bars
    for (int i = 0; i < e->GetNumChildren(true); ++i) ResetLayout(e->GetChild(i));
}

void LayoutEngine::LayoutDocument(ElementDocument* document) {
    Vector2f viewport =
        context_ ? Vector2f(float(context_->GetDimensions().x), float(context_->GetDimensions().y)) : Vector2f(0, 0);
    // Everything starts not laid out; LayoutBox marks what it reaches.
    ResetLayout(document);
    if (document->GetComputedValues().display() == Style::Display::None) return;
    Constraints c;
    c.cb_width = viewport.x;
    c.cb_height = viewport.y;
    LayoutBox(document, c);
    const Box& box = document->layout_.box;
    document->layout_.relative_offset = {box.GetEdge(BoxArea::Margin, BoxEdge::Left),
                                         box.GetEdge(BoxArea::Margin, BoxEdge::Top)};
    Finalise(document, {0, 0}, Matrix4f(), false);
}

void LayoutEngine::Finalise(Element* e, Vector2f, const Matrix4f& parent_transform, bool parent_has_transform) {
    ElementLayout& L = e->layout_;
    if (!L.laid_out) {
        for (int i = 0; i < e->GetNumChildren(true); ++i) e->GetChild(i)->layout_.laid_out = false;
        return;
    }
    // Keep scroll positions inside the scrollable range.
    Vector2f client = L.box.GetSize(BoxArea::Padding) - L.scrollbar_size;
    L.scroll_offset.x = std::clamp(L.scroll_offset.x, 0.0f, std::max(0.0f, L.scrollable_size.x - client.x));
    L.scroll_offset.y = std::clamp(L.scroll_offset.y, 0.0f, std::max(0.0f, L.scrollable_size.y - client.y));

    Element* op = L.offset_parent;
    L.absolute_offset = op ? op->layout_.absolute_offset + L.relative_offset : L.relative_offset;
    if (op && !L.fixed_in_scroll) L.absolute_offset -= op->layout_.scroll_offset;

    const ComputedValues& v = e->GetComputedValues();
    L.transform = parent_transform;
    L.has_transform = parent_has_transform;
    if (v.transform() && v.transform()->GetNumPrimitives() > 0) {
        Vector2f size = L.box.GetSize(BoxArea::Border);
        Vector2f origin = L.absolute_offset +
                          Vector2f(Resolve(v.transform_origin_x(), size.x, 0), Resolve(v.transform_origin_y(), size.y, 0));
        float dp = e->GetContext() ? e->GetContext()->GetDensityIndependentPixelRatio() : 1.0f;
        Matrix4f local = Matrix4f::Translate(origin.x, origin.y) * v.transform()->ToMatrix(size, dp, v.font_size()) *
                         Matrix4f::Translate(-origin.x, -origin.y);
        L.transform = parent_transform * local;
        L.has_transform = true;
    }
    for (int i = 0; i < e->GetNumChildren(true); ++i)
        Finalise(e->GetChild(i), L.absolute_offset, L.transform, L.has_transform);
}

void ElementDocument::UpdateLayout() {
    // Styles first, so that computing them during layout changes nothing.
    UpdateStyles();
    layout_dirty_ = false;
    LayoutEngine engine(context_);
    engine.LayoutDocument(this);
    layout_dirty_ = false;
}

}  // namespace Rml
