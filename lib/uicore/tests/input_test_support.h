// A document with block divs and a 20px fixed-metric font (10px per character),
// and helpers that script the mouse and keyboard.
#pragma once

#include "test_support.h"

namespace uicore_test {

class InputTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        LoadSheet("div { display: block; } body { font-size: 20px; line-height: 1; }");
    }
    static Rml::Vector2i Centre(Rml::Element* e) {
        Rml::Vector2f p = e->GetAbsoluteOffset(Rml::BoxArea::Border) + e->GetBox().GetSize(Rml::BoxArea::Border) * 0.5f;
        return {static_cast<int>(p.x), static_cast<int>(p.y)};
    }
    void MoveTo(Rml::Vector2i p) { context->ProcessMouseMove(p.x, p.y, 0); }
    void ClickAt(Rml::Vector2i p, int modifiers = 0) {
        context->ProcessMouseMove(p.x, p.y, modifiers);
        context->ProcessMouseButtonDown(0, modifiers);
        context->ProcessMouseButtonUp(0, modifiers);
    }
    void ClickOn(Rml::Element* e) { ClickAt(Centre(e)); }
    // A key press and release; true when the press was not consumed.
    bool Press(Rml::Input::KeyIdentifier key, int modifiers = 0) {
        bool passed = context->ProcessKeyDown(key, modifiers);
        context->ProcessKeyUp(key, modifiers);
        return passed;
    }
    void Type(const std::string& text) { context->ProcessTextInput(text); }
};

}  // namespace uicore_test
