#include <gtest/gtest.h>

#include <vector>

#include "kestro/sections.h"

using namespace kestro;

namespace {

template <int N>
void tag(std::uint8_t*, GuestCpuContext* ctx) {
    ctx->r[kV0] = N;
}

SectionFunc funcs0[] = {{tag<100>, 0x00, 0x40}, {tag<101>, 0x40, 0x20}, {tag<102>, 0x60, 0}};
SectionFunc funcs1[] = {{tag<110>, 0x00, 0x20}, {tag<111>, 0x20, 0x60}};
SectionFunc funcs2[] = {{tag<120>, 0x00, 0x30}, {tag<121>, 0x30, 0x30}};
SectionFunc funcs3[] = {{tag<130>, 0x00, 0x40}};
const SectionReloc relocs1[] = {{0x24, 0x30, 2, 0, RelocType::Hi16}, {0x28, 0x30, 2, 0, RelocType::Lo16}};

struct SectionsTest : testing::Test {
    // Registered out of ROM order: init_overlays sorts the table.
    std::vector<SectionInfo> table{
        {0x3000, 0x80600000, 0x40, funcs3, 1, nullptr, 0, 3},
        {0x1000, 0x80000400, 0x100, funcs0, 3, nullptr, 0, 0},
        {0x2080, 0x80500000, 0x60, funcs2, 2, nullptr, 0, 2},
        {0x2000, 0x80400000, 0x80, funcs1, 2, relocs1, 2, 1},
    };
    const std::uint32_t extra[4] = {0xFFFFFFFF, 0, 0, 0};

    void SetUp() override {
        register_overlay_sections({table.data(), table.size(), table.size()}, {extra, 1});
        init_overlays();
    }

    static int call(std::uint32_t vram) {
        GuestCpuContext ctx;
        init_context(ctx);
        get_function(vram)(nullptr, &ctx);
        return static_cast<int>(ctx.r[kV0]);
    }
};

}  // namespace

