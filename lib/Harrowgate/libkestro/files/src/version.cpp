#include "kestro/version.h"

#include <utility>

namespace kestro {

namespace {

constexpr std::int32_t kMaxVersionNumber = 65535;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads a run of digits starting at `pos`; fails on an empty run or a value
// above the limit (checked as it grows, so long runs cannot overflow).
bool read_number(std::string_view text, std::size_t& pos, std::int32_t& value) {
    const std::size_t start = pos;
    value = 0;
    while (pos < text.size() && is_digit(text[pos])) {
        value = value * 10 + (text[pos] - '0');
        if (value > kMaxVersionNumber) return false;
        ++pos;
    }
    return pos > start;
}

}  // namespace

bool parse_version(std::string_view text, Version& out) {
    std::size_t pos = 0;
    Version v;
    if (!read_number(text, pos, v.major) || pos >= text.size() || text[pos] != '.') return false;
    ++pos;
    if (!read_number(text, pos, v.minor) || pos >= text.size() || text[pos] != '.') return false;
    ++pos;
    if (!read_number(text, pos, v.patch)) return false;
    if (pos < text.size()) {
        if (text[pos] != '-' && text[pos] != '+') return false;
        v.suffix = std::string(text.substr(pos));
    }
    out = std::move(v);
    return true;
}

std::string to_string(const Version& version) {
    return std::to_string(version.major) + '.' + std::to_string(version.minor) + '.' + std::to_string(version.patch) +
           version.suffix;
}

}  // namespace kestro
