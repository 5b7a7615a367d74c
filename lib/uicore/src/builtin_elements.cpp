// The core's built-in elements: instancers for the form controls and the style
// sheet that gives them and their parts their default look and behaviour.
#include "internal.h"
#include "uicore/element_form_control_input.h"
#include "uicore/element_form_control_select.h"

namespace Rml::detail {

namespace {
// Below every document sheet in the cascade, so the UI's own rules override it.
// The input's text keeps its spaces and scrolls sideways inside the field. A select
// keeps a width to click on before anything is chosen; its drop-down box hangs
// below it, at least as wide as the select. Scroll bars take no focus (a press on
// one focuses the scrolled element), and their thumb drags.
const char kDefaultStyleSheet[] = R"(
input, select { display: inline-block; tab-index: auto; }
input.text, input.password { white-space: pre; overflow: hidden; cursor: text; drag: drag; }
select { position: relative; min-width: 8em; }
selectvalue, selectarrow { display: inline-block; }
selectbox { display: block; position: absolute; top: 100%; left: 0; min-width: 100%; overflow-y: auto; }
option { display: block; }
scrollbarvertical, scrollbarhorizontal { display: block; focus: none; }
scrollbarvertical { width: 12px; }
scrollbarhorizontal { height: 12px; }
scrollbarvertical sliderarrowdec, scrollbarvertical sliderarrowinc { height: 12px; }
scrollbarhorizontal sliderarrowdec, scrollbarhorizontal sliderarrowinc { width: 12px; }
slidertrack, sliderbar, sliderarrowdec, sliderarrowinc { display: block; }
sliderbar { drag: drag; }
)";

ElementInstancerGeneric<ElementFormControlInput> input_instancer;
ElementInstancerGeneric<ElementFormControlSelect> select_instancer;
}  // namespace

const StyleSheet& DefaultStyleSheet() {
    static const StyleSheet sheet = [] {
        StyleSheet s;
        s.Parse(kDefaultStyleSheet, "built-in styles");
        return s;
    }();
    return sheet;
}

ElementInstancer* BuiltInInstancer(const String& tag) {
    if (tag == "input") return &input_instancer;
    if (tag == "select") return &select_instancer;
    return nullptr;
}

}  // namespace Rml::detail
