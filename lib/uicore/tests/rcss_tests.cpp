#include "test_support.h"

using namespace Rml;
using uicore_test::UiTest;

namespace {

// The tree every matching case runs against.
constexpr const char* kTree =
    "<div id='root' class='panel'>"
    "  <div id='row' class='row wide'>"
    "    <button id='btn' class='primary' disabled>go</button>"
    "    <span id='label' class='text'>x</span>"
    "  </div>"
    "  <p id='para'><span id='deep'>y</span></p>"
    "</div>";

struct MatchCase {
    const char* selector;
    const char* element;
    bool matches;
};

class SelectorMatch : public UiTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(SelectorMatch, Table) {
    document->SetInnerRML(kTree);
    ById("label")->SetPseudoClass("hover", true);
    ById("label")->SetPseudoClass("checked", true);
    auto selector = SelectorMatching::Parse(GetParam().selector);
    ASSERT_NE(selector, nullptr) << GetParam().selector;
    Element* e = ById(GetParam().element);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(SelectorMatching::Matches(*selector, *e), GetParam().matches) << GetParam().selector;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectorMatch,
    ::testing::Values(MatchCase{"button", "btn", true}, MatchCase{"span", "btn", false}, MatchCase{"*", "btn", true},
                      MatchCase{".primary", "btn", true}, MatchCase{"button.primary", "btn", true},
                      MatchCase{"span.primary", "btn", false}, MatchCase{"#btn", "btn", true},
                      MatchCase{".panel button", "btn", true}, MatchCase{".panel > button", "btn", false},
                      MatchCase{".row > button", "btn", true}, MatchCase{"p span", "deep", true},
                      MatchCase{"div span", "deep", true}, MatchCase{".row span", "deep", false},
                      MatchCase{"button:disabled", "btn", true}, MatchCase{"span:disabled", "label", false},
                      MatchCase{"span:hover", "label", true}, MatchCase{"span:hover:checked", "label", true},
                      MatchCase{"span:hover:active", "label", false}, MatchCase{":not(.text)", "label", false},
                      MatchCase{"span:not(.text)", "deep", true}, MatchCase{".row:not(.narrow)", "row", true},
                      MatchCase{"button:not(:disabled)", "btn", false}, MatchCase{"[disabled]", "btn", true},
                      MatchCase{"[id=row]", "row", true}, MatchCase{"*:before", "btn", false},
                      MatchCase{".row.wide", "row", true}, MatchCase{".row.narrow", "row", false}));

struct CascadeCase {
    const char* rcss;
    const char* inline_style;  // null: none
    unsigned char expected_red;
};

class Cascade : public UiTest, public ::testing::WithParamInterface<CascadeCase> {};

TEST_P(Cascade, Table) {
    LoadSheet(GetParam().rcss);
    document->SetInnerRML("<div id='outer' class='a'><p id='t' class='b c'>x</p></div>");
    if (GetParam().inline_style) ById("t")->SetAttribute("style", String(GetParam().inline_style));
    EXPECT_EQ(ById("t")->GetComputedValues().color().red, GetParam().expected_red) << GetParam().rcss;
}

INSTANTIATE_TEST_SUITE_P(Cases, Cascade,
                         ::testing::Values(
                             // Equal specificity: the later rule wins.
                             CascadeCase{"p { color: #010000; } p { color: #020000; }", nullptr, 2},
                             CascadeCase{".b { color: #010000; } .c { color: #020000; }", nullptr, 2},
                             CascadeCase{".c { color: #020000; } .b { color: #010000; }", nullptr, 1},
                             // Higher specificity wins whatever the order.
                             CascadeCase{"p.b { color: #030000; } .b { color: #010000; }", nullptr, 3},
                             CascadeCase{"#t { color: #040000; } .b.c { color: #010000; }", nullptr, 4},
                             CascadeCase{".a p { color: #050000; } p { color: #010000; }", nullptr, 5},
                             CascadeCase{"p:not(.z) { color: #060000; } p.b { color: #010000; }", nullptr, 1},
                             CascadeCase{"p.b { color: #010000; } p:not(.z) { color: #060000; }", nullptr, 6},
                             // Inline style beats every sheet rule.
                             CascadeCase{"#t { color: #040000; }", "color: #070000", 7},
                             // Inherited when nothing matches the element itself.
                             CascadeCase{".a { color: #080000; }", nullptr, 8},
                             // Grouping: every selector of the group is its own rule.
                             CascadeCase{"span, p { color: #090000; }", nullptr, 9},
                             // An invalid declaration does not discard the valid ones of the rule.
                             CascadeCase{"p { color: nonsense; color: #0a0000; }", nullptr, 10}));

TEST_F(UiTest, PseudoClassChangesRestyle) {
    LoadSheet(
        "button { color: #010000; } button:hover { color: #020000; } button:focus { color: #030000; }"
        "button:checked { color: #040000; } button:disabled { color: #050000; }");
    document->SetInnerRML("<button id='b'>x</button>");
    Element* b = ById("b");
    EXPECT_EQ(b->GetComputedValues().color().red, 1);
    b->SetPseudoClass("hover", true);
    EXPECT_EQ(b->GetComputedValues().color().red, 2);
    b->SetPseudoClass("focus", true);
    EXPECT_EQ(b->GetComputedValues().color().red, 3);
    b->SetPseudoClass("checked", true);
    EXPECT_EQ(b->GetComputedValues().color().red, 4);
    b->SetAttribute("disabled", true);
    EXPECT_EQ(b->GetComputedValues().color().red, 5);
    b->RemoveAttribute("disabled");
    b->SetPseudoClass("checked", false);
    b->SetPseudoClass("focus", false);
    b->SetPseudoClass("hover", false);
    EXPECT_EQ(b->GetComputedValues().color().red, 1);
}

TEST_F(UiTest, StyleSheetErrorsAreReportedWithLineAndValidRulesKept) {
    StyleSheet sheet;
    EXPECT_FALSE(
        sheet.Parse("p { color: red; }\n\ndiv { width: banana; }\n}\n.ok { width: 5px; }\n@media x { p { } }\n"
                    "p[ { color: red; }",
                    "sheet.rcss"));
    EXPECT_TRUE(system.Logged("sheet.rcss:3: invalid declaration 'width: banana'"));
    EXPECT_TRUE(system.Logged("sheet.rcss:4: unexpected '}'"));
    EXPECT_TRUE(system.Logged("invalid selector 'p['"));
    EXPECT_EQ(sheet.GetNumRules(), 3u);  // p, div (with no valid declaration), .ok
}

TEST_F(UiTest, ContainersMergeAndCombine) {
    StreamMemory base_stream(String("p { color: #010000; width: 5px; }"));
    StreamMemory own_stream(String("p { color: #020000; }"));
    StyleSheetContainer base, own;
    ASSERT_TRUE(base.LoadStyleSheetContainer(&base_stream));
    ASSERT_TRUE(own.LoadStyleSheetContainer(&own_stream));
    auto combined = own.CombineStyleSheetContainer(base);
    EXPECT_EQ(own.GetCompiledStyleSheet()->GetNumRules(), 1u);  // unchanged
    EXPECT_EQ(combined->GetCompiledStyleSheet()->GetNumRules(), 2u);
    document->SetStyleSheetContainer(combined);
    document->SetInnerRML("<p id='p'/>");
    // The merged-in container comes later, so it wins the tie.
    EXPECT_EQ(ById("p")->GetComputedValues().color().red, 1);
    EXPECT_EQ(ById("p")->GetComputedValues().width().value, 5.0f);

    base.MergeStyleSheetContainer(own);
    document->SetStyleSheetContainer(std::make_shared<StyleSheetContainer>(base));
    EXPECT_EQ(ById("p")->GetComputedValues().color().red, 2);
}

TEST_F(UiTest, ShorthandsExpand) {
    LoadSheet(
        "div { border: 2px #ff0000; padding: 1px 2px; overflow: hidden auto; gap: 4px 6px; "
        "border-radius: 1px 2px 3px 4px; flex: auto; nav-up: #other; }");
    document->SetInnerRML("<div id='d'/>");
    const auto& v = ById("d")->GetComputedValues();
    EXPECT_EQ(v.border_right_width(), 2.0f);
    EXPECT_EQ(v.border_bottom_color(), Colourb(255, 0, 0, 255));
    EXPECT_EQ(v.padding_left().value, 2.0f);
    EXPECT_EQ(v.padding_top().value, 1.0f);
    EXPECT_EQ(v.overflow_x(), Style::Overflow::Hidden);
    EXPECT_EQ(v.overflow_y(), Style::Overflow::Auto);
    EXPECT_EQ(v.row_gap().value, 4.0f);
    EXPECT_EQ(v.column_gap().value, 6.0f);
    EXPECT_EQ(v.border_bottom_left_radius().value, 4.0f);
    EXPECT_EQ(v.flex_grow(), 1.0f);
    EXPECT_EQ(v.flex_basis().type, Style::LengthPercentageAuto::Auto);
    const Property* nav = ById("d")->GetProperty(PropertyId::NavUp);
    EXPECT_EQ(nav->unit, Unit::STRING);
    EXPECT_EQ(nav->Get<String>(), "#other");
}

}  // namespace
