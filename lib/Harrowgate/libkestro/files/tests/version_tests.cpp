#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <utility>

#include "kestro/version.h"

using namespace kestro;

namespace kestro {
void PrintTo(const Version& v, std::ostream* os) { *os << v.major << '.' << v.minor << '.' << v.patch << v.suffix; }
}  // namespace kestro

namespace {

struct ParseCase {
    const char* text;
    std::optional<Version> expected;  // nothing = rejected
};

}  // namespace

TEST(Version, ParseTable) {
    const ParseCase cases[] = {
        {"0.1.9", Version{0, 1, 9, ""}},
        {"1.2.3-rc1", Version{1, 2, 3, "-rc1"}},
        {"10.0.0+build", Version{10, 0, 0, "+build"}},
        {"65535.65535.65535", Version{65535, 65535, 65535, ""}},
        {"01.002.3", Version{1, 2, 3, ""}},
        {"1.2.3-", Version{1, 2, 3, "-"}},
        {"1.2.3-beta.2+x", Version{1, 2, 3, "-beta.2+x"}},
        {"1.2", std::nullopt},
        {"1..3", std::nullopt},
        {"1.2.3.4", std::nullopt},
        {"1.2.x", std::nullopt},
        {"a.b.c", std::nullopt},
        {"70000.0.0", std::nullopt},
        {"1.65536.0", std::nullopt},
        {"1.2.65536", std::nullopt},
        {"99999999999999999999.0.0", std::nullopt},
        {"", std::nullopt},
        {".1.2", std::nullopt},
        {"1.2.", std::nullopt},
        {"-1.2.3", std::nullopt},
        {"1.2.3 ", std::nullopt},
        {" 1.2.3", std::nullopt},
        {"1.2.3rc1", std::nullopt},
        {"1.+2.3", std::nullopt},
    };
    const Version untouched{7, 7, 7, "-keep"};
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        Version v = untouched;
        EXPECT_EQ(parse_version(c.text, v), c.expected.has_value());
        EXPECT_EQ(v, c.expected.value_or(untouched));
    }
}

TEST(Version, TextForm) {
    const std::pair<Version, const char*> cases[] = {
        {Version{0, 1, 9, ""}, "0.1.9"},
        {Version{1, 2, 3, "-beta"}, "1.2.3-beta"},
        {Version{10, 0, 65535, "+build.7"}, "10.0.65535+build.7"},
        {Version{-1, -1, -1, ""}, "-1.-1.-1"},
    };
    for (const auto& [version, text] : cases) EXPECT_EQ(to_string(version), text);
    // The text form parses back to the same record.
    Version parsed;
    ASSERT_TRUE(parse_version(to_string(Version{1, 2, 3, "-rc1"}), parsed));
    EXPECT_EQ(parsed, (Version{1, 2, 3, "-rc1"}));
}
