#include "game/testing/section_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "game/memory_map.h"
#include "game/testing/fixture.h"

namespace game::testing {

void expect_sizes_are_gaps(std::span<const kestro::SectionFunc> rows, const char* vrams_file) {
    std::ifstream in(vrams_file);
    ASSERT_TRUE(in) << vrams_file;
    std::vector<u32> vrams;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) vrams.push_back(static_cast<u32>(std::stoul(line, nullptr, 16)));
    ASSERT_TRUE(std::is_sorted(vrams.begin(), vrams.end()));
    ASSERT_FALSE(rows.empty());
    for (const kestro::SectionFunc& row : rows) {
        const u32 vram = kMainSegmentVram + row.offset;
        SCOPED_TRACE(hex(vram));
        const auto it = std::lower_bound(vrams.begin(), vrams.end(), vram);
        ASSERT_TRUE(it != vrams.end() && *it == vram && it + 1 != vrams.end());
        EXPECT_EQ(row.size, *(it + 1) - vram);
    }
}

}  // namespace game::testing
