// Bounded random tests over the RML and RCSS parsers: random token soups and
// mutations of valid input must never crash (run under ASan/UBSan in CI).
#include <random>

#include "test_support.h"

using namespace Rml;
using uicore_test::UiTest;

namespace {

String RandomSoup(std::mt19937& rng, const std::vector<String>& tokens, int max_tokens) {
    String out;
    int n = std::uniform_int_distribution<int>(0, max_tokens)(rng);
    for (int i = 0; i < n; ++i) {
        if (rng() % 8 == 0) out.push_back(static_cast<char>(rng() % 256));
        else out += tokens[rng() % tokens.size()];
    }
    return out;
}

String Mutate(std::mt19937& rng, String s) {
    int edits = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < edits && !s.empty(); ++i) {
        size_t at = rng() % s.size();
        switch (rng() % 3) {
        case 0: s.erase(at, 1 + rng() % 3); break;
        case 1: s.insert(at, 1, static_cast<char>(rng() % 128)); break;
        default: s[at] = static_cast<char>(rng() % 256); break;
        }
    }
    return s;
}

TEST_F(UiTest, RmlParserSurvivesRandomInput) {
    const std::vector<String> tokens = {"<",
                                        ">",
                                        "/",
                                        "</",
                                        "/>",
                                        "<div",
                                        "<b>",
                                        "</b>",
                                        "<br/>",
                                        "=",
                                        "\"",
                                        "'",
                                        " ",
                                        "\n",
                                        "id",
                                        "class",
                                        "style",
                                        "&",
                                        ";",
                                        "&lt;",
                                        "&amp;",
                                        "&#",
                                        "&#x",
                                        "110",
                                        "<!--",
                                        "-->",
                                        "text",
                                        "<kestro-color warning>",
                                        "</kestro-color>",
                                        "on",
                                        "onclick",
                                        "style='width:"};
    const String valid = "<div id='a' class=\"x y\" style='width: 10px; color: red'>a &amp; b<br/><b>c</b><!-- c --></div>";
    std::mt19937 rng(1234);
    Element* host = document->AppendChild(document->CreateElement("div"));
    for (int i = 0; i < 3000; ++i) {
        String input = (i % 2) ? RandomSoup(rng, tokens, 40) : Mutate(rng, valid);
        host->SetInnerRML(input);
        host->GetInnerRML();
        host->GetComputedValues();
    }
    // Deep nesting is refused with an error, not a stack overflow.
    String deep;
    for (int i = 0; i < 5000; ++i) deep += "<div>";
    host->SetInnerRML(deep);
    EXPECT_TRUE(system.Logged("nested too deeply"));
}

TEST_F(UiTest, RcssParserSurvivesRandomInput) {
    const std::vector<String> tokens = {
        "{",          "}",      ":",    ";",      ",",       " ",         "\n",      "p",    "div",
        ".a",         "#b",     "*",    ">",      ":hover",  ":not(",     ")",       "[",    "]",
        "=",          "@media", "/*",   "*/",     "color",   "width",     "red",     "10px", "rgb(",
        "rgba(1,2,3", "#fff",   "flex", "margin", "1 2 3 4", "transform", "rotate(", "deg",  "translate(1%,",
        "border",     "%",      "-",    "e9",     "nan"};
    const String valid =
        "div.a > p:hover:not(.b), #c { color: rgba(1, 2, 3, 0.5); margin: 1px 2dp; flex: 1 0 10%; "
        "transform: rotate(10deg) translate(5%, 2px); }";
    std::mt19937 rng(99);
    for (int i = 0; i < 3000; ++i) {
        String input = (i % 2) ? RandomSoup(rng, tokens, 60) : Mutate(rng, valid);
        StyleSheet sheet;
        sheet.Parse(input, "fuzz");
        Element* e = document->AppendChild(document->CreateElement("p"));
        e->SetAttribute("style", input);
        e->SetProperty("transform", input);
        e->GetComputedValues();
        document->RemoveChild(e);
    }
    SUCCEED();
}

}  // namespace
