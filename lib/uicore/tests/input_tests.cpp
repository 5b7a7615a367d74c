// Scripted mouse and keyboard input through a context: drags, clicks, tab order,
// wheel scrolling, and input that arrives after its elements went away.
#include <random>

#include "input_test_support.h"

using namespace Rml;
using uicore_test::InputTest;
using uicore_test::RecordingListener;

namespace {

class InputProcessing : public InputTest {};

TEST_F(InputProcessing, DragEventsFollowTheDragPropertyInOrder) {
    document->SetInnerRML(
        "<div id='handle' style='drag: drag; width: 100px; height: 40px'>"
        "<div id='grip' style='width: 20px; height: 20px'/></div>"
        "<div id='fixed' style='drag: drag; width: 100px; height: 40px'>"
        "<div id='blocked' style='drag: block; width: 20px; height: 20px'/></div>");
    context->Update();
    std::vector<std::string> log;
    RecordingListener listener(&log, "handle");
    for (const char* type : {"mousedown", "mouseup", "click", "dragstart", "drag", "dragend"})
        ById("handle")->AddEventListener(type, &listener);

    Vector2i start = Centre(ById("grip"));
    MoveTo(start);
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseMove(start.x + 2, start.y + 3, 0);  // within the threshold: no drag yet
    EXPECT_EQ(log, (std::vector<std::string>{"handle:mousedown:4"}));
    context->ProcessMouseMove(start.x + 10, start.y, 0);
    context->ProcessMouseMove(start.x + 20, start.y, 0);
    context->ProcessMouseButtonUp(0, 0);
    // The press lands on the grip, the release (20px further) on the handle itself,
    // which is the drag element: no click after a drag.
    EXPECT_EQ(log, (std::vector<std::string>{"handle:mousedown:4", "handle:dragstart:2", "handle:drag:2", "handle:drag:2",
                                             "handle:mouseup:2", "handle:dragend:2"}));

    // "drag: block" stops the search for a drag element: pressing on it drags nothing.
    log.clear();
    RecordingListener fixed(&log, "fixed");
    ById("fixed")->AddEventListener("dragstart", &fixed);
    ById("fixed")->AddEventListener("click", &fixed);
    Vector2i blocked = Centre(ById("blocked"));
    MoveTo(blocked);
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseMove(blocked.x + 30, blocked.y, 0);
    context->ProcessMouseMove(blocked.x, blocked.y, 0);
    context->ProcessMouseButtonUp(0, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"fixed:click:4"}));
}

TEST_F(InputProcessing, ClickGoesToTheCommonAncestorAndARepeatIsADoubleClick) {
    document->SetInnerRML(
        "<div id='row' style='display: flex'><div id='a' style='width: 50px; height: 20px'/>"
        "<div id='b' style='width: 50px; height: 20px'/></div>");
    context->Update();
    std::vector<std::string> log;
    RecordingListener row(&log, "row");
    ById("row")->AddEventListener("click", &row);
    ById("row")->AddEventListener("dblclick", &row);
    std::string target;
    row.on_event = [&](Event& e) { target = e.GetTargetElement()->GetId(); };

    system.time = 10.0;
    MoveTo(Centre(ById("a")));
    context->ProcessMouseButtonDown(0, 0);
    MoveTo(Centre(ById("b")));
    context->ProcessMouseButtonUp(0, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"row:click:2"}));  // pressed on a, released on b

    log.clear();
    ClickOn(ById("a"));
    system.time = 10.3;
    ClickOn(ById("a"));
    EXPECT_EQ(log, (std::vector<std::string>{"row:click:4", "row:click:4", "row:dblclick:4"}));
    EXPECT_EQ(target, "a");

    // Too slow, or on another element: two single clicks.
    log.clear();
    system.time = 20.0;
    ClickOn(ById("a"));
    system.time = 20.6;
    ClickOn(ById("a"));
    ClickOn(ById("b"));
    EXPECT_EQ(log, (std::vector<std::string>{"row:click:4", "row:click:4", "row:click:4"}));
}

TEST_F(InputProcessing, TabMovesFocusInDocumentOrderSkippingDisabledAndHidden) {
    document->SetInnerRML(
        "<input id='a'/>"
        "<input id='disabled' disabled/>"
        "<div><input id='b'/></div>"
        "<input id='invisible' style='visibility: hidden'/>"
        "<div style='display: none'><input id='gone'/></div>"
        "<div id='off' disabled><input id='inside-disabled'/></div>"
        "<select id='c'><option value='1'>one</option></select>"
        "<div id='d' style='tab-index: auto'/>");
    context->Update();
    std::vector<std::string> order;
    for (int i = 0; i < 5; ++i) {
        context->ProcessKeyDown(Rml::Input::KI_TAB, 0);
        order.push_back(context->GetFocusElement() ? context->GetFocusElement()->GetId() : "");
    }
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "d", "a"}));
    context->ProcessKeyDown(Rml::Input::KI_TAB, Rml::Input::KM_SHIFT);
    EXPECT_EQ(context->GetFocusElement(), ById("d"));
    EXPECT_EQ(document->GetFocusLeafNode(), ById("d"));
    Element* elsewhere = ById("b")->GetParentNode();
    EXPECT_EQ(elsewhere->GetFocusLeafNode(), elsewhere);

    // A press on a disabled control does not focus it: its ancestor takes the focus.
    MoveTo(Centre(ById("disabled")));
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseButtonUp(0, 0);
    EXPECT_NE(context->GetFocusElement(), ById("disabled"));
    EXPECT_FALSE(ById("disabled")->Focus());
}

