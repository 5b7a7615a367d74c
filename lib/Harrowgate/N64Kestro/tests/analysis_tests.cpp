// Jump-table analysis: hand-assembled functions for each tracking rule, and
// the switch kernels compiled at -O0 and -O2, whose tables must match what
// objdump shows of the image's read-only data.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "N64Kestro/analysis.h"
#include "N64Kestro/testing/assemble.h"
#include "mips_fixtures/fixtures.h"

using namespace N64Kestro;

namespace {

using namespace N64Kestro::harness;

constexpr std::uint32_t kBase = kHandBase;

// One function from offset 0 and words placed at given image offsets.
HandMod hand_mod(const std::vector<std::uint32_t>& code, const std::map<std::uint32_t, std::uint32_t>& data) {
    HandMod mod(0x300);
    mod.add_function(code);
    for (const auto& [offset, w] : data) mod.put_word(offset, w);
    return mod;
}

struct Analysis {
    bool ok;
    std::vector<JumpTableInfo> tables;
    std::string out, err;
};

Analysis analyze(HandMod& mod) {
    disable_decoder_pseudos();
    Analysis r;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    r.ok = analyze_function(mod.ctx, mod.ctx.functions[0], mod.instructions(0), r.tables);
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    return r;
}

// The common switch: index a0 scaled into t0, the table address's upper half
// in v0, and the cases from 0x18 on.
std::vector<std::uint32_t> switch_code(const std::vector<std::uint32_t>& front) {
    std::vector<std::uint32_t> code = front;
    while (code.size() < 6) code.push_back(nop);
    for (int i = 0; i < 6; i++) code.push_back(addiu(v0, zero, i));  // cases at 0x18 .. 0x2C
    code.push_back(jr(ra));
    code.push_back(nop);
    return code;
}

// Three entries at 0x100, then a word that is no address of the function.
const std::map<std::uint32_t, std::uint32_t> kTable = {
    {0x100, kBase + 0x18}, {0x104, kBase + 0x1C}, {0x108, kBase + 0x18}, {0x10C, 0}};

struct Expect {
    std::uint32_t vram;
    std::size_t entries;
    std::uint32_t lw_vram, addu_vram, jr_vram;
    std::uint8_t addend;
};

TEST(AnalysisTest, TrackingRules) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> code;
        std::map<std::uint32_t, std::uint32_t> data;
        bool ok;
        std::vector<Expect> tables;
        std::string out, err;
    };
    const Case cases[] = {
        {"lui, index addu, lw with the low half",
         switch_code({lui(v0, 0x8100), sll(t0, a0, 2), addu(v0, v0, t0), lw(v0, 0x100, v0), jr(v0), nop}),
         kTable,
         true,
         {{kBase + 0x100, 3, kBase + 0xC, kBase + 8, kBase + 0x10, t0}},
         "",
         ""},
        {"lui and addiu, then lw with offset 0",
         switch_code({lui(v0, 0x8100), addiu(v0, v0, 0x100), addu(v0, t0, v0), lw(v0, 0, v0), jr(v0), nop}),
         kTable,
         true,
         {{kBase + 0x100, 3, kBase + 0xC, kBase + 8, kBase + 0x10, t0}},
         "",
         ""},
        {"addiu twice forgets the value",
         switch_code({lui(v0, 0x8100), addiu(v0, v0, 0x80), addiu(v0, v0, 0x80), addu(v0, v0, t0), lw(v0, 0, v0), jr(v0)}),
         kTable,
         true,
         {},
         "",
         ""},
        {"a non-zero lw offset after addiu learns nothing",
         switch_code({lui(v0, 0x8100), addiu(v0, v0, 0x80), addu(v0, v0, t0), lw(v0, 0x80, v0), jr(v0), nop}),
         kTable,
         true,
         {},
         "",
         ""},
        {"moves through addu, or and daddu with $zero carry the state",
         {lui(v0, 0x8100), addu(v1, v0, zero), or_(t1, zero, v1), daddu(at, t1, zero), addu(at, at, t0), lw(v0, 0x100, at),
          jr(v0), nop, addiu(v0, zero, 1), jr(ra), nop},
         {{0x100, kBase + 0x20}, {0x104, kBase + 0x20}},
         true,
         {{kBase + 0x100, 2, kBase + 0x14, kBase + 0x10, kBase + 0x18, t0}},
         "",
         ""},
        {"an unaligned stack store fails",
         {sw(v0, 6, sp), jr(ra), nop},
         {},
         false,
         {},
         "",
         "Invalid alignment on offset for sw to stack: 6\n"},
        {"a negative stack load fails",
         {lw(v0, -4, sp), jr(ra), nop},
         {},
         false,
         {},
         "",
         "Negative offset for lw from stack: -4\n"},
        {"jr through ra is no table",
         {lui(ra, 0x8100), addu(ra, ra, t0), lw(ra, 0x100, ra), jr(ra), nop},
         kTable,
         true,
         {},
         "",
         ""},
        {"a table outside the image fails",
         switch_code({lui(v0, 0x8100), sll(t0, a0, 2), addu(v0, v0, t0), lw(v0, 0x400, v0), jr(v0), nop}),
         {},
         false,
         {},
         "Failed to determine size of jump table at 0x81000400 for instruction at 0x81000010\n",
         ""},
        {"a table whose first word leads out of the function to no function is refused",
         switch_code({lui(v0, 0x8100), sll(t0, a0, 2), addu(v0, v0, t0), lw(v0, 0x100, v0), jr(v0), nop}),
         {{0x100, kBase + 0x200}, {0x104, kBase + 0x18}},
         false,
         {},
         "Failed to determine size of jump table at 0x81000100 for instruction at 0x81000010\n",
         ""},
        {"a table that runs into the end of the image ends there",
         switch_code({lui(v0, 0x8100), sll(t0, a0, 2), addu(v0, v0, t0), lw(v0, 0x2F8, v0), jr(v0), nop}),
         {{0x2F8, kBase + 0x18}, {0x2FC, kBase + 0x1C}},
         true,
         {{kBase + 0x2F8, 2, kBase + 0xC, kBase + 8, kBase + 0x10, t0}},
         "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandMod mod = hand_mod(c.code, c.data);
        const Analysis r = analyze(mod);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        if (!c.ok) continue;
        ASSERT_EQ(r.tables.size(), c.tables.size());
        for (std::size_t i = 0; i < c.tables.size(); i++) {
            const JumpTableInfo& t = r.tables[i];
            EXPECT_EQ(t.vram, c.tables[i].vram);
            EXPECT_EQ(t.entries.size(), c.tables[i].entries);
            EXPECT_EQ(t.lw_vram, c.tables[i].lw_vram);
            EXPECT_EQ(t.addu_vram, c.tables[i].addu_vram);
            EXPECT_EQ(t.jr_vram, c.tables[i].jr_vram);
            EXPECT_EQ(t.addend_reg, c.tables[i].addend);
            EXPECT_EQ(t.rom, c.tables[i].vram - kBase);
            EXPECT_EQ(t.section_index, 0u);
            EXPECT_FALSE(t.got_offset.has_value());
        }
    }
}

