// The select element: its parts, choosing with the mouse and with keys, values
// set from code, and bad input around an open drop-down box.
#include "input_test_support.h"

using namespace Rml;
using uicore_test::InputTest;
using uicore_test::RecordingListener;
namespace key = Rml::Input;

namespace {

class Select : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        document->SetInnerRML(
            "<select id='s' style='width: 200px'>"
            "<option id='a' value='a'>Alpha</option><option id='b' value='b'>Beta</option>"
            "<option id='c' value='c' disabled>Gamma</option><option id='d' value='d'>Delta</option></select>"
            "<div id='below' style='position: relative; height: 300px'/>");
        context->Update();
        select = dynamic_cast<ElementFormControlSelect*>(ById("s"));
        ASSERT_NE(select, nullptr);
        changes.on_event = [&](Event& e) { values.push_back(e.GetParameter<String>("value", "<none>")); };
        document->AddEventListener("change", &changes);
        system.time = 1.0;
    }
    Element* Part(const std::string& tag) {
        for (int i = 0; i < select->GetNumChildren(true); ++i)
            if (select->GetChild(i)->GetTagName() == tag) return select->GetChild(i);
        return nullptr;
    }
    std::string Shown() { return Part("selectvalue")->GetInnerRML(); }
    // Clicks far enough apart in time not to make double clicks.
    void Click(Element* e) {
        system.time = *system.time + 1.0;
        ClickOn(e);
    }

    ElementFormControlSelect* select = nullptr;
    std::vector<std::string> log;
    RecordingListener changes{&log, "change"};
    std::vector<std::string> values;
};

