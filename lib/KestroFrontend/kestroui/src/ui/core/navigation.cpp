// Arrow-key focus navigation of the root element. Widgets declare a tree of
// navigation containers; on every arrow key the root rebuilds the containers'
// entry lists from itself down and walks them: along a container's axis step
// by step, across aligned rows by keeping the column, through Grid containers
// by the nearest entry in space, climbing to the next container when one has
// no move left.
#include <algorithm>
#include <cmath>
#include <limits>

#include "kestroui/ui/core/context_id.h"
#include "kestroui/ui/core/document.h"
#include "uicore/box.h"
#include "uicore/element.h"
#include "uicore/input.h"

namespace kestroui {

namespace {

enum class Axis { None, Vertical, Horizontal };

struct NavigationMove {
    Element* origin;
    int step;
    Axis axis;
    NavDirection direction;
};

struct Rect {
    float left, top, right, bottom;
};

Axis axis_of(NavigationType type) {
    switch (type) {
    case NavigationType::Vertical:
    case NavigationType::AlignedVertical: return Axis::Vertical;
    case NavigationType::Horizontal:
    case NavigationType::AlignedHorizontal: return Axis::Horizontal;
    default: return Axis::None;
    }
}

bool is_aligned(NavigationType type) {
    return type == NavigationType::AlignedVertical || type == NavigationType::AlignedHorizontal;
}

// The UI-core content box in context pixels.
Rect content_rect(const Element* element) {
    Rml::Element* e = element->get_rml_element();
    const Rml::Vector2f offset = e->GetAbsoluteOffset(Rml::BoxArea::Content);
    const Rml::Vector2f size = e->GetBox().GetSize(Rml::BoxArea::Content);
    return {offset.x, offset.y, offset.x + size.x, offset.y + size.y};
}

float edge_gap(float a_low, float a_high, float b_low, float b_high) {
    return std::min(std::fabs(a_high - b_low), std::fabs(a_low - b_high));
}

// The entry of a Grid container's list nearest beyond `from` in the move's direction.
Element* spatial_search(const NavigationMove& move, Element* from, const std::vector<Element*>& list) {
    const Rect e = content_rect(from);
    Element* best = nullptr;
    float best_main = std::numeric_limits<float>::infinity();
    float best_cross = std::numeric_limits<float>::infinity();
    for (Element* candidate : list) {
        if (candidate == from) continue;
        const Rect x = content_rect(candidate);
        bool beyond = false;
        switch (move.direction) {
        case NavDirection::Up: beyond = x.bottom <= e.top; break;
        case NavDirection::Down: beyond = x.top >= e.bottom; break;
        case NavDirection::Left: beyond = x.right <= e.left; break;
        case NavDirection::Right: beyond = x.left >= e.right; break;
        }
        if (!beyond) continue;
        const float vertical = edge_gap(e.top, e.bottom, x.top, x.bottom);
        const float horizontal = edge_gap(e.left, e.right, x.left, x.right);
        const bool vertical_move = move.axis == Axis::Vertical;
        const float main = vertical_move ? vertical : horizontal;
        const float cross = vertical_move ? horizontal : vertical;
        if (main < best_main || (main == best_main && cross < best_cross)) {
            best = candidate;
            best_main = main;
            best_cross = cross;
        }
    }
    return best;
}

// The entry nearest the origin, edge to edge on either axis.
Element* find_closest(const Element* origin, const std::vector<Element*>& list) {
    const Rect o = content_rect(origin);
    Element* best = nullptr;
    float best_distance = std::numeric_limits<float>::infinity();
    for (Element* candidate : list) {
        if (candidate == origin) continue;
        const Rect x = content_rect(candidate);
        const float distance =
            std::min(edge_gap(o.left, o.right, x.left, x.right), edge_gap(o.top, o.bottom, x.top, x.bottom));
        if (distance < best_distance) {
            best = candidate;
            best_distance = distance;
        }
    }
    return best;
}

// The entry the move goes to from `e`: another entry, or the root itself when
// no container can move; null when `e` is in no list (an ancestor of the
// focused element is hidden or disabled).
Element* find_next(const NavigationMove& move, Element* e, int remembered) {
    while (true) {
        Element* c = e->get_navigation_container();
        if (!c) return e;
        const std::vector<Element*>& list = c->get_nav_children();
        const auto found = std::find(list.begin(), list.end(), e);
        if (found == list.end()) return nullptr;
        const int n = static_cast<int>(list.size());
        const int i = static_cast<int>(found - list.begin());
        const int j = i + move.step;
        const NavigationType type = c->get_navigation_type();

        if (remembered >= 0 && is_aligned(type) && is_aligned(e->get_navigation_type()) &&
            e->get_navigation_type() != type && j >= 0 && j < n) {
            const std::vector<Element*>& row = list[static_cast<std::size_t>(j)]->get_nav_children();
            // A neighbour without entries of its own is the target itself.
            if (row.empty()) return list[static_cast<std::size_t>(j)];
            return row[static_cast<std::size_t>(std::min(remembered, static_cast<int>(row.size()) - 1))];
        }
        if (axis_of(type) == move.axis) {
            if (j >= 0 && j < n) return list[static_cast<std::size_t>(j)];
            const bool plain = type == NavigationType::Vertical || type == NavigationType::Horizontal;
            if (plain && c->get_nav_wrapping()) return move.step > 0 ? list.front() : list.back();
        } else if (is_aligned(type)) {
            e = c;
            remembered = i;
            continue;
        } else if (type == NavigationType::Grid) {
            if (Element* s = spatial_search(move, e, list)) return s;
        }
        e = c;
        remembered = -1;
    }
}

// The focus target inside the entry `t`.
Element* descend(const NavigationMove& move, Element* t) {
    while (t && !t->get_nav_children().empty()) {
        const std::vector<Element*>& list = t->get_nav_children();
        if (axis_of(t->get_navigation_type()) == move.axis) {
            t = move.step > 0 ? list.front() : list.back();
            continue;
        }
        const auto primary = std::find_if(list.begin(), list.end(), [](const Element* x) { return x->is_primary_focus(); });
        t = primary != list.end() ? *primary : find_closest(move.origin, list);
    }
    return t;
}

// Lists of containers that the rebuild does not reach (hidden ones) would
// otherwise keep entries of an earlier walk, perhaps of destroyed elements.
void clear_nav_lists(Element* element) {
    for (Element* child : element->get_children()) {
        if (child->is_navigation_container()) child->get_nav_children().clear();
        clear_nav_lists(child);
    }
}

}  // namespace

bool Document::handle_navigation_event(Rml::Event& event) {
    if (event.GetId() != Rml::EventId::Keydown || event.GetPhase() != Rml::EventPhase::Bubble || !event.IsPropagating())
        return false;
    NavigationMove move{};
    switch (event.GetParameter<int>("key_identifier", 0)) {
    case Rml::Input::KI_LEFT: move = {nullptr, -1, Axis::Horizontal, NavDirection::Left}; break;
    case Rml::Input::KI_UP: move = {nullptr, -1, Axis::Vertical, NavDirection::Up}; break;
    case Rml::Input::KI_RIGHT: move = {nullptr, 1, Axis::Horizontal, NavDirection::Right}; break;
    case Rml::Input::KI_DOWN: move = {nullptr, 1, Axis::Vertical, NavDirection::Down}; break;
    default: return false;
    }
    Element* focused = get_current_context().get_focused_element();
    move.origin = focused;
    get_nav_children().clear();
    clear_nav_lists(this);
    collect_nav_children(this, focused);
    if (!focused) return false;

    Element* next = find_next(move, focused, -1);
    if (!next) return false;
    if (next == this) {
        event.StopPropagation();
        return true;
    }
    Element* target = descend(move, next);
    if (!target) return false;
    event.StopPropagation();
    target->focus();
    queue_focus_record();
    return true;
}

}  // namespace kestroui
