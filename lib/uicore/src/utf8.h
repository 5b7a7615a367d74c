// UTF-8 decoding for text measurement and glyph generation (not installed).
#pragma once

#include <string_view>

namespace Rml {

// Walks the code points of UTF-8 text; a malformed sequence yields U+FFFD and
// skips one byte.
class Utf8Iterator {
public:
    explicit Utf8Iterator(std::string_view text) : text_(text) {}
    bool Done() const { return pos_ >= text_.size(); }
    char32_t Next() {
        auto byte_at = [&](size_t i) { return static_cast<unsigned char>(text_[i]); };
        unsigned char c = byte_at(pos_);
        int length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 1) {
            ++pos_;
            return c;
        }
        if (length == 0 || pos_ + static_cast<size_t>(length) > text_.size()) {
            ++pos_;
            return 0xFFFD;
        }
        char32_t cp = c & (0xFF >> (length + 1));
        for (int i = 1; i < length; ++i) {
            unsigned char next = byte_at(pos_ + static_cast<size_t>(i));
            if ((next & 0xC0) != 0x80) {
                ++pos_;
                return 0xFFFD;
            }
            cp = (cp << 6) | (next & 0x3F);
        }
        static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        pos_ += static_cast<size_t>(length);
        if (cp < kMin[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
        return cp;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

}  // namespace Rml