// The ways a jr through a loaded word is a tail call through a table of
// function addresses rather than a switch: the word starts a function of the
// mod, a relocation there names a function outside the mod, or the table lies
// in a zero-filled part that only the running mod fills.
TEST(AnalysisTest, CallsThroughTablesOfFunctionsAreNoJumpTables) {
    const std::vector<std::uint32_t> code =
        switch_code({lui(v0, 0x8100), sll(t0, a0, 2), addu(v0, v0, t0), lw(v0, 0x100, v0), jr(v0), nop});
    {
        SCOPED_TRACE("the first word starts a function");
        HandMod mod = hand_mod(code, {{0x100, kBase + 0x200}, {0x104, kBase + 0x18}});
        mod.ctx.functions_by_vram[kBase + 0x200].push_back(7);
        const Analysis r = analyze(mod);
        EXPECT_TRUE(r.ok) << r.out;
        EXPECT_TRUE(r.tables.empty());
    }
    {
        SCOPED_TRACE("a relocation of the first word names an import");
        HandMod mod = hand_mod(code, {{0x100, 0}, {0x104, kBase + 0x18}});
        SymbolReloc r;
        r.address = kBase + 0x100;
        r.type = 2;
        r.target_section = ImportSectionIndex;
        r.reference_symbol = true;
        mod.add_reloc(r);
        const Analysis a = analyze(mod);
        EXPECT_TRUE(a.ok) << a.out;
        EXPECT_TRUE(a.tables.empty());
    }
    {
        SCOPED_TRACE("the table lies in the zero-filled part");
        HandMod mod = hand_mod(code, {});
        mod.ctx.sections[0].size = 0x100;
        mod.ctx.sections[0].bss_size = 0x100;
        const Analysis r = analyze(mod);
        EXPECT_TRUE(r.ok) << r.out;
        EXPECT_TRUE(r.tables.empty());
    }
}