TEST_F(Select, OptionsMoveIntoTheBoxAndThePartsAreInternalChildren) {
    EXPECT_EQ(select->GetNumChildren(), 0);
    EXPECT_EQ(select->GetInnerRML(), "");
    ASSERT_NE(Part("selectvalue"), nullptr);
    ASSERT_NE(Part("selectarrow"), nullptr);
    Element* box = Part("selectbox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetNumChildren(), 4);
    EXPECT_EQ(ById("b")->GetParentNode(), box);
    EXPECT_EQ(select->GetNumOptions(), 4);
    EXPECT_EQ(select->GetOption(3), ById("d"));
    EXPECT_EQ(select->GetSelection(), -1);  // nothing is chosen until asked
    EXPECT_FALSE(select->IsSelectBoxVisible());
    EXPECT_FALSE(ById("a")->IsVisible(false));  // hidden, and no tab stop or navigation target

    // An option made by code and appended to the select moves the same way.
    ElementPtr option = document->CreateElement("option");
    option->SetAttribute("value", String("e"));
    option->SetInnerRML("Epsilon");
    Element* added = select->AppendChild(std::move(option));
    EXPECT_EQ(added->GetParentNode(), box);
    EXPECT_EQ(select->GetNumOptions(), 5);
    EXPECT_NE(dynamic_cast<ElementFormControlSelect*>(document->CreateElement("select").get()), nullptr);
}

TEST_F(Select, ChoosingWithTheMouseSendsTheValue) {
    Click(select);
    ASSERT_TRUE(select->IsSelectBoxVisible());
    EXPECT_TRUE(Part("selectvalue")->IsPseudoClassSet("checked"));
    EXPECT_TRUE(ById("b")->IsVisible(true));
    EXPECT_EQ(context->GetElementAtPoint(Vector2f(Centre(ById("b")).x, Centre(ById("b")).y)), ById("b"));

    Click(ById("b"));
    EXPECT_FALSE(select->IsSelectBoxVisible());
    EXPECT_FALSE(Part("selectvalue")->IsPseudoClassSet("checked"));
    EXPECT_EQ(values, (std::vector<std::string>{"b"}));
    EXPECT_EQ(select->GetValue(), "b");
    EXPECT_EQ(select->GetAttribute<String>("value", ""), "b");  // what the UI reads on change
    EXPECT_EQ(select->GetSelection(), 1);
    EXPECT_EQ(Shown(), "Beta");
    EXPECT_EQ(context->GetFocusElement(), select);

    // The disabled option cannot be chosen; the same option again sends nothing.
    Click(select);
    Click(ById("c"));
    EXPECT_TRUE(select->IsSelectBoxVisible());
    Click(ById("b"));
    EXPECT_EQ(values.size(), 1u);
    // A press outside closes the box without a choice.
    Click(select);
    Click(ById("below"));
    EXPECT_FALSE(select->IsSelectBoxVisible());
    EXPECT_EQ(select->GetValue(), "b");
}

TEST_F(Select, ChoosingWithKeys) {
    std::vector<std::string> seen;
    RecordingListener doc(&seen, "doc");
    document->AddEventListener("keydown", &doc);
    ASSERT_TRUE(select->Focus());
    // Closed, the arrows are left to focus navigation.
    EXPECT_TRUE(Press(key::KI_DOWN));
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_FALSE(Press(key::KI_RETURN));
    ASSERT_TRUE(select->IsSelectBoxVisible());
    EXPECT_FALSE(Press(key::KI_DOWN));
    EXPECT_EQ(context->GetFocusElement(), ById("a"));
    Press(key::KI_DOWN);
    Press(key::KI_DOWN);  // over the disabled Gamma
    EXPECT_EQ(context->GetFocusElement(), ById("d"));
    Press(key::KI_DOWN);  // stays on the last
    Press(key::KI_UP);
    EXPECT_EQ(context->GetFocusElement(), ById("b"));
    EXPECT_EQ(seen.size(), 1u);  // none of those reached the document
    EXPECT_FALSE(Press(key::KI_RETURN));
    EXPECT_FALSE(select->IsSelectBoxVisible());
    EXPECT_EQ(context->GetFocusElement(), select);
    EXPECT_EQ(values, (std::vector<std::string>{"b"}));

    // Escape closes without a choice; Home and End jump.
    Press(key::KI_SPACE);
    Press(key::KI_END);
    EXPECT_EQ(context->GetFocusElement(), ById("d"));
    Press(key::KI_HOME);
    EXPECT_EQ(context->GetFocusElement(), ById("a"));
    EXPECT_FALSE(Press(key::KI_ESCAPE));
    EXPECT_FALSE(select->IsSelectBoxVisible());
    EXPECT_EQ(select->GetValue(), "b");
    EXPECT_EQ(context->GetFocusElement(), select);
    EXPECT_EQ(values.size(), 1u);
}

TEST_F(Select, TabFromAnOpenBoxClosesItAndMovesOn) {
    document->SetInnerRML(
        "<input id='before'/><select id='s2'><option value='1'>One</option><option value='2'>Two</option></select>"
        "<input id='after'/>");
    context->Update();
    auto* s2 = dynamic_cast<ElementFormControlSelect*>(ById("s2"));
    ASSERT_TRUE(s2->Focus());
    Press(key::KI_RETURN);
    Press(key::KI_DOWN);
    ASSERT_EQ(context->GetFocusElement(), s2->GetOption(0));
    Press(key::KI_TAB);
    EXPECT_FALSE(s2->IsSelectBoxVisible());
    EXPECT_EQ(context->GetFocusElement(), ById("after"));
    Press(key::KI_TAB, key::KM_SHIFT);
    EXPECT_EQ(context->GetFocusElement(), s2);
}

TEST_F(Select, ValuesSetFromCodeSendNoChange) {
    select->SetValue("d");
    EXPECT_EQ(select->GetSelection(), 3);
    EXPECT_EQ(Shown(), "Delta");
    select->SetSelection(0);
    EXPECT_EQ(select->GetValue(), "a");
    select->SetAttribute("value", String("b"));
    EXPECT_EQ(select->GetSelection(), 1);
    select->SetSelection(-1);
    EXPECT_EQ(select->GetSelection(), -1);
    EXPECT_EQ(select->GetValue(), "");
    EXPECT_EQ(Shown(), "");
    select->SetValue("nothing has this");
    EXPECT_EQ(select->GetSelection(), -1);
    EXPECT_TRUE(values.empty());

    // A value given before its option exists is matched when the option arrives.
    document->SetInnerRML("<select id='late' value='z'/>");
    auto* late = dynamic_cast<ElementFormControlSelect*>(ById("late"));
    late->SetInnerRML("<option value='y'>Why</option><option value='z'><b>Zed</b></option>");
    EXPECT_EQ(late->GetSelection(), 1);
    context->Update();
    EXPECT_EQ(late->GetChild(0)->GetInnerRML(), "<b>Zed</b>");
}

TEST_F(Select, ShownValueFollowsTheOptionContentAndDropsIds) {
    select->SetValue("a");
    ById("a")->SetInnerRML("<span id='label'>First</span>");
    context->Update();
    EXPECT_EQ(Shown(), "<span>First</span>");
    EXPECT_EQ(document->GetElementById("label")->GetParentNode(), ById("a"));
}

TEST_F(Select, OpenBoxIsHitAboveLaterSiblingsAndOutsideClippingParents) {
    document->SetInnerRML(
        "<div id='clip' style='height: 25px; overflow: hidden'>"
        "<select id='s3' style='width: 200px'><option id='x' value='x'>X</option><option id='y' value='y'>Y</option>"
        "</select></div><div id='cover' style='position: relative; height: 200px'/>");
    context->Update();
    auto* s3 = dynamic_cast<ElementFormControlSelect*>(ById("s3"));
    s3->ShowSelectBox();
    context->Update();
    Vector2i y = Centre(ById("y"));
    ASSERT_GT(y.y, 25);  // below the clipping parent, over the cover
    EXPECT_EQ(context->GetElementAtPoint(Vector2f(float(y.x), float(y.y))), ById("y"));
    Click(ById("y"));
    EXPECT_EQ(values, (std::vector<std::string>{"y"}));
    EXPECT_EQ(context->GetElementAtPoint(Vector2f(float(y.x), float(y.y))), ById("cover"));
}

TEST_F(Select, DisabledSelectDoesNotOpen) {
    select->SetDisabled(true);
    Click(select);
    EXPECT_FALSE(select->IsSelectBoxVisible());
    select->ShowSelectBox();
    EXPECT_FALSE(select->IsSelectBoxVisible());
    EXPECT_FALSE(select->Focus());
    select->SetDisabled(false);
    Click(select);
    EXPECT_TRUE(select->IsSelectBoxVisible());
    select->SetDisabled(true);  // disabling an open select closes it
    EXPECT_FALSE(select->IsSelectBoxVisible());
}

TEST_F(Select, RemovingTheSelectOrItsOptionsWhileOpenIsSafe) {
    select->SetValue("b");
    Click(select);
    ASSERT_TRUE(select->IsSelectBoxVisible());
    // The chosen option goes away: nothing is chosen, the value is kept.
    ElementPtr b = ById("b")->GetParentNode()->RemoveChild(ById("b"));
    context->Update();
    EXPECT_EQ(select->GetSelection(), -1);
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(select->GetValue(), "b");
    b.reset();

    // The whole select goes away while its box is open.
    Vector2i where = Centre(ById("d"));
    ElementPtr removed = document->RemoveChild(select);
    context->Update();
    ClickAt(where);
    EXPECT_EQ(context->GetElementAtPoint(Vector2f(float(where.x), float(where.y))), ById("below"));
    removed.reset();
    ClickAt(where);
    Press(key::KI_DOWN);
    context->Update();
    EXPECT_TRUE(values.empty());

    // A change listener that destroys the select.
    document->SetInnerRML("<select id='s4'><option id='o' value='o'>O</option></select>");
    context->Update();
    RecordingListener killer(&log, "killer");
    killer.on_event = [&](Event&) { document->SetInnerRML(""); };
    ById("s4")->AddEventListener("change", &killer);
    Click(ById("s4"));
    Click(ById("o"));
    EXPECT_EQ(document->GetNumChildren(), 0);
    context->Update();
}

}  // namespace

