#include "test_support.h"

using namespace Rml;
using uicore_test::RecordingListener;
using uicore_test::UiTest;

namespace {

class Layout : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        LoadSheet("div { display: block; } body { font-size: 10px; line-height: 1.5; }");
    }
    Vector2f Pos(const char* id) { return ById(id)->GetAbsoluteOffset(BoxArea::Border); }
};

TEST_F(Layout, TextWrapsIntoLinesWithTheFixedMetricFont) {
    // Each character is half the font size wide: 5px at 10px.
    document->SetInnerRML(
        "<div id='box' style='width: 60px'>aaaa bbbb   cccc dddd</div>"
        "<div id='centred' style='width: 60px; text-align: center'>ab</div>");
    context->Update();
    auto* text = dynamic_cast<ElementText*>(ById("box")->GetChild(0));
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->GetLines().size(), 2u);
    EXPECT_EQ(text->GetLines()[0].text, "aaaa bbbb");
    EXPECT_EQ(text->GetLines()[1].text, "cccc dddd");
    EXPECT_FLOAT_EQ(text->GetLines()[0].width, 45.0f);
    EXPECT_FLOAT_EQ(text->GetLines()[1].position.y - text->GetLines()[0].position.y, 15.0f);
    EXPECT_FLOAT_EQ(ById("box")->GetOffsetHeight(), 30.0f);
    // Half-leading: ascent 8 + (15 - 10) / 2.
    EXPECT_FLOAT_EQ(text->GetLines()[0].baseline, 10.5f);
    auto* centred = dynamic_cast<ElementText*>(ById("centred")->GetChild(0));
    EXPECT_FLOAT_EQ(centred->GetAbsoluteOffset(BoxArea::Border).x - ById("centred")->GetAbsoluteLeft(), 25.0f);
}

TEST_F(Layout, BreaksAndWhiteSpaceModes) {
    document->SetInnerRML(
        "<div id='br' style='width: 200px'>one<br/>two</div>"
        "<div id='nowrap' style='width: 20px; white-space: nowrap'>a b c d</div>"
        "<div id='pre' style='width: 200px; white-space: pre'>x\ny</div>");
    context->Update();
    EXPECT_FLOAT_EQ(ById("br")->GetOffsetHeight(), 30.0f);
    EXPECT_FLOAT_EQ(ById("nowrap")->GetOffsetHeight(), 15.0f);
    EXPECT_FLOAT_EQ(ById("pre")->GetOffsetHeight(), 30.0f);
}

TEST_F(Layout, DpUnitsFollowTheDensityRatio) {
    document->SetInnerRML("<div id='a' style='width: 100dp; height: 10dp; margin-left: 4dp'/>");
    context->SetDensityIndependentPixelRatio(1.5f);
    context->Update();
    EXPECT_FLOAT_EQ(ById("a")->GetOffsetWidth(), 150.0f);
    EXPECT_FLOAT_EQ(ById("a")->GetAbsoluteLeft(), 6.0f);
    context->SetDensityIndependentPixelRatio(720.0f / 1080.0f);
    EXPECT_NEAR(ById("a")->GetOffsetWidth(), 66.667f, 1e-3);  // queries relayout on demand
}

TEST_F(Layout, GeometryQueries) {
    document->SetInnerRML(
        "<div id='p' style='position: relative; margin: 10px; padding: 5px; border: 2px #fff; width: 100px; height: 50px'>"
        "<div id='c' style='margin-top: 7px; padding: 3px; height: 10px'/></div>");
    Element* p = ById("p");
    Element* c = ById("c");
    EXPECT_FLOAT_EQ(p->GetAbsoluteLeft(), 10.0f);
    EXPECT_FLOAT_EQ(p->GetAbsoluteTop(), 10.0f);
    EXPECT_FLOAT_EQ(p->GetClientLeft(), 2.0f);
    EXPECT_FLOAT_EQ(p->GetClientWidth(), 110.0f);
    EXPECT_FLOAT_EQ(p->GetClientHeight(), 60.0f);
    EXPECT_FLOAT_EQ(p->GetOffsetWidth(), 114.0f);
    EXPECT_EQ(c->GetOffsetParent(), p);
    EXPECT_FLOAT_EQ(c->GetOffsetTop(), 2.0f + 5.0f + 7.0f);
    EXPECT_FLOAT_EQ(c->GetAbsoluteOffset(BoxArea::Content).x, 10.0f + 2 + 5 + 3);
    EXPECT_FLOAT_EQ(c->GetBox().GetSize(BoxArea::Content).x, 100.0f - 6);
}

