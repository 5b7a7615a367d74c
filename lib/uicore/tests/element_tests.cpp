#include "test_support.h"

using namespace Rml;
using uicore_test::UiTest;

namespace {

using ElementTree = UiTest;

TEST_F(ElementTree, BuildsTreeFromCodeWithOwnership) {
    Element* a = document->AppendChild(document->CreateElement("div"));
    Element* b = document->AppendChild(document->CreateElement("span"));
    Element* c = document->InsertBefore(document->CreateElement("p"), b);
    a->SetId("a");
    ASSERT_EQ(document->GetNumChildren(), 3);
    EXPECT_EQ(document->GetChild(0), a);
    EXPECT_EQ(document->GetChild(1), c);
    EXPECT_EQ(document->GetChild(2), b);
    EXPECT_EQ(c->GetParentNode(), document);
    EXPECT_EQ(c->GetOwnerDocument(), document);
    EXPECT_EQ(c->GetContext(), context);
    EXPECT_EQ(b->GetTagName(), "span");
    EXPECT_EQ(ById("a"), a);
    EXPECT_EQ(a->GetNextSibling(), c);
    EXPECT_EQ(b->GetPreviousSibling(), c);

    ElementPtr removed = document->RemoveChild(c);
    ASSERT_EQ(removed.get(), c);
    EXPECT_EQ(removed->GetParentNode(), nullptr);
    EXPECT_EQ(removed->GetOwnerDocument(), nullptr);
    EXPECT_EQ(document->GetNumChildren(), 2);
    EXPECT_EQ(document->RemoveChild(c), nullptr);  // no longer a child

    // Moving a subtree keeps it intact and re-homes it.
    removed->AppendChild(document->CreateElement("i"));
    Element* moved = a->AppendChild(std::move(removed));
    EXPECT_EQ(moved->GetParentNode(), a);
    EXPECT_EQ(moved->GetChild(0)->GetOwnerDocument(), document);
    // An element cannot become its own descendant.
    EXPECT_EQ(moved->AppendChild(document->RemoveChild(a)), nullptr);
}

TEST_F(ElementTree, AttributesIdAndClasses) {
    Element* e = document->AppendChild(document->CreateElement("div"));
    e->SetAttribute("title", String("hello"));
    e->SetAttribute("count", 3);
    EXPECT_TRUE(e->HasAttribute("title"));
    EXPECT_EQ(e->GetAttribute<String>("title", ""), "hello");
    EXPECT_EQ(e->GetAttribute<int>("count", 0), 3);
    EXPECT_EQ(e->GetAttribute<int>("missing", -1), -1);
    e->RemoveAttribute("title");
    EXPECT_FALSE(e->HasAttribute("title"));

    e->SetAttribute("id", String("box"));
    EXPECT_EQ(e->GetId(), "box");
    e->SetAttribute("class", String("one two"));
    EXPECT_TRUE(e->IsClassSet("one"));
    EXPECT_TRUE(e->IsClassSet("two"));
    e->SetClass("two", false);
    e->SetClass("three", true);
    EXPECT_EQ(e->GetClassNames(), "one three");
    EXPECT_EQ(e->GetAttribute<String>("class", ""), "one three");

    e->SetAttribute("disabled", true);
    EXPECT_TRUE(e->IsPseudoClassSet("disabled"));
    e->RemoveAttribute("disabled");
    EXPECT_FALSE(e->IsPseudoClassSet("disabled"));
}

// A custom element in the manner of a theme-colour tag: colours itself from the
// name of an attribute.
class ColourTag : public Element {
public:
    explicit ColourTag(const String& tag) : Element(tag) { SetProperty("display", "inline"); }

protected:
    void OnAttributeChange(const ElementAttributes& changed) override {
        Element::OnAttributeChange(changed);
        for (const auto& [name, value] : changed)
            if (name == "warning") SetProperty("color", "#fffe00");
    }
};

TEST_F(ElementTree, InnerRmlWithTextBreaksTagsCustomTagsAndEntities) {
    ElementInstancerGeneric<ColourTag> instancer;
    Factory::RegisterElementInstancer("kestro-color", &instancer);
    Element* host = document->AppendChild(document->CreateElement("div"));
    host->SetInnerRML("Line &lt;1&gt; &amp; &quot;q&quot;<br/>next <b>bold</b> <kestro-color warning>warn</kestro-color>");

    ASSERT_EQ(host->GetNumChildren(), 6);
    auto* t0 = dynamic_cast<ElementText*>(host->GetChild(0));
    ASSERT_NE(t0, nullptr);
    EXPECT_EQ(t0->GetText(), "Line <1> & \"q\"");
    EXPECT_EQ(host->GetChild(1)->GetTagName(), "br");
    EXPECT_EQ(dynamic_cast<ElementText*>(host->GetChild(2))->GetText(), "next ");
    EXPECT_EQ(host->GetChild(3)->GetTagName(), "b");
    EXPECT_EQ(dynamic_cast<ElementText*>(host->GetChild(3)->GetChild(0))->GetText(), "bold");
    Element* colour = host->GetChild(5);
    ASSERT_NE(dynamic_cast<ColourTag*>(colour), nullptr);
    EXPECT_EQ(colour->GetComputedValues().color(), Colourb(255, 254, 0, 255));
    EXPECT_EQ(colour->GetComputedValues().display(), Style::Display::Inline);

    // Replacing the content drops the old children; text round-trips escaped.
    host->SetInnerRML("a &amp; b");
    ASSERT_EQ(host->GetNumChildren(), 1);
    EXPECT_EQ(host->GetInnerRML(), "a &amp; b");
    EXPECT_TRUE(system.messages.empty());
}

TEST_F(ElementTree, InnerRmlAttributesQuotesAndNumericEntities) {
    Element* host = document->AppendChild(document->CreateElement("div"));
    host->SetInnerRML("<div id=\"x\" class='a b' data-v=3 checked>&#65;&#x42;</div><!-- note -->");
    Element* x = ById("x");
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(x->IsClassSet("b"));
    EXPECT_EQ(x->GetAttribute<String>("data-v", ""), "3");
    EXPECT_TRUE(x->HasAttribute("checked"));
    EXPECT_EQ(dynamic_cast<ElementText*>(x->GetChild(0))->GetText(), "AB");
    EXPECT_EQ(host->GetNumChildren(), 1);
}

struct MalformedCase {
    const char* rml;
    const char* message;
    int children_kept;
};

class MalformedRml : public UiTest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedRml, LogsAClearErrorAndKeepsWhatParsed) {
    const MalformedCase& c = GetParam();
    Element* host = document->AppendChild(document->CreateElement("div"));
    host->SetInnerRML(c.rml);
    EXPECT_TRUE(system.Logged(c.message)) << "for " << c.rml;
    EXPECT_TRUE(system.Logged("line ")) << "the error names a position";
    EXPECT_EQ(host->GetNumChildren(), c.children_kept) << c.rml;
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedRml,
                         ::testing::Values(MalformedCase{"<b>open", "unclosed tag <b>", 1},
                                           MalformedCase{"text</b>", "does not match any open tag", 1},
                                           MalformedCase{"<b></i>", "closing tag </i> does not match <b>", 1},
                                           MalformedCase{"<div id=\"x>", "unterminated attribute value", 0},
                                           MalformedCase{"<div", "unterminated tag <div>", 0},
                                           MalformedCase{"ok<!-- never closed", "unterminated comment", 1},
                                           MalformedCase{"< div>", "expected a tag name", 0},
                                           MalformedCase{"<p =x>", "invalid character in tag <p>", 0},
                                           MalformedCase{"<a/b>", "stray '/'", 0}));

