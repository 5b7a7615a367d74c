#pragma once
// The UI's element, the base of every widget: one UI-core element inside a UI
// context, with what the UI core does not give. It owns its child widgets
// through the context's resource ids, carries an enabled state that reaches
// its whole subtree, switches named state styles ("hover", "focus",
// "disabled") on and off, declares focus-navigation containers, queues its
// text for the next frame, and turns the UI core's events into the UI's own
// typed events for itself and for guest callbacks.
//
// Widgets are made with ContextId::create_element, which hands the new
// resource id to the constructor; an element is used only by the thread that
// has its context open.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "kestroui/ui/core/event.h"
#include "kestroui/ui/style.h"
#include "uicore/event.h"
#include "uicore/observer_ptr.h"

namespace Rml {
class Element;
class ElementDocument;
}  // namespace Rml

namespace kestroui {

// How focus navigation treats a container's entries.
enum class NavigationType : std::int32_t {
    Grid = 1,               // searched in space for any direction
    Vertical = 2,           // up and down step through the list
    Horizontal = 3,         // left and right step through the list
    AlignedVertical = 4,    // rows of a table, moves keep the column
    AlignedHorizontal = 5,  // columns of a table, moves keep the row
};

// The value of an input widget: a number of one of three kinds, or nothing.
using ElementValue = std::variant<std::uint32_t, float, double, std::monostate>;

class Element : public Style, public Rml::EventListener {
public:
    // Creates a UI-core element with the tag in the thread's open context and
    // attaches it under the parent (or keeps it while there is none).
    Element(ResourceId id, Element* parent, std::uint32_t events_mask, const std::string& tag, bool can_set_text);
    // Wraps an element it did not create: nothing is created, registered or
    // styled, and destroying the wrapper leaves the UI-core element alone.
    Element(ResourceId id, Rml::Element* element);
    ~Element() override;

    // Properties reach the UI-core element at once, and stay in the map.
    void set_property(Rml::PropertyId id, const Rml::Property& property) override;
    void clear_property(Rml::PropertyId id) override;
    bool is_element() const override { return true; }
    // Whether the element handled a navigation key; only the root does.
    virtual bool handle_navigation_event(Rml::Event& event);

protected:
    // What the element does with a UI event; nothing by default.
    virtual void process_event(const Event& event);

public:
    // The widget's value; nothing by default.
    virtual ElementValue get_input_value() const;
    virtual void set_input_value(const ElementValue& value);
    // The type's name, the first part of the element's id text.
    virtual std::string_view get_type_name() const { return "Element"; }
    // Queues the text, escaped for RML, for the next frame; ignored unless the
    // element holds text.
    virtual void set_text(std::string_view text);

    // The UI core's entry point: translates and delivers the event inside
    // the element's own context.
    void ProcessEvent(Rml::Event& event) override;
    void OnAttach(Rml::Element*) override {}
    void OnDetach(Rml::Element*) override {}

    // Hands the event to the guest callbacks (queued), then to process_event.
    void handle_event(const Event& event);
    // Listens to the UI-core events that the mask asks for.
    void register_event_listeners(std::uint32_t events_mask);
    std::uint32_t get_events_mask() const { return events_enabled_; }
    // A guest function called (on the game's display thread) for every event
    // the element takes.
    void add_guest_callback(const GuestCallback& callback) { callbacks_.push_back(callback); }

    // Enabled state: the own flag, and no disabled ancestor.
    void set_enabled(bool enabled);
    bool is_enabled() const { return enabled_ && !disabled_from_parent_; }

    // Text as RML markup, queued for the next frame.
    void set_text_unescaped(std::string_view text);
    void set_id(const std::string& id);
    const std::string& get_id() const { return id_; }
    void set_attribute(const std::string& name, const std::string& value);
    bool has_attribute(const std::string& name) const;
    void set_src(std::string_view src);
    // The "value" attribute of a text input.
    void set_input_text(std::string_view text);
    // The form value of a "select"; nothing for other tags.
    void set_select_value(std::string_view value);
    bool is_pseudo_class_set(const std::string& name) const;

    // State styles: a style is active while all its states are enabled;
    // active styles apply after the element's own properties, in the order
    // they were attached. Names must outlive the element (literals).
    void add_style(Style* style, std::string_view state);
    void add_style(Style* style, const std::vector<std::string_view>& states);
    void add_style(Style* style, std::initializer_list<std::string_view> states) {
        add_style(style, std::vector<std::string_view>(states));
    }
    void set_style_enabled(std::string_view state, bool enable);
    bool is_style_enabled(std::string_view state) const;
    // Pushes the element's own properties, then the active styles, setting
    // only the properties whose local value differs.
    void apply_styles();

