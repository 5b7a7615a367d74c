// The symbol file reader on files written byte by byte: every refusal with
// its exact message (or none), and the record a good file gives.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kestro/mod_symbols.h"
#include "mips_fixtures/fixtures.h"

using kestro::mods::GameSectionsByRom;
using kestro::mods::ModSymbolsResult;
using kestro::mods::parse_mod_symbols;
using mips_fixtures::Name;
using mips_fixtures::SymbolFileWriter;
using N64Kestro::SymbolContext;

namespace {

constexpr std::uint32_t kGameRom = 0x00001000;
const GameSectionsByRom kGames = {{kGameRom, 7}};

// A small mod with something in every table: two sections (three functions),
// a relocation of each kind, a dependency with an import and an event, a
// replacement, an export, a callback, an event and a hook.
SymbolFileWriter base_mod() {
    SymbolFileWriter w;
    w.sections.push_back({0, 0, 0x81000000, 0x20, 0x10, {{0, 8}, {8, 0x18}}, {}});
    w.sections.push_back({0, 0x20, 0x81000020, 0x10, 0, {{4, 8}}, {}});
    auto& relocs = w.sections[0].relocs;
    relocs.push_back({0x0, 4, 0x4, 0x80000001});  // jump into section 1
    relocs.push_back({0x8, 5, 0, 0xFFFFFFFE});    // import 0
    relocs.push_back({0xC, 6, 0, 0xFFFFFFFD});    // event 0
    relocs.push_back({0x10, 2, 0x40, kGameRom});  // a game section
    w.dependencies = {"dep_mod"};
    w.imports = {{"dep_add", 0}};
    w.dependency_events = {{"dep_ready", 0}};
    w.replacements = {{2, kGameRom, 0x80100040, 1}};
    w.exports = {{1, "exported"}};
    w.callbacks = {{0, 2}};
    w.events = {"kernel_event"};
    w.hooks = {{0, kGameRom, 0x80100080, 1}};
    return w;
}

std::vector<std::uint8_t> image(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; i++) bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
}

struct Outcome {
    ModSymbolsResult result;
    std::string printed;
};

Outcome parse(const std::vector<std::uint8_t>& file, const std::vector<std::uint8_t>& binary, SymbolContext& out) {
    testing::internal::CaptureStdout();
    const ModSymbolsResult r = parse_mod_symbols(file, binary, kGames, out);
    return {r, testing::internal::GetCapturedStdout()};
}

struct Case {
    const char* name;
    std::function<std::vector<std::uint8_t>()> file;
    ModSymbolsResult result;
    std::string printed;
    std::size_t binary_size = 0x30;
};

std::vector<std::uint8_t> with(const std::function<void(SymbolFileWriter&)>& change) {
    SymbolFileWriter w = base_mod();
    change(w);
    return w.bytes();
}

std::vector<std::uint8_t> empty_file() { return SymbolFileWriter{}.bytes(); }

