// Basic value types of the UI core (namespace Rml): strings, vectors, colours and
// the Variant that carries attribute values, event parameters and property values.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace Rml {

using String = std::string;
using StringList = std::vector<String>;
using byte = unsigned char;
template <typename T>
using SharedPtr = std::shared_ptr<T>;
template <typename T>
using UniquePtr = std::unique_ptr<T>;

template <typename T>
struct Vector2 {
    T x{}, y{};
    constexpr Vector2() = default;
    constexpr Vector2(T x_, T y_) : x(x_), y(y_) {}
    constexpr Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(T s) const { return {x * s, y * s}; }
    Vector2& operator+=(const Vector2& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vector2& operator-=(const Vector2& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr bool operator==(const Vector2& o) const = default;
};
using Vector2f = Vector2<float>;
using Vector2i = Vector2<int>;

// An RGBA colour with 8 bits per channel, not premultiplied.
struct Colourb {
    byte red = 0, green = 0, blue = 0, alpha = 255;
    constexpr Colourb() = default;
    constexpr Colourb(byte r, byte g, byte b, byte a = 255) : red(r), green(g), blue(b), alpha(a) {}
    constexpr bool operator==(const Colourb&) const = default;
};

class Transform;
using TransformPtr = SharedPtr<Transform>;

// A tagged value. Numbers convert between each other and to text on Get<T>().
class Variant {
public:
    enum Type { NONE, BOOL, INT, FLOAT, DOUBLE, COLOURB, STRING, TRANSFORMPTR };

    Variant() = default;
    Variant(bool v) : data_(v) {}
    Variant(int v) : data_(v) {}
    Variant(unsigned v) : data_(static_cast<int>(v)) {}
    Variant(float v) : data_(v) {}
    Variant(double v) : data_(v) {}
    Variant(Colourb v) : data_(v) {}
    Variant(const char* v) : data_(String(v)) {}
    Variant(String v) : data_(std::move(v)) {}
    Variant(TransformPtr v) : data_(std::move(v)) {}

    Type GetType() const { return static_cast<Type>(data_.index()); }

    template <typename T>
    T Get(T default_value = T()) const {
        T out = default_value;
        GetInto(out);
        return out;
    }
    template <typename T>
    bool GetInto(T& out) const;

    bool operator==(const Variant& o) const;
    bool operator!=(const Variant& o) const { return !(*this == o); }

private:
    bool ToString(String& out) const;
    std::variant<std::monostate, bool, int, float, double, Colourb, String, TransformPtr> data_;
};

// Convert a variant to an arithmetic value, a string, a colour or a transform.
template <typename T>
bool Variant::GetInto(T& out) const {
    if constexpr (std::is_arithmetic_v<T>) {
        switch (GetType()) {
        case BOOL: out = static_cast<T>(std::get<bool>(data_)); return true;
        case INT: out = static_cast<T>(std::get<int>(data_)); return true;
        case FLOAT: out = static_cast<T>(std::get<float>(data_)); return true;
        case DOUBLE: out = static_cast<T>(std::get<double>(data_)); return true;
        case STRING: {
            const String& s = std::get<String>(data_);
            char* end = nullptr;
            double d = std::strtod(s.c_str(), &end);
            if (end == s.c_str()) return false;
            out = static_cast<T>(d);
            return true;
        }
        default: return false;
        }
    } else if constexpr (std::is_same_v<T, String>) {
        return ToString(out);
    } else if constexpr (std::is_same_v<T, Colourb>) {
        if (GetType() != COLOURB) return false;
        out = std::get<Colourb>(data_);
        return true;
    } else if constexpr (std::is_same_v<T, TransformPtr>) {
        if (GetType() != TRANSFORMPTR) return false;
        out = std::get<TransformPtr>(data_);
        return true;
    } else {
        static_assert(sizeof(T) == 0, "unsupported Variant conversion");
    }
}

using Dictionary = std::unordered_map<String, Variant>;
using ElementAttributes = Dictionary;
using XMLAttributes = Dictionary;

class Element;
class ElementDocument;
class ElementText;
class Context;
class Event;
class EventListener;
class StyleSheet;
class StyleSheetContainer;
using ElementPtr = UniquePtr<Element>;
using ElementList = std::vector<Element*>;

}  // namespace Rml