    // Keyboard focus (without the visible-focus mark); the UI core's answer.
    bool focus();
    // Focusable in tab order, navigation auto in all four directions.
    void enable_focus();
    // What an interactive widget shows for its enabled state: the
    // "disabled" state, the pointer cursor and focusability while enabled.
    void show_enabled_state(bool enabled);
    void scroll_into_view(bool smooth);
    // One update event at the next frame.
    void queue_update();

    // Children whose lifetime the element manages.
    const std::vector<Element*>& get_children() const { return children_; }
    Element* get_parent() const { return parent_; }
    void clear_children();
    // Removes the child with the id (order kept), destroying it when asked;
    // false when it is not a child.
    bool remove_child(ResourceId id, bool destroy);
    // Moves the element, with its UI-core element, under another parent.
    void set_parent(Element* new_parent);

    float get_absolute_left() const;
    float get_absolute_top() const;
    float get_offset_top() const;
    float get_scroll_top() const;
    float get_client_width() const;
    float get_client_height() const;

    // Focus navigation.
    void set_as_navigation_container(NavigationType type);
    bool is_navigation_container() const { return is_navigation_container_; }
    NavigationType get_navigation_type() const { return navigation_type_; }
    // The nearest ancestor that is a navigation container, or null.
    Element* get_navigation_container() const;
    void set_nav_wrapping(bool wrapping) { nav_wrapping_ = wrapping; }
    bool get_nav_wrapping() const { return nav_wrapping_; }
    void set_as_primary_focus(bool primary) { is_primary_focus_ = primary; }
    bool is_primary_focus() const { return is_primary_focus_; }
    std::vector<Element*>& get_nav_children() { return nav_children_; }
    // 1 focusable in tab order, 0 focusable but not in tab order, 2 not
    // focusable (hidden, disabled by its own flag, or focus none).
    int get_focus_state() const;
    // Appends to target's entries the focusable descendants in tab order.
    void collect_focusable_descendants(Element* target);
    // Rebuilds target's entries from this element's subtree; `include` is
    // always taken and never looked into.
    void collect_nav_children(Element* target, Element* include);

    Rml::Element* get_rml_element() const { return base_; }
    bool is_shim() const { return shim_; }
    bool can_set_text() const { return can_set_text_; }

protected:
    // The root clears this after wrapping its document.
    void set_shim(bool shim) { shim_ = shim; }
    // With this set the element also takes Hover {true} when the pointer
    // enters one of its descendants (the event itself still targets that
    // descendant): a row counts as hovered wherever the pointer is over it.
    void set_hovered_through_descendants(bool through) { hovered_through_descendants_ = through; }

private:
    void propagate_disabled(bool disabled_from_parent);
    void register_with_parent(Element* parent);
    void apply_source(const std::map<Rml::PropertyId, Rml::Property>& properties);
    void queue_text(std::string text);
    bool base_alive() const { return base_alive_.get() != nullptr; }

    Rml::Element* base_ = nullptr;
    Rml::ElementPtr base_owning_;
    // Whether base_ still exists: a UI-core element owned by another tree
    // (a text parent's) may go before its wrapper.
    Rml::ObserverPtr<Rml::Element> base_alive_;
    std::uint32_t events_enabled_ = 0;
    std::vector<Style*> styles_;
    std::vector<std::uint32_t> styles_counter_;
    std::unordered_set<std::string_view> style_active_set_;
    std::unordered_multimap<std::string_view, std::uint32_t> style_name_index_map_;
    std::vector<GuestCallback> callbacks_;
    Element* parent_ = nullptr;
    // Whether parent_ still exists: the text element over an unmanaged child
    // may go first.
    Rml::ObserverPtr<Rml::EventListener> parent_alive_;
    std::vector<Element*> children_;
    std::string id_;
    bool shim_ = false;
    bool hovered_through_descendants_ = false;
    bool enabled_ = true;
    bool disabled_attribute_ = false;
    bool disabled_from_parent_ = false;
    bool can_set_text_ = false;
    bool is_navigation_container_ = false;
    bool nav_wrapping_ = false;
    NavigationType navigation_type_ = NavigationType::Grid;
    bool is_primary_focus_ = false;
    std::vector<Element*> nav_children_;
};

// Text escaped for RML: line breaks, quotation marks, ampersands and angle
// brackets; apostrophes stay.
std::string escape_rml_text(std::string_view text);

}  // namespace kestroui
