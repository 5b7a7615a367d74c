#include "format_string.h"

#include <cstdarg>
#include <cstdio>
#include <stdexcept>

namespace Vexa {

std::string formatString(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list counting;
    va_copy(counting, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, counting);
    va_end(counting);
    if (length < 0) {
        va_end(arguments);
        throw std::length_error("formatString: the format cannot be expanded");
    }
    std::string text(static_cast<size_t>(length), '\0');
    if (length != 0) std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    va_end(arguments);
    return text;
}

}  // namespace Vexa
