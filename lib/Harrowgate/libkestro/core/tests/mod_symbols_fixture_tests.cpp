// Mods built from real MIPS code: the converter's files parse into what the
// toolchain's own readelf and objdump show of the linked image.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "kestro/mod_symbols.h"
#include "mips_fixtures/fixtures.h"

using kestro::mods::ModSymbolsResult;
using N64Kestro::SymbolContext;

namespace {

struct ReadelfSymbol {
    std::uint32_t value, size;
    std::string type;
};
struct ReadelfReloc {
    std::uint32_t offset;
    std::string type, symbol;
    std::uint32_t symbol_value;
};

// readelf -s -r -W: the symbol table and every relocation.
void read_elf(const std::string& path, std::map<std::string, ReadelfSymbol>& symbols, std::vector<ReadelfReloc>& relocs) {
    std::istringstream lines(mips_fixtures::run_command(mips_fixtures::readelf_program() + " -s -r -W " + path));
    const std::regex symbol_line(R"(^\s*\d+:\s+([0-9a-f]+)\s+(\d+)\s+(\w+)\s+\w+\s+\w+\s+\S+\s+(\S+)\s*$)");
    const std::regex reloc_line(R"(^([0-9a-f]{8})\s+[0-9a-f]{8}\s+(R_MIPS_\w+)\s+([0-9a-f]{8})\s+(\S+)\s*$)");
    std::smatch m;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_match(line, m, symbol_line)) {
            symbols[m[4]] = {static_cast<std::uint32_t>(std::stoul(m[1], nullptr, 16)),
                             static_cast<std::uint32_t>(std::stoul(m[2])), m[3]};
        } else if (std::regex_match(line, m, reloc_line)) {
            relocs.push_back({static_cast<std::uint32_t>(std::stoul(m[1], nullptr, 16)), m[2], m[4],
                              static_cast<std::uint32_t>(std::stoul(m[3], nullptr, 16))});
        }
    }
}

// objdump -d -z (zero words too): the instruction word at every address of the code.
std::map<std::uint32_t, std::uint32_t> code_words(const std::string& path) {
    std::istringstream lines(mips_fixtures::run_command(mips_fixtures::objdump_program() + " -d -z " + path));
    const std::regex word_line(R"(^([0-9a-f]{8}):\s+([0-9a-f]{8})\s.*$)");
    std::map<std::uint32_t, std::uint32_t> words;
    std::smatch m;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_match(line, m, word_line)) {
            words[static_cast<std::uint32_t>(std::stoul(m[1], nullptr, 16))] =
                static_cast<std::uint32_t>(std::stoul(m[2], nullptr, 16));
        }
    }
    return words;
}

std::uint8_t type_number(const std::string& name) {
    static const std::map<std::string, std::uint8_t> numbers = {
        {"R_MIPS_32", 2}, {"R_MIPS_26", 4}, {"R_MIPS_HI16", 5}, {"R_MIPS_LO16", 6}};
    const auto it = numbers.find(name);
    return it == numbers.end() ? 0 : it->second;
}

class ModSymbolsFixtureTest : public testing::TestWithParam<const char*> {};

