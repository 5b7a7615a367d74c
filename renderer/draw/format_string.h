#pragma once
// printf formatting into a string of exactly the formatted length, for the
// interpreter's warnings.
#include <string>

namespace Vexa {

// Throws std::length_error when the format cannot be expanded.
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace Vexa
