// Element: one node of a document tree.
//
// An element has a tag, an id, classes, attributes, pseudo-classes (hover, active,
// focus, checked, disabled...), local style properties (set from code or from the
// "style" attribute) and owned children. Its style is the cascade of the document's
// style sheets, its local properties and inheritance from its parent; it is computed
// lazily (GetComputedValues) and again whenever something it depends on changes.
//
// Subclasses (custom tags registered through Factory element instancers, form
// controls, images) hook in through the protected virtuals: OnAttributeChange,
// OnPropertyChange, OnChildAdd/OnChildRemove, ProcessDefaultAction, OnUpdate.
#pragma once

#include <array>

#include "uicore/box.h"
#include "uicore/computed_values.h"
#include "uicore/event.h"
#include "uicore/observer_ptr.h"
#include "uicore/property.h"

namespace Rml {

enum class ScrollAlignment { Start, Center, End, Nearest };
enum class ScrollBehavior { Auto, Smooth, Instant };
struct ScrollIntoViewOptions {
    ScrollAlignment vertical = ScrollAlignment::Start;
    ScrollAlignment horizontal = ScrollAlignment::Nearest;
    ScrollBehavior behavior = ScrollBehavior::Instant;
};

class Element : public EnableObserverPtr<Element> {
public:
    explicit Element(const String& tag);
    virtual ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    // --- identity -----------------------------------------------------------
    const String& GetTagName() const { return tag_; }
    const String& GetId() const { return id_; }
    void SetId(const String& id);
    String GetAddress(bool include_pseudo_classes = false) const;

    // --- tree ---------------------------------------------------------------
    Element* GetParentNode() const { return parent_; }
    ElementDocument* GetOwnerDocument() const { return owner_document_; }
    Context* GetContext() const;
    // Children are the document's own (DOM) children followed by the internal parts
    // that widgets make for themselves (scroll bars, a select's value and drop-down
    // box, an input's text). Internal children are styled, laid out, painted and
    // hit-tested like the others, but child counts, RML, selector queries and
    // SetInnerRML leave them out unless asked; GetChild reaches them with indices
    // past the DOM children.
    int GetNumChildren(bool include_non_dom_elements = false) const {
        return static_cast<int>(children_.size()) - (include_non_dom_elements ? 0 : num_non_dom_children_);
    }
    Element* GetChild(int index) const;
    Element* GetFirstChild() const { return GetNumChildren() ? children_.front().get() : nullptr; }
    Element* GetLastChild() const {
        return GetNumChildren() ? children_[static_cast<size_t>(GetNumChildren() - 1)].get() : nullptr;
    }
    Element* GetNextSibling() const;
    Element* GetPreviousSibling() const;
    bool HasChildNodes() const { return GetNumChildren() > 0; }
    int GetChildIndex(const Element* child) const;
    bool IsAncestorOf(const Element* element) const;

    // Takes ownership of `element` and appends it, as an internal child when
    // `dom_element` is false; returns the element.
    Element* AppendChild(ElementPtr element, bool dom_element = true);
    // Inserts before `adjacent` (appends to the DOM children when it is not one of them).
    Element* InsertBefore(ElementPtr element, Element* adjacent);
    // Detaches a child and hands ownership back; null when it is not a child.
    ElementPtr RemoveChild(Element* element);

    Element* GetElementById(const String& id);
    void GetElementsByTagName(ElementList& elements, const String& tag);
    void GetElementsByClassName(ElementList& elements, const String& class_name);
    // First descendant matching an RCSS selector (null for none or a bad selector).
    Element* QuerySelector(const String& selector);
    void QuerySelectorAll(ElementList& elements, const String& selector);

    // Replaces the children with elements parsed from RML text. Errors in the text are
    // logged; the well-formed part before the error is kept.
    void SetInnerRML(const String& rml);
    String GetInnerRML() const;
    // Writes this element (tag, attributes, content) as RML.
    void GetRML(String& content) const;

    // --- attributes -----------------------------------------------------------
    template <typename T>
    void SetAttribute(const String& name, const T& value) {
        SetAttributeVariant(name, Variant(value));
    }
    void SetAttributeVariant(const String& name, Variant value);
    void SetAttributes(const ElementAttributes& attributes);
    const Variant* GetAttribute(const String& name) const;
    template <typename T>
    T GetAttribute(const String& name, const T& default_value) const {
        const Variant* v = GetAttribute(name);
        return v ? v->Get<T>(default_value) : default_value;
    }
    bool HasAttribute(const String& name) const { return attributes_.count(name) != 0; }
    void RemoveAttribute(const String& name);
    const ElementAttributes& GetAttributes() const { return attributes_; }

    // --- classes and pseudo-classes ------------------------------------------
    void SetClass(const String& class_name, bool activate);
    bool IsClassSet(const String& class_name) const;
    void SetClassNames(const String& class_names);
    String GetClassNames() const;
    const StringList& GetClassList() const { return classes_; }
    void SetPseudoClass(const String& pseudo_class, bool activate);
    bool IsPseudoClassSet(const String& pseudo_class) const;
    const StringList& GetActivePseudoClasses() const { return pseudo_classes_; }

    // --- style ----------------------------------------------------------------
    // Local properties override the style sheets. The string form parses the value
    // (shorthands allowed); false when the name or value is not accepted.
    bool SetProperty(const String& name, const String& value);
    bool SetProperty(PropertyId id, const Property& property);
    void RemoveProperty(const String& name);
    void RemoveProperty(PropertyId id);
    // The property after the cascade and inheritance (never null for a known id).
    const Property* GetProperty(PropertyId id);
    const Property* GetProperty(const String& name);
    template <typename T>
    T GetProperty(const String& name) {
        const Property* p = GetProperty(name);
        return p ? p->Get<T>() : T();
    }
    const Property* GetLocalProperty(PropertyId id) const { return local_properties_.GetProperty(id); }
    const Property* GetLocalProperty(const String& name) const;
    const PropertyMap& GetLocalStyleProperties() const { return local_properties_.GetProperties(); }
    const Style::ComputedValues& GetComputedValues();
    // Marks this element's style, and its descendants', as out of date.
    void DirtyStyle();

