// The "select" element: a drop-down list of "option" elements. Options appended
// to the select move into its drop-down box; an option's attribute "value" is its
// form value and its content is what the select shows once it is chosen.
//
// Parts, internal children found by tag: "selectvalue" shows the chosen option's
// content, "selectarrow" is the arrow beside it, and "selectbox" is the drop-down
// box below the select that holds the options. While the box is open it is an
// overlay of the context (above everything, unclipped) and "selectvalue" has the
// pseudo-class "checked".
//
// Mouse: a click on the select opens or closes the box; a click on an option
// chooses it and closes the box; a press anywhere else closes it.
// Keys (the select or one of its options has the focus): with the box closed,
// Return or Space opens it and the arrows are left to focus navigation; with it
// open, Up and Down (Home, End) move the focus through the options that can be
// chosen, Return or Space chooses the focused one, Escape closes the box without a
// choice and Tab closes it and moves on. Options with the attribute "disabled"
// cannot be chosen.
//
// Choosing an option other than the selected one writes its value to the select's
// attribute "value" and sends "change" with it. A value set from code (SetValue,
// the attribute, SetSelection) selects the first option with that value and sends
// nothing; a value that no option has yet is kept and matched as options arrive.
#pragma once

#include "uicore/element_form_control.h"

namespace Rml {

class ElementFormControlSelect : public ElementFormControl {
public:
    explicit ElementFormControlSelect(const String& tag = "select");
    ~ElementFormControlSelect() override;

    void SetValue(const String& value) override;
    // The chosen option's index among the options, or -1; -1 or an index out of
    // range clears the choice.
    void SetSelection(int index);
    int GetSelection() const;
    int GetNumOptions() const;
    Element* GetOption(int index) const;

    void ShowSelectBox();
    void HideSelectBox();
    bool IsSelectBoxVisible() const { return open_; }

    void ProcessDefaultAction(Event& event) override;
    void OnUpdate() override;

protected:
    void OnAttributeChange(const ElementAttributes& changed_attributes) override;
    void OnChildAdd(Element* child) override;

private:
    class OutsidePressListener;

    std::vector<Element*> Options() const;
    Element* OptionOf(Element* element) const;
    static bool IsSelectable(Element* option);
    // Makes `option` (or nothing) the choice; a user's choice of another option
    // sends "change". The last step of any operation: `this` may be gone after it.
    void Choose(Element* option, bool by_user);
    void MatchValue();
    void UpdateValueElement();
    void MoveHighlight(int step, bool to_end);
    void Highlight(Element* option);
    void ScrollBoxTo(Element* option);

    ObserverPtr<Element> value_element_;
    ObserverPtr<Element> arrow_;
    ObserverPtr<Element> box_;
    ObserverPtr<Element> selected_;
    ObserverPtr<Element> highlight_;
    ObserverPtr<Element> focus_when_opened_;
    String shown_rml_;
    bool open_ = false;
    bool syncing_ = false;
    UniquePtr<OutsidePressListener> outside_listener_;
    ObserverPtr<Element> listening_document_;
};

}  // namespace Rml