TEST_P(ModSymbolsFixtureTest, ConvertedModParsesIntoWhatTheToolchainShows) {
    if (!mips_fixtures::available()) GTEST_SKIP() << "no MIPS toolchain (scripts/setup.sh installs it)";
    const std::string fixture = GetParam();
    const mips_fixtures::ConvertedMod mod = mips_fixtures::load_fixture(fixture);
    SymbolContext ctx;
    ASSERT_EQ(kestro::mods::parse_mod_symbols(mod.symbols, mod.binary, mod.game_sections, ctx),
              ModSymbolsResult::SymbolsParsed);

    const std::string path = mips_fixtures::elf_path(fixture).string();
    std::map<std::string, ReadelfSymbol> symbols;
    std::vector<ReadelfReloc> relocs;
    read_elf(path, symbols, relocs);
    const auto words = code_words(path);
    ASSERT_FALSE(relocs.empty());
    ASSERT_FALSE(words.empty());

    // Every sized function symbol is a function with its vram and size, and
    // its words are the listed instructions byte-reversed.
    std::size_t function_symbols = 0;
    for (const auto& [name, sym] : symbols) {
        if (sym.type != "FUNC" || sym.size == 0) continue;
        function_symbols++;
        SCOPED_TRACE(name);
        const auto found = ctx.functions_by_vram.find(sym.value);
        ASSERT_NE(found, ctx.functions_by_vram.end());
        const auto& func = ctx.functions[found->second.at(0)];
        ASSERT_EQ(4 * func.words.size(), sym.size);
        for (std::size_t i = 0; i < func.words.size(); i++) {
            EXPECT_EQ(func.words[i], __builtin_bswap32(words.at(sym.value + 4 * static_cast<std::uint32_t>(i))));
        }
    }
    EXPECT_EQ(function_symbols, ctx.functions.size());

    // Every relocation with its type and target.
    std::map<std::uint32_t, const N64Kestro::SymbolReloc*> by_address;
    for (const auto& section : ctx.sections) {
        for (const auto& r : section.relocs) by_address[r.address] = &r;
    }
    EXPECT_EQ(by_address.size(), relocs.size());
    for (const ReadelfReloc& expected : relocs) {
        SCOPED_TRACE(expected.symbol + " at " + std::to_string(expected.offset));
        const auto it = by_address.find(expected.offset);
        ASSERT_NE(it, by_address.end());
        const N64Kestro::SymbolReloc& r = *it->second;
        EXPECT_EQ(r.type, type_number(expected.type));
        if (expected.symbol == "dep_add") {
            EXPECT_EQ(r.target_section, N64Kestro::ImportSectionIndex);
            EXPECT_EQ(ctx.imports.at(r.symbol_index).name, "dep_add");
        } else if (expected.symbol == "kernel_event") {
            EXPECT_EQ(r.target_section, N64Kestro::EventSectionIndex);
            EXPECT_EQ(ctx.events.at(r.symbol_index).name, "kernel_event");
        } else if (expected.symbol == "game_func") {
            EXPECT_TRUE(r.reference_symbol);
            EXPECT_EQ(r.target_section, mod.game_sections.at(0x1000));
            EXPECT_EQ(0x80100000u + r.target_offset, expected.symbol_value);
        } else {
            ASSERT_LT(r.target_section, ctx.sections.size());
            EXPECT_FALSE(r.reference_symbol);
            const auto& target = ctx.sections[r.target_section];
            const std::uint32_t address = target.vram + r.target_offset;
            const auto sym = symbols.find(expected.symbol);
            if (sym != symbols.end() && sym->second.type == "FUNC") {
                // Calls and addresses of functions name the function itself.
                EXPECT_EQ(address, expected.symbol_value);
            } else {
                EXPECT_LE(r.target_offset, target.size + target.bss_size);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, ModSymbolsFixtureTest, testing::Values("c_O0", "c_O2", "asm"));

TEST(ModSymbolsFixtureTest, TheSideDescriptionBecomesTheModTables) {
    if (!mips_fixtures::available()) GTEST_SKIP() << "no MIPS toolchain (scripts/setup.sh installs it)";
    const mips_fixtures::ConvertedMod mod = mips_fixtures::load_fixture("c_O2");
    SymbolContext ctx;
    ASSERT_EQ(kestro::mods::parse_mod_symbols(mod.symbols, mod.binary, mod.game_sections, ctx),
              ModSymbolsResult::SymbolsParsed);
    auto index_of = [&](const std::string& name) {
        for (std::size_t i = 0; i < mod.function_names.size(); i++) {
            if (mod.function_names[i] == name) return static_cast<std::uint32_t>(i);
        }
        ADD_FAILURE() << "no function " << name;
        return 0u;
    };
    EXPECT_EQ(ctx.dependencies, std::vector<std::string>{"dep_mod"});
    EXPECT_EQ(ctx.exports, (std::vector<std::uint32_t>{index_of("k_add"), index_of("k_use_import")}));
    EXPECT_EQ(ctx.functions[index_of("k_add")].name, "k_add");
    ASSERT_EQ(ctx.callbacks.size(), 1u);
    EXPECT_EQ(ctx.callbacks[0].function_index, index_of("k_on_ready"));
    ASSERT_EQ(ctx.replacements.size(), 1u);
    EXPECT_EQ(ctx.replacements[0].function_index, index_of("k_replacement"));
    ASSERT_EQ(ctx.hooks.size(), 1u);
    EXPECT_EQ(ctx.hooks[0].function_index, index_of("k_hook"));
    EXPECT_EQ(ctx.hooks[0].flags, N64Kestro::kHookAtReturn);
    // Text, read-only data and data with its zero-filled part.
    ASSERT_EQ(ctx.sections.size(), 3u);
    EXPECT_EQ(ctx.sections[0].vram, mips_fixtures::kModBase);
    EXPECT_GT(ctx.sections[2].bss_size, 0u);
    for (const auto& s : ctx.sections) EXPECT_EQ(s.image_offset, s.vram - mips_fixtures::kModBase);
}

}  // namespace
