#include "kestroui/ui/base_style_sheet.h"

#include <mutex>

#include "kestroui/ui/theme.h"

namespace kestroui {

namespace {

std::string g_primary_font_file;
std::string g_primary_font_family;

constexpr const char* kNavigation =
    "  nav-up: auto;\n"
    "  nav-right: auto;\n"
    "  nav-down: auto;\n"
    "  nav-left: auto;\n"
    "  tab-index: auto;\n"
    "  focus: auto;\n";

std::string fixed_rules() {
    return std::string(
               "\n"
               "*, *:before, *:after {\n"
               "  box-sizing: border-box;\n"
               "}\n"
               "div, p, h1 {\n"
               "  display: block;\n"
               "}\n"
               "em {\n"
               "  font-style: italic;\n"
               "}\n"
               "strong {\n"
               "  font-weight: bold;\n"
               "}\n"
               "select {\n"
               "  text-align: left;\n"
               "}\n"
               "p {\n"
               "  text-align: left;\n"
               "}\n"
               "input.text, input.password, select, textarea {\n"
               "  height: auto;\n"
               "}\n"
               "input.radio {\n"
               "  flex: 0;\n"
               "  width: 0dp;\n") +
           kNavigation +
           "}\n"
           "input.checkbox {\n"
           "  width: 20dp;\n"
           "  height: 20dp;\n" +
           kNavigation +
           "}\n"
           "scrollbarvertical, scrollbarhorizontal {\n"
           "  margin: 0;\n"
           "  border: 0;\n"
           "}\n"
           "scrollbarvertical slidertrack, scrollbarhorizontal slidertrack {\n"
           "  background: PrimaryL;\n"
           "  opacity: 0.05;\n"
           "}\n"
           "scrollbarvertical sliderbar, scrollbarhorizontal sliderbar {\n"
           "  border-radius: 5dp;\n"
           "  background: PrimaryL;\n"
           "  opacity: 0.1;\n"
           "}\n"
           "scrollbarvertical sliderbar:hover:not(:active), scrollbarhorizontal sliderbar:hover:not(:active) {\n"
           "  opacity: 0.2;\n"
           "}\n"
           "scrollbarvertical sliderbar:active, scrollbarhorizontal sliderbar:active {\n"
           "  opacity: 0.3;\n"
           "}\n"
           "scrollbarvertical sliderarrowdec, scrollbarvertical sliderarrowinc, "
           "scrollbarhorizontal sliderarrowdec, scrollbarhorizontal sliderarrowinc {\n"
           "  width: 0;\n"
           "  height: 0;\n"
           "}\n"
           "scrollbarvertical {\n"
           "  width: 12dp;\n"
           "}\n"
           "scrollbarvertical slidertrack {\n"
           "  width: 12dp;\n"
           "}\n"
           "scrollbarvertical sliderbar {\n"
           "  width: 12dp;\n"
           "}\n"
           "scrollbarhorizontal {\n"
           "  height: 12dp;\n"
           "}\n"
           "scrollbarhorizontal slidertrack {\n"
           "  height: 12dp;\n"
           "}\n"
           "scrollbarhorizontal sliderbar {\n"
           "  height: 12dp;\n"
           "}\n";
}

std::string build_base_style_sheet() {
    const theme::TypographyData& body = theme::get_typography(theme::Typography::Body);
    // Sizes are written as whole dp, cut toward zero.
    const auto whole = [](float value) { return std::to_string(static_cast<int>(value)); };
    std::string text = "body {\n";
    text += "  width: 100%;\n";
    text += "  height: 100%;\n";
    text += "  color: Text;\n";
    text += "  font-size: " + whole(body.font_size) + "dp;\n";
    text += "  letter-spacing: " + whole(body.letter_spacing) + "dp;\n";
    text += "  line-height: " + whole(body.line_height) + "dp;\n";
    text += std::string("  font-style: ") + (body.style == FontStyle::Italic ? "italic" : "normal") + ";\n";
    text += "  font-weight: " + std::to_string(body.font_weight) + ";\n";
    text += "  font-family: \"" + g_primary_font_family + "\";\n";
    text += "}";
    // One line break, then the fixed rules, which begin with one of their own.
    text += "\n";
    text += fixed_rules();
    return text;
}

}  // namespace

void register_primary_font(const std::string& file, const std::string& family) {
    g_primary_font_file = file;
    g_primary_font_family = family;
}

const std::string& get_primary_font_file() { return g_primary_font_file; }

const std::string& get_primary_font_family() { return g_primary_font_family; }

const std::string& get_base_style_sheet() {
    static std::once_flag built;
    static std::string text;
    std::call_once(built, [] { text = build_base_style_sheet(); });
    return text;
}

}  // namespace kestroui
