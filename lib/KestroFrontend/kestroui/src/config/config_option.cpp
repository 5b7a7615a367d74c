#include "kestroui/config/config_option.h"

#include <algorithm>
#include <atomic>

#include "platform/message_box.h"

namespace kestro::config {

namespace {

std::atomic<ConfigErrorReporter> g_error_reporter{nullptr};

constexpr const char* kTexturePackToggleId = "_kestro_texture_pack_enabled";

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool enum_keys_match(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_upper(x) == ascii_upper(y); });
}

EnumOptionList::const_iterator find_enum_option_by_key(const EnumOptionList& options, const std::string& key) {
    return std::find_if(options.begin(), options.end(),
                        [&](const ConfigOptionEnumOption& o) { return enum_keys_match(o.key, key); });
}

EnumOptionList::const_iterator find_enum_option_by_value(const EnumOptionList& options, std::uint32_t value) {
    return std::find_if(options.begin(), options.end(), [&](const ConfigOptionEnumOption& o) { return o.value == value; });
}

bool enum_option_is_new(const EnumOptionList& options, const std::string& key, std::uint32_t value) {
    return options.empty() || (find_enum_option_by_key(options, key) == options.end() &&
                               find_enum_option_by_value(options, value) == options.end());
}

void set_config_error_reporter(ConfigErrorReporter reporter) { g_error_reporter.store(reporter); }

void report_config_error(const std::string& text) {
    if (ConfigErrorReporter reporter = g_error_reporter.load()) {
        reporter(text);
    } else {
        platform::show_error_box("Error", text.c_str());
    }
}

bool ConfigOption::is_texture_pack_toggle(bool report) const {
    if (id != kTexturePackToggleId) return false;
    if (type == ConfigOptionType::Bool) return true;
    const std::string prefix = "Mod has the special config option id for enabling an HD texture pack (\"" + id + "\"), ";
    if (type == ConfigOptionType::Enum) {
        const auto* choices = std::get_if<ConfigOptionEnumData>(&data);
        if (choices != nullptr && choices->options.size() == 2) return true;
        if (report) report_config_error(prefix + "but the config option doesn't have exactly 2 values.");
        return false;
    }
    if (report) report_config_error(prefix + "but the config option is not an enum.");
    return false;
}

}  // namespace kestro::config
