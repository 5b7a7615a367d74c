// Text and password fields driven by scripted keys, text and mouse input.
#include "input_test_support.h"

using namespace Rml;
using uicore_test::InputTest;
using uicore_test::RecordingListener;
namespace key = Rml::Input;

namespace {

class TextField : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        document->SetInnerRML(
            "<input id='t' style='width: 200px; padding-left: 5px'/><input id='pw' type='password' style='width: 200px'/>");
        context->Update();
        field = dynamic_cast<ElementFormControlInput*>(ById("t"));
        password = dynamic_cast<ElementFormControlInput*>(ById("pw"));
        ASSERT_NE(field, nullptr);
        ASSERT_NE(password, nullptr);
        changes.on_event = [&](Event& e) { values.push_back(e.GetParameter<String>("value", "<none>")); };
        document->AddEventListener("change", &changes);
    }
    std::string Selected(ElementFormControlInput* input) {
        String text;
        input->GetSelection(nullptr, nullptr, &text);
        return text;
    }
    float ContentLeft() { return field->GetAbsoluteOffset(BoxArea::Content).x; }

    ElementFormControlInput* field = nullptr;
    ElementFormControlInput* password = nullptr;
    std::vector<std::string> log;
    RecordingListener changes{&log, "change"};
    std::vector<std::string> values;
};

TEST_F(TextField, TypingSelectingAndDeletingReportEveryChange) {
    ASSERT_TRUE(field->Focus());
    Type("hello");
    Type(" world");
    EXPECT_EQ(field->GetValue(), "hello world");
    EXPECT_EQ(field->GetAttribute<String>("value", ""), "hello world");  // what the UI reads on change
    EXPECT_EQ(field->GetCaretIndex(), 11);

    Press(key::KI_HOME);
    Press(key::KI_RIGHT, key::KM_CTRL);  // to the end of "hello"
    EXPECT_EQ(field->GetCaretIndex(), 5);
    Press(key::KI_RIGHT, key::KM_CTRL | key::KM_SHIFT);
    EXPECT_EQ(Selected(field), " world");
    Type("!");  // replaces the selection
    EXPECT_EQ(field->GetValue(), "hello!");
    Press(key::KI_LEFT, key::KM_SHIFT);
    Press(key::KI_LEFT, key::KM_SHIFT);
    EXPECT_EQ(Selected(field), "o!");
    Press(key::KI_DELETE);
    EXPECT_EQ(field->GetValue(), "hell");
    Press(key::KI_LEFT);
    Press(key::KI_BACK);
    EXPECT_EQ(field->GetValue(), "hel");
    Press(key::KI_END);
    Press(key::KI_DELETE);  // nothing after the caret: no edit, no change
    Press(key::KI_BACK, key::KM_CTRL);
    EXPECT_EQ(field->GetValue(), "");
    EXPECT_EQ(values, (std::vector<std::string>{"hello", "hello world", "hello!", "hell", "hel", ""}));
}

TEST_F(TextField, ClipboardRoundTripThroughTheSystemInterface) {
    ASSERT_TRUE(field->Focus());
    Type("abc def");
    Press(key::KI_LEFT, key::KM_CTRL | key::KM_SHIFT);
    EXPECT_EQ(Selected(field), "def");
    Press(key::KI_C, key::KM_CTRL);
    String clipboard;
    system.GetClipboardText(clipboard);
    EXPECT_EQ(clipboard, "def");
    Press(key::KI_END);
    Press(key::KI_V, key::KM_CTRL);
    EXPECT_EQ(field->GetValue(), "abc defdef");
    Press(key::KI_A, key::KM_CTRL);
    Press(key::KI_X, key::KM_CTRL);
    EXPECT_EQ(field->GetValue(), "");
    system.GetClipboardText(clipboard);
    EXPECT_EQ(clipboard, "abc defdef");
    system.SetClipboardText("line one\nline two");  // pasted as one line
    Press(key::KI_V, key::KM_CTRL);
    EXPECT_EQ(field->GetValue(), "line oneline two");
    EXPECT_EQ(values.back(), "line oneline two");
}

