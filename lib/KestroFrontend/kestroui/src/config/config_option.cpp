#include "kestroui/config/config_option.h"

#include <algorithm>

namespace kestro::config {

namespace {

char ascii_upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

bool enum_keys_match(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_upper(x) == ascii_upper(y); });
}

EnumOptionList::const_iterator find_enum_option_by_key(const EnumOptionList& options, const std::string& key) {
    return std::find_if(options.begin(), options.end(),
                        [&](const ConfigOptionEnumOption& o) { return enum_keys_match(o.key, key); });
}

EnumOptionList::const_iterator find_enum_option_by_value(const EnumOptionList& options, std::uint32_t value) {
    return std::find_if(options.begin(), options.end(),
                        [&](const ConfigOptionEnumOption& o) { return o.value == value; });
}

bool enum_option_is_new(const EnumOptionList& options, const std::string& key, std::uint32_t value) {
    return options.empty() ||
           (find_enum_option_by_key(options, key) == options.end() &&
            find_enum_option_by_value(options, value) == options.end());
}

} // namespace kestro::config
