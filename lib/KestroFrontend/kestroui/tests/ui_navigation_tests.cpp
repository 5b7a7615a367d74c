// Arrow-key focus navigation through navigation containers, on laid-out
// documents of the UI core with real key events.
#include <gtest/gtest.h>

#include "kestroui/ui/elements/basic.h"
#include "ui_element_support.h"

using kestroui::Container;
using kestroui::Element;
using kestroui::NavigationType;
using kestroui_test::ElementTest;
using kestroui_test::Recorder;

namespace {

class Navigation : public ElementTest {
protected:
    // A flex container of the type (rows for horizontal types, columns otherwise).
    Container* list(Element* parent, NavigationType type, bool wrapping = false) {
        const bool row = type == NavigationType::Horizontal || type == NavigationType::AlignedHorizontal;
        auto* c = ui.create_element<Container>(parent, row ? kestroui::FlexDirection::Row : kestroui::FlexDirection::Column,
                                               kestroui::JustifyContent::FlexStart, 0u);
        c->set_as_navigation_container(type);
        c->set_nav_wrapping(wrapping);
        return c;
    }
    Recorder* item(Element* parent, const std::string& name, float width = 40, float height = 20) {
        Recorder* r = add(parent, kestroui::event_bit(kestroui::EventType::Focus), name, width, height);
        r->enable_focus();
        return r;
    }
    std::vector<Recorder*> items(Element* parent, int count, const std::string& prefix) {
        std::vector<Recorder*> made;
        for (int i = 0; i < count; ++i) made.push_back(item(parent, prefix + std::to_string(i)));
        return made;
    }
    // Presses the key; true when navigation consumed it.
    bool press(Rml::Input::KeyIdentifier key) {
        layout();
        const bool passed = context->ProcessKeyDown(key, 0);
        context->ProcessKeyUp(key, 0);
        return !passed;
    }
    Element* focused() { return ui.get_focused_element(); }
};

}  // namespace

TEST_F(Navigation, WithNothingFocusedAKeyIsNotHandled) {
    items(list(root, NavigationType::Vertical), 2, "a");
    // Showing the document focused the document itself, no element of it.
    Rml::Element* before = context->GetFocusElement();
    ASSERT_TRUE(before == nullptr || before == ui.get_document());
    EXPECT_FALSE(press(Rml::Input::KI_DOWN));
    EXPECT_EQ(context->GetFocusElement(), before);
}

TEST_F(Navigation, MovesStepAlongAListAndStopAtTheEndOfTheDocument) {
    const auto a = items(list(root, NavigationType::Vertical), 3, "a");
    ASSERT_TRUE(a[0]->focus());
    EXPECT_TRUE(press(Rml::Input::KI_DOWN));
    EXPECT_EQ(focused(), a[1]);
    EXPECT_TRUE(press(Rml::Input::KI_DOWN));
    EXPECT_EQ(focused(), a[2]);
    // The last entry climbs to the document: consumed, focus stays.
    EXPECT_TRUE(press(Rml::Input::KI_DOWN));
    EXPECT_EQ(focused(), a[2]);
    // Across a vertical list outside any horizontal or Grid container: the same.
    EXPECT_TRUE(press(Rml::Input::KI_LEFT));
    EXPECT_EQ(focused(), a[2]);
    EXPECT_TRUE(press(Rml::Input::KI_UP));
    EXPECT_EQ(focused(), a[1]);

    // The focus record follows at the next update.
    ui.process_updates();
    EXPECT_EQ(root->get_last_focused_element(), a[1]);
}

TEST_F(Navigation, AWrappingRowGoesRoundBothWays) {
    const auto a = items(list(root, NavigationType::Horizontal, true), 3, "a");
    ASSERT_TRUE(a[2]->focus());
    EXPECT_TRUE(press(Rml::Input::KI_RIGHT));
    EXPECT_EQ(focused(), a[0]);
    EXPECT_TRUE(press(Rml::Input::KI_LEFT));
    EXPECT_EQ(focused(), a[2]);
}

TEST_F(Navigation, AlignedRowsKeepTheColumnAsFarAsTheRowReaches) {
    Container* table = list(root, NavigationType::AlignedVertical);
    const auto row1 = items(list(table, NavigationType::AlignedHorizontal), 4, "r1-");
    const auto row2 = items(list(table, NavigationType::AlignedHorizontal), 2, "r2-");
    const auto row3 = items(list(table, NavigationType::AlignedHorizontal), 4, "r3-");
    ASSERT_TRUE(row1[3]->focus());
    EXPECT_TRUE(press(Rml::Input::KI_DOWN));
    EXPECT_EQ(focused(), row2[1]);
    EXPECT_TRUE(press(Rml::Input::KI_DOWN));
    EXPECT_EQ(focused(), row3[1]);
    EXPECT_TRUE(press(Rml::Input::KI_UP));
    EXPECT_EQ(focused(), row2[1]);
}

