#include <gtest/gtest.h>

#include <set>

#include "kestro/os_bridges.h"
#include "kestro/sections.h"
#include "tidewright/inert_bridges.h"

using namespace kestro;
using namespace tidewright;

namespace {

// Where the game calls each replaced routine of its main segment.
const std::uint32_t kExpectedVrams[] = {
    // controllers and rumble
    0x80085140,
    0x80089DF0,
    0x80089E74,
    0x80085C60,
    0x80085CEC,
    0x8008DC30,
    0x8008786C,
    0x80087550,
    0x800873B0,
    // 64-bit routines and address folding
    0x80082C88,
    0x80082D2C,
    0x80082C4C,
    0x80082D88,
    0x80090C54,
    0x80090C88,
    0x80085F60,
    // inert bridges
    0x80086060,
    0x80090E20,
    0x8008AED0,
    0x8008AE50,
    0x80085FE0,
    0x80090710,
    0x80082A6C,
    0x80086860,
    0x800825F0,
    0x8008CD40,
    0x8008CD60,
    0x8008DCA0,
    0x8008B780,
    0x80091530,
    // controller-pak answers
    0x8008DFA0,
    0x80082360,
    0x80087B50,
    0x8008C560,
    0x8008DCB0,
    0x800892E0,
    0x8008699C,
};

}  // namespace

TEST(OsBridgeTableTest, IsSortedWithOneEntryPerVram) {
    const auto bridges = os_bridges();
    ASSERT_FALSE(bridges.empty());
    std::set<std::uint32_t> seen;
    for (std::size_t i = 0; i < bridges.size(); ++i) {
        const bool first = seen.insert(bridges[i].vram).second;
        EXPECT_TRUE(first) << std::hex << bridges[i].vram << " listed twice";
        EXPECT_NE(bridges[i].func, nullptr);
        EXPECT_NE(bridges[i].name, nullptr);
        if (i > 0) {
            EXPECT_LT(bridges[i - 1].vram, bridges[i].vram);
        }
    }
    for (std::uint32_t vram : kExpectedVrams) EXPECT_EQ(seen.count(vram), 1u) << std::hex << vram << " missing";
}

TEST(OsBridgeTableTest, DirectNativesHaveNoTableEntry) {
    for (const OsBridge& b : os_bridges()) {
        EXPECT_NE(b.func, &os_pak_file_count_stub) << std::hex << b.vram;
        EXPECT_NE(b.func, &hook_feature_flag_pairs) << std::hex << b.vram;
    }
}