namespace {

// The select as the UI builds it: parts styled through local properties, options
// made one by one whose labels get their text a frame later.
TEST_F(Select, StyledLikeTheUiItWorksThroughItsParts) {
    LoadSheet(
        "*, *:before, *:after { box-sizing: border-box; } div { display: block; }"
        "input.text, input.password, select, textarea { height: auto; }");
    document->SetInnerRML("<div id='wrapper' style='position: relative; height: 48px; width: 400px'/>");
    ElementPtr made = document->CreateElement("select");
    auto* ui = dynamic_cast<ElementFormControlSelect*>(made.get());
    ASSERT_NE(ui, nullptr);
    ById("wrapper")->AppendChild(std::move(made));
    for (const char* p : {"display: block", "position: relative", "padding-left: 16px", "padding-right: 16px",
                          "height: 48px", "width: 100%", "min-width: 192px", "border-width: 1px"}) {
        std::string d = p;
        ui->SetProperty(d.substr(0, d.find(':')), d.substr(d.find(':') + 1));
    }
    auto part = [&](const std::string& tag) -> Element* {
        for (int i = 0; i < ui->GetNumChildren(true); ++i)
            if (ui->GetChild(i)->GetTagName() == tag) return ui->GetChild(i);
        return nullptr;
    };
    Element* shown = part("selectvalue");
    shown->SetProperty("display", "block");
    shown->SetProperty("position", "absolute");
    shown->SetProperty("top", "50%");
    shown->SetProperty("left", "16px");
    shown->SetProperty("transform", "translateY(-50%)");
    part("selectarrow")->SetProperty("display", "none");
    Element* box = part("selectbox");
    box->SetProperty("margin-top", "4px");
    box->SetProperty("width", "auto");
    box->SetProperty("padding", "8px 0");
    std::vector<Element*> labels;
    for (const char* value : {"one", "two", "three"}) {
        ElementPtr option = document->CreateElement("option");
        option->SetAttribute("value", String(value));
        Element* attached = ui->AppendChild(std::move(option));
        labels.push_back(attached->AppendChild(document->CreateElement("div")));
    }
    ui->SetValue("two");
    EXPECT_EQ(ui->GetSelection(), 1);
    labels[0]->SetInnerRML("One");  // label texts arrive with the next frame
    labels[1]->SetInnerRML("Two");
    labels[2]->SetInnerRML("Three");
    context->Update();
    EXPECT_EQ(shown->GetInnerRML(), "<div>Two</div>");
    EXPECT_FLOAT_EQ(ui->GetOffsetWidth(), 400.0f);

    Click(ui);
    ASSERT_TRUE(ui->IsSelectBoxVisible());
    context->Update();
    // The box spans the select's padding box, below it.
    EXPECT_FLOAT_EQ(box->GetOffsetWidth(), 398.0f);
    EXPECT_FLOAT_EQ(box->GetAbsoluteLeft(), ui->GetAbsoluteLeft() + 1.0f);
    EXPECT_FLOAT_EQ(box->GetAbsoluteTop(), ui->GetAbsoluteTop() + 48.0f - 1.0f + 4.0f);
    Click(ui->GetOption(2));
    EXPECT_EQ(values, (std::vector<std::string>{"three"}));
    EXPECT_EQ(shown->GetInnerRML(), "<div>Three</div>");
    EXPECT_FALSE(ui->IsSelectBoxVisible());
}

}  // namespace
