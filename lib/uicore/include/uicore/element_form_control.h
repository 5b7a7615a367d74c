// Form controls: elements that hold a value the user edits or chooses. The value
// lives in the attribute "value", so setting that attribute (from code or RML)
// sets the control, and user edits write it back before the control dispatches a
// "change" event whose parameter "value" carries it. Changes made from code send
// no event. A control with the attribute "disabled" ignores input and cannot take
// the focus.
#pragma once

#include "uicore/element.h"

namespace Rml {

class ElementFormControl : public Element {
public:
    explicit ElementFormControl(const String& tag) : Element(tag) {}

    String GetName() const { return GetAttribute<String>("name", ""); }
    void SetName(const String& name) { SetAttribute("name", name); }
    virtual String GetValue() const { return GetAttribute<String>("value", ""); }
    virtual void SetValue(const String& value) { SetAttribute("value", value); }
    bool IsDisabled() const { return HasAttribute("disabled"); }
    void SetDisabled(bool disable);

protected:
    // Writes a value the user chose into the attribute and sends "change" with it.
    void DispatchChange(const String& value);
};

}  // namespace Rml
