#include "uicore/style_sheet_specification.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "internal.h"

namespace Rml {
namespace {

using detail::ToLower;
using detail::Trim;

// Reads a number followed by a unit suffix; false when the text is not exactly that.
bool ParseNumberWithSuffix(const String& text, float& number, String& suffix) {
    if (text.empty()) return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    number = std::strtof(begin, &end);
    if (end == begin) return false;
    // strtof accepts "inf", "nan" and hex; keep to plain decimals.
    for (const char* c = begin; c < end; ++c)
        if (!(std::isdigit(static_cast<unsigned char>(*c)) || *c == '.' || *c == '-' || *c == '+' || *c == 'e' || *c == 'E'))
            return false;
    if (!std::isfinite(number)) return false;
    suffix = ToLower(String(end));
    return true;
}

class KeywordParser : public PropertyParser {
public:
    bool ParseValue(Property& property, const String& value, const ParameterMap& parameters) const override {
        auto it = parameters.find(ToLower(value));
        if (it == parameters.end()) return false;
        property = Property(it->second, Unit::KEYWORD);
        return true;
    }
};

class NumberParser : public PropertyParser {
public:
    explicit NumberParser(Unit accepted) : accepted_(accepted) {}
    bool ParseValue(Property& property, const String& value, const ParameterMap&) const override {
        float number = 0;
        String suffix;
        if (!ParseNumberWithSuffix(value, number, suffix)) return false;
        Unit unit = Unit::UNKNOWN;
        if (suffix.empty()) {
            if (Any(accepted_, Unit::NUMBER)) unit = Unit::NUMBER;
            else if (Any(accepted_, Unit::PX)) unit = Unit::PX;  // bare numbers are pixels
            else if (Any(accepted_, Unit::DEG)) unit = Unit::DEG;
        } else if (suffix == "px") unit = Unit::PX;
        else if (suffix == "dp") unit = Unit::DP;
        else if (suffix == "em") unit = Unit::EM;
        else if (suffix == "rem") unit = Unit::REM;
        else if (suffix == "vw") unit = Unit::VW;
        else if (suffix == "vh") unit = Unit::VH;
        else if (suffix == "%") unit = Unit::PERCENT;
        else if (suffix == "deg") unit = Unit::DEG;
        else if (suffix == "rad") unit = Unit::RAD;
        if (unit == Unit::UNKNOWN || !Any(unit, accepted_)) return false;
        property = Property(number, unit);
        return true;
    }

private:
    Unit accepted_;
};

class StringParser : public PropertyParser {
public:
    bool ParseValue(Property& property, const String& value, const ParameterMap&) const override {
        String v = value;
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
        property = Property(v, Unit::STRING);
        return true;
    }
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class ColorParser : public PropertyParser {
public:
    bool ParseValue(Property& property, const String& value, const ParameterMap&) const override {
        Colourb colour;
        if (!ParseColour(value, colour)) return false;
        property = Property(colour, Unit::COLOUR);
        return true;
    }

    static bool ParseColour(const String& value, Colourb& out) {
        if (value.empty()) return false;
        if (value[0] == '#') {
            String hex = value.substr(1);
            for (char c : hex)
                if (HexDigit(c) < 0) return false;
            int v[4] = {0, 0, 0, 255};
            if (hex.size() == 3 || hex.size() == 4) {
                for (size_t i = 0; i < hex.size(); ++i) v[i] = HexDigit(hex[i]) * 17;
            } else if (hex.size() == 6 || hex.size() == 8) {
                for (size_t i = 0; i < hex.size() / 2; ++i) v[i] = HexDigit(hex[2 * i]) * 16 + HexDigit(hex[2 * i + 1]);
            } else {
                return false;
            }
            out = Colourb(byte(v[0]), byte(v[1]), byte(v[2]), byte(v[3]));
            return true;
        }
        if (value.compare(0, 3, "rgb") == 0) {
            size_t open = value.find('(');
            if (open == String::npos) return false;
            size_t close = value.find(')', open);
            String args = value.substr(open + 1, close == String::npos ? String::npos : close - open - 1);
            StringList parts = detail::SplitTopLevel(args, ',');
            bool has_alpha = value.size() > 3 && value[3] == 'a';
            if (parts.size() != (has_alpha ? 4u : 3u)) return false;
            int v[4] = {0, 0, 0, 255};
            for (size_t i = 0; i < parts.size(); ++i) {
                const String& p = parts[i];
                if (p.empty()) return false;
                double d = 0;
                char* end = nullptr;
                d = std::strtod(p.c_str(), &end);
                if (end == p.c_str()) return false;
                bool percent = p.back() == '%';
                if (percent) d = d * 2.55;
                else if (i == 3) d = d * 255.0;
                if (!std::isfinite(d)) return false;
                v[i] = static_cast<int>(std::clamp(d, 0.0, 255.0));
            }
            out = Colourb(byte(v[0]), byte(v[1]), byte(v[2]), byte(v[3]));
            return true;
        }
        static const std::unordered_map<String, Colourb> names = {
            {"black", {0, 0, 0}},          {"silver", {192, 192, 192}},    {"gray", {128, 128, 128}},
            {"grey", {128, 128, 128}},     {"white", {255, 255, 255}},     {"maroon", {128, 0, 0}},
            {"red", {255, 0, 0}},          {"orange", {255, 165, 0}},      {"purple", {128, 0, 128}},
            {"fuchsia", {255, 0, 255}},    {"green", {0, 128, 0}},         {"lime", {0, 255, 0}},
            {"olive", {128, 128, 0}},      {"yellow", {255, 255, 0}},      {"navy", {0, 0, 128}},
            {"blue", {0, 0, 255}},         {"teal", {0, 128, 128}},        {"aqua", {0, 255, 255}},
            {"transparent", {0, 0, 0, 0}}, {"whitesmoke", {245, 245, 245}}};
        auto it = names.find(ToLower(value));
        if (it == names.end()) return false;
        out = it->second;
        return true;
    }
};

class TransformParser : public PropertyParser {
public:
    bool ParseValue(Property& property, const String& value, const ParameterMap&) const override {
        std::vector<TransformPrimitive> primitives;
        size_t pos = 0;
        NumberParser length(Unit::LENGTH_PERCENT), number(Unit::NUMBER), angle(Unit::ANGLE);
        while (pos < value.size()) {
            while (pos < value.size() && std::isspace(static_cast<unsigned char>(value[pos]))) ++pos;
            if (pos >= value.size()) break;
            size_t open = value.find('(', pos);
            if (open == String::npos) return false;
            size_t close = value.find(')', open);
            if (close == String::npos) return false;
            String name = ToLower(Trim(value.substr(pos, open - pos)));
            StringList args = detail::SplitTopLevel(value.substr(open + 1, close - open - 1), ',');
            pos = close + 1;
            auto read = [&](const NumberParser& parser, size_t i, NumericValue& out) {
                Property p;
                if (i >= args.size() || !parser.ParseValue(p, args[i], {})) return false;
                out = {p.Get<float>(), p.unit};
                return true;
            };
            TransformPrimitive prim;
            if (name == "translate" || name == "translatex" || name == "translatey") {
                if (name == "translate") {
                    prim.type = Transforms::Type::Translate2D;
                    if (args.size() > 2 || !read(length, 0, prim.values[0])) return false;
                    if (args.size() == 2) {
                        if (!read(length, 1, prim.values[1])) return false;
                    } else {
                        prim.values[1] = {0, Unit::PX};
                    }
                } else {
                    prim.type = name == "translatex" ? Transforms::Type::TranslateX : Transforms::Type::TranslateY;
                    if (args.size() != 1 || !read(length, 0, prim.values[0])) return false;
                }
            } else if (name == "scale" || name == "scalex" || name == "scaley") {
                if (name == "scale") {
                    prim.type = Transforms::Type::Scale2D;
                    if (args.size() > 2 || !read(number, 0, prim.values[0])) return false;
                    if (args.size() == 2) {
                        if (!read(number, 1, prim.values[1])) return false;
                    } else {
                        prim.values[1] = prim.values[0];
                    }
                } else {
                    prim.type = name == "scalex" ? Transforms::Type::ScaleX : Transforms::Type::ScaleY;
                    if (args.size() != 1 || !read(number, 0, prim.values[0])) return false;
                }
            } else if (name == "rotate" || name == "rotatez") {
                prim.type = Transforms::Type::Rotate2D;
                if (args.size() != 1 || !read(angle, 0, prim.values[0])) return false;
            } else {
                return false;
            }
            primitives.push_back(prim);
        }
        if (primitives.empty()) return false;
        property = Property(Transform::MakeProperty(std::move(primitives)), Unit::TRANSFORM);
        return true;
    }
};

struct Registry {
    std::vector<PropertyDefinition> definitions{kNumPropertyIds};
    std::unordered_map<String, PropertyId> ids;
    std::unordered_map<String, PropertyParser*> parsers;
    std::vector<std::unique_ptr<PropertyParser>> owned_parsers;
};

Registry& GetRegistry();

}  // namespace

// Builds definitions; a friend of PropertyDefinition.
class PropertyRegistrar {
public:
    static void Name(Registry& r, size_t i, const char* name) { r.definitions[i].name_ = name; }
    static void Define(Registry& r, PropertyId id, bool inherited, const char* default_value,
                       std::vector<std::pair<const char*, const char*>> parsers) {
        PropertyDefinition& d = r.definitions[static_cast<size_t>(id)];
        d.id_ = id;
        d.inherited_ = inherited;
        for (auto& [parser_name, keywords] : parsers) {
            PropertyDefinition::ParserEntry entry;
            entry.parser_name = parser_name;
            if (keywords) {
                int index = 0;
                for (const String& kw : detail::SplitTopLevel(keywords, ',')) {
                    size_t eq = kw.find('=');
                    if (eq != String::npos) entry.parameters[kw.substr(0, eq)] = std::atoi(kw.c_str() + eq + 1);
                    else entry.parameters[kw] = index;
                    ++index;
                }
            }
            d.parsers_.push_back(std::move(entry));
        }
        Property def;
        bool parsed = false;
        for (const auto& entry : d.parsers_) {
            auto it = r.parsers.find(entry.parser_name);
            if (it != r.parsers.end() && it->second->ParseValue(def, default_value, entry.parameters)) {
                parsed = true;
                break;
            }
        }
        if (!parsed) Log::Message(Log::LT_ERROR, "Bad default for property %s", d.name_.c_str());
        def.definition = &d;
        d.default_value_ = def;
    }
};

namespace {

const char* const kPropertyNames[] = {"",
#define UICORE_PROPERTY_NAME(id, name) name,
                                      UICORE_PROPERTIES(UICORE_PROPERTY_NAME)
#undef UICORE_PROPERTY_NAME
};

void BuildRegistry(Registry& r) {
    r.owned_parsers.push_back(std::make_unique<KeywordParser>());
    r.parsers["keyword"] = r.owned_parsers.back().get();
    r.owned_parsers.push_back(std::make_unique<NumberParser>(Unit::NUMBER));
    r.parsers["number"] = r.owned_parsers.back().get();
    r.owned_parsers.push_back(std::make_unique<NumberParser>(Unit::LENGTH));
    r.parsers["length"] = r.owned_parsers.back().get();
    r.owned_parsers.push_back(std::make_unique<NumberParser>(Unit::LENGTH_PERCENT));
    r.parsers["length_percent"] = r.owned_parsers.back().get();
    r.owned_parsers.push_back(std::make_unique<NumberParser>(Unit::NUMBER_LENGTH_PERCENT));
    r.parsers["number_length_percent"] = r.owned_parsers.back().get();
    r.owned_parsers.push_back(std::make_unique<NumberParser>(Unit::ANGLE));
    r.parsers["angle"] = r.owned_parsers.back().get();
    r.owned_parsers.push_back(std::make_unique<ColorParser>());
    r.parsers["color"] = r.owned_parsers.back().get();
    r.owned_parsers.push_back(std::make_unique<StringParser>());
    r.parsers["string"] = r.owned_parsers.back().get();
    r.owned_parsers.push_back(std::make_unique<TransformParser>());
    r.parsers["transform"] = r.owned_parsers.back().get();

    for (size_t i = 1; i < kNumPropertyIds; ++i) {
        PropertyRegistrar::Name(r, i, kPropertyNames[i]);
        r.ids[kPropertyNames[i]] = static_cast<PropertyId>(i);
    }

    using P = PropertyId;
    using R = PropertyRegistrar;
    const std::pair<const char*, const char*> auto_kw{"keyword", "auto"};
    const std::pair<const char*, const char*> lp{"length_percent", nullptr};
    const std::pair<const char*, const char*> len{"length", nullptr};
    const std::pair<const char*, const char*> num{"number", nullptr};
    const std::pair<const char*, const char*> col{"color", nullptr};
    for (P id : {P::MarginTop, P::MarginRight, P::MarginBottom, P::MarginLeft})
        R::Define(r, id, false, "0px", {auto_kw, lp});
    for (P id : {P::PaddingTop, P::PaddingRight, P::PaddingBottom, P::PaddingLeft}) R::Define(r, id, false, "0px", {lp});
    for (P id : {P::BorderTopWidth, P::BorderRightWidth, P::BorderBottomWidth, P::BorderLeftWidth})
        R::Define(r, id, false, "0px", {{"keyword", "thin=1,medium=3,thick=5"}, len});
    for (P id : {P::BorderTopColor, P::BorderRightColor, P::BorderBottomColor, P::BorderLeftColor})
        R::Define(r, id, false, "black", {col});
    for (P id : {P::BorderTopLeftRadius, P::BorderTopRightRadius, P::BorderBottomRightRadius, P::BorderBottomLeftRadius})
        R::Define(r, id, false, "0px", {lp});
    R::Define(r, P::Display, false, "inline",
              {{"keyword",
                "none,block,inline,inline-block,flow-root,flex,inline-flex,table,inline-table,table-row,"
                "table-row-group,table-column,table-column-group,table-cell"}});
    R::Define(r, P::Position, false, "static", {{"keyword", "static,relative,absolute,fixed"}});
    for (P id : {P::Top, P::Right, P::Bottom, P::Left}) R::Define(r, id, false, "auto", {auto_kw, lp});
    R::Define(r, P::ZIndex, false, "auto", {auto_kw, num});
    R::Define(r, P::BoxSizing, false, "content-box", {{"keyword", "content-box,border-box"}});
    R::Define(r, P::Width, false, "auto", {auto_kw, lp});
    R::Define(r, P::Height, false, "auto", {auto_kw, lp});
    R::Define(r, P::MinWidth, false, "0px", {lp});
    R::Define(r, P::MinHeight, false, "0px", {lp});
    R::Define(r, P::MaxWidth, false, "none", {{"keyword", "none"}, lp});
    R::Define(r, P::MaxHeight, false, "none", {{"keyword", "none"}, lp});
    R::Define(r, P::OverflowX, false, "visible", {{"keyword", "visible,hidden,auto,scroll"}});
    R::Define(r, P::OverflowY, false, "visible", {{"keyword", "visible,hidden,auto,scroll"}});
    R::Define(r, P::Visibility, true, "visible", {{"keyword", "visible,hidden"}});
    R::Define(r, P::BackgroundColor, false, "transparent", {col});
    R::Define(r, P::Color, true, "white", {col});
    R::Define(r, P::ImageColor, false, "white", {col});
    R::Define(r, P::Opacity, false, "1", {num});
    R::Define(r, P::FontFamily, true, "", {{"string", nullptr}});
    R::Define(r, P::FontStyle, true, "normal", {{"keyword", "normal,italic"}});
    R::Define(r, P::FontWeight, true, "normal", {{"keyword", "normal=400,bold=700,auto=0"}, num});
    R::Define(r, P::FontSize, true, "12px", {{"length_percent", nullptr}});
    R::Define(r, P::LetterSpacing, true, "normal", {{"keyword", "normal"}, len});
    R::Define(r, P::LineHeight, true, "1.2", {{"keyword", "normal=-1"}, {"number_length_percent", nullptr}});
    R::Define(r, P::TextAlign, true, "left", {{"keyword", "left,right,center,justify"}});
    R::Define(r, P::TextTransform, true, "none", {{"keyword", "none,capitalize,uppercase,lowercase"}});
    R::Define(r, P::WhiteSpace, true, "normal", {{"keyword", "normal,pre,nowrap,pre-wrap,pre-line"}});
    R::Define(r, P::Cursor, true, "", {{"string", nullptr}});
    R::Define(r, P::Drag, false, "none", {{"keyword", "none,drag,drag-drop,block,clone"}});
    R::Define(r, P::TabIndex, false, "none", {{"keyword", "none,auto"}});
    R::Define(r, P::Focus, true, "auto", {{"keyword", "none,auto"}});
    R::Define(r, P::PointerEvents, true, "auto", {{"keyword", "none,auto"}});
    for (P id : {P::NavUp, P::NavRight, P::NavDown, P::NavLeft})
        R::Define(r, id, false, "none", {{"keyword", "none,auto,horizontal,vertical"}, {"string", nullptr}});
    R::Define(r, P::Transform, false, "none", {{"keyword", "none"}, {"transform", nullptr}});
    R::Define(r, P::TransformOriginX, false, "50%", {{"keyword", "left=0,center=1,right=2"}, lp});
    R::Define(r, P::TransformOriginY, false, "50%", {{"keyword", "top=0,center=1,bottom=2"}, lp});
    R::Define(r, P::FlexDirection, false, "row", {{"keyword", "row,row-reverse,column,column-reverse"}});
    R::Define(r, P::FlexWrap, false, "nowrap", {{"keyword", "nowrap,wrap,wrap-reverse"}});
    R::Define(r, P::JustifyContent, false, "flex-start",
              {{"keyword", "flex-start,flex-end,center,space-between,space-around,space-evenly"}});
    R::Define(r, P::AlignItems, false, "stretch", {{"keyword", "flex-start,flex-end,center,baseline,stretch"}});
    R::Define(r, P::AlignSelf, false, "auto", {{"keyword", "auto,flex-start,flex-end,center,baseline,stretch"}});
    R::Define(r, P::AlignContent, false, "stretch",
              {{"keyword", "flex-start,flex-end,center,space-between,space-around,space-evenly,stretch"}});
    R::Define(r, P::FlexGrow, false, "0", {num});
    R::Define(r, P::FlexShrink, false, "1", {num});
    R::Define(r, P::FlexBasis, false, "auto", {auto_kw, lp});
    R::Define(r, P::RowGap, false, "0px", {lp});
    R::Define(r, P::ColumnGap, false, "0px", {lp});
}

// Built once on first use and kept for the life of the process; Shutdown only
// drops parsers registered or replaced by the application.
Registry& GetRegistry() {
    static Registry* instance = [] {
        auto* r = new Registry();
        BuildRegistry(*r);
        return r;
    }();
    return *instance;
}

// Shorthands: expand a value into the declarations of their properties.
using Decls = std::vector<std::pair<PropertyId, String>>;

bool ExpandBox(const StringList& v, PropertyId top, PropertyId right, PropertyId bottom, PropertyId left, Decls& out) {
    if (v.empty() || v.size() > 4) return false;
    const String& t = v[0];
    const String& r = v.size() > 1 ? v[1] : t;
    const String& b = v.size() > 2 ? v[2] : t;
    const String& l = v.size() > 3 ? v[3] : r;
    out = {{top, t}, {right, r}, {bottom, b}, {left, l}};
    return true;
}

bool IsWidthLike(const String& s) {
    Property p;
    return StyleSheetSpecification::GetProperty(PropertyId::BorderTopWidth)->ParseValue(p, s);
}

bool ExpandShorthand(const String& name, const String& value, Decls& out) {
    using P = PropertyId;
    StringList v = detail::SplitWhitespace(value);
    if (name == "margin") return ExpandBox(v, P::MarginTop, P::MarginRight, P::MarginBottom, P::MarginLeft, out);
    if (name == "padding") return ExpandBox(v, P::PaddingTop, P::PaddingRight, P::PaddingBottom, P::PaddingLeft, out);
    if (name == "border-width")
        return ExpandBox(v, P::BorderTopWidth, P::BorderRightWidth, P::BorderBottomWidth, P::BorderLeftWidth, out);
    if (name == "border-color")
        return ExpandBox(v, P::BorderTopColor, P::BorderRightColor, P::BorderBottomColor, P::BorderLeftColor, out);
    if (name == "border-radius")
        return ExpandBox(v, P::BorderTopLeftRadius, P::BorderTopRightRadius, P::BorderBottomRightRadius,
                         P::BorderBottomLeftRadius, out);
    if (name == "inset") return ExpandBox(v, P::Top, P::Right, P::Bottom, P::Left, out);
    if (name == "border" || name == "border-top" || name == "border-right" || name == "border-bottom" ||
        name == "border-left") {
        std::vector<std::pair<P, P>> sides;
        if (name == "border" || name == "border-top") sides.push_back({P::BorderTopWidth, P::BorderTopColor});
        if (name == "border" || name == "border-right") sides.push_back({P::BorderRightWidth, P::BorderRightColor});
        if (name == "border" || name == "border-bottom") sides.push_back({P::BorderBottomWidth, P::BorderBottomColor});
        if (name == "border" || name == "border-left") sides.push_back({P::BorderLeftWidth, P::BorderLeftColor});
        String width, colour;
        for (const String& part : v) {
            if (part == "solid" || part == "none") continue;  // only solid borders exist
            if (width.empty() && IsWidthLike(part)) width = part;
            else if (colour.empty()) colour = part;
            else return false;
        }
        if (width.empty() && colour.empty()) return false;
        for (auto [w, c] : sides) {
            if (!width.empty()) out.push_back({w, width});
            if (!colour.empty()) out.push_back({c, colour});
        }
        return true;
    }
    if (name == "background") {
        if (v.size() != 1) return false;
        out = {{P::BackgroundColor, v[0]}};
        return true;
    }
    if (name == "overflow") {
        if (v.empty() || v.size() > 2) return false;
        out = {{P::OverflowX, v[0]}, {P::OverflowY, v.size() > 1 ? v[1] : v[0]}};
        return true;
    }
    if (name == "gap") {
        if (v.empty() || v.size() > 2) return false;
        out = {{P::RowGap, v[0]}, {P::ColumnGap, v.size() > 1 ? v[1] : v[0]}};
        return true;
    }
    if (name == "flex-flow") {
        for (const String& part : v) {
            if (part.find("wrap") != String::npos) out.push_back({P::FlexWrap, part});
            else out.push_back({P::FlexDirection, part});
        }
        return !out.empty();
    }
    if (name == "transform-origin") {
        if (v.empty() || v.size() > 3) return false;
        out = {{P::TransformOriginX, v[0]}, {P::TransformOriginY, v.size() > 1 ? v[1] : String("center")}};
        return true;
    }
    if (name == "flex") {
        if (v.size() == 1 && (v[0] == "none" || v[0] == "auto")) {
            const char* g = v[0] == "none" ? "0" : "1";
            out = {{P::FlexGrow, g}, {P::FlexShrink, g}, {P::FlexBasis, "auto"}};
            return true;
        }
        if (v.empty() || v.size() > 3) return false;
        Property p;
        const PropertyDefinition* grow = StyleSheetSpecification::GetProperty(P::FlexGrow);
        String g = "1", s = "1", b = "0%";
        size_t i = 0;
        if (grow->ParseValue(p, v[0])) {
            g = v[0];
            ++i;
            if (i < v.size() && grow->ParseValue(p, v[i])) s = v[i++];
        }
        if (i < v.size()) b = v[i++];
        if (i != v.size()) return false;
        out = {{P::FlexGrow, g}, {P::FlexShrink, s}, {P::FlexBasis, b}};
        return true;
    }
    return false;
}

const char* const kShorthands[] = {
    "margin",   "padding",    "border-width", "border-color",     "border-radius", "inset",
    "border",   "border-top", "border-right", "border-bottom",    "border-left",   "background",
    "overflow", "gap",        "flex-flow",    "transform-origin", "flex"};

}  // namespace

bool PropertyDefinition::ParseValue(Property& property, const String& value) const {
    String text = Trim(value);
    for (const ParserEntry& entry : parsers_) {
        PropertyParser* parser = StyleSheetSpecification::GetParser(entry.parser_name);
        if (parser && parser->ParseValue(property, text, entry.parameters)) {
            property.definition = this;
            return true;
        }
    }
    return false;
}

String PropertyDefinition::GetKeywordName(int value) const {
    for (const ParserEntry& entry : parsers_) {
        if (entry.parser_name != "keyword") continue;
        for (const auto& [name, v] : entry.parameters)
            if (v == value) return name;
    }
    return {};
}

void StyleSheetSpecification::Initialise() { GetRegistry(); }

void StyleSheetSpecification::Shutdown() {
    Registry& r = GetRegistry();
    r.parsers.clear();
    const char* names[] = {"keyword", "number", "length", "length_percent", "number_length_percent",
                           "angle",   "color",  "string", "transform"};
    for (size_t i = 0; i < r.owned_parsers.size(); ++i) r.parsers[names[i]] = r.owned_parsers[i].get();
}

PropertyId StyleSheetSpecification::GetPropertyId(const String& name) {
    Registry& r = GetRegistry();
    auto it = r.ids.find(name);
    return it == r.ids.end() ? PropertyId::Invalid : it->second;
}

const String& StyleSheetSpecification::GetPropertyName(PropertyId id) {
    return GetRegistry().definitions[static_cast<size_t>(id) < kNumPropertyIds ? static_cast<size_t>(id) : 0].GetName();
}

const PropertyDefinition* StyleSheetSpecification::GetProperty(PropertyId id) {
    size_t i = static_cast<size_t>(id);
    if (i == 0 || i >= kNumPropertyIds) return nullptr;
    return &GetRegistry().definitions[i];
}

const PropertyDefinition* StyleSheetSpecification::GetProperty(const String& name) {
    return GetProperty(GetPropertyId(name));
}

bool StyleSheetSpecification::IsShorthand(const String& name) {
    for (const char* s : kShorthands)
        if (name == s) return true;
    return false;
}

bool StyleSheetSpecification::RegisterParser(const String& name, PropertyParser* parser) {
    Registry& r = GetRegistry();
    if (r.parsers.count(name)) {
        Log::Message(Log::LT_WARNING, "Parser with name %s already exists!", name.c_str());
        return false;
    }
    r.parsers[name] = parser;
    return true;
}

bool StyleSheetSpecification::ReplaceParser(const String& name, PropertyParser* parser) {
    Registry& r = GetRegistry();
    auto it = r.parsers.find(name);
    if (it == r.parsers.end() || !parser) return false;
    it->second = parser;
    return true;
}

PropertyParser* StyleSheetSpecification::GetParser(const String& name) {
    Registry& r = GetRegistry();
    auto it = r.parsers.find(name);
    return it == r.parsers.end() ? nullptr : it->second;
}

bool StyleSheetSpecification::ParsePropertyDeclaration(PropertyDictionary& dictionary, const String& raw_name,
                                                       const String& raw_value) {
    String name = ToLower(Trim(raw_name));
    String value = Trim(raw_value);
    if (value.empty()) return false;
    if (const PropertyDefinition* def = GetProperty(name)) {
        Property p;
        if (!def->ParseValue(p, value)) return false;
        dictionary.SetProperty(def->GetId(), p);
        return true;
    }
    Decls decls;
    if (!ExpandShorthand(name, value, decls)) return false;
    PropertyDictionary parsed;
    for (auto& [id, text] : decls) {
        Property p;
        if (!GetProperty(id)->ParseValue(p, text)) return false;
        parsed.SetProperty(id, p);
    }
    dictionary.Merge(parsed);
    return true;
}

}  // namespace Rml
