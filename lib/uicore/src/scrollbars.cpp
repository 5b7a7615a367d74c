// Scroll bars. An element whose overflow is "auto" (when its content overflows)
// or "scroll" shows "scrollbarvertical" and "scrollbarhorizontal" internal
// children; each holds a "slidertrack", a "sliderbar" (the draggable thumb) and
// the arrows "sliderarrowdec" and "sliderarrowinc". Layout places them (the bar's
// length shows the visible share of the content); this file makes them and turns
// presses and drags on them into scroll positions of their element:
// - dragging the bar moves the content with the pointer;
// - pressing the track before or after the bar scrolls by one page;
// - pressing an arrow scrolls by one line.
#include <algorithm>

#include "internal.h"

namespace Rml {

namespace {

constexpr float kLineStep = 40.0f;
const char* const kPartTags[] = {"slidertrack", "sliderbar", "sliderarrowdec", "sliderarrowinc"};

class ElementScrollbar : public Element {
public:
    explicit ElementScrollbar(bool vertical)
        : Element(vertical ? "scrollbarvertical" : "scrollbarhorizontal"), vertical_(vertical), drag_listener_(this) {
        for (const char* tag : kPartTags) AppendChild(std::make_unique<Element>(tag));
        AddEventListener(EventId::Dragstart, &drag_listener_);
        AddEventListener(EventId::Drag, &drag_listener_);
        AddEventListener(EventId::Dragend, &drag_listener_);
    }

    void ProcessDefaultAction(Event& event) override {
        if (event.GetId() != EventId::Mousedown || event.GetParameter<int>("button", 0) != 0) return;
        Element* scrolled = GetParentNode();
        if (!scrolled) return;
        float mouse = Main(MousePosition(event));
        switch (PartOf(event.GetTargetElement())) {
        case detail::ScrollbarPart::Bar:
            grab_ = mouse - Main(Part(detail::ScrollbarPart::Bar)->GetAbsoluteOffset(BoxArea::Border));
            grabbing_ = true;
            break;
        case detail::ScrollbarPart::Track: {
            Element* bar = Part(detail::ScrollbarPart::Bar);
            float start = Main(bar->GetAbsoluteOffset(BoxArea::Border));
            float page = vertical_ ? scrolled->GetClientHeight() : scrolled->GetClientWidth();
            if (mouse < start) ScrollBy(-page);
            else if (mouse >= start + Main(bar->GetBox().GetSize(BoxArea::Border))) ScrollBy(page);
            break;
        }
        case detail::ScrollbarPart::ArrowDec: ScrollBy(-kLineStep); break;
        case detail::ScrollbarPart::ArrowInc: ScrollBy(kLineStep); break;
        }
    }

private:
    class DragListener : public EventListener {
    public:
        explicit DragListener(ElementScrollbar* owner) : owner_(owner) {}
        void ProcessEvent(Event& event) override { owner_->OnDrag(event); }

    private:
        ElementScrollbar* owner_;
    };

    float Main(Vector2f v) const { return vertical_ ? v.y : v.x; }
    static Vector2f MousePosition(const Event& event) {
        return {event.GetParameter<float>("mouse_x", 0), event.GetParameter<float>("mouse_y", 0)};
    }
    Element* Part(detail::ScrollbarPart part) { return detail::GetScrollbarPart(this, part); }

    // Which part an event target belongs to; Track for the scroll bar itself.
    detail::ScrollbarPart PartOf(Element* target) {
        for (Element* e = target; e && e != this; e = e->GetParentNode())
            if (e->GetParentNode() == this)
                for (int i = 0; i < 4; ++i)
                    if (e == Part(static_cast<detail::ScrollbarPart>(i))) return static_cast<detail::ScrollbarPart>(i);
        return detail::ScrollbarPart::Track;
    }

    void ScrollBy(float delta) {
        Element* scrolled = GetParentNode();
        if (!scrolled) return;
        if (Context* context = GetContext()) context->CancelSmoothScroll(scrolled);
        if (vertical_) scrolled->SetScrollTop(scrolled->GetScrollTop() + delta);
        else scrolled->SetScrollLeft(scrolled->GetScrollLeft() + delta);
    }

    // The bar follows the pointer: its start stays `grab_` pixels before the pointer.
    void OnDrag(Event& event) {
        if (event.GetTargetElement() != Part(detail::ScrollbarPart::Bar)) return;
        if (event.GetId() == EventId::Dragend) {
            grabbing_ = false;
            return;
        }
        Element* scrolled = GetParentNode();
        Element* track = Part(detail::ScrollbarPart::Track);
        Element* bar = Part(detail::ScrollbarPart::Bar);
        if (!grabbing_ || !scrolled || !track || !bar) return;
        float travel = Main(track->GetBox().GetSize(BoxArea::Border)) - Main(bar->GetBox().GetSize(BoxArea::Border));
        float range = vertical_ ? scrolled->GetScrollHeight() - scrolled->GetClientHeight()
                                : scrolled->GetScrollWidth() - scrolled->GetClientWidth();
        if (travel <= 0 || range <= 0) return;
        float offset = Main(MousePosition(event)) - grab_ - Main(track->GetAbsoluteOffset(BoxArea::Border));
        float scroll = std::clamp(offset / travel, 0.0f, 1.0f) * range;
        if (Context* context = GetContext()) context->CancelSmoothScroll(scrolled);
        if (vertical_) scrolled->SetScrollTop(scroll);
        else scrolled->SetScrollLeft(scroll);
    }

    bool vertical_;
    bool grabbing_ = false;
    float grab_ = 0;
    DragListener drag_listener_;
};

}  // namespace

namespace detail {

bool IsScrollbar(const Element* element) { return dynamic_cast<const ElementScrollbar*>(element) != nullptr; }

Element* GetScrollbar(Element* element, bool vertical, bool create) {
    const char* tag = vertical ? "scrollbarvertical" : "scrollbarhorizontal";
    for (int i = element->GetNumChildren(); i < element->GetNumChildren(true); ++i) {
        Element* child = element->GetChild(i);
        if (child->GetTagName() == tag && IsScrollbar(child)) return child;
    }
    if (!create) return nullptr;
    return element->AppendChild(std::make_unique<ElementScrollbar>(vertical), false);
}

Element* GetScrollbarPart(Element* scrollbar, ScrollbarPart part) {
    Element* child = scrollbar->GetChild(static_cast<int>(part));
    return child && child->GetTagName() == kPartTags[static_cast<int>(part)] ? child : nullptr;
}

}  // namespace detail
}  // namespace Rml