TEST_F(InputProcessing, WheelScrollsTheNearestScrollableListUntilItEnds) {
    document->SetInnerRML(
        "<div id='list' style='height: 100px; overflow-y: auto'>"
        "<div id='first' style='height: 60px'/><div style='height: 60px'/><div style='height: 60px'/></div>");
    context->Update();
    MoveTo(Centre(ById("first")));
    EXPECT_FALSE(context->ProcessMouseWheel(1, 0));
    EXPECT_FLOAT_EQ(ById("list")->GetScrollTop(), 40.0f);
    EXPECT_FALSE(context->ProcessMouseWheel(1, 0));
    EXPECT_FLOAT_EQ(ById("list")->GetScrollTop(), 80.0f);  // 180 - 100: the end
    EXPECT_TRUE(context->ProcessMouseWheel(1, 0));         // nothing left to scroll: not consumed
    EXPECT_FALSE(context->ProcessMouseWheel(-5, 0));
    EXPECT_FLOAT_EQ(ById("list")->GetScrollTop(), 0.0f);
}

TEST_F(InputProcessing, EventsForRemovedElementsAreDroppedSafely) {
    document->SetInnerRML("<div id='a' style='drag: drag; width: 100px; height: 50px'/><input id='field'/>");
    context->Update();
    ASSERT_TRUE(ById("field")->Focus());
    MoveTo(Centre(ById("a")));
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseMove(60, 40, 0);  // dragging
    ElementPtr removed = document->RemoveChild(ById("a"));
    ElementPtr field = document->RemoveChild(ById("field"));
    EXPECT_EQ(context->GetHoverElement(), nullptr);
    EXPECT_EQ(context->GetFocusElement(), nullptr);
    context->ProcessMouseMove(80, 40, 0);
    context->ProcessMouseWheel(3, 0);
    context->ProcessMouseButtonUp(0, 0);
    context->ProcessKeyDown(Rml::Input::KI_A, 0);
    context->ProcessTextInput("x");
    removed.reset();
    field.reset();
    context->ProcessMouseMove(10, 10, 0);
    context->Update();

    // A listener that destroys its own target while the press is delivered.
    document->SetInnerRML("<div id='b' style='width: 100px; height: 50px'/>");
    context->Update();
    std::vector<std::string> log;
    RecordingListener killer(&log, "b");
    killer.on_event = [&](Event&) { document->SetInnerRML(""); };
    ById("b")->AddEventListener("mousedown", &killer);
    MoveTo({10, 10});
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseButtonUp(0, 0);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(InputProcessing, HidingTheDocumentMidDragEndsTheDragOnce) {
    document->SetInnerRML("<div id='a' style='drag: drag; width: 100px; height: 50px'/>");
    context->Update();
    std::vector<std::string> log;
    RecordingListener drag(&log, "a");
    for (const char* type : {"dragstart", "drag", "dragend", "click"}) ById("a")->AddEventListener(type, &drag);
    MoveTo({10, 10});
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseMove(30, 10, 0);
    document->Hide();
    context->ProcessMouseMove(40, 10, 0);
    context->ProcessMouseButtonUp(0, 0);
    context->Update();
    EXPECT_EQ(log, (std::vector<std::string>{"a:dragstart:2", "a:drag:2", "a:dragend:2"}));

    // Closing the document mid-drag: no events reach the closed document, nothing breaks.
    document->Show();
    context->Update();
    log.clear();
    MoveTo({10, 10});
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseMove(30, 10, 0);
    document->Close();
    context->ProcessMouseMove(40, 10, 0);
    context->ProcessMouseButtonUp(0, 0);
    context->Update();
    EXPECT_EQ(log, (std::vector<std::string>{"a:dragstart:2", "a:drag:2"}));
    EXPECT_TRUE(context->ProcessKeyDown(Rml::Input::KI_TAB, 0));  // no document left
}

// Random mouse, key and text input, with elements removed, documents hidden and
// content rebuilt in between, never breaks (run under ASan/UBSan in CI).
TEST_F(InputProcessing, RandomInputSequencesAreSurvived) {
    const std::string page =
        "<input id='t' style='width: 120px'/><input type='password'/>"
        "<select id='s'><option value='1'>One</option><option value='2' disabled>Two</option><option "
        "value='3'>Three</option></select>"
        "<div id='list' style='width: 150px; height: 60px; overflow: auto'><div style='height: 90px; width: 300px; drag: "
        "drag'/>"
        "<div style='height: 40px'/></div><div id='d' style='drag: drag; height: 30px'/>";
    const Rml::Input::KeyIdentifier keys[] = {
        Rml::Input::KI_LEFT,   Rml::Input::KI_RIGHT,  Rml::Input::KI_UP,   Rml::Input::KI_DOWN,
        Rml::Input::KI_HOME,   Rml::Input::KI_END,    Rml::Input::KI_BACK, Rml::Input::KI_DELETE,
        Rml::Input::KI_RETURN, Rml::Input::KI_ESCAPE, Rml::Input::KI_TAB,  Rml::Input::KI_SPACE,
        Rml::Input::KI_A,      Rml::Input::KI_C,      Rml::Input::KI_V,    Rml::Input::KI_X};
    const char* texts[] = {"a", " ", "\xc3\xa9", "\n", "\xff", "xyz", ""};
    std::mt19937 rng(99);
    document->SetInnerRML(page);
    system.time = 0.0;
    for (int step = 0; step < 4000; ++step) {
        *system.time += 0.05 * static_cast<double>(rng() % 8);
        int modifiers = static_cast<int>(rng() % 4) & (Rml::Input::KM_CTRL | Rml::Input::KM_SHIFT);
        switch (rng() % 12) {
        case 0:
        case 1:
        case 2:
            context->ProcessMouseMove(static_cast<int>(rng() % 260) - 10, static_cast<int>(rng() % 200) - 10, modifiers);
            break;
        case 3: context->ProcessMouseButtonDown(static_cast<int>(rng() % 3), modifiers); break;
        case 4: context->ProcessMouseButtonUp(static_cast<int>(rng() % 3), modifiers); break;
        case 5: context->ProcessMouseWheel(static_cast<float>(static_cast<int>(rng() % 5) - 2), modifiers); break;
        case 6:
        case 7: context->ProcessKeyDown(keys[rng() % std::size(keys)], modifiers); break;
        case 8: context->ProcessTextInput(texts[rng() % std::size(texts)]); break;
        case 9: context->Update(); break;
        case 10: {
            // Take away something that may be hovered, focused, dragged or open.
            ElementList all;
            document->QuerySelectorAll(all, "*");
            if (!all.empty()) {
                Element* victim = all[rng() % all.size()];
                if (Element* parent = victim->GetParentNode()) parent->RemoveChild(victim);
            }
            break;
        }
        default:
            switch (rng() % 4) {
            case 0: document->Hide(); break;
            case 1: document->Show(); break;
            case 2: context->ProcessMouseLeave(); break;
            default: document->SetInnerRML(page); break;
            }
        }
    }
    // Whatever state the sequence left, the page still works afterwards.
    context->ProcessMouseButtonUp(0, 0);
    document->SetInnerRML(page);
    document->Show();
    context->Update();
    ASSERT_TRUE(ById("t")->Focus());
    Type("ok");
    EXPECT_EQ(dynamic_cast<ElementFormControlInput*>(ById("t"))->GetValue(), "ok");
}

TEST(Debugger, InitialiseShowHideAndShutdown) {
    uicore_test::RecordingSystemInterface system;
    SetSystemInterface(&system);
    Initialise();
    Context* context = CreateContext("debug", {640, 480});
    EXPECT_FALSE(Debugger::Initialise(nullptr));
    Debugger::SetVisible(true);  // not initialised: ignored
    EXPECT_FALSE(Debugger::IsVisible());
    ASSERT_TRUE(Debugger::Initialise(context));
    EXPECT_FALSE(Debugger::Initialise(context));
    EXPECT_EQ(Debugger::GetContext(), context);
    Debugger::SetVisible(true);
    EXPECT_TRUE(Debugger::IsVisible());
    Debugger::SetVisible(!Debugger::IsVisible());
    EXPECT_FALSE(Debugger::IsVisible());
    Debugger::SetVisible(true);
    // Its context going away hides it and leaves no dangling context behind.
    RemoveContext("debug");
    EXPECT_EQ(Debugger::GetContext(), nullptr);
    EXPECT_FALSE(Debugger::IsVisible());
    Debugger::Shutdown();
    EXPECT_TRUE(Debugger::Initialise(CreateContext("again", {640, 480})));
    Shutdown();  // the core's shutdown also resets it
    EXPECT_EQ(Debugger::GetContext(), nullptr);
    Debugger::Shutdown();
}

}  // namespace