TEST_F(TextField, PasswordIsMaskedAndNeverCopied) {
    EXPECT_TRUE(password->IsClassSet("password"));
    EXPECT_TRUE(field->IsClassSet("text"));
    ASSERT_TRUE(password->Focus());
    Type("s3 cret");
    EXPECT_EQ(password->GetValue(), "s3 cret");
    EXPECT_EQ(password->GetDisplayText(), "*******");
    // The shown text is the mask: the internal text child holds it.
    ElementText* shown = password->GetChild(password->GetNumChildren())->AsText();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetText(), "*******");
    EXPECT_EQ(values.back(), "s3 cret");

    system.SetClipboardText("before");
    Press(key::KI_A, key::KM_CTRL);
    Press(key::KI_C, key::KM_CTRL);
    Press(key::KI_X, key::KM_CTRL);
    String clipboard;
    system.GetClipboardText(clipboard);
    EXPECT_EQ(clipboard, "before");
    EXPECT_EQ(password->GetValue(), "s3 cret");
    // Word steps treat the password as one word.
    Press(key::KI_END);
    Press(key::KI_LEFT, key::KM_CTRL);
    EXPECT_EQ(password->GetCaretIndex(), 0);
    Press(key::KI_A, key::KM_CTRL);
    Press(key::KI_V, key::KM_CTRL);
    EXPECT_EQ(password->GetValue(), "before");
    EXPECT_EQ(password->GetDisplayText(), "******");
}

TEST_F(TextField, KeysTheFieldUsesStayInsideAndNavigationKeysPassOn) {
    std::vector<std::string> seen;
    RecordingListener doc(&seen, "doc");
    document->AddEventListener("keydown", &doc);
    ASSERT_TRUE(field->Focus());
    Type("ab");
    for (auto k : {key::KI_LEFT, key::KI_RIGHT, key::KI_HOME, key::KI_END, key::KI_BACK}) EXPECT_FALSE(Press(k));
    EXPECT_FALSE(Press(key::KI_A, key::KM_CTRL));
    EXPECT_TRUE(seen.empty());
    for (auto k : {key::KI_UP, key::KI_DOWN, key::KI_RETURN, key::KI_ESCAPE, key::KI_F1}) EXPECT_TRUE(Press(k));
    EXPECT_TRUE(Press(key::KI_A));  // without Ctrl a letter key is text input's business
    EXPECT_EQ(seen.size(), 6u);
    Press(key::KI_TAB);
    EXPECT_EQ(context->GetFocusElement(), password);
}

TEST_F(TextField, ValueSetFromCodeSendsNoChange) {
    field->SetValue("abc");
    EXPECT_EQ(field->GetValue(), "abc");
    EXPECT_EQ(field->GetCaretIndex(), 3);
    field->SetAttribute("value", String("xyz!"));
    EXPECT_EQ(field->GetValue(), "xyz!");
    EXPECT_TRUE(values.empty());
    document->SetInnerRML("<input id='r' value='from rml' type='text'/>");
    EXPECT_EQ(dynamic_cast<ElementFormControlInput*>(ById("r"))->GetValue(), "from rml");
    EXPECT_EQ(document->GetInnerRML(), "<input class=\"text\" id=\"r\" type=\"text\" value=\"from rml\"/>");
}

TEST_F(TextField, ControlCharactersAndBrokenUtf8AreDropped) {
    ASSERT_TRUE(field->Focus());
    // Return arrives as a key and a newline; a single-line field ignores both.
    EXPECT_TRUE(Press(key::KI_RETURN));
    Type("\n");
    Type(
        "a\tb\x01"
        "c\x7f");
    Type("\xff\xc3");  // not UTF-8
    EXPECT_EQ(field->GetValue(), "abc");
    Type("\xc3\xa9t\xc3\xa9");  // "été"
    EXPECT_EQ(field->GetCaretIndex(), 6);
    Press(key::KI_BACK);
    EXPECT_EQ(field->GetValue(), "abc\xc3\xa9t");
    Press(key::KI_LEFT);
    Press(key::KI_LEFT, key::KM_SHIFT);
    EXPECT_EQ(Selected(field), "\xc3\xa9");
    field->SetSelectionRange(-5, 99);
    EXPECT_EQ(Selected(field), "abc\xc3\xa9t");
    EXPECT_EQ(values, (std::vector<std::string>{"abc", "abc\xc3\xa9t\xc3\xa9", "abc\xc3\xa9t"}));
}