TEST_F(ElementTree, LocalPropertiesByIdAndByName) {
    Element* e = document->AppendChild(document->CreateElement("div"));
    EXPECT_TRUE(e->SetProperty(PropertyId::Width, Property(50.0f, Unit::PERCENT)));
    EXPECT_TRUE(e->SetProperty(PropertyId::Display, Property(Style::Display::Flex, Unit::KEYWORD)));
    ASSERT_NE(e->GetLocalProperty(PropertyId::Width), nullptr);
    EXPECT_EQ(*e->GetLocalProperty(PropertyId::Width), Property(50.0f, Unit::PERCENT));
    EXPECT_EQ(e->GetComputedValues().width(), Style::LengthPercentageAuto(Style::LengthPercentageAuto::Percentage, 50));
    EXPECT_EQ(e->GetComputedValues().display(), Style::Display::Flex);
    EXPECT_EQ(e->GetProperty("display")->ToString(), "flex");

    EXPECT_TRUE(e->SetProperty("margin", "1px 2px 3px"));
    EXPECT_EQ(e->GetComputedValues().margin_left().value, 2.0f);
    EXPECT_EQ(e->GetComputedValues().margin_bottom().value, 3.0f);
    EXPECT_TRUE(e->SetProperty("flex", "1 0 30%"));
    EXPECT_EQ(e->GetComputedValues().flex_grow(), 1.0f);
    EXPECT_EQ(e->GetComputedValues().flex_shrink(), 0.0f);
    EXPECT_EQ(e->GetComputedValues().flex_basis().type, Style::LengthPercentageAuto::Percentage);
    EXPECT_FALSE(e->SetProperty("width", "wide"));
    EXPECT_FALSE(e->SetProperty("no-such-property", "1px"));
    EXPECT_TRUE(system.Logged("Invalid property"));

    e->RemoveProperty(PropertyId::Width);
    EXPECT_EQ(e->GetLocalProperty(PropertyId::Width), nullptr);
    EXPECT_EQ(e->GetComputedValues().width().type, Style::LengthPercentageAuto::Auto);
}

