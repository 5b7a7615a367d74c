#include "kestroui/ui/color_element.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "kestroui/ui/theme.h"
#include "uicore/factory.h"

namespace kestroui {

namespace {

// Lower-case colour name to colour, filled by the parser's constructor.
std::unordered_map<std::string, Rml::Colourb>& color_names() {
    static auto* names = new std::unordered_map<std::string, Rml::Colourb>();
    return *names;
}

Rml::Colourb theme_colour(theme::Color color) {
    const theme::ColorBytes& bytes = theme::get_color(color);
    return Rml::Colourb(bytes.r, bytes.g, bytes.b, bytes.a);
}

std::string to_lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool parse_hash(const std::string& text, Rml::Colourb& out) {
    std::vector<int> digits;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const int d = hex_digit(text[i]);
        if (d < 0) return false;
        digits.push_back(d);
    }
    std::vector<int> bytes;
    if (digits.size() == 3 || digits.size() == 4) {
        for (int d : digits) bytes.push_back(d * 17);
    } else if (digits.size() == 6 || digits.size() == 8) {
        for (std::size_t i = 0; i < digits.size(); i += 2) bytes.push_back(digits[i] * 16 + digits[i + 1]);
    } else {
        return false;
    }
    if (bytes.size() == 3) bytes.push_back(255);
    out = Rml::Colourb(static_cast<Rml::byte>(bytes[0]), static_cast<Rml::byte>(bytes[1]), static_cast<Rml::byte>(bytes[2]),
                       static_cast<Rml::byte>(bytes[3]));
    return true;
}

std::string trim(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    const auto end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

Rml::byte clamp_byte(double value) { return static_cast<Rml::byte>(std::clamp(value, 0.0, 255.0)); }

// A percentage of 255, or `scale` times the plain number; cut toward zero.
Rml::byte channel(const std::string& text, double scale) {
    if (!text.empty() && text.back() == '%') {
        return clamp_byte(static_cast<double>(static_cast<long long>(std::strtod(text.c_str(), nullptr) * 2.55)));
    }
    if (scale == 1.0) return clamp_byte(static_cast<double>(std::strtol(text.c_str(), nullptr, 10)));
    return clamp_byte(static_cast<double>(static_cast<long long>(std::strtod(text.c_str(), nullptr) * scale)));
}

bool parse_function(const std::string& text, Rml::Colourb& out) {
    const auto open = text.find('(');
    if (open == std::string::npos) return false;
    const auto close = text.find(')', open + 1);
    const std::string arguments = text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    std::vector<std::string> values;
    std::size_t start = 0;
    while (true) {
        const auto comma = arguments.find(',', start);
        values.push_back(trim(arguments.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    const bool with_alpha = text.size() > 3 && text[3] == 'a';
    if (values.size() != (with_alpha ? 4u : 3u)) return false;
    out = Rml::Colourb(channel(values[0], 1.0), channel(values[1], 1.0), channel(values[2], 1.0),
                       with_alpha ? channel(values[3], 255.0) : 255);
    return true;
}

}  // namespace

ElementColor::ElementColor(const Rml::String& tag) : Rml::Element(tag) {
    SetProperty(Rml::PropertyId::Display, Rml::Property(static_cast<int>(Rml::Style::Display::Inline), Rml::Unit::KEYWORD));
}

ElementColor::~ElementColor() = default;

void ElementColor::OnAttributeChange(const Rml::ElementAttributes& changed_attributes) {
    Rml::Element::OnAttributeChange(changed_attributes);
    // Text in running descriptions is small: the light primary keeps it at
    // 4.5:1 or more against the dark grounds, where the primary itself is 3.4:1.
    static const std::pair<const char*, theme::Color> kColors[] = {
        {"primary", theme::Color::PrimaryL}, {"secondary", theme::Color::Secondary}, {"warning", theme::Color::Warning},
        {"danger", theme::Color::Danger},    {"success", theme::Color::Success},
    };
    for (const auto& [name, value] : changed_attributes) {
        for (const auto& [attribute, color] : kColors) {
            if (name == attribute)
                SetProperty(Rml::PropertyId::Color, Rml::Property(theme_colour(color), Rml::Unit::COLOUR));
        }
    }
}

PropertyParserColorHack::PropertyParserColorHack() {
    auto& names = color_names();
    static const std::pair<const char*, std::uint32_t> kHtml[] = {
        {"black", 0x000000FF},  {"silver", 0xC0C0C0FF},      {"gray", 0x808080FF},       {"grey", 0x808080FF},
        {"white", 0xFFFFFFFF},  {"maroon", 0x800000FF},      {"red", 0xFF0000FF},        {"orange", 0xFFA500FF},
        {"purple", 0x800080FF}, {"fuchsia", 0xFF00FFFF},     {"lime", 0x00FF00FF},       {"olive", 0x808000FF},
        {"yellow", 0xFFFF00FF}, {"navy", 0x000080FF},        {"blue", 0x0000FFFF},       {"teal", 0x008080FF},
        {"aqua", 0x00FFFFFF},   {"transparent", 0x00000000}, {"whitesmoke", 0xF5F5F5FF}, {"green", 0x008000FF},
    };
    for (const auto& [name, rgba] : kHtml) {
        names[name] = Rml::Colourb(static_cast<Rml::byte>(rgba >> 24), static_cast<Rml::byte>(rgba >> 16),
                                   static_cast<Rml::byte>(rgba >> 8), static_cast<Rml::byte>(rgba));
    }
    for (std::uint32_t i = 0; i < theme::kColorCount; ++i) {
        const auto color = static_cast<theme::Color>(i);
        names[to_lower(theme::get_color_name(color))] = theme_colour(color);
    }
}

bool PropertyParserColorHack::ParseValue(Rml::Property& property, const Rml::String& value, const Rml::ParameterMap&) const {
    if (value.empty()) return false;
    Rml::Colourb colour;
    if (value[0] == '#') {
        if (!parse_hash(value, colour)) return false;
    } else if (value.compare(0, 3, "rgb") == 0) {
        if (!parse_function(value, colour)) return false;
    } else {
        const auto& names = color_names();
        const auto it = names.find(to_lower(value));
        if (it == names.end()) return false;
        colour = it->second;
    }
    property = Rml::Property(colour, Rml::Unit::COLOUR);
    return true;
}

void register_color_element() {
    static Rml::ElementInstancerGeneric<ElementColor> instancer;
    Rml::Factory::RegisterElementInstancer("kestro-color", &instancer);
}

void install_color_parser() {
    // Kept for the life of the process: the style sheet specification uses it
    // for every colour property from now on.
    static PropertyParserColorHack* parser = new PropertyParserColorHack();
    Rml::StyleSheetSpecification::ReplaceParser("color", parser);
}

}  // namespace kestroui
