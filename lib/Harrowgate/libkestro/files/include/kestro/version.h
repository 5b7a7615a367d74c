#pragma once
// Version numbers of the program and of mods: MAJOR.MINOR.PATCH with an
// optional suffix such as "-rc1" or "+build".
#include <cstdint>
#include <string>
#include <string_view>

namespace kestro {

struct Version {
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t patch = 0;
    std::string suffix;  // empty, or starting with '-' or '+'

    friend bool operator==(const Version&, const Version&) = default;
};

// Parses "MAJOR.MINOR.PATCH" optionally followed by a suffix starting with '-'
// or '+'. Each number is one or more decimal digits no greater than 65535. On
// failure returns false and leaves `out` unchanged.
bool parse_version(std::string_view text, Version& out);

// The text form: major, minor and patch in decimal joined by "." (a negative
// number keeps its minus sign), then the suffix as it is. 1.2.3 with the
// suffix "-beta" gives "1.2.3-beta".
std::string to_string(const Version& version);

}  // namespace kestro