TEST(ModSymbolsTest, RefusalsGiveTheirCodeAndExactMessage) {
    using R = ModSymbolsResult;
    using W = SymbolFileWriter&;
    const Case cases[] = {
        {"an 11-byte file",
         [] {
             auto f = empty_file();
             f.resize(11);
             return f;
         },
         R::NotSymbolFile, ""},
        {"a wrong magic",
         [] {
             auto f = empty_file();
             f[7] = 'X';
             return f;
         },
         R::NotSymbolFile, ""},
        {"version 2, otherwise valid", [] { return with([](W w) { w.version = 2; }); }, R::UnsupportedSymbolVersion, ""},
        {"a 40-byte file",
         [] {
             auto f = empty_file();
             f.resize(40);
             return f;
         },
         R::SymbolFileCorrupt, ""},
        {"string data of 6 bytes",
         [] {
             auto w = SymbolFileWriter{};
             w.string_size_override = 6;
             return w.bytes();
         },
         R::SymbolFileCorrupt, "String data size of 6 is not a multiple of 4\n"},
        {"string data past the end",
         [] {
             auto w = SymbolFileWriter{};
             w.string_size_override = 8;
             return w.bytes();
         },
         R::SymbolFileCorrupt, ""},
        {"one byte after the hooks",
         [] {
             auto f = base_mod().bytes();
             f.push_back(0);
             return f;
         },
         R::SymbolFileCorrupt, ""},
        {"a fixed section that is not global", [] { return with([](W w) { w.sections[1].flags = 1; }); },
         R::SymbolFileCorrupt, "Fixed address sections that aren't globally loaded aren't currently supported\n"},
        {"a global section without a fixed address", [] { return with([](W w) { w.sections[0].flags = 2; }); },
         R::SymbolFileCorrupt, "A globally loaded section must have a fixed address\n"},
        {"a section header cut short",
         [] {
             auto f = empty_file();
             mips_fixtures::put_u32(f, 12, 1);
             f.resize(52 + 27);
             return f;
         },
         R::SymbolFileCorrupt, ""},
        {"functions that do not fit",
         [] {
             auto f = empty_file();
             mips_fixtures::put_u32(f, 12, 1);
             mips_fixtures::put_u32(f, 52 + 20, 3);
             f.resize(52 + 28 + 16);
             return f;
         },
         R::SymbolFileCorrupt, "Failed to read funcs (count: 3)\n"},
        {"relocations that do not fit",
         [] {
             auto f = empty_file();
             mips_fixtures::put_u32(f, 12, 1);
             mips_fixtures::put_u32(f, 52 + 24, 2);
             f.resize(52 + 28 + 16);
             return f;
         },
         R::SymbolFileCorrupt, "Failed to read relocs (count: 2)\n"},
        {"a function at an odd image position", [] { return with([](W w) { w.sections[1].functions[0].offset = 6; }); },
         R::SymbolFileCorrupt, "Function 0 in section 1 file offset is not a multiple of 4\n"},
        {"a function of an odd size", [] { return with([](W w) { w.sections[0].functions[1].size = 0x17; }); },
         R::SymbolFileCorrupt, "Function 1 in section 0 size is not a multiple of 4\n"},
        {"a relocation into local section 2 of 2",
         [] { return with([](W w) {
                  w.sections[1].relocs.push_back({0, 2, 0, 0x80000002});
              }); }, R::SymbolFileCorrupt,
         "Reloc 0 in section 1 references local section 2, but only 2 exist\n"},
        {"a relocation into an unknown game section",
         [] { return with([](W w) { w.sections[0].relocs[3].target_section = 0x2000; }); }, R::SymbolFileCorrupt,
         "Reloc 3 in section 0 has a target section vrom (00002000) that doesn't match any original section\n"},
        {"dependencies that do not fit", [] { return with([](W w) { w.count_override[1] = 1000; }); }, R::SymbolFileCorrupt,
         "Failed to read dependencies (count: 1000)\n"},
        {"a dependency name past the strings", [] { return with([](W w) { w.dependencies[0] = Name::at(0xFFFFFFFF, 2); }); },
         R::SymbolFileCorrupt,
         "Dependency 0 has a name start of 4294967295 and size of 2, which extend beyond the string data's total "
         "size of 36\n"},
        {"imports that do not fit", [] { return with([](W w) { w.count_override[2] = 1000; }); }, R::SymbolFileCorrupt,
         "Failed to read imports (count: 1000)\n"},
        {"an import name past the strings", [] { return with([](W w) { w.imports[0].name = Name::at(40, 9); }); },
         R::SymbolFileCorrupt,
         "Import 0 has a name start of 40 and size of 9, which extend beyond the string data's total size of 36\n"},
        {"an import of dependency 1 of 1", [] { return with([](W w) { w.imports[0].dependency = 1; }); },
         R::SymbolFileCorrupt, "Import 0 belongs to dependency 1, but only 1 dependencies were specified\n"},
        {"dependency events that do not fit", [] { return with([](W w) { w.count_override[3] = 1000; }); },
         R::SymbolFileCorrupt, "Failed to read dependency events (count: 1000)\n"},
        {"a dependency event name past the strings",
         [] { return with([](W w) { w.dependency_events[0].name = Name::at(0, 100); }); }, R::SymbolFileCorrupt,
         "Dependency event 0 has a name start of 0 and size of 100, which extend beyond the string data's total "
         "size of 36\n"},
        {"a dependency event of dependency 1 of 1", [] { return with([](W w) { w.dependency_events[0].dependency = 1; }); },
         R::SymbolFileCorrupt, ""},
        {"replacements that do not fit", [] { return with([](W w) { w.count_override[4] = 1000; }); }, R::SymbolFileCorrupt,
         "Failed to read replacements (count: 1000)\n"},
        {"exports that do not fit", [] { return with([](W w) { w.count_override[5] = 1000; }); }, R::SymbolFileCorrupt,
         "Failed to read exports (count: 1000)\n"},
        {"an export of function 3 of 3", [] { return with([](W w) { w.exports[0].function = 3; }); }, R::SymbolFileCorrupt,
         "Export 0 has a function index of 3, but the symbol file only has 3 functions\n"},
        {"an export name past the strings", [] { return with([](W w) { w.exports[0].name = Name::at(38, 3); }); },
         R::SymbolFileCorrupt,
         "Export 0 has a name start of 38 and size of 3, which extend beyond the string data's total size of 36\n"},
        {"a function exported twice", [] { return with([](W w) {
                                               w.exports.push_back({1, "again"});
                                           }); },
         R::SymbolFileCorrupt, "Function 1 is exported twice (exported and again)\n"},
        {"callbacks that do not fit", [] { return with([](W w) { w.count_override[6] = 1000; }); }, R::SymbolFileCorrupt,
         "Failed to read callbacks (count: 1000)\n"},
        {"a callback of dependency event 1 of 1", [] { return with([](W w) { w.callbacks[0].first = 1; }); },
         R::SymbolFileCorrupt,
         "Callback 0 is connected to dependency event 1, but only 1 dependency events were specified\n"},
        {"a callback with function 3 of 3", [] { return with([](W w) { w.callbacks[0].second = 3; }); },
         R::SymbolFileCorrupt, "Callback 0 uses function 3, but only 3 functions were specified\n"},
        {"events that do not fit", [] { return with([](W w) { w.count_override[7] = 1000; }); }, R::SymbolFileCorrupt,
         "Failed to read events (count: 1000)\n"},
        {"an event name past the strings", [] { return with([](W w) { w.events[0] = Name::at(48, 1); }); },
         R::SymbolFileCorrupt,
         "Event 0 has a name start of 48 and size of 1, which extend beyond the string data's total size of 32\n"},
        {"hooks that do not fit", [] { return with([](W w) { w.count_override[8] = 2; }); }, R::SymbolFileCorrupt,
         "Failed to read hooks (count: 2)\n"},
        {"a function one byte past the image", [] { return base_mod().bytes(); }, R::FunctionOutsideBinary, "", 0x30 - 1},

        // Counts and indices that later code would trust.
        {"0xFFFFFFFF sections",
         [] {
             auto f = empty_file();
             mips_fixtures::put_u32(f, 12, 0xFFFFFFFF);
             return f;
         },
         R::SymbolFileCorrupt, ""},
        {"0xFFFFFFFF replacements", [] { return with([](W w) { w.count_override[4] = 0xFFFFFFFF; }); }, R::SymbolFileCorrupt,
         "Failed to read replacements (count: 4294967295)\n"},
        {"a dependency listed twice", [] { return with([](W w) { w.dependencies.push_back("dep_mod"); }); },
         R::SymbolFileCorrupt, "Dependency 1 repeats the mod id dep_mod\n"},
        {"an event of one dependency listed twice",
         [] { return with([](W w) {
                  w.dependency_events.push_back({"dep_ready", 0});
              }); }, R::SymbolFileCorrupt,
         "Dependency event 1 repeats the event dep_ready of dependency 0\n"},
        {"a relocation of import 1 of 1", [] { return with([](W w) { w.sections[0].relocs[1].target_offset = 1; }); },
         R::SymbolFileCorrupt, "Reloc 1 in section 0 references import 1, but only 1 imports exist\n"},
        {"a relocation of event 1 of 1", [] { return with([](W w) { w.sections[0].relocs[2].target_offset = 1; }); },
         R::SymbolFileCorrupt, "Reloc 2 in section 0 references event 1, but only 1 events exist\n"},
        {"a relocation past its section",
         [] { return with([](W w) {
                  w.sections[1].relocs.push_back({0xD, 2, 0, 0x80000000});
              }); }, R::SymbolFileCorrupt,
         "Reloc 0 in section 1 has an offset of 0xD outside the section's size of 0x10\n"},
        {"a replacement of function 3 of 3", [] { return with([](W w) { w.replacements[0].a = 3; }); }, R::SymbolFileCorrupt,
         "Replacement 0 uses function 3, but only 3 functions exist\n"},
        {"a hook of function 3 of 3", [] { return with([](W w) { w.hooks[0].a = 3; }); }, R::SymbolFileCorrupt,
         "Hook 0 uses function 3, but only 3 functions exist\n"},
        {"a section's bytes past the image", [] { return with([](W w) { w.sections[1].size = 0x14; }); },
         R::FunctionOutsideBinary, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SymbolContext out;
        out.exports = {99};  // the record is emptied whatever happens
        const Outcome o = parse(c.file(), image(c.binary_size), out);
        EXPECT_EQ(o.result, c.result);
        EXPECT_EQ(o.printed, c.printed);
        EXPECT_TRUE(out.sections.empty() && out.functions.empty() && out.exports.empty() && out.imports.empty());
    }
}

TEST(ModSymbolsTest, AnEmptyFileGivesAnEmptyRecord) {
    SymbolContext out;
    const Outcome o = parse(empty_file(), {}, out);
    EXPECT_EQ(o.result, ModSymbolsResult::SymbolsParsed);
    EXPECT_EQ(o.printed, "");
    EXPECT_TRUE(out.sections.empty() && out.functions.empty() && out.dependencies.empty() && out.hooks.empty());
}

TEST(ModSymbolsTest, AGoodFileFillsEveryList) {
    SymbolContext out;
    const auto binary = image(0x30);
    const Outcome o = parse(base_mod().bytes(), binary, out);
    ASSERT_EQ(o.result, ModSymbolsResult::SymbolsParsed);
    EXPECT_EQ(o.printed, "");

    ASSERT_EQ(out.sections.size(), 2u);
    const auto& s0 = out.sections[0];
    EXPECT_EQ(s0.name, "mod_section_0");
    EXPECT_EQ(out.sections[1].name, "mod_section_1");
    EXPECT_EQ(out.section_functions, (std::vector<std::vector<std::size_t>>{{0, 1}, {2}}));
    EXPECT_EQ(s0.vram, 0x81000000u);
    EXPECT_EQ(s0.size, 0x20u);
    EXPECT_EQ(s0.bss_size, 0x10u);
    EXPECT_TRUE(s0.relocatable);
    EXPECT_FALSE(s0.fixed_address || s0.globally_loaded);

    // Function numbering runs across sections.
    ASSERT_EQ(out.functions.size(), 3u);
    EXPECT_EQ(out.functions[2].section_index, 1u);
    EXPECT_EQ(out.functions[2].vram, 0x81000024u);
    EXPECT_EQ(out.functions[2].image_offset, 0x24u);
    EXPECT_EQ(out.functions_by_vram.at(0x81000024u), std::vector<std::size_t>{2});
    EXPECT_EQ(out.functions_by_vram.at(0x81000008u), std::vector<std::size_t>{1});
    // Code words are little-endian reads of the image.
    EXPECT_EQ(out.functions[0].words, (std::vector<std::uint32_t>{0x03020100, 0x07060504}));
    EXPECT_EQ(out.functions[2].words, (std::vector<std::uint32_t>{0x27262524, 0x2B2A2928}));
    EXPECT_EQ(out.functions[1].name, "exported");
    EXPECT_EQ(out.functions[0].name, "");

    struct Expected {
        std::uint32_t address, target_offset, symbol;
        std::uint16_t section;
        std::uint8_t type;
        bool reference;
    };
    const Expected relocs[] = {
        {0x81000000, 4, 0, 1, 4, false},
        {0x81000008, 0, 0, N64Kestro::ImportSectionIndex, 5, true},
        {0x8100000C, 0, 0, N64Kestro::EventSectionIndex, 6, true},
        {0x81000010, 0x40, 0, 7, 2, true},
    };
    ASSERT_EQ(s0.relocs.size(), std::size(relocs));
    for (std::size_t i = 0; i < std::size(relocs); i++) {
        SCOPED_TRACE(i);
        const auto& r = s0.relocs[i];
        EXPECT_EQ(r.address, relocs[i].address);
        EXPECT_EQ(r.target_offset, relocs[i].target_offset);
        EXPECT_EQ(r.symbol_index, relocs[i].symbol);
        EXPECT_EQ(r.target_section, relocs[i].section);
        EXPECT_EQ(r.type, relocs[i].type);
        EXPECT_EQ(r.reference_symbol, relocs[i].reference);
    }

    EXPECT_EQ(out.dependencies, std::vector<std::string>{"dep_mod"});
    EXPECT_EQ(out.dependency_index_by_id.at("dep_mod"), 0u);
    EXPECT_EQ(out.import_index_by_name.at(0).at("dep_add"), 0u);
    EXPECT_EQ(out.dependency_event_index_by_name.at(0).at("dep_ready"), 0u);
    ASSERT_EQ(out.imports.size(), 1u);
    EXPECT_EQ(out.imports[0].name, "dep_add");
    EXPECT_EQ(out.imports[0].section_index, N64Kestro::ImportSectionIndex);
    EXPECT_TRUE(out.imports[0].is_function);
    ASSERT_EQ(out.dependency_events.size(), 1u);
    EXPECT_EQ(out.dependency_events[0].name, "dep_ready");
    ASSERT_EQ(out.replacements.size(), 1u);
    EXPECT_EQ(out.replacements[0].function_index, 2u);
    EXPECT_EQ(out.replacements[0].original_vram, 0x80100040u);
    EXPECT_EQ(out.replacements[0].flags, 1u);
    EXPECT_EQ(out.exports, std::vector<std::uint32_t>{1});
    ASSERT_EQ(out.callbacks.size(), 1u);
    EXPECT_EQ(out.callbacks[0].function_index, 2u);
    EXPECT_EQ(out.callbacks[0].dependency_event_index, 0u);
    ASSERT_EQ(out.events.size(), 1u);
    EXPECT_EQ(out.events[0].section_index, N64Kestro::EventSectionIndex);
    EXPECT_EQ(out.event_index_by_name.at("kernel_event"), 0u);
    ASSERT_EQ(out.hooks.size(), 1u);
    EXPECT_EQ(out.hooks[0].original_section_rom, kGameRom);
    EXPECT_EQ(out.hooks[0].flags, 1u);
}

TEST(ModSymbolsTest, EdgeValuesThatAreAccepted) {
    using W = SymbolFileWriter&;
    const struct {
        const char* name;
        std::function<void(W)> change;
        std::function<void(const SymbolContext&)> check;
    } cases[] = {
        {"flags 3: fixed and global", [](W w) { w.sections[1].flags = 3; },
         [](const SymbolContext& c) { EXPECT_TRUE(c.sections[1].fixed_address && c.sections[1].globally_loaded); }},
        {"other flag bits are ignored", [](W w) { w.sections[1].flags = 0xFFFFFFFC; },
         [](const SymbolContext& c) { EXPECT_FALSE(c.sections[1].fixed_address || c.sections[1].globally_loaded); }},
        {"0x80000000 is section 0", [](W w) { w.sections[0].relocs[0].target_section = 0x80000000; },
         [](const SymbolContext& c) { EXPECT_EQ(c.sections[0].relocs[0].target_section, 0u); }},
        {"an import's index from bytes 8 to 11",
         [](W w) {
             w.imports.push_back({"second", 0});
             w.sections[0].relocs[1].target_offset = 1;
         },
         [](const SymbolContext& c) {
             EXPECT_EQ(c.sections[0].relocs[1].symbol_index, 1u);
             EXPECT_EQ(c.sections[0].relocs[1].target_offset, 0u);
         }},
        {"an import name met again maps to the later import",
         [](W w) {
             w.imports.push_back({"dep_add", 0});
         },
         [](const SymbolContext& c) {
             EXPECT_EQ(c.imports.size(), 2u);
             EXPECT_EQ(c.import_index_by_name[0].at("dep_add"), 1u);
         }},
        {"a name that ends exactly at the end of the strings", [](W w) { w.events[0] = Name::at(0, 32); },
         [](const SymbolContext& c) { EXPECT_EQ(c.events[0].name.size(), 32u); }},
        {"a relocation on the section's last word",
         [](W w) {
             w.sections[1].relocs.push_back({0xC, 2, 0, 0x80000000});
         },
         [](const SymbolContext& c) { EXPECT_EQ(c.sections[1].relocs[0].address, 0x8100002Cu); }},
        {"relocations listed out of address order come in address order, equal addresses as listed",
         [](W w) {
             auto& r = w.sections[0].relocs;
             std::swap(r[0], r[3]);
             std::swap(r[1], r[2]);
             r.push_back({0x8, 6, 0x10, 0x80000000});
         },
         [](const SymbolContext& c) {
             const auto& r = c.sections[0].relocs;
             ASSERT_EQ(r.size(), 5u);
             const std::uint32_t addresses[] = {0x81000000, 0x81000008, 0x81000008, 0x8100000C, 0x81000010};
             for (std::size_t i = 0; i < 5; i++) EXPECT_EQ(r[i].address, addresses[i]) << i;
             EXPECT_EQ(r[1].type, 5u);
             EXPECT_EQ(r[2].type, 6u);
             EXPECT_EQ(r[2].target_offset, 0x10u);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SymbolFileWriter w = base_mod();
        c.change(w);
        SymbolContext out;
        const Outcome o = parse(w.bytes(), image(0x30), out);
        ASSERT_EQ(o.result, ModSymbolsResult::SymbolsParsed) << o.printed;
        EXPECT_EQ(o.printed, "");
        c.check(out);
    }
}

// Cutting a good file anywhere fails; flipping any byte never crashes the
// reader and never leaves an index that names nothing.
TEST(ModSymbolsTest, CutAndFlippedFilesAreHandled) {
    const std::vector<std::uint8_t> file = base_mod().bytes();
    const auto binary = image(0x30);
    testing::internal::CaptureStdout();
    for (std::size_t len = 0; len < file.size(); len++) {
        SymbolContext out;
        const std::vector<std::uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(len));
        EXPECT_NE(parse_mod_symbols(cut, binary, kGames, out), ModSymbolsResult::SymbolsParsed) << len;
    }
    for (std::size_t i = 0; i < file.size(); i++) {
        for (const std::uint8_t mask : {0x01, 0x80, 0xFF}) {
            std::vector<std::uint8_t> flipped = file;
            flipped[i] ^= mask;
            SymbolContext out;
            if (parse_mod_symbols(flipped, binary, kGames, out) != ModSymbolsResult::SymbolsParsed) continue;
            for (const auto& section : out.sections) {
                for (const auto& r : section.relocs) {
                    if (r.target_section == N64Kestro::ImportSectionIndex) {
                        EXPECT_LT(r.symbol_index, out.imports.size());
                    }
                    if (r.target_section == N64Kestro::EventSectionIndex) {
                        EXPECT_LT(r.symbol_index, out.events.size());
                    }
                }
            }
            for (const auto& cb : out.callbacks) EXPECT_LT(cb.dependency_event_index, out.dependency_events.size());
            for (const auto& h : out.hooks) EXPECT_LT(h.function_index, out.functions.size());
            for (const auto& f : out.functions) EXPECT_LE(f.image_offset + 4 * f.words.size(), binary.size());
        }
    }
    testing::internal::GetCapturedStdout();
}

}  // namespace