TEST_F(TextField, DisabledFieldTakesNoFocusAndNoInput) {
    ASSERT_TRUE(field->Focus());
    field->SetDisabled(true);
    EXPECT_EQ(context->GetFocusElement(), nullptr);
    EXPECT_TRUE(field->IsPseudoClassSet("disabled"));
    EXPECT_FALSE(field->Focus());
    ClickOn(field);
    Type("x");
    EXPECT_EQ(field->GetValue(), "");
    field->SetDisabled(false);
    ClickOn(field);
    EXPECT_EQ(context->GetFocusElement(), field);
    Type("x");
    EXPECT_EQ(field->GetValue(), "x");
}

TEST_F(TextField, MousePlacesTheCaretDragsAndDoubleClicksSelect) {
    field->SetValue("hello world");
    context->Update();
    int y = Centre(field).y;
    float left = ContentLeft();
    // Every character is 10px wide: a press at 3.2 characters puts the caret after the third.
    system.time = 1.0;
    ClickAt({static_cast<int>(left + 32), y});
    EXPECT_EQ(context->GetFocusElement(), field);
    EXPECT_EQ(field->GetCaretIndex(), 3);
    EXPECT_FLOAT_EQ(field->GetCaretPosition().x, left + 30);
    EXPECT_FLOAT_EQ(field->GetCaretPosition().y, field->GetAbsoluteOffset(BoxArea::Content).y);
    EXPECT_FLOAT_EQ(field->GetCaretHeight(), 20.0f);
    system.time = 2.0;
    ClickAt({static_cast<int>(left + 79), y}, key::KM_SHIFT);
    EXPECT_EQ(Selected(field), "lo wo");
    float l = 0, r = 0;
    ASSERT_TRUE(field->GetSelectionSpan(l, r));
    EXPECT_FLOAT_EQ(l, left + 30);
    EXPECT_FLOAT_EQ(r, left + 80);

    // Dragging from the start to the middle of "world".
    system.time = 3.0;
    MoveTo({static_cast<int>(left + 1), y});
    context->ProcessMouseButtonDown(0, 0);
    MoveTo({static_cast<int>(left + 41), y});
    MoveTo({static_cast<int>(left + 89), y});
    context->ProcessMouseButtonUp(0, 0);
    EXPECT_EQ(Selected(field), "hello wor");

    // A double click selects the word under the pointer.
    system.time = 5.0;
    ClickAt({static_cast<int>(left + 81), y});
    system.time = 5.2;
    ClickAt({static_cast<int>(left + 81), y});
    EXPECT_EQ(Selected(field), "world");
    EXPECT_TRUE(values.empty());  // no edits
}

TEST_F(TextField, CaretStaysInViewWhenTheTextOverflows) {
    field->SetProperty("width", "50px");
    context->Update();
    ASSERT_TRUE(field->Focus());
    float left = ContentLeft();
    Type("abcdefghijkl");  // 120px of text in a 50px box
    EXPECT_FLOAT_EQ(field->GetScrollLeft(), 70.0f);
    EXPECT_FLOAT_EQ(field->GetCaretPosition().x, left + 50);
    Press(key::KI_HOME);
    EXPECT_FLOAT_EQ(field->GetScrollLeft(), 0.0f);
    EXPECT_FLOAT_EQ(field->GetCaretPosition().x, left);
    field->SetSelectionRange(7, 7);
    EXPECT_GE(field->GetCaretPosition().x, left);
    EXPECT_LE(field->GetCaretPosition().x, left + 50);
    // Leading spaces are kept in the shown text.
    field->SetValue("  x");
    context->Update();
    Press(key::KI_END);
    EXPECT_FLOAT_EQ(field->GetCaretPosition().x, left + 30);
}

TEST_F(TextField, CaretBlinksWhileFocusedAndLightsUpOnEdits) {
    system.time = 100.0;
    EXPECT_FALSE(field->IsCaretVisible());
    ASSERT_TRUE(field->Focus());
    EXPECT_TRUE(field->IsCaretVisible());
    system.time = 100.7;
    EXPECT_FALSE(field->IsCaretVisible());
    system.time = 101.2;
    EXPECT_TRUE(field->IsCaretVisible());
    system.time = 101.6;
    EXPECT_FALSE(field->IsCaretVisible());
    Type("a");
    EXPECT_TRUE(field->IsCaretVisible());
    field->Blur();
    EXPECT_FALSE(field->IsCaretVisible());
}

}  // namespace