TEST_F(Layout, ScrollIntoViewAndScrollLimits) {
    String rows;
    for (int i = 0; i < 10; ++i) rows += "<div id='r" + std::to_string(i) + "' style='height: 30px'/>";
    document->SetInnerRML("<div id='s' style='height: 100px; overflow-y: auto'>" + rows + "</div>");
    Element* s = ById("s");
    EXPECT_FLOAT_EQ(s->GetScrollHeight(), 300.0f);
    ById("r5")->ScrollIntoView(
        ScrollIntoViewOptions{ScrollAlignment::Nearest, ScrollAlignment::Nearest, ScrollBehavior::Instant});
    EXPECT_FLOAT_EQ(s->GetScrollTop(), 180.0f - 100.0f);  // bottom edge aligned
    ById("r1")->ScrollIntoView(
        ScrollIntoViewOptions{ScrollAlignment::Nearest, ScrollAlignment::Nearest, ScrollBehavior::Instant});
    EXPECT_FLOAT_EQ(s->GetScrollTop(), 30.0f);  // top edge aligned
    ById("r2")->ScrollIntoView(
        ScrollIntoViewOptions{ScrollAlignment::Nearest, ScrollAlignment::Nearest, ScrollBehavior::Instant});
    EXPECT_FLOAT_EQ(s->GetScrollTop(), 30.0f);  // already visible: unchanged
    EXPECT_FLOAT_EQ(ById("r2")->GetAbsoluteTop(), 30.0f);
    s->SetScrollTop(1000);
    EXPECT_FLOAT_EQ(s->GetScrollTop(), 200.0f);
    s->SetScrollTop(-5);
    EXPECT_FLOAT_EQ(s->GetScrollTop(), 0.0f);
}

// A clock the test moves by hand.
class ManualClock : public uicore_test::RecordingSystemInterface {
public:
    double GetElapsedTime() override { return now; }
    double now = 0;
};

TEST_F(Layout, SmoothScrollIntoViewAnimatesOverUpdates) {
    ManualClock clock;
    SetSystemInterface(&clock);
    String rows;
    for (int i = 0; i < 10; ++i) rows += "<div id='r" + std::to_string(i) + "' style='height: 30px'/>";
    document->SetInnerRML("<div id='s' style='height: 100px; overflow: auto'>" + rows + "</div>");
    Element* s = ById("s");
    std::vector<std::string> log;
    RecordingListener scrolls(&log, "s");
    s->AddEventListener("scroll", &scrolls);
    context->Update();
    ById("r9")->ScrollIntoView(
        ScrollIntoViewOptions{ScrollAlignment::Nearest, ScrollAlignment::Nearest, ScrollBehavior::Smooth});
    EXPECT_FLOAT_EQ(s->GetScrollTop(), 0.0f);  // nothing moves until the next update
    clock.now = 0.05;
    context->Update();
    float mid = s->GetScrollTop();
    EXPECT_GT(mid, 50.0f);
    EXPECT_LT(mid, 200.0f);
    clock.now = 2.0;
    context->Update();
    EXPECT_FLOAT_EQ(s->GetScrollTop(), 200.0f);
    EXPECT_GE(log.size(), 2u);
    // Scrolling by hand ends an animation.
    ById("r0")->ScrollIntoView(
        ScrollIntoViewOptions{ScrollAlignment::Start, ScrollAlignment::Nearest, ScrollBehavior::Smooth});
    s->SetScrollTop(120);
    context->ProcessMouseMove(10, 10, 0);
    context->ProcessMouseWheel(1, 0);
    clock.now = 3.0;
    context->Update();
    EXPECT_FLOAT_EQ(s->GetScrollTop(), 160.0f);  // 120 + one wheel step of 40
    SetSystemInterface(&system);
}

TEST_F(Layout, InlineElementsGetTheBoxOfTheirText) {
    document->SetInnerRML("<div id='d' style='width: 300px'>ab <span id='s'>cd</span></div>");
    context->Update();
    EXPECT_FLOAT_EQ(ById("s")->GetAbsoluteLeft(), 15.0f);
    EXPECT_FLOAT_EQ(ById("s")->GetOffsetWidth(), 10.0f);
}

