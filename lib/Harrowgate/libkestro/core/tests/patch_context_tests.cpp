// The translator's record of the game functions that mods hook, built from
// the hook collection's description and the code image.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kestro/patch_context.h"

using kestro::mods::build_patch_context;
using kestro::mods::HookedFunctionSet;
using N64Kestro::SymbolContext;

namespace {

std::vector<std::uint8_t> image(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; i++) bytes[i] = static_cast<std::uint8_t>(i * 7);
    return bytes;
}

// Two sections of 3 and 2 functions: section 0 at image offset 0x100 (vram
// 0x80100000), section 1 at 0x40 (vram 0x80200000). Function 1 is empty,
// functions 3 and 4 share a vram.
HookedFunctionSet two_sections() {
    HookedFunctionSet d;
    d.sections = {{0x100, 0x80100000u, 5, 0, 0, true}, {0x40, 0x80200000u, 9, 3, 2, false}};
    d.functions = {{0x0, 0x10}, {0x10, 0}, {0x20, 0x8}, {0x4, 0x8}, {0x4, 0x4}};
    d.relocations = {{0x0, 3, 0x40, 4}, {0x24, 0xFFFC, 7, 6}, {0x4, 0x8000, 0x10, 5}};
    return d;
}

TEST(PatchContextTest, SectionsFunctionsAndRelocationsAsDescribed) {
    const std::vector<std::uint8_t> bytes = image(0x200);
    SymbolContext c;
    c.sections.resize(4);  // emptied first
    ASSERT_TRUE(build_patch_context(c, two_sections(), bytes));
    EXPECT_EQ(c.rom, bytes);
    ASSERT_EQ(c.sections.size(), 2u);
    EXPECT_EQ(c.sections[0].name, "patch_section_0");
    EXPECT_EQ(c.sections[1].name, "patch_section_1");
    EXPECT_EQ(c.sections[0].image_offset, 0x100u);
    EXPECT_EQ(c.sections[1].vram, 0x80200000u);
    EXPECT_TRUE(c.sections[0].relocatable);
    EXPECT_FALSE(c.sections[1].relocatable);
    ASSERT_EQ(c.functions.size(), 5u);
    for (std::size_t i = 0; i < 5; i++) EXPECT_EQ(c.functions[i].name, "patch_function_" + std::to_string(i));
    EXPECT_EQ(c.section_functions, (std::vector<std::vector<std::size_t>>{{0, 1, 2}, {3, 4}}));
    EXPECT_EQ(c.functions[2].vram, 0x80100020u);
    EXPECT_EQ(c.functions[2].image_offset, 0x120u);
    EXPECT_EQ(c.functions[2].section_index, 0u);
    // The words are the image's bytes as they lie.
    ASSERT_EQ(c.functions[2].words.size(), 2u);
    std::uint32_t first;
    std::memcpy(&first, bytes.data() + 0x120, 4);
    EXPECT_EQ(c.functions[2].words[0], first);
    // A function of 0 bytes has no words but its vram is known.
    EXPECT_TRUE(c.functions[1].words.empty());
    EXPECT_EQ(c.functions_by_vram.at(0x80100010u), (std::vector<std::size_t>{1}));
    // Two functions at one vram: one entry, both in order.
    EXPECT_EQ(c.functions_by_vram.at(0x80200004u), (std::vector<std::size_t>{3, 4}));
    // Relocations: an event target carries its offset as the symbol index too.
    ASSERT_EQ(c.sections[0].relocs.size(), 2u);
    ASSERT_EQ(c.sections[1].relocs.size(), 1u);
    const auto& event = c.sections[0].relocs[1];
    EXPECT_EQ(event.address, 0x80100024u);
    EXPECT_EQ(event.target_section, N64Kestro::EventSectionIndex);
    EXPECT_EQ(event.target_offset, 7u);
    EXPECT_EQ(event.symbol_index, 7u);
    EXPECT_EQ(c.sections[0].relocs[0].symbol_index, 0u);
    EXPECT_EQ(c.sections[0].relocs[0].type, 4u);
    EXPECT_TRUE(c.sections[0].relocs[0].reference_symbol);
    EXPECT_EQ(c.sections[1].relocs[0].target_section, 0x8000u);
    // The flags of a record nothing has set.
    EXPECT_FALSE(c.all_sections_relocatable);
    EXPECT_TRUE(c.ignore_jal_addends);
    EXPECT_FALSE(c.calls_through_lookup);
}

TEST(PatchContextTest, AnEmptyDescriptionKeepsOnlyTheImage) {
    SymbolContext c;
    ASSERT_TRUE(build_patch_context(c, {}, image(16)));
    EXPECT_EQ(c.rom.size(), 16u);
    EXPECT_TRUE(c.sections.empty());
    EXPECT_TRUE(c.functions.empty());
}

// A description that does not fit the image or itself is refused before
// anything is read, and leaves an empty record.
TEST(PatchContextTest, DescriptionsReachingPastTheImageOrTheirListsAreRefused) {
    using Change = void (*)(HookedFunctionSet&);
    const struct {
        const char* name;
        Change change;
    } cases[] = {
        {"a function past the image", [](HookedFunctionSet& d) { d.functions[2].size = 0x1000; }},
        {"a function offset wrapping around", [](HookedFunctionSet& d) { d.functions[0].offset = 0xFFFFFFF0u; }},
        {"a relocation past the image", [](HookedFunctionSet& d) { d.relocations[2].offset = 0x200; }},
        {"a first function index past the list", [](HookedFunctionSet& d) { d.sections[1].first_function = 9; }},
        {"first function indices running backwards", [](HookedFunctionSet& d) { d.sections[0].first_function = 4; }},
        {"a first relocation index past the list", [](HookedFunctionSet& d) { d.sections[1].first_reloc = 4; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HookedFunctionSet d = two_sections();
        c.change(d);
        SymbolContext out;
        EXPECT_FALSE(build_patch_context(out, d, image(0x200)));
        EXPECT_TRUE(out.functions.empty());
        EXPECT_TRUE(out.rom.empty());
    }
}

}  // namespace
