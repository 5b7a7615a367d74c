// Hit-testing: the element under a point, in paint order, through transforms and
// clipping.
#include <algorithm>

#include "layout_engine.h"

namespace Rml {

using namespace layout;

Element* LayoutEngine::HitTest(Element* e, Vector2f point) {
    ElementLayout& L = e->layout_;
    if (!L.laid_out || IsText(e)) return nullptr;
    const ComputedValues& v = e->GetComputedValues();
    if (v.display() == Style::Display::None) return nullptr;
    Vector2f local = point;
    if (L.has_transform) {
        Matrix4f inverse;
        if (!L.transform.Inverse2D(inverse)) return nullptr;
        local = inverse.TransformPoint(point);
    }
    Vector2f pos = L.absolute_offset, size = L.box.GetSize(BoxArea::Border);
    bool inside = local.x >= pos.x && local.y >= pos.y && local.x < pos.x + size.x && local.y < pos.y + size.y;
    bool clip_children = ClipsContent(v) && !inside;
    if (!clip_children) {
        // Internal parts (scroll bars, drop-down boxes) paint above everything else;
        // positioned children above the others, by z-index; later siblings above
        // earlier ones. The topmost hit wins.
        const int dom = e->GetNumChildren(), all = e->GetNumChildren(true);
        for (int i = all - 1; i >= dom; --i)
            if (Element* hit = HitTest(e->GetChild(i), point)) return hit;
        std::vector<Element*> positioned;
        for (int i = 0; i < dom; ++i)
            if (IsPositioned(e->GetChild(i)->GetComputedValues())) positioned.push_back(e->GetChild(i));
        if (!positioned.empty()) {
            std::stable_sort(positioned.begin(), positioned.end(), [](Element* a, Element* b) {
                return a->GetComputedValues().z_index() < b->GetComputedValues().z_index();
            });
            for (auto it = positioned.rbegin(); it != positioned.rend(); ++it)
                if (Element* hit = HitTest(*it, point)) return hit;
        }
        for (int i = dom - 1; i >= 0; --i) {
            Element* child = e->GetChild(i);
            if (IsPositioned(child->GetComputedValues())) continue;
            if (Element* hit = HitTest(child, point)) return hit;
        }
    }
    if (inside && v.pointer_events() != Style::PointerEvents::None && v.visibility() == Style::Visibility::Visible) return e;
    return nullptr;
}

Element* Context::GetElementAtPoint(Vector2f point, const Element* ignore) const {
    ElementDocument* modal = GetTopModalDocument();
    for (auto it = documents_.rbegin(); it != documents_.rend(); ++it) {
        ElementDocument* doc = it->get();
        if (!doc->IsVisible()) continue;
        if (doc->IsLayoutDirty()) doc->UpdateLayout();
        ElementList overlays = GetOverlays(doc);
        for (auto o = overlays.rbegin(); o != overlays.rend(); ++o)
            if (Element* hit = LayoutEngine::HitTest(*o, point); hit && hit != ignore) return hit;
        if (Element* hit = LayoutEngine::HitTest(doc, point); hit && hit != ignore) return hit;
        if (modal == doc) break;
    }
    return nullptr;
}

}  // namespace Rml