    // --- focus, visibility, interaction ----------------------------------------
    // Gives keyboard focus to this element; false when its "focus" is none, it is
    // not visible or it is in no context.
    bool Focus(bool focus_visible = false);
    void Blur();
    // The end of the focus chain below this element: the focused element when it is
    // this one or inside it, else this element.
    Element* GetFocusLeafNode();
    // Sends a click event at this element.
    void Click();
    // Own visibility (display and visibility), or the whole chain when asked.
    bool IsVisible(bool include_ancestors = false);

    // --- geometry (each query brings the document's layout up to date) ------------
    const Box& GetBox();
    // Position of an area's top-left corner in the context, scrolling included and
    // transforms excluded.
    Vector2f GetAbsoluteOffset(BoxArea area = BoxArea::Content);
    float GetAbsoluteLeft();  // border box
    float GetAbsoluteTop();
    Element* GetOffsetParent();
    float GetOffsetLeft();  // border box relative to the offset parent's border box
    float GetOffsetTop();
    float GetOffsetWidth();  // border box size
    float GetOffsetHeight();
    float GetClientLeft();  // border widths
    float GetClientTop();
    float GetClientWidth();  // padding box without scroll bars
    float GetClientHeight();
    float GetScrollLeft();
    float GetScrollTop();
    void SetScrollLeft(float scroll_left);
    void SetScrollTop(float scroll_top);
    float GetScrollWidth();
    float GetScrollHeight();
    // Scrolls every scrolling ancestor so that this element's border box is visible.
    void ScrollIntoView(const ScrollIntoViewOptions& options);
    void ScrollIntoView(bool align_with_top = true);
    // Whether a context point lies inside the border box, transforms applied.
    bool IsPointWithinElement(Vector2f point);
    // Everything the last layout left on this element (box, offsets, scroll,
    // accumulated transform), without bringing layout up to date.
    const ElementLayout& GetLayoutState() const { return layout_; }

    // --- events ---------------------------------------------------------------
    void AddEventListener(const String& event, EventListener* listener, bool in_capture_phase = false);
    void AddEventListener(EventId id, EventListener* listener, bool in_capture_phase = false);
    void RemoveEventListener(const String& event, EventListener* listener, bool in_capture_phase = false);
    void RemoveEventListener(EventId id, EventListener* listener, bool in_capture_phase = false);
    // Dispatches an event with this element as target; true when it was not stopped.
    bool DispatchEvent(const String& type, const Dictionary& parameters);
    bool DispatchEvent(EventId id, const Dictionary& parameters);

    // This element as a text node, or null.
    virtual ElementText* AsText() { return nullptr; }
    // Replaced elements (pictures) give the size of their picture in pixels and its
    // aspect ratio (width / height; 0 for none); layout sizes an auto box from them.
    virtual bool GetIntrinsicDimensions(Vector2f& /*dimensions*/, float& /*ratio*/) { return false; }

    // --- hooks for the document, context and subclasses -------------------------
    // Called once per context update, before layout, on every element of shown documents.
    virtual void OnUpdate() {}
    // Default behaviour of an event after its listeners ran (target and, for some
    // events, bubble phase).
    virtual void ProcessDefaultAction(Event& event) {}

protected:
    virtual void OnAttributeChange(const ElementAttributes& changed_attributes);
    // Called after the style was recomputed, with the ids whose values changed.
    virtual void OnPropertyChange(const std::vector<PropertyId>& changed) {}
    virtual void OnChildAdd(Element* child) {}
    virtual void OnChildRemove(Element* child) {}

private:
    friend class ElementDocument;
    friend class Context;
    friend class StyleEngine;
    friend class LayoutEngine;
    friend class EventDispatcher;

    struct ListenerEntry {
        EventId id;
        ObserverPtr<EventListener> listener;
        bool in_capture_phase;
    };

    void SetOwnerDocument(ElementDocument* document);
    void EnsureStyle();
    void OnTreeChanged();
    void ParseStyleAttribute(const String& text);

    String tag_;
    String id_;
    StringList classes_;
    StringList pseudo_classes_;
    ElementAttributes attributes_;
    PropertyDictionary local_properties_;
    Element* parent_ = nullptr;
    ElementDocument* owner_document_ = nullptr;
    std::vector<ElementPtr> children_;  // DOM children first, then the internal ones
    int num_non_dom_children_ = 0;
    std::vector<ListenerEntry> listeners_;

    // Style state: the cascaded value of every property, and the resolved values.
    bool style_dirty_ = true;
    std::vector<Property> specified_;
    Style::ComputedValues computed_;

    // Geometry from the last layout.
    ElementLayout layout_;
};

// A run of text inside an element; tag "#text". Layout breaks it into lines, each
// placed relative to the text element's border box, for painting.
class ElementText : public Element {
public:
    struct Line {
        String text;        // after white-space processing and text-transform
        Vector2f position;  // left edge and line-box top, relative to the element's box
        float width = 0;
        float baseline = 0;  // from the line's top
    };

    explicit ElementText(const String& tag = "#text") : Element(tag) {}
    ElementText* AsText() override { return this; }
    void SetText(const String& text);
    const String& GetText() const { return text_; }
    const std::vector<Line>& GetLines() const { return lines_; }

private:
    friend class LayoutEngine;
    String text_;
    std::vector<Line> lines_;
};

}  // namespace Rml
