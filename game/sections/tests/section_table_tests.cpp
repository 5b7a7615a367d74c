// The section table enters every written game function at its vram when the
// boot loads the main segment, and its rows are sound.
#include <gtest/gtest.h>

#include <set>

#include "game/audio/functions.h"
#include "game/core/functions.h"
#include "game/gfx/functions.h"
#include "game/memory_map.h"
#include "game/sections/section_table.h"
#include "kestro/os_bridges.h"

namespace {

TEST(SectionTable, TheMainSegmentIsSectionZero) {
    const kestro::SectionTableSpan table = game::section_table();
    ASSERT_GE(table.count, 1u);
    EXPECT_EQ(table.total_sections, 306u);
    const kestro::SectionInfo& main = table.table[0];
    EXPECT_EQ(main.rom_addr, 0x1000u);
    EXPECT_EQ(main.ram_addr, 0x80000400u);
    EXPECT_EQ(main.size, 0x91170u);
    EXPECT_EQ(main.index, 0u);
    EXPECT_EQ(main.num_relocs, 0u);
}

TEST(SectionTable, RowsAreOrderedInsideTheSegmentAndSized) {
    const kestro::SectionInfo& main = game::section_table().table[0];
    ASSERT_GT(main.num_funcs, 0u);
    std::set<std::uint32_t> bridge_offsets;
    for (const kestro::OsBridge& bridge : kestro::os_bridges()) bridge_offsets.insert(bridge.vram - game::kMainSegmentVram);
    std::set<kestro::TranslatedFunc*> seen;
    std::size_t native_rows = 0;
    for (std::uint64_t i = 0; i < main.num_funcs; ++i) {
        const kestro::SectionFunc& f = main.funcs[i];
        EXPECT_NE(f.func, nullptr);
        EXPECT_TRUE(seen.insert(f.func).second) << "one entry at two offsets: 0x" << std::hex << f.offset;
        EXPECT_EQ(f.offset % 4, 0u);
        // Size 0 marks a native OS replacement, and only those.
        EXPECT_EQ(f.size == 0, bridge_offsets.count(f.offset) == 1) << std::hex << f.offset;
        if (f.size == 0) ++native_rows;
        EXPECT_EQ(f.size % 4, 0u);
        if (i > 0) {
            EXPECT_GE(f.offset, main.funcs[i - 1].offset + main.funcs[i - 1].size) << std::hex << f.offset;
        }
        EXPECT_LE(std::uint64_t{f.offset} + f.size, main.size);
    }
    EXPECT_EQ(native_rows, bridge_offsets.size());
}

TEST(SectionTable, LoadingTheMainSegmentEntersEveryFunctionAtItsVram) {
    const std::uint32_t extra[4] = {0xFFFFFFFF, 0, 0, 0};
    kestro::register_overlay_sections(game::section_table(), {extra, 1});
    kestro::init_overlays();
    kestro::load_overlays(game::kMainSegmentRom, game::kMainSegmentVram, game::kMainSegmentCodeSize);
    EXPECT_EQ(kestro::find_function(0x80064BAC), &game::core::func_80064BAC);  // heap_init
    EXPECT_EQ(kestro::find_function(0x800653D8), &game::core::func_800653D8);  // game_rand
    for (auto part : {game::core::section0_functions, game::gfx::section0_functions, game::audio::section0_functions})
        for (const kestro::SectionFunc& row : part())
            EXPECT_EQ(kestro::find_function(game::kMainSegmentVram + row.offset), row.func);
}

// The boot registers the real table, resets the lookup and enters the 1 MiB
// main segment: every OS replacement the game calls must then resolve.
TEST(SectionTable, EveryOsBridgeResolvesThroughTheLoadedMainSegment) {
    const std::uint32_t extra[4] = {0xFFFFFFFF, 0, 0, 0};
    kestro::register_overlay_sections(game::section_table(), {extra, 1});
    kestro::init_overlays();
    kestro::load_overlays(game::kMainSegmentRom, game::kMainSegmentVram, 0x100000);
    const auto bridges = kestro::os_bridges();
    EXPECT_EQ(bridges.size(), 68u);
    for (const kestro::OsBridge& bridge : bridges) {
        EXPECT_EQ(kestro::find_function(bridge.vram), bridge.func) << std::hex << bridge.vram << " " << bridge.name;
        kestro::SectionFunc entry{};
        ASSERT_TRUE(kestro::get_section_function_entry(0, bridge.vram - game::kMainSegmentVram, &entry)) << bridge.name;
        EXPECT_EQ(entry.size, 0u) << bridge.name;
    }
}

}  // namespace
