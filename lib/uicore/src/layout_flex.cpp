// Flexbox: flex lines, flexible lengths, alignment on both axes, and where a flex
// container places an absolutely positioned child with no insets.
#include <algorithm>
#include <cmath>

#include "layout_engine.h"

namespace Rml {

using namespace layout;

void LayoutEngine::LayoutFlexChildren(Element* e, float content_width, float content_height, float min_h, float max_h,
                                      float& used_width, float& used_height, bool) {
    const ComputedValues& v = e->GetComputedValues();
    const Box& box = e->layout_.box;
    Vector2f origin = box.GetPosition(BoxArea::Content);
    const bool row =
        v.flex_direction() == Style::FlexDirection::Row || v.flex_direction() == Style::FlexDirection::RowReverse;
    const bool reverse =
        v.flex_direction() == Style::FlexDirection::RowReverse || v.flex_direction() == Style::FlexDirection::ColumnReverse;
    const bool wrap = v.flex_wrap() != Style::FlexWrap::Nowrap;

    float main_size = row ? content_width : content_height;  // < 0: indefinite
    float cross_size = row ? content_height : content_width;
    float main_gap = row ? Resolve(v.column_gap(), content_width, 0) : Resolve(v.row_gap(), content_height, 0);
    float cross_gap = row ? Resolve(v.row_gap(), content_height, 0) : Resolve(v.column_gap(), content_width, 0);
    // For a column with indefinite height, the main size is bounded by min/max height.
    float main_min = row ? 0 : min_h, main_max = row ? -1 : max_h;

    struct Item {
        Element* e;
        Edges edges;
        float main_edges = 0, cross_edges = 0;  // padding + border
        float margin_main[2] = {}, margin_cross[2] = {};
        bool auto_main[2] = {}, auto_cross[2] = {};
        float base = 0, hypo = 0, target = 0, min = 0, max = -1;
        bool frozen = false;
        float cross = 0;  // border box
        float baseline = 0;
        Style::AlignItems align = Style::AlignItems::Stretch;
        bool cross_auto = true;
        float pos_main = 0, pos_cross = 0;
        bool text = false;
        bool stretched = false;  // the cross size came from the line, not from the item
    };
    // Shrinking is shared by the flex base size of the content box: padding and
    // borders are kept, not shrunk.
    auto inner_base = [](const Item& it) { return std::max(0.0f, it.base - it.main_edges); };
    std::vector<Item> items;
    for (int i = 0; i < e->GetNumChildren(true); ++i) {
        Element* child = e->GetChild(i);
        if (IsScrollbarChild(e, i, child)) continue;
        Item it;
        it.e = child;
        it.text = IsText(child);
        const ComputedValues& cv = child->GetComputedValues();
        if (it.text) {
            bool blank = true;
            for (char ch : static_cast<ElementText*>(child)->GetText())
                blank = blank && std::isspace(static_cast<unsigned char>(ch));
            if (blank) continue;
        } else {
            if (cv.display() == Style::Display::None) continue;
            if (IsOutOfFlow(cv)) {
                if (!absolute_stack_.empty()) absolute_stack_.back()->push_back({child, e, origin, true});
                continue;
            }
        }
        it.edges = it.text ? Edges() : ComputeEdges(cv, content_width);
        const int ms = row ? 3 : 0, me = row ? 1 : 2, cs = row ? 0 : 3, ce = row ? 2 : 1;
        it.margin_main[0] = it.edges.margin[ms];
        it.margin_main[1] = it.edges.margin[me];
        it.margin_cross[0] = it.edges.margin[cs];
        it.margin_cross[1] = it.edges.margin[ce];
        it.auto_main[0] = it.edges.margin_auto[ms];
        it.auto_main[1] = it.edges.margin_auto[me];
        it.auto_cross[0] = it.edges.margin_auto[cs];
        it.auto_cross[1] = it.edges.margin_auto[ce];
        if (reverse) {
            // The main-start side of a reversed container is its right (bottom) side.
            std::swap(it.margin_main[0], it.margin_main[1]);
            std::swap(it.auto_main[0], it.auto_main[1]);
        }
        it.main_edges = row ? it.edges.Horizontal() : it.edges.Vertical();
        it.cross_edges = row ? it.edges.Vertical() : it.edges.Horizontal();
        Style::AlignSelf self = it.text ? Style::AlignSelf::Auto : cv.align_self();
        it.align =
            self == Style::AlignSelf::Auto ? v.align_items() : static_cast<Style::AlignItems>(static_cast<int>(self) - 1);
        it.cross_auto = it.text || (row ? cv.height().type == LPA::Auto : cv.width().type == LPA::Auto);

        // Flex base size (border box).
        if (it.text) {
            it.base = row ? IntrinsicInlineWidth({child}, true) : 0;
            if (!row) it.base = GetFont(child).line_height;
            it.min = 0;
        } else {
            float basis = Resolve(cv.flex_basis(), main_size, -1);
            if (basis >= 0 && cv.box_sizing() == Style::BoxSizing::ContentBox) basis += it.main_edges;
            if (basis < 0) {
                float specified = row ? ContentSize(cv, cv.width(), content_width, it.main_edges)
                                      : ContentSize(cv, cv.height(), content_height, it.main_edges);
                if (specified >= 0) basis = specified + it.main_edges;
            }
            if (basis < 0) {
                if (row) {
                    basis = IntrinsicWidth(child, true) - it.margin_main[0] - it.margin_main[1];
                } else {
                    Constraints c;
                    c.cb_width = content_width;
                    c.cb_height = content_height;
                    if (it.align == Style::AlignItems::Stretch && it.cross_auto && !it.auto_cross[0] && !it.auto_cross[1] &&
                        cross_size >= 0)
                        c.forced_width = std::max(0.0f, cross_size - it.margin_cross[0] - it.margin_cross[1]);
                    else {
                        c.shrink_to_fit = true;
                        c.available_width = content_width;
                    }
                    LayoutBox(child, c);
                    basis = child->layout_.box.GetSize(BoxArea::Border).y;
                }
            }
            it.base = std::max(basis, it.main_edges);
            float min = row ? ContentSize(cv, cv.min_width(), content_width, it.main_edges)
                            : ContentSize(cv, cv.min_height(), content_height, it.main_edges);
            float max = row ? ContentSize(cv, cv.max_width(), content_width, it.main_edges)
                            : ContentSize(cv, cv.max_height(), content_height, it.main_edges);
            it.min = std::max(min, 0.0f) + it.main_edges;
            it.max = max < 0 ? -1 : max + it.main_edges;
        }
        it.hypo = Clamp(it.base, it.min, it.max);
        items.push_back(it);
    }

    // Lines.
    float line_limit = main_size >= 0 ? main_size : (main_max >= 0 ? main_max : INFINITY);
    std::vector<std::pair<size_t, size_t>> lines;  // [begin, end)
    {
        size_t begin = 0;
        float sum = 0;
        for (size_t i = 0; i < items.size(); ++i) {
            float outer = items[i].hypo + items[i].margin_main[0] + items[i].margin_main[1];
            if (wrap && i > begin && sum + main_gap + outer > line_limit + 0.01f) {
                lines.push_back({begin, i});
                begin = i;
                sum = 0;
            }
            sum += (i > begin ? main_gap : 0) + outer;
        }
        if (begin < items.size() || lines.empty()) lines.push_back({begin, items.size()});
    }

    // Main size of a column container with indefinite height: its items' hypothetical sizes.
    float container_main = main_size;
    if (container_main < 0) {
        float longest = 0;
        for (auto [b, en] : lines) {
            float sum = 0;
            for (size_t i = b; i < en; ++i)
                sum += items[i].hypo + items[i].margin_main[0] + items[i].margin_main[1] + (i > b ? main_gap : 0);
            longest = std::max(longest, sum);
        }
        container_main = Clamp(longest, main_min, main_max);
    }

    // Resolve flexible lengths per line.
    for (auto [b, en] : lines) {
        float used = 0;
        for (size_t i = b; i < en; ++i)
            used += items[i].hypo + items[i].margin_main[0] + items[i].margin_main[1] + (i > b ? main_gap : 0);
        bool grow = used < container_main;
        for (size_t i = b; i < en; ++i) {
            Item& it = items[i];
            const ComputedValues& cv = it.e->GetComputedValues();
            float factor = it.text ? (grow ? 0 : 1) : (grow ? cv.flex_grow() : cv.flex_shrink());
            it.frozen = factor == 0 || (grow && it.base > it.hypo) || (!grow && it.base < it.hypo);
            it.target = it.hypo;
        }
        float initial_free = container_main;
        for (size_t i = b; i < en; ++i)
            initial_free -= (items[i].frozen ? items[i].target : items[i].base) + items[i].margin_main[0] +
                            items[i].margin_main[1] + (i > b ? main_gap : 0);
        for (int guard = 0; guard < 64; ++guard) {
            bool any = false;
            float free = container_main, sum_factor = 0, sum_scaled = 0;
            for (size_t i = b; i < en; ++i) {
                Item& it = items[i];
                free -= (it.frozen ? it.target : it.base) + it.margin_main[0] + it.margin_main[1] + (i > b ? main_gap : 0);
                if (it.frozen) continue;
                any = true;
                const ComputedValues& cv = it.e->GetComputedValues();
                float f = it.text ? 1 : (grow ? cv.flex_grow() : cv.flex_shrink());
                sum_factor += f;
                sum_scaled += f * inner_base(it);
            }
            if (!any) break;
            if (sum_factor < 1 && std::fabs(initial_free * sum_factor) < std::fabs(free)) free = initial_free * sum_factor;
            float total_violation = 0;
            for (size_t i = b; i < en; ++i) {
                Item& it = items[i];
                if (it.frozen) continue;
                const ComputedValues& cv = it.e->GetComputedValues();
                float f = it.text ? 1 : (grow ? cv.flex_grow() : cv.flex_shrink());
                float t = it.base;
                if (grow && sum_factor > 0) t = it.base + free * f / sum_factor;
                else if (!grow && sum_scaled > 0) t = it.base + free * (f * inner_base(it)) / sum_scaled;
                float clamped = Clamp(t, it.min, it.max);
                total_violation += clamped - t;
                it.target = clamped;
            }
            for (size_t i = b; i < en; ++i) {
                Item& it = items[i];
                if (it.frozen) continue;
                float unclamped_diff = it.target - Clamp(it.target, it.min, it.max);
                (void)unclamped_diff;
                bool at_min = it.target <= it.min + 1e-4f, at_max = it.max >= 0 && it.target >= it.max - 1e-4f;
                if (total_violation == 0 || (total_violation > 0 && at_min) || (total_violation < 0 && at_max))
                    it.frozen = true;
            }
        }
    }

    // Hypothetical cross sizes: lay out each item at its main size.
    for (Item& it : items) {
        if (it.text) {
            float w = row ? it.target : (cross_size >= 0 ? cross_size : IntrinsicInlineWidth({it.e}, true));
            it.cross = row ? GetFont(it.e).line_height : w;
            continue;
        }
        const ComputedValues& cv = it.e->GetComputedValues();
        Constraints c;
        c.cb_width = content_width;
        c.cb_height = content_height;
        if (row) {
            c.forced_width = it.target;
        } else {
            c.forced_height = it.target;
            if (!it.cross_auto) {
            } else if (it.align == Style::AlignItems::Stretch && !it.auto_cross[0] && !it.auto_cross[1] && cross_size >= 0) {
                c.forced_width = std::max(0.0f, cross_size - it.margin_cross[0] - it.margin_cross[1]);
            } else {
                c.shrink_to_fit = true;
                c.available_width = content_width;
            }
        }
        (void)cv;
        LayoutBox(it.e, c);
        const Box& b = it.e->layout_.box;
        it.cross = row ? b.GetSize(BoxArea::Border).y : b.GetSize(BoxArea::Border).x;
        float bl = it.e->layout_.baseline;
        it.baseline = it.margin_cross[0] + (bl >= 0 ? bl : b.GetSize(BoxArea::Border).y);
    }

    // Line cross sizes.
    std::vector<float> line_cross(lines.size(), 0), line_baseline(lines.size(), 0);
    for (size_t l = 0; l < lines.size(); ++l) {
        float max_outer = 0, max_above = 0, max_below = 0;
        for (size_t i = lines[l].first; i < lines[l].second; ++i) {
            Item& it = items[i];
            float outer = it.cross + it.margin_cross[0] + it.margin_cross[1];
            if (row && it.align == Style::AlignItems::Baseline && !it.auto_cross[0] && !it.auto_cross[1]) {
                max_above = std::max(max_above, it.baseline);
                max_below = std::max(max_below, outer - it.baseline);
            } else {
                max_outer = std::max(max_outer, outer);
            }
        }
        line_baseline[l] = max_above;
        line_cross[l] = std::max(max_outer, max_above + max_below);
    }
    if (!wrap && cross_size >= 0) line_cross[0] = cross_size;

    float total_cross = 0;
    for (size_t l = 0; l < lines.size(); ++l) total_cross += line_cross[l] + (l ? cross_gap : 0);
    float container_cross = cross_size;
    if (container_cross < 0) {
        container_cross = total_cross;
        if (row) container_cross = Clamp(container_cross, min_h, max_h);
    }

    // align-content distributes the lines of a multi-line container.
    float cross_free = container_cross - total_cross;
    float line_start = 0, line_between = 0;
    if (wrap) {
        size_t n = lines.size();
        switch (v.align_content()) {
        case Style::AlignContent::FlexStart: break;
        case Style::AlignContent::FlexEnd: line_start = cross_free; break;
        case Style::AlignContent::Center: line_start = cross_free / 2; break;
        case Style::AlignContent::SpaceBetween:
            if (n > 1 && cross_free > 0) line_between = cross_free / float(n - 1);
            break;
        case Style::AlignContent::SpaceAround:
            if (cross_free > 0) {
                line_between = cross_free / float(n);
                line_start = line_between / 2;
            } else line_start = cross_free / 2;
            break;
        case Style::AlignContent::SpaceEvenly:
            if (cross_free > 0) {
                line_between = cross_free / float(n + 1);
                line_start = line_between;
            } else line_start = cross_free / 2;
            break;
        case Style::AlignContent::Stretch:
            if (cross_free > 0)
                for (float& lc : line_cross) lc += cross_free / float(n);
            break;
        }
    }

    // Place items.
    float cross_cursor = line_start;
    std::vector<float> line_pos(lines.size());
    for (size_t l = 0; l < lines.size(); ++l) {
        line_pos[l] = cross_cursor;
        cross_cursor += line_cross[l] + cross_gap + line_between;
    }
    if (v.flex_wrap() == Style::FlexWrap::WrapReverse)
        for (size_t l = 0; l < lines.size(); ++l) line_pos[l] = container_cross - line_pos[l] - line_cross[l];

    for (size_t l = 0; l < lines.size(); ++l) {
        auto [b, en] = lines[l];
        float used = 0;
        int auto_margins = 0;
        for (size_t i = b; i < en; ++i) {
            used += items[i].target + items[i].margin_main[0] + items[i].margin_main[1] + (i > b ? main_gap : 0);
            auto_margins += items[i].auto_main[0] + items[i].auto_main[1];
        }
        float free = container_main - used;
        float start = 0, between = 0;
        size_t n = en - b;
        if (auto_margins > 0 && free > 0) {
            float each = free / float(auto_margins);
            for (size_t i = b; i < en; ++i) {
                if (items[i].auto_main[0]) items[i].margin_main[0] += each;
                if (items[i].auto_main[1]) items[i].margin_main[1] += each;
            }
        } else {
            switch (v.justify_content()) {
            case Style::JustifyContent::FlexStart: break;
            case Style::JustifyContent::FlexEnd: start = free; break;
            case Style::JustifyContent::Center: start = free / 2; break;
            case Style::JustifyContent::SpaceBetween:
                if (n > 1 && free > 0) between = free / float(n - 1);
                break;
            case Style::JustifyContent::SpaceAround:
                if (free > 0) {
                    between = free / float(n);
                    start = between / 2;
                } else start = free / 2;
                break;
            case Style::JustifyContent::SpaceEvenly:
                if (free > 0) {
                    between = free / float(n + 1);
                    start = between;
                } else start = free / 2;
                break;
            }
        }
        float cursor = start;
        for (size_t i = b; i < en; ++i) {
            Item& it = items[i];
            cursor += it.margin_main[0];
            it.pos_main = reverse ? container_main - cursor - it.target : cursor;
            cursor += it.target + it.margin_main[1] + main_gap + between;

            // Cross axis.
            float lc = line_cross[l];
            float outer = it.cross + it.margin_cross[0] + it.margin_cross[1];
            it.stretched = false;
            if (it.align == Style::AlignItems::Stretch && it.cross_auto && !it.auto_cross[0] && !it.auto_cross[1] &&
                !it.text) {
                it.stretched = true;
                const ComputedValues& cv = it.e->GetComputedValues();
                float min = row ? ContentSize(cv, cv.min_height(), content_height, it.cross_edges)
                                : ContentSize(cv, cv.min_width(), content_width, it.cross_edges);
                float max = row ? ContentSize(cv, cv.max_height(), content_height, it.cross_edges)
                                : ContentSize(cv, cv.max_width(), content_width, it.cross_edges);
                it.cross = Clamp(lc - it.margin_cross[0] - it.margin_cross[1], std::max(min, 0.0f) + it.cross_edges,
                                 max < 0 ? -1 : max + it.cross_edges);
                outer = it.cross + it.margin_cross[0] + it.margin_cross[1];
            }
            float offset = 0;
            int auto_cross = it.auto_cross[0] + it.auto_cross[1];
            if (auto_cross > 0) {
                float f = std::max(0.0f, lc - outer);
                offset = it.auto_cross[0] ? (auto_cross == 2 ? f / 2 : f) : 0;
            } else {
                switch (it.align) {
                case Style::AlignItems::FlexStart:
                case Style::AlignItems::Stretch: break;
                case Style::AlignItems::FlexEnd: offset = lc - outer; break;
                case Style::AlignItems::Center: offset = (lc - outer) / 2; break;
                case Style::AlignItems::Baseline: offset = row ? line_baseline[l] - it.baseline : 0; break;
                }
            }
            if (v.flex_wrap() == Style::FlexWrap::WrapReverse && auto_cross == 0 &&
                it.align != Style::AlignItems::Baseline) {
                if (it.align == Style::AlignItems::FlexStart) offset = lc - outer;
                else if (it.align == Style::AlignItems::FlexEnd) offset = 0;
            }
            it.pos_cross = line_pos[l] + offset + it.margin_cross[0];
        }
    }

    // Final layout at the resolved sizes, and positions. Each item's baseline (its
    // first, else its bottom border edge) is kept in the container's coordinates.
    for (Item& it : items) {
        Vector2f pos = row ? Vector2f(it.pos_main, it.pos_cross) : Vector2f(it.pos_cross, it.pos_main);
        if (it.text) {
            float w = row ? it.target : it.cross;
            e->layout_.baseline = -1;
            float h = LayoutInlineRun(e, {it.e}, origin + pos, w);
            it.baseline = e->layout_.baseline >= 0 ? e->layout_.baseline : origin.y + pos.y + h;
            continue;
        }
        // An item that was not stretched keeps the layout it got at its main size.
        if (it.stretched) {
            Constraints c;
            c.cb_width = content_width;
            c.cb_height = content_height;
            c.forced_width = row ? it.target : it.cross;
            c.forced_height = row ? it.cross : it.target;
            LayoutBox(it.e, c);
        }
        it.e->layout_.offset_parent = e;
        it.e->layout_.relative_offset = origin + pos;
        PlaceRelative(it.e, content_width, content_height);
        const ElementLayout& IL = it.e->layout_;
        it.baseline = IL.relative_offset.y + (IL.baseline >= 0 ? IL.baseline : IL.box.GetSize(BoxArea::Border).y);
    }
    // The container's baseline: that of the first item aligned by baseline on the
    // first line, else that of the first item.
    e->layout_.baseline = -1;
    if (!items.empty()) {
        const Item* first = &items[lines[0].first];
        for (size_t i = lines[0].first; i < lines[0].second; ++i)
            if (row && items[i].align == Style::AlignItems::Baseline && !items[i].auto_cross[0] && !items[i].auto_cross[1]) {
                first = &items[i];
                break;
            }
        e->layout_.baseline = first->baseline;
    }
    e->layout_.last_baseline = e->layout_.baseline;
    used_width = content_width;
    used_height = row ? container_cross : container_main;
}

Vector2f LayoutEngine::FlexStaticOffset(Element* flex, Element* e, Vector2f outer) {
    const ComputedValues& v = flex->GetComputedValues();
    const ElementLayout& FL = flex->layout_;
    Vector2f free = FL.box.GetSize(BoxArea::Content) - FL.scrollbar_size - outer;
    const bool row =
        v.flex_direction() == Style::FlexDirection::Row || v.flex_direction() == Style::FlexDirection::RowReverse;
    const bool reverse =
        v.flex_direction() == Style::FlexDirection::RowReverse || v.flex_direction() == Style::FlexDirection::ColumnReverse;
    float main_free = row ? free.x : free.y, cross_free = row ? free.y : free.x;
    // Distributed alignments fall back to the start (space-between) or the centre.
    float main = 0;
    switch (v.justify_content()) {
    case Style::JustifyContent::FlexStart:
    case Style::JustifyContent::SpaceBetween: main = reverse ? main_free : 0; break;
    case Style::JustifyContent::FlexEnd: main = reverse ? 0 : main_free; break;
    case Style::JustifyContent::Center:
    case Style::JustifyContent::SpaceAround:
    case Style::JustifyContent::SpaceEvenly: main = main_free / 2; break;
    }
    Style::AlignSelf self = e->GetComputedValues().align_self();
    auto align =
        self == Style::AlignSelf::Auto ? v.align_items() : static_cast<Style::AlignItems>(static_cast<int>(self) - 1);
    const bool wrap_reverse = v.flex_wrap() == Style::FlexWrap::WrapReverse;
    float cross = 0;
    switch (align) {
    case Style::AlignItems::FlexStart:
    case Style::AlignItems::Stretch:
    case Style::AlignItems::Baseline: cross = wrap_reverse ? cross_free : 0; break;
    case Style::AlignItems::FlexEnd: cross = wrap_reverse ? 0 : cross_free; break;
    case Style::AlignItems::Center: cross = cross_free / 2; break;
    }
    return row ? Vector2f(main, cross) : Vector2f(cross, main);
}

}  // namespace Rml
