#pragma once
// UTF-8 text to the wide strings that window titles, thread descriptions and
// file dialogs take.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace win32 {

// A conversion that found text it cannot convert. `code` keeps the system's
// error number for a sequence that is not UTF-8 (1113, "no Unicode translation").
class Utf8ConversionException : public std::runtime_error {
public:
    Utf8ConversionException(const std::string& message, std::uint32_t code) : std::runtime_error(message), code_(code) {}
    std::uint32_t code() const { return code_; }

private:
    std::uint32_t code_;
};

inline constexpr std::uint32_t kErrorNoUnicodeTranslation = 1113;

// Empty input gives an empty result. Text that is not well-formed UTF-8
// (stray continuation bytes, cut sequences, overlong forms, surrogates, code
// points above U+10FFFF) throws Utf8ConversionException; input longer than
// 0x7FFFFFFF bytes throws std::overflow_error.
std::wstring convertUtf8ToWide(const std::string& text);

// The reverse, for handing wide text to tools that take UTF-8. Values that are
// no code point become U+FFFD.
std::string convertWideToUtf8(const std::wstring& text);

}  // namespace win32