// Hit-testing -----------------------------------------------------------------

class HitTest : public Layout {
protected:
    void SetUp() override {
        Layout::SetUp();
        document->SetInnerRML(
            "<div id='base' style='position: absolute; left: 0; top: 0; width: 200px; height: 200px'>"
            "  <div id='under' style='position: absolute; left: 10px; top: 10px; width: 100px; height: 100px'/>"
            "  <div id='over' style='position: absolute; left: 50px; top: 50px; width: 100px; height: 100px'/>"
            "  <div id='ghost' style='position: absolute; left: 120px; top: 0; width: 80px; height: 40px; pointer-events: "
            "none'/>"
            "  <div id='low' style='position: absolute; left: 0; top: 150px; width: 50px; height: 50px; z-index: 2'/>"
            "  <div id='high' style='position: absolute; left: 0; top: 150px; width: 50px; height: 50px; z-index: 1'/>"
            "</div>"
            "<div id='clip' style='position: absolute; left: 300px; top: 0; width: 50px; height: 50px; overflow: hidden'>"
            "  <div id='spill' style='width: 200px; height: 20px'/>"
            "</div>"
            "<div id='turned' style='position: absolute; left: 400px; top: 0; width: 100px; height: 20px; transform: "
            "rotate(90deg)'/>"
            "<div id='moved' style='position: absolute; left: 600px; top: 0; width: 40px; height: 40px; transform: "
            "translate(100%, 0) scale(2)'/>");
        context->Update();
    }
    std::string At(float x, float y) {
        Element* e = context->GetElementAtPoint({x, y});
        return e ? e->GetId() : "";
    }
};

TEST_F(HitTest, OverlapsPointerEventsZIndexAndClipping) {
    EXPECT_EQ(At(20, 20), "under");
    EXPECT_EQ(At(60, 60), "over");   // later sibling on top
    EXPECT_EQ(At(130, 10), "base");  // pointer-events: none passes through
    EXPECT_EQ(At(10, 160), "low");   // higher z-index on top despite order
    EXPECT_EQ(At(310, 10), "spill");
    EXPECT_EQ(At(400, 10), "");  // overflow hidden clips the spill
    EXPECT_EQ(At(190, 190), "base");
    EXPECT_EQ(At(1000, 1000), "");
}

TEST_F(HitTest, TransformsMoveTheHitArea) {
    // Rotated 90 degrees about its centre (450, 10): it now spans x 440..460, y -40..60.
    EXPECT_EQ(At(490, 10), "");
    EXPECT_EQ(At(450, 50), "turned");
    EXPECT_TRUE(ById("turned")->IsPointWithinElement({445, -30}));
    // Translated by its width, then scaled 2x about its centre: x 620..700, y -20..60.
    EXPECT_EQ(At(610, 10), "");
    EXPECT_EQ(At(695, 55), "moved");
}

TEST_F(HitTest, HiddenDocumentsAreNotHit) {
    ElementDocument* top = context->CreateDocument();
    top->SetInnerRML("<div id='cover' style='position: absolute; left: 0; top: 0; width: 100px; height: 100px'/>");
    top->Show();
    context->Update();
    EXPECT_EQ(At(20, 20), "cover");
    top->Hide();
    EXPECT_EQ(At(20, 20), "under");
}