TEST_F(Navigation, AnAlignedRowNextToAPlainEntryLandsOnTheEntry) {
    Container* table = list(root, NavigationType::AlignedVertical);
    const auto row = items(list(table, NavigationType::AlignedHorizontal), 2, "r");
    Recorder* plain = item(table, "plain");
    ASSERT_TRUE(row[1]->focus());
    EXPECT_TRUE(press(Rml::Input::KI_DOWN));
    EXPECT_EQ(focused(), plain);
}

TEST_F(Navigation, EnteringARowTakesThePrimaryEntryElseTheNearest) {
    for (const bool with_primary : {false, true}) {
        SCOPED_TRACE(with_primary ? "primary" : "nearest");
        root->clear_children();
        Container* column = list(root, NavigationType::Vertical);
        Container* top =
            ui.create_element<Container>(column, kestroui::FlexDirection::Row, kestroui::JustifyContent::FlexStart, 0u);
        top->set_padding_left(130, kestroui::Unit::Px);
        Recorder* origin = item(top, "origin");
        Container* row_list = list(column, NavigationType::Horizontal);
        row_list->set_margin_top(30, kestroui::Unit::Px);
        const auto row = items(row_list, 3, "r");
        if (with_primary) row[0]->set_as_primary_focus(true);
        ASSERT_TRUE(origin->focus());
        EXPECT_TRUE(press(Rml::Input::KI_DOWN));
        // Without a primary entry: the third entry (left 80) is nearest the origin (left 130).
        EXPECT_EQ(focused(), with_primary ? row[0] : row[2]);
    }
}

TEST_F(Navigation, AGridPrefersTheTouchingCandidateToTheAlignedOne) {
    Container* grid = list(root, NavigationType::Grid);
    grid->set_position(kestroui::Position::Relative);
    grid->set_width(400, kestroui::Unit::Px);
    grid->set_height(300, kestroui::Unit::Px);
    const auto place = [&](const std::string& name, float left, float top) {
        Recorder* r = item(grid, name, 100, 20);
        r->set_position(kestroui::Position::Absolute);
        r->set_left(left, kestroui::Unit::Px);
        r->set_top(top, kestroui::Unit::Px);
        return r;
    };
    Recorder* origin = place("origin", 0, 0);
    Recorder* aligned = place("aligned", 0, 50);
    Recorder* touching = place("touching", 100, 50);
    ASSERT_TRUE(origin->focus());
    EXPECT_TRUE(press(Rml::Input::KI_DOWN));
    EXPECT_EQ(focused(), touching);
    EXPECT_TRUE(press(Rml::Input::KI_LEFT));
    EXPECT_EQ(focused(), aligned);
}

TEST_F(Navigation, HiddenAndDisabledEntriesAreLeftOut) {
    const auto a = items(list(root, NavigationType::Vertical), 5, "a");
    a[1]->hide();
    a[2]->set_enabled(false);
    Container* empty = list(root, NavigationType::Vertical);
    items(empty, 1, "gone")[0]->hide();
    ASSERT_TRUE(a[0]->focus());
    EXPECT_TRUE(press(Rml::Input::KI_DOWN));
    EXPECT_EQ(focused(), a[3]);
    EXPECT_TRUE(press(Rml::Input::KI_DOWN));
    EXPECT_TRUE(press(Rml::Input::KI_DOWN));  // the empty container is no entry
    EXPECT_EQ(focused(), a[4]);
}

TEST_F(Navigation, AFocusedElementUnderAHiddenAncestorLeavesTheKeyAlone) {
    Container* outer = list(root, NavigationType::Vertical);
    Container* inner = list(outer, NavigationType::Vertical);
    const auto a = items(inner, 2, "a");
    item(outer, "after");
    ASSERT_TRUE(a[0]->focus());
    EXPECT_TRUE(press(Rml::Input::KI_DOWN));  // builds every list once
    EXPECT_EQ(focused(), a[1]);
    inner->hide();
    EXPECT_NO_THROW(EXPECT_FALSE(press(Rml::Input::KI_DOWN)));
    EXPECT_EQ(context->GetFocusElement(), a[1]->get_rml_element());
}