TEST_F(ElementTree, UnitsResolveAgainstDensityFontAndViewport) {
    Element* e = document->AppendChild(document->CreateElement("div"));
    e->SetProperty("font-size", "20px");
    e->SetProperty("padding-left", "10dp");
    e->SetProperty("padding-right", "2em");
    e->SetProperty("padding-top", "10vw");
    e->SetProperty("padding-bottom", "50%");
    context->SetDensityIndependentPixelRatio(1.5f);
    const auto& v = e->GetComputedValues();
    EXPECT_FLOAT_EQ(v.padding_left().value, 15.0f);
    EXPECT_FLOAT_EQ(v.padding_right().value, 40.0f);
    EXPECT_FLOAT_EQ(v.padding_top().value, 192.0f);
    EXPECT_EQ(v.padding_bottom().type, Style::LengthPercentageAuto::Percentage);
    context->SetDensityIndependentPixelRatio(2.0f);
    EXPECT_FLOAT_EQ(e->GetComputedValues().padding_left().value, 20.0f);
}

TEST_F(ElementTree, TextPropertiesInheritOthersDoNot) {
    LoadSheet(
        "div.outer { color: #ff0000; font-size: 20px; line-height: 1.5; text-align: center; "
        "letter-spacing: 2px; width: 100px; background-color: blue; }");
    Element* outer = document->AppendChild(document->CreateElement("div"));
    outer->SetClass("outer", true);
    Element* middle = outer->AppendChild(document->CreateElement("div"));
    Element* inner = middle->AppendChild(document->CreateElement("span"));
    middle->SetProperty("font-size", "1.5em");

    const auto& v = inner->GetComputedValues();
    EXPECT_EQ(v.color(), Colourb(255, 0, 0, 255));
    EXPECT_FLOAT_EQ(v.font_size(), 30.0f);  // em resolved once, then inherited as pixels
    EXPECT_FLOAT_EQ(v.line_height().value, 1.5f);
    EXPECT_TRUE(v.line_height().is_number);
    EXPECT_EQ(v.text_align(), Style::TextAlign::Center);
    EXPECT_FLOAT_EQ(v.letter_spacing(), 2.0f);
    EXPECT_EQ(v.width().type, Style::LengthPercentageAuto::Auto);
    EXPECT_EQ(v.background_color().alpha, 0);

    // A change on the ancestor reaches the descendants.
    outer->SetProperty("color", "rgb(0, 255, 0)");
    EXPECT_EQ(inner->GetComputedValues().color(), Colourb(0, 255, 0, 255));
}