TEST_F(SectionsTest, InitSortsByRomAndSetsLinkAddresses) {
    EXPECT_EQ(table[0].rom_addr, 0x1000u);
    EXPECT_EQ(table[3].rom_addr, 0x3000u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(section_addresses[table[i].index], table[i].ram_addr);
    EXPECT_EQ(get_section_rom_map().at(0x2080), 2);
    EXPECT_EQ(find_function(0x80000400), nullptr);  // nothing is entered until it is loaded
}

struct LoadCase {
    const char* name;
    std::uint32_t rom, vram, size;
    std::vector<std::pair<std::uint32_t, int>> present;  // vram -> tag
    std::vector<std::uint32_t> absent;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> bases;  // section index -> base
};

TEST_F(SectionsTest, LoadOverlaysTable) {
    const std::vector<LoadCase> cases = {
        {"exactly one overlay",
         0x2000,
         0x80210000,
         0x80,
         {{0x80210000, 110}, {0x80210020, 111}},
         {0x80210080},
         {{1, 0x80210000}, {2, 0x80500000}}},
        {"two adjacent overlays keep their distance",
         0x2000,
         0x80210000,
         0xE0,
         {{0x80210000, 110}, {0x80210080, 120}, {0x802100B0, 121}},
         {},
         {{1, 0x80210000}, {2, 0x80210080}}},
        {"range covering none", 0x2100, 0x80210000, 0x100, {}, {0x80210000}, {{3, 0x80600000}}},
        {"range cutting a section in two loads only whole ones",
         0x2000,
         0x80210000,
         0xA0,
         {{0x80210000, 110}},
         {0x80210080},
         {{2, 0x80500000}}},
        {"range strictly inside one section loads nothing", 0x2010, 0x80210000, 0x20, {}, {0x80210000}, {{1, 0x80400000}}},
        {"main segment at its link address",
         0x1000,
         0x80000400,
         0x100,
         {{0x80000400, 100}, {0x80000440, 101}, {0x80000460, 102}},
         {},
         {{0, 0x80000400}}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        init_overlays();
        load_overlays(c.rom, c.vram, c.size);
        for (auto [vram, t] : c.present) EXPECT_EQ(call(vram), t) << std::hex << vram;
        for (auto vram : c.absent) EXPECT_EQ(find_function(vram), nullptr) << std::hex << vram;
        for (auto [index, base] : c.bases) EXPECT_EQ(section_addresses[index], base) << index;
    }
}

TEST_F(SectionsTest, SameOverlayAtTwoAddresses) {
    load_overlays(0x2000, 0x80210000, 0x80);
    load_overlays(0x2000, 0x80220000, 0x80);
    EXPECT_EQ(call(0x80210020), 111);
    EXPECT_EQ(call(0x80220020), 111);
    EXPECT_EQ(section_addresses[1], 0x80220000u);

    unload_overlays(0x80210000, 0x80);
    EXPECT_EQ(find_function(0x80210020), nullptr);
    EXPECT_EQ(call(0x80220020), 111);
    EXPECT_EQ(section_addresses[1], 0x80220000u);  // still the second copy

    unload_overlays(0x80220000, 0x80);
    EXPECT_EQ(section_addresses[1], 0x80400000u);  // back to the link address
}

TEST_F(SectionsTest, UnloadTouchingPartOfASectionForgetsAllOfIt) {
    load_overlays(0x2000, 0x80210000, 0xE0);
    unload_overlays(0x802100C0, 4);  // inside section 2 only
    EXPECT_EQ(find_function(0x80210080), nullptr);
    EXPECT_EQ(find_function(0x802100B0), nullptr);
    EXPECT_EQ(call(0x80210000), 110);
    EXPECT_EQ(section_addresses[2], 0x80500000u);
}

TEST_F(SectionsTest, SetFunctionAtVramReplacesOrInserts) {
    load_overlays(0x2000, 0x80210000, 0x80);
    set_function_at_vram(0x80210000, tag<999>);
    set_function_at_vram(0x80700000, tag<998>);
    EXPECT_EQ(call(0x80210000), 999);
    EXPECT_EQ(call(0x80700000), 998);
}

TEST_F(SectionsTest, SectionQueries) {
    EXPECT_EQ(get_function_in_section(1, 0x20), static_cast<TranslatedFunc*>(tag<111>));
    EXPECT_EQ(get_function_in_section(1, 0x10), nullptr);  // not a function start
    EXPECT_EQ(get_function_in_section(1, 0x80), nullptr);  // offset beyond the section
    EXPECT_EQ(get_function_in_section(9, 0), nullptr);     // no such position
    EXPECT_EQ(get_function_in_section(0xFFFE, 0x8F000000), nullptr);
    EXPECT_EQ(get_function_by_section_rom(0x2080, 0x80500030), static_cast<TranslatedFunc*>(tag<121>));
    EXPECT_EQ(get_function_by_section_rom(0x2081, 0x80500030), nullptr);
    EXPECT_EQ(get_section_ram_address(3), 0x80600000u);

    RelocSpan r = get_section_relocs(1);
    ASSERT_EQ(r.count, 2u);
    EXPECT_EQ(r.relocs[1].type, RelocType::Lo16);
    EXPECT_EQ(get_section_relocs(4).relocs, nullptr);

    SectionFunc entry{};
    EXPECT_TRUE(get_section_function_entry(0, 0x60, &entry));
    EXPECT_EQ(entry.size, 0u);  // a native replacement
    EXPECT_FALSE(get_section_function_entry(0, 0x100, &entry));
}

TEST_F(SectionsTest, AlwaysLoadedTableIsEmpty) {
    EXPECT_TRUE(build_function_index().empty());
    EXPECT_TRUE(get_static_section_map().empty());
    EXPECT_EQ(get_static_section_ram_address(0), 0xFFFFFFFFu);
    EXPECT_EQ(get_static_section_rom_address(0), 0xFFFFFFFFu);
    EXPECT_EQ(get_static_section_function(0, 0), nullptr);
    SectionFunc e{};
    EXPECT_FALSE(get_static_section_function_entry(0, 0, &e));
    EXPECT_EQ(get_static_section_span(0).count, 0u);
    EXPECT_EQ(get_patch_data_span().size, 0u);
}

using SectionsDeathTest = SectionsTest;

TEST_F(SectionsDeathTest, MissingFunctionEndsTheProgram) {
    load_overlays(0x2000, 0x80210000, 0x80);
    EXPECT_EXIT(get_function(0x80210004), testing::ExitedWithCode(1), "Failed to find function at 0x80210004\n");
    EXPECT_EXIT(get_function(0x12345678), testing::ExitedWithCode(1), "Failed to find function at 0x12345678\n");
}
