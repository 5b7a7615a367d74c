// Scroll bars: when they show, the room they take, and scrolling by dragging the
// bar and pressing the track and arrows.
#include "input_test_support.h"

using namespace Rml;
using uicore_test::InputTest;

namespace {

class Scrollbars : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        document->SetInnerRML(
            "<div id='list' style='width: 200px; height: 100px; overflow-y: auto'>"
            "<div id='first' style='height: 50px'/><div style='height: 50px'/><div style='height: 50px'/>"
            "<div style='height: 50px'/><div style='height: 50px'/><div style='height: 50px'/></div>");
        context->Update();
        list = ById("list");
        system.time = 1.0;
    }
    static Element* Internal(Element* e, const std::string& tag) {
        for (int i = e->GetNumChildren(); i < e->GetNumChildren(true); ++i)
            if (e->GetChild(i)->GetTagName() == tag) return e->GetChild(i);
        return nullptr;
    }
    static Element* Part(Element* bar, const std::string& tag) {
        for (int i = 0; i < bar->GetNumChildren(true); ++i)
            if (bar->GetChild(i)->GetTagName() == tag) return bar->GetChild(i);
        return nullptr;
    }
    static bool Shown(Element* e) { return e && e->GetLayoutState().laid_out; }
    float Top(Element* e) { return e->GetAbsoluteTop(); }
    void PressOn(Vector2i at) {
        system.time = *system.time + 1.0;
        ClickAt(at);
    }

    Element* list = nullptr;
};

TEST_F(Scrollbars, AutoOverflowShowsAVerticalBarThatTakesItsRoom) {
    Element* bar = Internal(list, "scrollbarvertical");
    ASSERT_TRUE(Shown(bar));
    EXPECT_FALSE(Shown(Internal(list, "scrollbarhorizontal")));
    EXPECT_EQ(list->GetNumChildren(), 6);  // not a DOM child
    EXPECT_FLOAT_EQ(list->GetClientWidth(), 188.0f);
    EXPECT_FLOAT_EQ(ById("first")->GetOffsetWidth(), 188.0f);
    EXPECT_FLOAT_EQ(bar->GetAbsoluteLeft(), list->GetAbsoluteLeft() + 188.0f);
    EXPECT_FLOAT_EQ(bar->GetOffsetHeight(), 100.0f);
    // Arrows at the ends, the track between them, the thumb a third of the track.
    EXPECT_FLOAT_EQ(Part(bar, "sliderarrowdec")->GetOffsetHeight(), 12.0f);
    Element* track = Part(bar, "slidertrack");
    EXPECT_FLOAT_EQ(Top(track), Top(list) + 12.0f);
    EXPECT_FLOAT_EQ(track->GetOffsetHeight(), 76.0f);
    EXPECT_NEAR(Part(bar, "sliderbar")->GetOffsetHeight(), 76.0f / 3.0f, 1e-3);
    EXPECT_FLOAT_EQ(Top(Part(bar, "sliderarrowinc")), Top(list) + 88.0f);

    // The bar stays put while the content scrolls, and its thumb follows.
    list->SetScrollTop(200);
    EXPECT_FLOAT_EQ(bar->GetAbsoluteTop(), Top(list));
    Element* thumb = Part(bar, "sliderbar");
    EXPECT_NEAR(Top(thumb) + thumb->GetOffsetHeight(), Top(track) + 76.0f, 1e-3);

    // Content that fits: no bar, the full width for the content.
    list->SetInnerRML("<div style='height: 50px'/>");
    context->Update();
    EXPECT_FALSE(Shown(Internal(list, "scrollbarvertical")));
    EXPECT_FLOAT_EQ(list->GetClientWidth(), 200.0f);
}

TEST_F(Scrollbars, OverflowScrollAlwaysShowsBothBars) {
    list->SetProperty("overflow", "scroll");
    list->SetInnerRML("<div style='height: 10px'/>");
    context->Update();
    EXPECT_TRUE(Shown(Internal(list, "scrollbarvertical")));
    EXPECT_TRUE(Shown(Internal(list, "scrollbarhorizontal")));
    EXPECT_FLOAT_EQ(list->GetClientWidth(), 188.0f);
    EXPECT_FLOAT_EQ(list->GetClientHeight(), 88.0f);
    EXPECT_FLOAT_EQ(Internal(list, "scrollbarhorizontal")->GetOffsetWidth(), 188.0f);  // the corner stays free
}

