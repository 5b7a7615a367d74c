// The hero code's rows of section 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "game/memory_map.h"
#include "game/gameplay/functions.h"
#include "game/testing/fixture.h"

namespace {

using namespace game;

// Every row's MIPS size is the distance to the next function of the main
// segment's sound code.
TEST(GameplaySectionRows, SizesAreTheGapsToTheNextFunction) {
    std::ifstream in(GAME_GAMEPLAY_VRAMS_FILE);
    ASSERT_TRUE(in) << GAME_GAMEPLAY_VRAMS_FILE;
    std::vector<u32> vrams;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) vrams.push_back(static_cast<u32>(std::stoul(line, nullptr, 16)));
    ASSERT_TRUE(std::is_sorted(vrams.begin(), vrams.end()));
    ASSERT_FALSE(gameplay::section0_functions().empty());
    for (const kestro::SectionFunc& row : gameplay::section0_functions()) {
        const u32 vram = kMainSegmentVram + row.offset;
        SCOPED_TRACE(game::testing::hex(vram));
        const auto it = std::lower_bound(vrams.begin(), vrams.end(), vram);
        ASSERT_TRUE(it != vrams.end() && *it == vram && it + 1 != vrams.end());
        EXPECT_EQ(row.size, *(it + 1) - vram);
    }
}

}  // namespace