// Sections may lie anywhere in the image: a table in the second section,
// whose bytes come first in the image, is read through that section.
TEST(AnalysisTest, ATableInAnotherSectionIsReadThroughThatSectionsImageOffset) {
    const std::vector<std::uint32_t> code =
        switch_code({lui(v0, 0x8101), sll(t0, a0, 2), addu(v0, v0, t0), lw(v0, 0x10, v0), jr(v0), nop});
    HandMod mod(0x300);
    const std::size_t f = mod.add_function(code);
    // The code's bytes move to image offset 0x200; the data section (vram
    // kBase + 0x10000) takes offsets 0 to 0x100.
    std::vector<std::uint8_t> image(0x300, 0);
    std::copy(mod.ctx.rom.begin(), mod.ctx.rom.begin() + 0x100, image.begin() + 0x200);
    mod.ctx.rom = image;
    mod.ctx.sections[0].image_offset = 0x200;
    mod.ctx.sections[0].size = 0x100;
    mod.ctx.functions[f].image_offset = 0x200;
    SymbolSection data;
    data.vram = kBase + 0x10000;
    data.size = 0x100;
    data.image_offset = 0;
    data.relocatable = true;
    mod.ctx.sections.push_back(data);
    // The table: three entries at the data section's offset 0x10.
    mod.put_word(0x10, kBase + 0x1C);
    mod.put_word(0x14, kBase + 0x20);
    mod.put_word(0x18, kBase + 0x18);
    mod.put_word(0x1C, 0);
    const Analysis r = analyze(mod);
    ASSERT_TRUE(r.ok) << r.out << r.err;
    ASSERT_EQ(r.tables.size(), 1u);
    EXPECT_EQ(r.tables[0].entries, (std::vector<std::uint32_t>{kBase + 0x1C, kBase + 0x20, kBase + 0x18}));
    EXPECT_EQ(r.tables[0].section_index, 1u);
    EXPECT_EQ(r.tables[0].rom, 0x10u);
}

TEST(AnalysisTest, ASpilledAndReloadedRegisterKeepsItsState) {
    HandMod mod = hand_mod({lui(v0, 0x8100), sw(v0, 16, sp), addiu(v0, zero, 3), lw(v1, 16, sp), addu(v1, v1, t0),
                            lw(v1, 0x100, v1), jr(v1), nop, addiu(v0, zero, 1), addiu(v0, zero, 2), jr(ra), nop},
                           {{0x100, kBase + 0x20}, {0x104, kBase + 0x24}, {0x108, kBase + 0x20}, {0x10C, kBase + 0x400}});
    const Analysis r = analyze(mod);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.tables.size(), 1u);
    EXPECT_EQ(r.tables[0].entries, (std::vector<std::uint32_t>{kBase + 0x20, kBase + 0x24, kBase + 0x20}));
}

TEST(AnalysisTest, TwoTablesSplitAtTheSecondsAddress) {
    // Table one at 0x100 (entries run on into table two), table two at 0x108.
    HandMod mod = hand_mod({lui(v0, 0x8100), addu(v0, v0, t0), lw(v0, 0x100, v0), jr(v0), nop,  // 0x00
                            lui(v1, 0x8100), addu(v1, v1, t1), lw(v1, 0x108, v1), jr(v1), nop,  // 0x14
                            addiu(v0, zero, 1), addiu(v0, zero, 2), jr(ra), nop},               // 0x28
                           {{0x100, kBase + 0x28},
                            {0x104, kBase + 0x2C},
                            {0x108, kBase + 0x2C},
                            {0x10C, kBase + 0x28},
                            {0x110, kBase + 0x28},
                            {0x114, 0x80000000u}});
    const Analysis r = analyze(mod);
    ASSERT_TRUE(r.ok) << r.out << r.err;
    ASSERT_EQ(r.tables.size(), 2u);
    EXPECT_EQ(r.tables[0].vram, kBase + 0x100);
    EXPECT_EQ(r.tables[0].entries.size(), 2u);
    EXPECT_EQ(r.tables[0].jr_vram, kBase + 0xC);
    EXPECT_EQ(r.tables[1].vram, kBase + 0x108);
    EXPECT_EQ(r.tables[1].entries.size(), 3u);
    EXPECT_EQ(r.tables[1].addend_reg, t1);
}