TEST_F(Scrollbars, DocumentRulesStyleTheBars) {
    LoadSheet(
        "div { display: block; } scrollbarvertical { width: 20px; }"
        "scrollbarvertical sliderarrowdec, scrollbarvertical sliderarrowinc { height: 0; }"
        "scrollbarvertical sliderbar { min-height: 60px; }");
    context->Update();
    Element* bar = Internal(list, "scrollbarvertical");
    EXPECT_FLOAT_EQ(list->GetClientWidth(), 180.0f);
    EXPECT_FLOAT_EQ(Part(bar, "slidertrack")->GetOffsetHeight(), 100.0f);
    EXPECT_FLOAT_EQ(Part(bar, "sliderbar")->GetOffsetHeight(), 60.0f);
}

TEST_F(Scrollbars, DraggingTheThumbScrollsInProportion) {
    Element* bar = Internal(list, "scrollbarvertical");
    Element* thumb = Part(bar, "sliderbar");
    float travel = Part(bar, "slidertrack")->GetOffsetHeight() - thumb->GetOffsetHeight();
    Vector2i grab = Centre(thumb);
    MoveTo(grab);
    context->ProcessMouseButtonDown(0, 0);
    MoveTo({grab.x, grab.y + 10});
    EXPECT_NEAR(list->GetScrollTop(), 10.0f / travel * 200.0f, 0.01);
    MoveTo({grab.x + 80, grab.y + 20});  // off the bar sideways: the drag goes on
    EXPECT_NEAR(list->GetScrollTop(), 20.0f / travel * 200.0f, 0.01);
    MoveTo({grab.x, grab.y + 500});  // past the end
    EXPECT_FLOAT_EQ(list->GetScrollTop(), 200.0f);
    context->ProcessMouseButtonUp(0, 0);
    MoveTo({grab.x, grab.y});  // released: no more scrolling
    EXPECT_FLOAT_EQ(list->GetScrollTop(), 200.0f);
    EXPECT_NEAR(Top(thumb) - Top(Part(bar, "slidertrack")), travel, 1e-3);
}

TEST_F(Scrollbars, TrackPagesAndArrowsStepByALine) {
    Element* bar = Internal(list, "scrollbarvertical");
    Element* track = Part(bar, "slidertrack");
    Vector2i below_thumb{Centre(track).x, static_cast<int>(Top(track) + track->GetOffsetHeight() - 2)};
    PressOn(below_thumb);
    EXPECT_FLOAT_EQ(list->GetScrollTop(), 100.0f);  // one page: the client height
    PressOn(Centre(Part(bar, "sliderarrowdec")));
    EXPECT_FLOAT_EQ(list->GetScrollTop(), 60.0f);
    PressOn(Centre(Part(bar, "sliderarrowinc")));
    PressOn(Centre(Part(bar, "sliderarrowinc")));
    EXPECT_FLOAT_EQ(list->GetScrollTop(), 140.0f);
    Vector2i above_thumb{Centre(track).x, static_cast<int>(Top(track) + 2)};
    PressOn(above_thumb);
    EXPECT_FLOAT_EQ(list->GetScrollTop(), 40.0f);
    // The bar takes no focus: a press on it focuses the scrolled element.
    EXPECT_EQ(context->GetFocusElement(), list);
}

TEST_F(Scrollbars, WheelScrollingMovesTheThumb) {
    Element* thumb = Part(Internal(list, "scrollbarvertical"), "sliderbar");
    float start = Top(thumb);
    MoveTo(Centre(ById("first")));
    EXPECT_FALSE(context->ProcessMouseWheel(1, 0));
    EXPECT_FLOAT_EQ(list->GetScrollTop(), 40.0f);
    float travel = Part(Internal(list, "scrollbarvertical"), "slidertrack")->GetOffsetHeight() - thumb->GetOffsetHeight();
    EXPECT_NEAR(Top(thumb) - start, travel * 40.0f / 200.0f, 1e-3);
}

}  // namespace
