// The "input" element. Types "text" (the default) and "password" are single-line
// text fields; the type is also set as a class ("input.text", "input.password").
// Other types keep their value but are not edited.
//
// Editing, while the field has the focus:
// - text input inserts at the caret, replacing the selection (control characters
//   such as a newline are dropped);
// - Left/Right move the caret by a character, with Ctrl by a word; Home/End go to
//   the ends; with Shift these extend the selection; Ctrl+A selects everything;
// - Backspace/Delete remove the selection or the character before/after the caret
//   (with Ctrl the word);
// - Ctrl+C copies and Ctrl+X cuts the selection, Ctrl+V pastes, through the system
//   interface's clipboard; a password field never gives its text to the clipboard;
// - a press positions the caret (Shift extends), dragging selects, a double click
//   selects the word.
// Keys the field uses are not passed on to its ancestors; Up, Down, Tab, Return
// and Escape are. Every edit that changes the text writes the attribute "value"
// and sends "change".
//
// Positions are counted in characters (UTF-8 code points). A password field shows
// one '*' per character. The field keeps the caret in view by scrolling its text.
#pragma once

#include "uicore/element_form_control.h"

namespace Rml {

class ElementFormControlInput : public ElementFormControl {
public:
    explicit ElementFormControlInput(const String& tag = "input");
    ~ElementFormControlInput() override;

    String GetValue() const override;
    void SetValue(const String& value) override;
    const String& GetType() const { return type_; }
    bool IsTextField() const { return text_field_; }
    bool IsPassword() const { return type_ == "password"; }

    // Selection as character positions; start == end is just the caret, at end.
    // Positions outside the text are clamped.
    void SetSelectionRange(int selection_start, int selection_end);
    void GetSelection(int* selection_start, int* selection_end, String* selected_text) const;
    void Select();  // everything
    int GetCaretIndex() const { return caret_; }

    // What the field shows: the value, or its mask for a password.
    const String& GetDisplayText() const { return display_; }

    // Caret and selection geometry for painting, in context coordinates before
    // transforms, like GetAbsoluteOffset (layout is brought up to date). The caret is
    // a vertical line of GetCaretHeight() pixels whose top is GetCaretPosition().
    Vector2f GetCaretPosition();
    float GetCaretHeight();
    // Whether the caret shows now: the field has the focus and the caret is in the
    // lit half of its blink (it stays lit for a moment after every edit or move).
    bool IsCaretVisible();
    // Horizontal span [left, right) of the selection; false when nothing is selected.
    bool GetSelectionSpan(float& left, float& right);

    void ProcessDefaultAction(Event& event) override;

protected:
    void OnAttributeChange(const ElementAttributes& changed_attributes) override;

private:
    class DragListener;

    void UpdateType();
    void UpdateDisplay();
    bool Editable() const;
    // Replaces the selection with `text` (filtered), moves the caret after it.
    bool InsertText(const String& text);
    bool DeleteSelection();
    void MoveCaret(int position, bool extend);
    void CommitEdit();
    void ScrollToCaret();
    bool IsWordCharacter(int index) const;
    int WordStart(int from) const;
    int WordEnd(int from) const;
    int PositionAt(float x);
    float CaretX(int position);
    int Length() const { return length_; }

    String type_ = "text";
    bool text_field_ = true;
    String value_;
    String display_;
    int length_ = 0;  // characters in value_
    int caret_ = 0;
    int anchor_ = 0;  // the other end of the selection
    double last_activity_ = 0;
    bool selecting_ = false;
    ObserverPtr<Element> text_;   // internal text child showing display_
    ObserverPtr<Element> strut_;  // internal empty inline box that gives an empty field its line
    UniquePtr<DragListener> drag_listener_;
};

}  // namespace Rml