TEST(AnalysisTest, TablesAddressedThroughTheGlobalOffsetTable) {
    constexpr std::uint32_t kGot = kBase + 0x200;
    // GOT entry 8 holds the table's page (0x100); the lw's immediate is its
    // low part (0x10); the entries are gp-relative.
    HandMod mod = hand_mod({lw(t9, 8, gp), sll(t0, a0, 2), addu(t9, t9, t0), lw(t9, 0x10, t9), addu(t9, t9, gp), jr(t9), nop,
                            addiu(v0, zero, 1), addiu(v0, zero, 2), jr(ra), nop},
                           {{0x208, 0x100}, {0x110, kBase + 0x1C - kGot}, {0x114, kBase + 0x20 - kGot}, {0x118, 0}});
    mod.ctx.sections[0].got_ram_addr = kGot;
    const Analysis r = analyze(mod);
    ASSERT_TRUE(r.ok) << r.out << r.err;
    ASSERT_EQ(r.tables.size(), 1u);
    const JumpTableInfo& t = r.tables[0];
    EXPECT_EQ(t.vram, kBase + 0x110);
    ASSERT_TRUE(t.got_offset.has_value());
    EXPECT_EQ(*t.got_offset, 8u);
    EXPECT_EQ(t.addend_reg, t0);
    EXPECT_EQ(t.entries, (std::vector<std::uint32_t>{kBase + 0x1C, kBase + 0x20}));
}

class AnalysisKernelTest : public testing::TestWithParam<const char*> {};

// The C switches: k_switch has one table of 8 cases, k_two_switches a table
// of 6 (cases 10 to 15) and one of 6 (y & 7 with 6 and 7 sent to the default
// before the table). k_call_through's tail call through a table of function
// addresses is no jump table. -O0 spills the index to the
// stack and reloads it.
TEST_P(AnalysisKernelTest, EveryTableOfTheSwitchKernels) {
    if (!mips_fixtures::available()) GTEST_SKIP() << "no MIPS toolchain (scripts/setup.sh installs it)";
    disable_decoder_pseudos();
    const std::string fixture = GetParam();
    const mips_fixtures::ConvertedMod mod = mips_fixtures::load_fixture(fixture);
    SymbolContext ctx;
    ASSERT_EQ(kestro::mods::parse_mod_symbols(mod.symbols, mod.binary, mod.game_sections, ctx),
              kestro::mods::ModSymbolsResult::SymbolsParsed);
    ctx.rom = mod.binary;
    const auto rodata = mips_fixtures::objdump_section_words(fixture, ".rodata");
    ASSERT_FALSE(rodata.empty());

    const std::map<std::string, std::vector<std::size_t>> expected = {{"k_switch", {8}}, {"k_two_switches", {6, 6}}};
    for (std::size_t f = 0; f < ctx.functions.size(); f++) {
        const std::string& name = mod.function_names[f];
        SCOPED_TRACE(name);
        const SymbolFunction& func = ctx.functions[f];
        std::vector<Instruction> instructions;
        for (std::size_t i = 0; i < func.words.size(); i++) {
            instructions.push_back(decode(__builtin_bswap32(func.words[i]), func.vram + 4 * static_cast<std::uint32_t>(i)));
        }
        std::vector<JumpTableInfo> tables;
        ASSERT_TRUE(analyze_function(ctx, func, instructions, tables));
        const auto want = expected.find(name);
        if (want == expected.end()) {
            EXPECT_TRUE(tables.empty());
            continue;
        }
        ASSERT_EQ(tables.size(), want->second.size());
        for (std::size_t t = 0; t < tables.size(); t++) {
            EXPECT_EQ(tables[t].entries.size(), want->second[t]);
            for (std::size_t e = 0; e < tables[t].entries.size(); e++) {
                EXPECT_EQ(tables[t].entries[e], rodata.at(tables[t].vram + 4 * static_cast<std::uint32_t>(e)));
            }
            EXPECT_EQ(tables[t].rom, tables[t].vram - mips_fixtures::kModBase);
            EXPECT_EQ(instructions.at((tables[t].jr_vram - func.vram) / 4).id, InstrId::jr);
            EXPECT_EQ(instructions.at((tables[t].lw_vram - func.vram) / 4).id, InstrId::lw);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, AnalysisKernelTest, testing::Values("c_O0", "c_O2"));

}  // namespace
