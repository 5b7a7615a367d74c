#include <algorithm>
#include <cctype>
#include <cstdio>

#include "internal.h"

namespace Rml {

bool Variant::operator==(const Variant& o) const {
    if (data_.index() != o.data_.index()) return false;
    if (GetType() == TRANSFORMPTR) {
        const auto& a = std::get<TransformPtr>(data_);
        const auto& b = std::get<TransformPtr>(o.data_);
        if (a == b) return true;
        if (!a || !b) return false;
        return *a == *b;
    }
    return data_ == o.data_;
}

bool Variant::ToString(String& out) const {
    switch (GetType()) {
    case STRING: out = std::get<String>(data_); return true;
    case BOOL: out.assign(1, std::get<bool>(data_) ? '1' : '0'); return true;
    case INT: out = std::to_string(std::get<int>(data_)); return true;
    case FLOAT:
    case DOUBLE: {
        double d = GetType() == FLOAT ? std::get<float>(data_) : std::get<double>(data_);
        char buffer[64];
        std::snprintf(buffer, sizeof(buffer), "%g", d);
        out = buffer;
        return true;
    }
    default: return false;
    }
}

String Property::ToString() const {
    if (unit == Unit::KEYWORD && definition) {
        String name = definition->GetKeywordName(value.Get<int>());
        if (!name.empty()) return name;
    }
    if (unit == Unit::COLOUR) {
        Colourb c = value.Get<Colourb>();
        return "rgba(" + std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) + "," +
               std::to_string(c.alpha) + ")";
    }
    String text = value.Get<String>();
    switch (unit) {
    case Unit::PX: return text + "px";
    case Unit::DP: return text + "dp";
    case Unit::EM: return text + "em";
    case Unit::REM: return text + "rem";
    case Unit::VW: return text + "vw";
    case Unit::VH: return text + "vh";
    case Unit::PERCENT: return text + "%";
    case Unit::DEG: return text + "deg";
    case Unit::RAD: return text + "rad";
    default: return text;
    }
}

Vector2f Box::GetSize(BoxArea area) const {
    Vector2f size = content_;
    for (int a = static_cast<int>(BoxArea::Padding); a >= static_cast<int>(area); --a) {
        size.x += edges_[a][1] + edges_[a][3];
        size.y += edges_[a][0] + edges_[a][2];
    }
    return size;
}

Vector2f Box::GetPosition(BoxArea area) const {
    Vector2f pos;
    if (area == BoxArea::Margin) return {-edges_[0][3], -edges_[0][0]};
    for (int a = static_cast<int>(BoxArea::Border); a < static_cast<int>(area); ++a) {
        pos.x += edges_[a][3];
        pos.y += edges_[a][0];
    }
    return pos;
}

float Box::GetCumulativeEdge(BoxArea area, BoxEdge edge) const {
    float sum = 0;
    for (int a = static_cast<int>(area); a <= static_cast<int>(BoxArea::Padding); ++a)
        sum += edges_[a][static_cast<int>(edge)];
    return sum;
}

String Stream::ReadAll() {
    String out;
    char buffer[4096];
    for (;;) {
        size_t n = Read(buffer, sizeof(buffer));
        if (n == 0) break;
        out.append(buffer, n);
    }
    return out;
}

size_t StreamMemory::Read(void* buffer, size_t bytes) {
    size_t n = std::min(bytes, data_.size() - position_);
    std::copy_n(data_.data() + position_, n, static_cast<char*>(buffer));
    position_ += n;
    return n;
}

namespace detail {

String Trim(const String& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

String ToLower(String s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

StringList SplitWhitespace(const String& s) {
    StringList out;
    String cur;
    int depth = 0;
    for (char c : s) {
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (depth <= 0 && std::isspace(static_cast<unsigned char>(c))) {
            if (!cur.empty()) out.push_back(std::move(cur));
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

StringList SplitTopLevel(const String& s, char separator) {
    StringList out;
    String cur;
    int depth = 0;
    for (char c : s) {
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (depth <= 0 && c == separator) {
            out.push_back(Trim(cur));
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    out.push_back(Trim(cur));
    return out;
}

String EscapeRml(const String& text) {
    String out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

}  // namespace detail
}  // namespace Rml