TEST_F(HitTest, MouseInputDrivesHoverClickAndDrag) {
    std::vector<std::string> log;
    RecordingListener under(&log, "under"), over(&log, "over"), base(&log, "base");
    for (const char* type : {"mouseover", "mouseout", "mousedown", "mouseup", "click", "dragstart", "drag", "dragend"}) {
        ById("under")->AddEventListener(type, &under);
        ById("over")->AddEventListener(type, &over);
    }
    ById("base")->AddEventListener("click", &base);

    context->ProcessMouseMove(20, 20, 0);
    EXPECT_TRUE(ById("under")->IsPseudoClassSet("hover"));
    EXPECT_TRUE(ById("base")->IsPseudoClassSet("hover"));
    context->ProcessMouseMove(60, 60, 0);
    EXPECT_FALSE(ById("under")->IsPseudoClassSet("hover"));
    EXPECT_EQ(log, (std::vector<std::string>{"under:mouseover:2", "under:mouseout:2", "over:mouseover:2"}));

    log.clear();
    context->ProcessMouseButtonDown(0, 0);
    EXPECT_TRUE(ById("over")->IsPseudoClassSet("active"));
    EXPECT_EQ(context->GetFocusElement(), ById("over"));
    context->ProcessMouseButtonUp(0, 0);
    EXPECT_FALSE(ById("over")->IsPseudoClassSet("active"));
    EXPECT_EQ(log, (std::vector<std::string>{"over:mousedown:2", "over:mouseup:2", "over:click:2", "base:click:4"}));

    // Dragging starts past a small threshold and ends on release, without a click.
    log.clear();
    ById("over")->SetProperty("drag", "drag");
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseMove(61, 61, 0);
    context->ProcessMouseMove(70, 60, 0);
    context->ProcessMouseButtonUp(0, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"over:mousedown:2", "over:dragstart:2", "over:drag:2", "over:mouseup:2",
                                             "over:dragend:2"}));

    log.clear();
    int button = -1;
    over.on_event = [&](Event& e) { button = e.GetParameter<int>("button", -1); };
    context->ProcessMouseButtonDown(1, 0);
    EXPECT_EQ(button, 1);
    context->ProcessMouseLeave();
    EXPECT_FALSE(ById("over")->IsPseudoClassSet("hover"));
}

}  // namespace

namespace {

// Update redoes only what is out of date: nothing when nothing changed, styles
// without layout for changes that only repaint, layout for changes that move boxes.
TEST_F(Layout, UpdateRedoesOnlyWhatChanged) {
    LoadSheet(
        "div { display: block; } .btn { width: 50px; height: 20px; } .btn:hover { background-color: #ff0000; }"
        ".grow:hover { width: 80px; }");
    document->SetInnerRML("<div id='a' class='btn'/><div id='b' class='btn grow'/><div id='c' class='btn'/>");
    context->Update();
    EXPECT_FALSE(document->UpdateDocument()) << "an idle update lays nothing out";
    context->Update();
    EXPECT_FALSE(document->UpdateDocument());

    struct Case {
        const char* property;
        const char* value;
        bool moves_boxes;
    };
    const Case cases[] = {
        {"opacity", "0.5", false},
        {"color", "#00ff00", false},
        {"background-color", "#0000ff", false},
        {"border-top-color", "#fff", false},
        {"width", "60px", true},
        {"margin-left", "4px", true},
        {"visibility", "hidden", true},
        {"pointer-events", "none", true},
        {"font-size", "30px", true},
        {"z-index", "3", true},
    };
    for (const Case& c : cases) {
        Element* a = ById("a");
        ASSERT_TRUE(a->SetProperty(c.property, c.value)) << c.property;
        EXPECT_EQ(document->UpdateDocument(), c.moves_boxes) << c.property;
        EXPECT_EQ(a->GetProperty(c.property)->ToString(), a->GetLocalProperty(c.property)->ToString()) << c.property;
        a->RemoveProperty(c.property);
        context->Update();
    }

    // Hovering a button that only changes colour restyles without layout; one that
    // grows is laid out again.
    Vector2f a_pos = ById("a")->GetAbsoluteOffset(BoxArea::Border);
    context->ProcessMouseMove(int(a_pos.x) + 5, int(a_pos.y) + 5, 0);
    EXPECT_TRUE(ById("a")->IsPseudoClassSet("hover"));
    EXPECT_FALSE(document->UpdateDocument());
    EXPECT_EQ(ById("a")->GetComputedValues().background_color(), Colourb(255, 0, 0, 255));
    Vector2f b_pos = ById("b")->GetAbsoluteOffset(BoxArea::Border);
    context->ProcessMouseMove(int(b_pos.x) + 5, int(b_pos.y) + 5, 0);
    EXPECT_FALSE(ById("a")->IsPseudoClassSet("hover"));
    EXPECT_TRUE(document->UpdateDocument());
    EXPECT_FLOAT_EQ(ById("b")->GetOffsetWidth(), 80.0f);

    // Boxes moving under a still pointer change what it hovers.
    ById("b")->SetProperty("margin-left", "300px");
    context->Update();
    EXPECT_FALSE(ById("b")->IsPseudoClassSet("hover"));
}

}  // namespace
