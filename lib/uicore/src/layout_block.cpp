// Boxes: sizes and edges, block flow with margin collapsing, scroll bars and
// scrollable overflow, relative and absolute positioning, intrinsic widths.
#include <algorithm>
#include <cmath>

#include "layout_engine.h"

namespace Rml {

using namespace layout;

namespace {

// Scrollable overflow of a box, relative to its padding box: the margin boxes of its
// children in flow (followed by the box's end padding), and the border boxes of the
// boxes it places with everything they do not clip.
struct Overflow {
    Vector2f in_flow, boxes;  // far corners

    static void Extend(Vector2f& far, Vector2f corner) {
        far.x = std::max(far.x, corner.x);
        far.y = std::max(far.y, corner.y);
    }
    // Adds `e` when `container` placed it, `origin` being the container's border box
    // relative to its padding box. Inline boxes are looked through: their content is
    // placed by the container.
    void Add(Element* container, Element* e, Vector2f origin, bool child) {
        const ElementLayout& L = e->GetLayoutState();
        if (!L.laid_out || L.offset_parent != container) return;
        Vector2f pos = origin + L.relative_offset;
        Vector2f size = L.box.GetSize(BoxArea::Border);
        Extend(boxes, pos + size);
        if (IsText(e)) {
            if (child) Extend(in_flow, pos + size);
            return;
        }
        const ComputedValues& v = e->GetComputedValues();
        if (child && !IsOutOfFlow(v))
            Extend(in_flow, pos + size +
                                Vector2f(L.box.GetEdge(BoxArea::Margin, BoxEdge::Right),
                                         L.box.GetEdge(BoxArea::Margin, BoxEdge::Bottom)));
        if (ClipsContent(v)) return;
        if (!L.memo.box_valid) {  // an inline box
            for (int i = 0; i < e->GetNumChildren(true); ++i) Add(container, e->GetChild(i), origin, false);
            return;
        }
        Extend(boxes, pos + L.overflow_far);
    }
};

}  // namespace

// --- intrinsic sizes -----------------------------------------------------------

float LayoutEngine::IntrinsicWidth(Element* e, bool max_content) {
    auto& memo = e->layout_.memo;
    if (!memo.intrinsic_valid[max_content]) {
        memo.intrinsic[max_content] = ComputeIntrinsicWidth(e, max_content);
        memo.intrinsic_valid[max_content] = true;
    }
    return memo.intrinsic[max_content];
}

float LayoutEngine::ComputeIntrinsicWidth(Element* e, bool max_content) {
    const ComputedValues& v = e->GetComputedValues();
    if (v.display() == Style::Display::None) return 0;
    Edges edges = ComputeEdges(v, 0);
    float outer = edges.Horizontal() + edges.margin[1] + edges.margin[3];
    float specified = ContentSize(v, v.width(), -1, edges.Horizontal());
    float content = 0;
    Vector2f intrinsic;
    float ratio = 0;
    if (specified >= 0) {
        content = specified;
    } else if (e->GetIntrinsicDimensions(intrinsic, ratio)) {
        float height = ContentSize(v, v.height(), -1, edges.Vertical());
        content = height >= 0 && ratio > 0 ? height * ratio : intrinsic.x;
    } else {
        std::vector<Element*> children;
        for (int i = 0; i < e->GetNumChildren(true); ++i) {
            Element* c = e->GetChild(i);
            if (IsScrollbarChild(e, i, c)) continue;
            if (IsText(c) || !IsOutOfFlow(c->GetComputedValues())) children.push_back(c);
        }
        if (IsFlex(v)) {
            bool row =
                v.flex_direction() == Style::FlexDirection::Row || v.flex_direction() == Style::FlexDirection::RowReverse;
            float gap = Resolve(v.column_gap(), -1, 0);
            int n = 0;
            for (Element* c : children) {
                if (!IsText(c) && c->GetComputedValues().display() == Style::Display::None) continue;
                float w = IsText(c) ? IntrinsicInlineWidth({c}, max_content) : IntrinsicWidth(c, max_content);
                if (row && (max_content || v.flex_wrap() == Style::FlexWrap::Nowrap)) content += w + (n ? gap : 0);
                else content = std::max(content, w);
                ++n;
            }
        } else {
            std::vector<Element*> run;
            auto flush = [&] {
                if (!run.empty()) content = std::max(content, IntrinsicInlineWidth(run, max_content));
                run.clear();
            };
            for (Element* c : children) {
                if (IsInlineLevel(c)) {
                    run.push_back(c);
                } else {
                    flush();
                    content = std::max(content, IntrinsicWidth(c, max_content));
                }
            }
            flush();
        }
    }
    float min = ContentSize(v, v.min_width(), -1, edges.Horizontal());
    float max = ContentSize(v, v.max_width(), -1, edges.Horizontal());
    return Clamp(content, std::max(min, 0.0f), max) + outer;
}

// --- boxes -----------------------------------------------------------------------

Element* LayoutEngine::ContainingBlockFor(Element* e) const {
    for (Element* p = e->GetParentNode(); p; p = p->GetParentNode()) {
        if (!p->GetParentNode()) return p;  // the document
        const ComputedValues& v = p->GetComputedValues();
        if (IsPositioned(v) || v.transform()) return p;
    }
    return nullptr;
}

void LayoutEngine::LayoutBox(Element* e, const Constraints& c) {
    const ComputedValues& v = e->GetComputedValues();
    ElementLayout& L = e->layout_;
    // The same box under the same constraints in this pass: the result stands.
    const float key[5] = {c.cb_width, c.cb_height, c.forced_width, c.forced_height, c.available_width};
    const void* absolute_list = absolute_stack_.empty() ? nullptr : absolute_stack_.back();
    if (L.memo.box_valid && std::equal(key, key + 5, L.memo.constraints) && L.memo.shrink_to_fit == c.shrink_to_fit &&
        L.memo.absolute_list == absolute_list)
        return;
    Edges edges = ComputeEdges(v, c.cb_width);
    float h_edges = edges.Horizontal(), v_edges = edges.Vertical();

    float min_w = std::max(0.0f, ContentSize(v, v.min_width(), c.cb_width, h_edges));
    float max_w = ContentSize(v, v.max_width(), c.cb_width, h_edges);
    float min_h = std::max(0.0f, ContentSize(v, v.min_height(), c.cb_height, v_edges));
    float max_h = ContentSize(v, v.max_height(), c.cb_height, v_edges);

    // Width. Pictures take their own size, or keep their aspect ratio to a given height.
    Vector2f intrinsic;
    float ratio = 0;
    bool replaced = e->GetIntrinsicDimensions(intrinsic, ratio);
    float width = ContentSize(v, v.width(), c.cb_width, h_edges);
    bool width_auto = width < 0;
    if (c.forced_width >= 0) {
        width = std::max(0.0f, c.forced_width - h_edges);
        width_auto = false;
    } else if (width_auto && replaced) {
        float h = c.forced_height >= 0 ? std::max(0.0f, c.forced_height - v_edges)
                                       : ContentSize(v, v.height(), c.cb_height, v_edges);
        width = h >= 0 && ratio > 0 ? h * ratio : intrinsic.x;
    } else if (width_auto) {
        float margins = edges.margin[1] + edges.margin[3];
        if (c.shrink_to_fit) {
            float avail = (c.available_width >= 0 ? c.available_width : c.cb_width) - margins - h_edges;
            float min_content = IntrinsicWidth(e, false) - margins - h_edges;
            float max_content = IntrinsicWidth(e, true) - margins - h_edges;
            width = std::min(std::max(min_content, avail), max_content);
        } else {
            width = c.cb_width - margins - h_edges;
        }
    }
    if (c.forced_width < 0) width = Clamp(width, min_w, max_w);
    width = std::max(0.0f, width);

    // Block-level boxes with auto horizontal margins are centred in their containing
    // block, once the width is resolved (an auto width may still be held back by
    // max-width). Auto margins never go below zero when the box is too wide.
    if (!c.shrink_to_fit && c.forced_width < 0) {
        float free = std::max(0.0f, c.cb_width - width - h_edges - edges.margin[1] - edges.margin[3]);
        if (edges.margin_auto[1] && edges.margin_auto[3]) {
            edges.margin[1] += free / 2;
            edges.margin[3] += free / 2;
        } else if (edges.margin_auto[3]) {
            edges.margin[3] += free;
        } else if (edges.margin_auto[1]) {
            edges.margin[1] += free;
        }
    }

    // Height (definite when specified against a definite containing block, or forced).
    float height = ContentSize(v, v.height(), c.cb_height, v_edges);
    if (c.forced_height >= 0) height = std::max(0.0f, c.forced_height - v_edges);
    else if (height >= 0) height = Clamp(height, min_h, max_h);
    else if (replaced) height = Clamp(ratio > 0 ? width / ratio : intrinsic.y, min_h, max_h);

    StoreEdges(L.box, edges);

    // Children (positioned containers collect their absolute descendants).
    std::vector<PendingAbsolute> pending;
    bool positioned = IsPositioned(v) || v.transform() || !e->GetParentNode();
    if (positioned) absolute_stack_.push_back(&pending);

    // Scroll bars take their room from the content box. With overflow "auto" a bar
    // shows only while the content overflows: the first pass assumes the bars of the
    // last layout, and when the content proves them wrong the children are laid out
    // again with or without them. Each bar changes at most once, so this ends.
    const bool may_scroll = Scrolls(v.overflow_x()) || Scrolls(v.overflow_y());
    bool bar_x =
        v.overflow_x() == Style::Overflow::Scroll || (v.overflow_x() == Style::Overflow::Auto && L.scrollbar_size.y > 0);
    bool bar_y =
        v.overflow_y() == Style::Overflow::Scroll || (v.overflow_y() == Style::Overflow::Auto && L.scrollbar_size.x > 0);
    bool added_x = false, added_y = false, dropped_x = false, dropped_y = false;
    std::vector<size_t> pending_sizes;
    if (may_scroll)
        for (auto* list : absolute_stack_) pending_sizes.push_back(list->size());
    Vector2f padding_origin{edges.border[3], edges.border[0]};
    Vector2f room;
    float used_height = 0, used_width = width;
    float box_height = height;
    for (int pass = 0;; ++pass) {
        room = may_scroll ? ScrollbarRoom(e, bar_x, bar_y) : Vector2f();
        float child_width = std::max(0.0f, width - room.x);
        float child_height = height < 0 ? -1.0f : std::max(0.0f, height - room.y);
        used_height = 0;
        used_width = child_width;
        L.baseline = -1;
        L.last_baseline = -1;
        if (IsFlex(v)) {
            LayoutFlexChildren(e, child_width, child_height, std::max(0.0f, min_h - room.y),
                               max_h < 0 ? max_h : std::max(0.0f, max_h - room.y), used_width, used_height, false);
        } else {
            LayoutBlockChildren(e, child_width, child_height, used_height);
        }
        box_height = height < 0 ? Clamp(used_height + room.y, min_h, max_h) : height;
        L.box.SetContent({width, box_height});

        // Scrollable overflow, relative to the padding box: the margin boxes of the
        // children placed here and the border boxes of their descendants.
        Overflow overflow;
        for (int i = 0; i < e->GetNumChildren(true); ++i)
            if (!IsScrollbarChild(e, i, e->GetChild(i))) overflow.Add(e, e->GetChild(i), Vector2f() - padding_origin, true);
        Vector2f client{width - room.x + edges.padding[1] + edges.padding[3],
                        box_height - room.y + edges.padding[0] + edges.padding[2]};
        L.scrollable_size = {std::max({overflow.in_flow.x + edges.padding[1], overflow.boxes.x, client.x}),
                             std::max({overflow.in_flow.y + edges.padding[2], overflow.boxes.y, client.y})};
        L.overflow_far = overflow.boxes + padding_origin;
        Overflow::Extend(L.overflow_far, L.box.GetSize(BoxArea::Border));
        if (!may_scroll || pass == 2) break;
        bool need_x =
            Scrolls(v.overflow_x()) && (v.overflow_x() == Style::Overflow::Scroll || L.scrollable_size.x > client.x + 0.5f);
        bool need_y =
            Scrolls(v.overflow_y()) && (v.overflow_y() == Style::Overflow::Scroll || L.scrollable_size.y > client.y + 0.5f);
        need_x = (need_x || added_x) && !dropped_x;
        need_y = (need_y || added_y) && !dropped_y;
        if (need_x == bar_x && need_y == bar_y) break;
        added_x = added_x || (need_x && !bar_x);
        added_y = added_y || (need_y && !bar_y);
        dropped_x = dropped_x || (bar_x && !need_x);
        dropped_y = dropped_y || (bar_y && !need_y);
        bar_x = need_x;
        bar_y = need_y;
        // The next pass queues the absolutely positioned descendants again.
        for (size_t i = 0; i < pending_sizes.size(); ++i) absolute_stack_[i]->resize(pending_sizes[i]);
    }
    L.scrollbar_size = room;

    if (positioned) {
        absolute_stack_.pop_back();
        for (const PendingAbsolute& p : pending) LayoutAbsolute(e, p);
        // Absolutely positioned descendants also extend the scrollable area.
        Overflow overflow{{}, L.scrollable_size};
        for (const PendingAbsolute& p : pending) overflow.Add(e, p.element, Vector2f() - padding_origin, false);
        L.scrollable_size = overflow.boxes;
        Overflow::Extend(L.overflow_far, overflow.boxes + padding_origin);
    }
    if (may_scroll) LayoutScrollbars(e, bar_x, bar_y);
    L.laid_out = true;
    L.memo.box_valid = true;
    std::copy(key, key + 5, L.memo.constraints);
    L.memo.shrink_to_fit = c.shrink_to_fit;
    L.memo.absolute_list = absolute_list;
}

// --- scroll bars ---------------------------------------------------------------------

namespace {
// A part's border-box size along one axis from its width or height; `fallback`
// when that is auto.
float PartSize(Element* part, bool along_width, float fallback) {
    const ComputedValues& v = part->GetComputedValues();
    Edges edges = ComputeEdges(v, 0);
    float e = along_width ? edges.Horizontal() : edges.Vertical();
    float size = ContentSize(v, along_width ? v.width() : v.height(), -1, e);
    if (size < 0) return fallback;
    return size + e;
}
}  // namespace

Vector2f LayoutEngine::ScrollbarRoom(Element* e, bool horizontal, bool vertical) {
    Vector2f room;
    if (vertical)
        if (Element* bar = detail::GetScrollbar(e, true, true)) room.x = PartSize(bar, true, 0);
    if (horizontal)
        if (Element* bar = detail::GetScrollbar(e, false, true)) room.y = PartSize(bar, false, 0);
    return room;
}

void LayoutEngine::PlacePart(Element* parent, Element* part, Vector2f position, Vector2f size) {
    Constraints c;
    c.cb_width = size.x;
    c.cb_height = size.y;
    c.forced_width = std::max(0.0f, size.x);
    c.forced_height = std::max(0.0f, size.y);
    LayoutBox(part, c);
    part->layout_.offset_parent = parent;
    part->layout_.relative_offset = position;
}

void LayoutEngine::LayoutScrollbars(Element* e, bool horizontal, bool vertical) {
    ElementLayout& L = e->layout_;
    Vector2f padding_pos = L.box.GetPosition(BoxArea::Padding);
    Vector2f client = L.box.GetSize(BoxArea::Padding) - L.scrollbar_size;
    Vector2f max_scroll{std::max(0.0f, L.scrollable_size.x - client.x), std::max(0.0f, L.scrollable_size.y - client.y)};
    for (bool along_y : {true, false}) {
        Element* bar = detail::GetScrollbar(e, along_y, false);
        if (!bar) continue;
        auto hide = [](Element* x, auto&& self) -> void {
            x->layout_.laid_out = false;
            for (int i = 0; i < x->GetNumChildren(true); ++i) self(x->GetChild(i), self);
        };
        if (!(along_y ? vertical : horizontal)) {
            hide(bar, hide);
            continue;
        }
        // Work in (main, cross) coordinates: main runs along the bar.
        auto vec = [&](float main, float cross) { return along_y ? Vector2f(cross, main) : Vector2f(main, cross); };
        float thickness = along_y ? L.scrollbar_size.x : L.scrollbar_size.y;
        float length = along_y ? client.y : client.x;
        PlacePart(e, bar, padding_pos + (along_y ? Vector2f(client.x, 0) : Vector2f(0, client.y)), vec(length, thickness));
        bar->layout_.fixed_in_scroll = true;

        Vector2f inner_pos = bar->layout_.box.GetPosition(BoxArea::Content);
        Vector2f inner = bar->layout_.box.GetSize(BoxArea::Content);
        float inner_len = along_y ? inner.y : inner.x, inner_thick = along_y ? inner.x : inner.y;
        Element* track = detail::GetScrollbarPart(bar, detail::ScrollbarPart::Track);
        Element* knob = detail::GetScrollbarPart(bar, detail::ScrollbarPart::Bar);
        Element* dec = detail::GetScrollbarPart(bar, detail::ScrollbarPart::ArrowDec);
        Element* inc = detail::GetScrollbarPart(bar, detail::ScrollbarPart::ArrowInc);
        auto cross_size = [&](Element* part) { return std::min(inner_thick, PartSize(part, along_y, inner_thick)); };
        float dec_len = dec ? std::min(inner_len, PartSize(dec, !along_y, 0)) : 0;
        float inc_len = inc ? std::min(inner_len - dec_len, PartSize(inc, !along_y, 0)) : 0;
        float track_len = std::max(0.0f, inner_len - dec_len - inc_len);
        if (dec) PlacePart(bar, dec, inner_pos, vec(dec_len, cross_size(dec)));
        if (inc) PlacePart(bar, inc, inner_pos + vec(inner_len - inc_len, 0), vec(inc_len, cross_size(inc)));
        if (track) PlacePart(bar, track, inner_pos + vec(dec_len, 0), vec(track_len, cross_size(track)));
        if (knob) {
            // The bar shows the visible share of the content, at least its minimum length.
            float scrollable = along_y ? L.scrollable_size.y : L.scrollable_size.x;
            float visible = along_y ? client.y : client.x;
            float range = along_y ? max_scroll.y : max_scroll.x;
            float scroll = std::clamp(along_y ? L.scroll_offset.y : L.scroll_offset.x, 0.0f, range);
            const ComputedValues& kv = knob->GetComputedValues();
            Edges ke = ComputeEdges(kv, 0);
            float main_edges = along_y ? ke.Vertical() : ke.Horizontal();
            float min_len =
                std::max(0.0f, ContentSize(kv, along_y ? kv.min_height() : kv.min_width(), track_len, main_edges)) +
                main_edges;
            float knob_len = PartSize(knob, !along_y, scrollable > 0 ? track_len * visible / scrollable : track_len);
            knob_len = std::min(track_len, std::max(knob_len, min_len));
            float offset = range > 0 ? (track_len - knob_len) * scroll / range : 0;
            PlacePart(bar, knob, inner_pos + vec(dec_len + offset, 0), vec(knob_len, cross_size(knob)));
        }
    }
}

void LayoutEngine::PlaceRelative(Element* e, float cb_width, float cb_height) {
    const ComputedValues& v = e->GetComputedValues();
    if (v.position() != Style::Position::Relative) return;
    float dx = Resolve(v.left(), cb_width, NAN), dy = Resolve(v.top(), cb_height, NAN);
    if (std::isnan(dx)) dx = -Resolve(v.right(), cb_width, 0);
    if (std::isnan(dy)) dy = -Resolve(v.bottom(), cb_height, 0);
    e->layout_.relative_offset += Vector2f(dx, dy);
}

void LayoutEngine::LayoutBlockChildren(Element* e, float content_width, float content_height, float& used_height) {
    const Box& box = e->layout_.box;
    Vector2f origin{box.GetEdge(BoxArea::Border, BoxEdge::Left) + box.GetEdge(BoxArea::Padding, BoxEdge::Left),
                    box.GetEdge(BoxArea::Border, BoxEdge::Top) + box.GetEdge(BoxArea::Padding, BoxEdge::Top)};
    float y = 0;
    float previous_margin = 0;  // bottom margin of the previous block, for collapsing
    bool have_previous = false;
    std::vector<Element*> run;

    auto flush_run = [&] {
        if (run.empty()) return;
        bool blank = true;
        for (Element* r : run)
            if (auto* t = AsText(r)) {
                for (char ch : t->GetText()) blank = blank && std::isspace(static_cast<unsigned char>(ch));
            } else {
                blank = false;
            }
        if (blank) {
            for (Element* r : run) {
                r->layout_ = ElementLayout{r->layout_.box, {}, e, {}, r->layout_.scroll_offset, {}, {}, true};
                AsText(r)->lines_.clear();
                r->layout_.box.SetContent({0, 0});
                r->layout_.relative_offset = origin + Vector2f(0, y);
            }
            run.clear();
            return;
        }
        if (have_previous) y += previous_margin;
        have_previous = false;
        previous_margin = 0;
        float h = LayoutInlineRun(e, run, origin + Vector2f(0, y), content_width);
        y += h;
        run.clear();
    };

    for (int i = 0; i < e->GetNumChildren(true); ++i) {
        Element* child = e->GetChild(i);
        if (IsScrollbarChild(e, i, child)) continue;
        if (IsText(child)) {
            run.push_back(child);
            continue;
        }
        const ComputedValues& cv = child->GetComputedValues();
        if (cv.display() == Style::Display::None) {
            continue;
        }
        if (IsOutOfFlow(cv)) {
            if (!absolute_stack_.empty())
                absolute_stack_.back()->push_back(
                    {child, e, origin + Vector2f(0, y + (have_previous ? previous_margin : 0))});
            continue;
        }
        if (IsInlineLevel(child)) {
            run.push_back(child);
            continue;
        }
        flush_run();
        Constraints c;
        c.cb_width = content_width;
        c.cb_height = content_height;
        LayoutBox(child, c);
        const Box& cb = child->layout_.box;
        float mt = cb.GetEdge(BoxArea::Margin, BoxEdge::Top), mb = cb.GetEdge(BoxArea::Margin, BoxEdge::Bottom);
        // Adjacent vertical margins of siblings collapse.
        float collapsed = have_previous ? (mt >= 0 && previous_margin >= 0 ? std::max(mt, previous_margin)
                                           : mt < 0 && previous_margin < 0 ? std::min(mt, previous_margin)
                                                                           : mt + previous_margin)
                                        : mt;
        y += collapsed;
        child->layout_.offset_parent = e;
        child->layout_.relative_offset = origin + Vector2f(cb.GetEdge(BoxArea::Margin, BoxEdge::Left), y);
        if (e->layout_.baseline < 0 && child->layout_.baseline >= 0)
            e->layout_.baseline = child->layout_.relative_offset.y + child->layout_.baseline;
        if (child->layout_.last_baseline >= 0)
            e->layout_.last_baseline = child->layout_.relative_offset.y + child->layout_.last_baseline;
        PlaceRelative(child, content_width, content_height);
        y += cb.GetSize(BoxArea::Border).y;
        previous_margin = mb;
        have_previous = true;
    }
    flush_run();
    if (have_previous) y += previous_margin;
    used_height = y;
}

void LayoutEngine::LayoutAbsolute(Element* container, const PendingAbsolute& p) {
    Element* e = p.element;
    const ComputedValues& v = e->GetComputedValues();
    const Box& cbox = container->layout_.box;
    Vector2f padding_size = cbox.GetSize(BoxArea::Padding);
    Vector2f padding_origin = cbox.GetPosition(BoxArea::Padding);
    if (!container->GetParentNode() && context_) {
        // The document's initial containing block is the context's area.
        padding_size = Vector2f(float(context_->GetDimensions().x), float(context_->GetDimensions().y));
        padding_origin = {0, 0};
    }
    float cb_w = padding_size.x, cb_h = padding_size.y;
    float left = Resolve(v.left(), cb_w, NAN), right = Resolve(v.right(), cb_w, NAN);
    float top = Resolve(v.top(), cb_h, NAN), bottom = Resolve(v.bottom(), cb_h, NAN);
    Edges edges = ComputeEdges(v, cb_w);

    Constraints c;
    c.cb_width = cb_w;
    c.cb_height = cb_h;
    bool width_auto = v.width().type == LPA::Auto;
    bool height_auto = v.height().type == LPA::Auto;
    if (width_auto) {
        if (!std::isnan(left) && !std::isnan(right)) {
            c.forced_width = std::max(0.0f, cb_w - left - right - edges.margin[1] - edges.margin[3]);
            float min_w = std::max(0.0f, ContentSize(v, v.min_width(), cb_w, edges.Horizontal())) + edges.Horizontal();
            float max_w = ContentSize(v, v.max_width(), cb_w, edges.Horizontal());
            c.forced_width = Clamp(c.forced_width, min_w, max_w < 0 ? -1 : max_w + edges.Horizontal());
        } else {
            c.shrink_to_fit = true;
            c.available_width = cb_w - (std::isnan(left) ? 0 : left) - (std::isnan(right) ? 0 : right);
        }
    }
    if (height_auto && !std::isnan(top) && !std::isnan(bottom)) {
        c.forced_height = std::max(0.0f, cb_h - top - bottom - edges.margin[0] - edges.margin[2]);
        float min_h = std::max(0.0f, ContentSize(v, v.min_height(), cb_h, edges.Vertical())) + edges.Vertical();
        float max_h = ContentSize(v, v.max_height(), cb_h, edges.Vertical());
        c.forced_height = Clamp(c.forced_height, min_h, max_h < 0 ? -1 : max_h + edges.Vertical());
    }
    LayoutBox(e, c);
    Box& box = e->layout_.box;
    Vector2f size = box.GetSize(BoxArea::Border);

    // Auto margins centre a box whose insets and size are all given.
    float ml = edges.margin[3], mr = edges.margin[1], mt = edges.margin[0], mb = edges.margin[2];
    if (!std::isnan(left) && !std::isnan(right) && !width_auto) {
        float free = cb_w - left - right - size.x - (edges.margin_auto[3] ? 0 : ml) - (edges.margin_auto[1] ? 0 : mr);
        if (edges.margin_auto[3] && edges.margin_auto[1]) ml = mr = free / 2;
        else if (edges.margin_auto[3]) ml = free;
        else if (edges.margin_auto[1]) mr = free;
    }
    if (!std::isnan(top) && !std::isnan(bottom) && !height_auto) {
        float free = cb_h - top - bottom - size.y - (edges.margin_auto[0] ? 0 : mt) - (edges.margin_auto[2] ? 0 : mb);
        if (edges.margin_auto[0] && edges.margin_auto[2]) mt = mb = free / 2;
        else if (edges.margin_auto[0]) mt = free;
        else if (edges.margin_auto[2]) mb = free;
    }
    box.SetEdge(BoxArea::Margin, BoxEdge::Left, ml);
    box.SetEdge(BoxArea::Margin, BoxEdge::Right, mr);
    box.SetEdge(BoxArea::Margin, BoxEdge::Top, mt);
    box.SetEdge(BoxArea::Margin, BoxEdge::Bottom, mb);

    // The static position, converted into the container's coordinates.
    Vector2f static_pos = p.static_position;
    if (p.flex_static) {
        Vector2f outer = size + Vector2f(edges.margin[1] + edges.margin[3], edges.margin[0] + edges.margin[2]);
        static_pos += FlexStaticOffset(p.static_parent, e, outer);
    }
    for (Element* s = p.static_parent; s && s != container; s = s->layout_.offset_parent)
        static_pos += s->layout_.relative_offset;
    Vector2f pos;
    if (!std::isnan(left)) pos.x = padding_origin.x + left + ml;
    else if (!std::isnan(right)) pos.x = padding_origin.x + cb_w - right - mr - size.x;
    else pos.x = static_pos.x + ml;
    if (!std::isnan(top)) pos.y = padding_origin.y + top + mt;
    else if (!std::isnan(bottom)) pos.y = padding_origin.y + cb_h - bottom - mb - size.y;
    else pos.y = static_pos.y + mt;
    e->layout_.offset_parent = container;
    e->layout_.relative_offset = pos;
}

}  // namespace Rml