// A colour parser that also knows one theme name, installed over the built-in one.
class ThemeColourParser : public PropertyParser {
public:
    explicit ThemeColourParser(PropertyParser* fallback) : fallback_(fallback) {}
    bool ParseValue(Property& property, const String& value, const ParameterMap& parameters) const override {
        if (value == "PrimaryL") {
            property = Property(Colourb(0xA7, 0xBF, 0xF1, 255), Unit::COLOUR);
            return true;
        }
        return fallback_->ParseValue(property, value, parameters);
    }

private:
    PropertyParser* fallback_;
};

TEST_F(ElementTree, ReplacedColourParserAppliesToEveryColourProperty) {
    ThemeColourParser parser(StyleSheetSpecification::GetParser("color"));
    EXPECT_FALSE(StyleSheetSpecification::RegisterParser("color", &parser));
    ASSERT_TRUE(StyleSheetSpecification::ReplaceParser("color", &parser));
    LoadSheet("p { background: PrimaryL; border-color: PrimaryL; color: red; }");
    Element* p = document->AppendChild(document->CreateElement("p"));
    EXPECT_EQ(p->GetComputedValues().background_color(), Colourb(0xA7, 0xBF, 0xF1, 255));
    EXPECT_EQ(p->GetComputedValues().border_left_color(), Colourb(0xA7, 0xBF, 0xF1, 255));
    EXPECT_EQ(p->GetComputedValues().color(), Colourb(255, 0, 0, 255));
}

TEST_F(ElementTree, TransformPropertyParsesIntoPrimitives) {
    Element* e = document->AppendChild(document->CreateElement("div"));
    ASSERT_TRUE(e->SetProperty("transform", "translate(50%, 10px) rotate(90deg) scale(2)"));
    TransformPtr t = e->GetComputedValues().transform();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->GetNumPrimitives(), 3u);
    EXPECT_EQ(t->GetPrimitive(0).type, Transforms::Type::Translate2D);
    EXPECT_EQ(t->GetPrimitive(0).values[0].unit, Unit::PERCENT);
    EXPECT_EQ(t->GetPrimitive(2).values[1].number, 2.0f);
    Matrix4f m = t->ToMatrix({100, 100}, 1, 12);
    Vector2f p = m.TransformPoint({1, 0});  // scale 2, rotate 90: (1,0) -> (0,2), then translate (50,10)
    EXPECT_NEAR(p.x, 50.0f, 1e-4);
    EXPECT_NEAR(p.y, 12.0f, 1e-4);
    EXPECT_FALSE(e->SetProperty("transform", "skew(10deg)"));
    EXPECT_TRUE(e->SetProperty("transform", "none"));
    EXPECT_EQ(e->GetComputedValues().transform(), nullptr);
}

TEST_F(ElementTree, QuerySelector) {
    document->SetInnerRML("<div class='row'><span id='s1' class='x'/></div><div class='row'><span id='s2'/></div>");
    EXPECT_EQ(document->QuerySelector(".row span"), ById("s1"));
    ElementList all;
    document->QuerySelectorAll(all, "div.row > span");
    EXPECT_EQ(all.size(), 2u);
    EXPECT_EQ(document->QuerySelector("span:not(.x)"), ById("s2"));
    EXPECT_EQ(document->QuerySelector("[[bad"), nullptr);
}

}  // namespace
