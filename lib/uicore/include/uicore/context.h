// Context: a set of documents sharing one screen area, with the input state (mouse
// position, hover, active and focus elements, drag) and the per-frame update.
//
// Input arrives as Process* calls; each returns true when no element consumed it.
// Mouse events go to the topmost element under the pointer (hit-testing honours
// pointer-events, overflow clipping and transforms).
#pragma once

#include "uicore/element_document.h"
#include "uicore/input.h"

namespace Rml {

class Context {
public:
    Context(const String& name, Vector2i dimensions);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    const String& GetName() const { return name_; }
    void SetDimensions(Vector2i dimensions);
    Vector2i GetDimensions() const { return dimensions_; }
    void SetDensityIndependentPixelRatio(float ratio);
    float GetDensityIndependentPixelRatio() const { return dp_ratio_; }

    // Updates every document: element hooks, style, layout. Closed documents are removed.
    bool Update();
    // Paints the shown documents through the render interface; false when none is set.
    bool Render();

    ElementDocument* CreateDocument(const String& instancer_name = "body");
    void UnloadDocument(ElementDocument* document);
    void UnloadAllDocuments();
    int GetNumDocuments() const { return static_cast<int>(documents_.size()); }
    // Documents in stacking order, the last on top.
    ElementDocument* GetDocument(int index) const;
    ElementDocument* GetDocument(const String& id) const;
    void PullDocumentToFront(ElementDocument* document);
    void PushDocumentToBack(ElementDocument* document);

    Element* GetFocusElement() const { return focus_.get(); }
    Element* GetHoverElement() const { return hover_.get(); }
    Element* GetActiveElement() const { return active_.get(); }
    Vector2i GetMousePosition() const { return mouse_position_; }
    // The topmost element at a point that takes pointer events, or null.
    Element* GetElementAtPoint(Vector2f point, const Element* ignore = nullptr) const;

    bool ProcessKeyDown(Input::KeyIdentifier key, int key_modifier_state);
    bool ProcessKeyUp(Input::KeyIdentifier key, int key_modifier_state);
    bool ProcessTextInput(const String& text);
    bool ProcessMouseMove(int x, int y, int key_modifier_state);
    bool ProcessMouseButtonDown(int button_index, int key_modifier_state);
    bool ProcessMouseButtonUp(int button_index, int key_modifier_state);
    bool ProcessMouseWheel(float wheel_delta, int key_modifier_state);
    bool ProcessMouseLeave();
    bool IsMouseInteracting() const;

    // Animates an element's scroll position towards `target` over the next updates
    // (replacing an animation already running on it).
    void StartSmoothScroll(Element* element, Vector2f target);
    void CancelSmoothScroll(Element* element);

    // Overlays are elements shown above the rest of their document and outside their
    // ancestors' clipping, such as an open drop-down box: hit-testing tries them
    // first, and painting draws them after the document, the last added on top.
    void AddOverlay(Element* element);
    void RemoveOverlay(Element* element);
    // The live overlays that belong to `document`, the first added first.
    ElementList GetOverlays(const ElementDocument* document) const;

private:
    friend class Element;
    friend class ElementDocument;

    // Focus bookkeeping called by Element::Focus and Blur.
    bool SetFocus(Element* element);
    // Where keys go without a focus: the top modal document, else the front one.
    ElementDocument* GetKeyboardDocument() const;
    // Clears any input state that points into a subtree being removed.
    void OnElementDetach(Element* element);
    void UpdateHover(int key_modifier_state);
    // Ends a drag whose element no longer shows (dragend when it had started).
    void CancelHiddenDrag(int key_modifier_state);
    void GenerateKeyEventParameters(Dictionary& parameters, Input::KeyIdentifier key, int modifiers) const;
    void GenerateMouseEventParameters(Dictionary& parameters, int button, int modifiers) const;
    void DirtyAllDocuments();
    ElementDocument* GetTopModalDocument() const;

    String name_;
    Vector2i dimensions_;
    float dp_ratio_ = 1.0f;
    std::vector<UniquePtr<ElementDocument>> documents_;
    std::vector<UniquePtr<ElementDocument>> closed_documents_;
    ObserverPtr<Element> focus_;
    ObserverPtr<Element> hover_;
    ObserverPtr<Element> active_;
    std::vector<ObserverPtr<Element>> hover_chain_;
    std::vector<ObserverPtr<Element>> active_chain_;
    ObserverPtr<Element> drag_;
    bool drag_started_ = false;
    Vector2i mouse_position_;
    Vector2i mouse_down_position_;
    bool mouse_active_ = false;
    // The last click, for double-click detection.
    ObserverPtr<Element> last_click_;
    double last_click_time_ = 0;
    Vector2i last_click_position_;
    std::vector<ObserverPtr<Element>> overlays_;
    struct SmoothScroll {
        ObserverPtr<Element> element;
        Vector2f target;
    };
    std::vector<SmoothScroll> smooth_scrolls_;
    double last_update_time_ = -1;
};

}  // namespace Rml
