// Code handles: libraries built from C for the tests stand for mods
// translated ahead of time and for the native libraries a manifest lists;
// live handles translate hand-assembled functions and the MIPS fixture
// kernels, whose results must be the host-compiled kernels' results.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "N64Kestro/decoder.h"
#include "N64Kestro/generator.h"
#include "N64Kestro/testing/assemble.h"
#include "kernels/kernels.h"
#include "kestro/errors.h"
#include "kestro/function_lookup.h"
#include "kestro/guest_memory.h"
#include "kestro/mod_code_handles.h"
#include "kestro/mod_exports.h"
#include "kestro/mod_handle.h"
#include "kestro/sections.h"
#include "kestroui/config/config.h"
#include "mips_fixtures/fixtures.h"
#include "tidewright/testing/test_game.h"
#include "tidewright/threads.h"

using namespace kestro;
using mods::CodeModLoadError;
namespace harness = N64Kestro::harness;

namespace {

const std::filesystem::path kLibs = CODE_HANDLE_LIBS;
constexpr std::uint32_t kLinked = 0x81000000u;

// One opened mod of a fresh context at `path`, with the given symbols and
// native libraries, its sections placed at `loaded`.
struct OneMod {
    ModContext context;
    std::size_t index = 0;
    OneMod(const std::filesystem::path& path, N64Kestro::SymbolContext symbols,
           std::vector<mods::NativeLibraryManifest> libraries = {}) {
        N64Kestro::disable_decoder_pseudos();  // as the runtime's mod set-up does before mods load
        mods::ModManifest manifest;
        manifest.mod_id = "tools";
        manifest.mod_path = path;
        manifest.native_libraries = std::move(libraries);
        index = context.add_opened_mod(std::move(manifest), config::Config{}, {}, {}, {});
        mod().section_load_addresses.clear();
        for (const auto& s : symbols.sections) mod().section_load_addresses.push_back(s.vram + 0x00200000u);
        *mod().translator_context = std::move(symbols);
    }
    ModHandle& mod() { return *context.get_mod_handle(index); }
    CodeModLoadError create(std::string& detail, std::uint32_t base_event_index = 0) {
        return create_mod_code_handle(context, index, base_event_index, detail);
    }
};

// Thirteen functions in one section, 8 bytes apart; function 0 is exported
// as "tool_add", the others have no name.
N64Kestro::SymbolContext thirteen_functions() {
    N64Kestro::SymbolContext c;
    c.sections.resize(1);
    c.sections[0].vram = kLinked;
    c.sections[0].size = 13 * 8;
    c.sections[0].relocatable = true;
    for (std::uint32_t i = 0; i < 13; i++) {
        auto& f = c.functions.emplace_back();
        f.vram = kLinked + 8 * i;
        f.size = 8;
    }
    c.functions[0].name = "tool_add";
    return c;
}

// A mod of hand-assembled functions, each followed by jr ra; nop.
N64Kestro::SymbolContext hand_mod(const std::vector<std::vector<std::uint32_t>>& bodies) {
    harness::HandMod mod;
    for (auto body : bodies) {
        body.push_back(harness::jr(harness::ra));
        body.push_back(harness::nop);
        mod.add_function(body);
    }
    return mod.ctx;
}

GuestCpuContext fresh() {
    GuestCpuContext c{};
    init_context(c);
    c.r[29] = 0xFFFFFFFF80700000ull;
    return c;
}

TEST(ModCodeHandleTest, AnOfflineModsFunctionsAreRegisteredAtTheirLoadedVrams) {
    OneMod m(kLibs / "full" / "tools.offline.nkm", thirteen_functions());
    std::string detail = "untouched";
    ASSERT_EQ(m.create(detail, 7), CodeModLoadError::Good) << detail;
    ASSERT_NE(dynamic_cast<mods::DynamicLibraryCodeHandle*>(m.mod().code_handle.get()), nullptr);
    EXPECT_EQ(m.mod().code_handle->get_api_version(), 1);
    EXPECT_EQ(m.mod().code_handle->get_base_event_index(), 7u);
    m.mod().code_handle->set_local_section_address(0, 0x1000);
    GuestCpuContext c = fresh();
    c.r[4] = 30;
    c.r[5] = 12;
    get_function(kLinked + 0x00200000u)(reserve_guest_memory(), &c);
    EXPECT_EQ(c.r[2], 42u);
    // Function 12 has no name: it is the library's mod_func_12, which adds
    // its index, the section's address and the base event index.
    get_function(kLinked + 0x00200000u + 8 * 12)(reserve_guest_memory(), &c);
    EXPECT_EQ(c.r[2], 30u + 12 + 0x1000 + 7);
}

TEST(ModCodeHandleTest, OfflineLibrariesThatCannotServeGiveTheirCodes) {
    struct Case {
        const char* folder;
        CodeModLoadError code;
        std::string detail;
    };
    const Case cases[] = {
        {"no_sections", CodeModLoadError::OfflineLibraryLoadFailed, (kLibs / "no_sections" / "tools.offline.so").string()},
        {"v2", CodeModLoadError::ApiVersionUnsupported, "tools.offline.so:2"},
        {"vneg2", CodeModLoadError::ApiVersionUnsupported, "tools.offline.so:4294967294"},
        {"noversion", CodeModLoadError::ApiVersionMissing, "tools.offline.so"},
        {"absent", CodeModLoadError::OfflineLibraryLoadFailed, (kLibs / "absent" / "tools.offline.so").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        OneMod m(kLibs / c.folder / "tools.offline.nkm", thirteen_functions());
        std::string detail;
        EXPECT_EQ(m.create(detail), c.code);
        EXPECT_EQ(detail, c.detail);
        EXPECT_EQ(m.mod().code_handle == nullptr, c.code == CodeModLoadError::OfflineLibraryLoadFailed);
    }
}

TEST(ModCodeHandleTest, OnlyTheExactLowerCaseOfflineNameIsOffline) {
    OneMod m(kLibs / "full" / "TOOLS.OFFLINE.NKM", hand_mod({{harness::addu(harness::v0, harness::a0, harness::a1)}}));
    std::string detail;
    ASSERT_EQ(m.create(detail), CodeModLoadError::Good);
    ASSERT_NE(dynamic_cast<mods::LiveKestroilerCodeHandle*>(m.mod().code_handle.get()), nullptr);
    EXPECT_EQ(m.mod().code_handle->get_api_version(), 1);
    GuestCpuContext c = fresh();
    c.r[4] = 5;
    c.r[5] = 6;
    get_function(harness::kHandBase + 0x00200000u)(reserve_guest_memory(), &c);
    EXPECT_EQ(c.r[2], 11u);
}

TEST(ModCodeHandleTest, AFunctionThatFailsToTranslateFailsTheMod) {
    OneMod m(kLibs / "full" / "broken.nkm", hand_mod({{harness::nop}, {harness::sync_()}}));
    std::string detail = "untouched";
    EXPECT_EQ(m.create(detail), CodeModLoadError::TranslationFailed);
    EXPECT_EQ(detail, "");
    EXPECT_EQ(m.mod().code_handle, nullptr);
}

TEST(ModCodeHandleTest, NativeLibrariesServeTheirExportsToImporters) {
    const auto symbols = hand_mod({{harness::nop}});
    {
        OneMod m(kLibs / "full" / "plain.nkm", symbols, {{"native_a", {"tool_a", "shared_tool"}}, {"native_b", {"tool_b"}}});
        std::string detail;
        ASSERT_EQ(m.create(detail), CodeModLoadError::Good) << detail;
        EXPECT_EQ(m.mod().loaded_native_libraries.size(), 2u);
        for (const auto& [name, value] :
             {std::pair<const char*, std::uint64_t>{"tool_a", 11}, {"shared_tool", 111}, {"tool_b", 22}}) {
            mods::GenericFunction f;
            ASSERT_TRUE(m.mod().find_export(name, f)) << name;
            GuestCpuContext c = fresh();
            std::get<TranslatedFunc*>(f)(reserve_guest_memory(), &c);
            EXPECT_EQ(c.r[2], value) << name;
        }
        mods::GenericFunction f;
        EXPECT_FALSE(m.mod().find_export("tool_c", f));
    }
    struct Case {
        const char* name;
        std::vector<mods::NativeLibraryManifest> libraries;
        CodeModLoadError code;
        std::string detail;
    };
    const Case cases[] = {
        {"an export listed by both",
         {{"native_a", {"shared_tool"}}, {"native_b", {"shared_tool"}}},
         CodeModLoadError::DuplicateExports,
         "shared_tool"},
        {"an export the library lacks",
         {{"native_a", {"tool_b"}}},
         CodeModLoadError::NativeExportNotFound,
         "native_a:tool_b"},
        {"a library that is not there", {{"absent", {}}}, CodeModLoadError::LibraryLoadFailed, "absent.so"},
        {"a name reaching out of the mod's folder",
         {{"../full/native_a", {"tool_a"}}},
         CodeModLoadError::LibraryLoadFailed,
         "../full/native_a.so"},
        {"a name into a sub-folder",
         {{"full/native_a", {"tool_a"}}},
         CodeModLoadError::LibraryLoadFailed,
         "full/native_a.so"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OneMod m(kLibs / "full" / "plain.nkm", symbols, c.libraries);
        std::string detail;
        EXPECT_EQ(m.create(detail), c.code);
        EXPECT_EQ(detail, c.detail);
    }
}

// A library without one of the mod's functions serves nothing: its
// variables are neither looked up nor written.
TEST(ModCodeHandleTest, ALibraryLackingAFunctionIsNotWiredUp) {
    const std::filesystem::path library = kLibs / "missing_function" / "tools.offline.so";
    // Held open here, so its variables can be read after the handle let go.
    mods::NativeLibrary held(library);
    ASSERT_NE(held.module, nullptr);
    OneMod m(kLibs / "missing_function" / "tools.offline.nkm", thirteen_functions());
    std::string detail;
    EXPECT_EQ(m.create(detail, 9), CodeModLoadError::OfflineLibraryLoadFailed);
    EXPECT_EQ(detail, library.string());
    EXPECT_EQ(*static_cast<std::uint32_t*>(held.find("base_event_index")), 0u);
    EXPECT_EQ(*static_cast<void**>(held.find("get_function")), nullptr);
}

TEST(ModCodeHandleTest, ANativeLibrarysDependencyComesFromItsOwnFolder) {
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    OneMod m(kLibs / "origin" / "plain.nkm", hand_mod({{harness::nop}}), {{"native_c", {"tool_c"}}});
    std::string detail;
    const CodeModLoadError result = m.create(detail);
    std::filesystem::current_path(before);
    ASSERT_EQ(result, CodeModLoadError::Good) << detail;
    mods::GenericFunction f;
    ASSERT_TRUE(m.mod().find_export("tool_c", f));
    GuestCpuContext c = fresh();
    std::get<TranslatedFunc*>(f)(reserve_guest_memory(), &c);
    EXPECT_EQ(c.r[2], 77u);
}

TEST(ModCodeHandleTest, EventsCountFromTheModsBaseEventIndex) {
    OneMod m(kLibs / "full" / "events.nkm", hand_mod({{harness::nop}}));
    m.mod().event_indices = {{"first", 0}, {"second", 1}, {"third", 2}};
    std::string detail;
    ASSERT_EQ(m.create(detail, 40), CodeModLoadError::Good);
    std::uint64_t index = 0;
    ASSERT_TRUE(m.mod().find_event("third", index));
    EXPECT_EQ(index, 42u);
    EXPECT_FALSE(m.mod().find_event("fourth", index));
}

// A mod's replacement of a hooked game function runs the hooks itself: at its
// entry and before it returns, through the slots the hooks were given.
TEST(ModCodeHandleTest, AReplacementOfAHookedFunctionRunsItsHookSlots) {
    auto symbols = hand_mod({{harness::nop}, {harness::addiu(harness::v0, harness::zero, 9)}});
    symbols.replacements.push_back({1, 0x1000, 0x80100040u, 0});
    OneMod m(kLibs / "full" / "replacing.nkm", symbols);
    m.context.hook_slot_indices[{0x1000, 0x80100040u, false}] = 3;
    m.context.hook_slot_indices[{0x1000, 0x80100040u, true}] = 5;
    m.context.hook_slot_indices[{0x1000, 0x80100080u, false}] = 4;  // another function's
    std::string detail;
    ASSERT_EQ(m.create(detail), CodeModLoadError::Good);
    EXPECT_EQ(m.context.served_hook_slots, (std::vector<bool>{false, false, false, true, false, true}));
    clear_recorded_mod_service_calls();
    GuestCpuContext c = fresh();
    get_function(m.mod().translator_context->functions[1].vram + 0x00200000u)(reserve_guest_memory(), &c);
    EXPECT_EQ(c.r[2], 9u);
    ASSERT_EQ(recorded_hook_runs().size(), 2u);
    EXPECT_EQ(recorded_hook_runs()[0].value, 3u);
    EXPECT_EQ(recorded_hook_runs()[1].value, 5u);

    // Code translated ahead of time cannot call hooks it was not built with.
    OneMod offline(kLibs / "full" / "tools.offline.nkm", thirteen_functions());
    offline.mod().translator_context->replacements.push_back({2, 0x1000, 0x80100040u, 0});
    offline.context.hook_slot_indices[{0x1000, 0x80100040u, false}] = 0;
    detail = "untouched";
    EXPECT_EQ(offline.create(detail), CodeModLoadError::OfflineModFunctionHooked);
    EXPECT_EQ(detail, "");
}

TEST(ModCodeHandleTest, ACallOfAGameFunctionTheRuntimeLacksIsReported) {
    static SectionFunc functions[] = {{[](std::uint8_t*, GuestCpuContext*) {}, 0x20, 8}};
    static SectionInfo sections[] = {{0x1000, 0x80100000u, 0x10000, functions, 1, nullptr, 0, 0}};
    register_overlay_sections({sections, 1, 1}, {nullptr, 0});
    init_overlays();
    auto symbols = hand_mod({{harness::jal(0x80100040u), harness::nop}});
    N64Kestro::SymbolReloc r;
    r.address = harness::kHandBase;
    r.type = 4;
    r.target_section = 0;
    r.target_offset = 0x40;
    r.reference_symbol = true;
    symbols.sections[0].relocs.push_back(r);
    OneMod m(kLibs / "full" / "calls_game.nkm", symbols);
    std::string detail;
    ASSERT_EQ(m.create(detail), CodeModLoadError::Good);
    EXPECT_EQ(m.mod().code_handle->populate_reference_symbols(*m.mod().translator_context, detail),
              CodeModLoadError::ReferenceSymbolMissing);
    EXPECT_EQ(detail, "section: 0 func offset: 0x40");
}

TEST(ModCodeHandleTest, ApiVersionsOtherThanOneAreRefused) {
    std::string detail = "untouched";
    EXPECT_EQ(mods::check_api_version(1, detail), CodeModLoadError::Good);
    EXPECT_EQ(detail, "untouched");
    EXPECT_EQ(mods::check_api_version(-1, detail), CodeModLoadError::ApiVersionMissing);
    EXPECT_EQ(mods::check_api_version(-2, detail), CodeModLoadError::ApiVersionUnsupported);
    EXPECT_EQ(detail, "4294967294");
}

// The C kernels as a live mod placed at 0x81000000, reached through the
// runtime's function lookup at their loaded vrams.
TEST(ModCodeHandleTest, ALiveModOfTheKernelsGivesTheHostsResults) {
    if (!mips_fixtures::available()) GTEST_SKIP() << "no MIPS toolchain (scripts/setup.sh installs it)";
    const mips_fixtures::ConvertedMod fixture = mips_fixtures::load_fixture("c_O2");
    N64Kestro::SymbolContext symbols;
    ASSERT_EQ(mods::parse_mod_symbols(fixture.symbols, fixture.binary, fixture.game_sections, symbols),
              mods::ModSymbolsResult::SymbolsParsed);
    symbols.rom = fixture.binary;
    // The game section the kernels call into (ROM 0x1000 at 0x80100000), its
    // function at offset 0x20 doubling a0.
    static SectionFunc game_functions[] = {{[](std::uint8_t*, GuestCpuContext* c) { c->r[2] = c->r[4] * 2; }, 0x20, 8}};
    static SectionInfo game_sections[] = {{0x1000, 0x80100000u, 0x10000, game_functions, 1, nullptr, 0, 0}};
    register_overlay_sections({game_sections, 1, 1}, {nullptr, 0});
    init_overlays();
    OneMod m(kLibs / "full" / "kernels.nkm", symbols);
    // The loader's part: the sections at their link addresses.
    std::uint8_t* rdram = reserve_guest_memory();
    m.mod().section_load_addresses.clear();
    for (const auto& s : m.mod().translator_context->sections) {
        m.mod().section_load_addresses.push_back(s.vram);
        for (std::uint32_t i = 0; i < s.size + s.bss_size; i++) {
            mem_u8_ref(rdram, s.vram + i) = i < s.size ? fixture.binary[s.image_offset + i] : 0;
        }
    }
    std::string detail;
    ASSERT_EQ(m.create(detail), CodeModLoadError::Good) << detail;
    for (std::size_t s = 0; s < m.mod().section_load_addresses.size(); s++) {
        m.mod().code_handle->set_local_section_address(s, m.mod().section_load_addresses[s]);
    }
    const auto vram_of = [&](const std::string& name) {
        for (std::size_t i = 0; i < fixture.function_names.size(); i++) {
            if (fixture.function_names[i] == name) return m.mod().translator_context->functions[i].vram;
        }
        ADD_FAILURE() << name;
        return 0u;
    };
    const auto run = [&](const std::string& name, std::initializer_list<std::int64_t> args) {
        GuestCpuContext c = fresh();
        unsigned r = 4;
        for (const std::int64_t a : args) c.r[r++] = static_cast<std::uint64_t>(a);
        get_function(vram_of(name))(rdram, &c);
        return static_cast<std::int32_t>(c.r[2]);
    };
    for (const int a : {-7, 0, 13, 100000}) {
        for (const int b : {-3, 1, 9}) {
            EXPECT_EQ(run("k_add", {a, b}), k_add(a, b));
            EXPECT_EQ(run("k_mul", {a, b}), k_mul(a, b));
            EXPECT_EQ(run("k_div", {a, b}), k_div(a, b));
            EXPECT_EQ(run("k_shifts", {a, b}), k_shifts(a, b));
        }
    }
    EXPECT_EQ(run("k_fib", {15}), k_fib(15));
    for (int op = -1; op < 9; op++) EXPECT_EQ(run("k_switch", {op, 40, 2}), k_switch(op, 40, 2));
    // A call through a table of function addresses finds them registered.
    for (int which = 0; which < 4; which++) EXPECT_EQ(run("k_call_through", {which, 21, 4}), k_call_through(which, 21, 4));

    // The import (dep_add) bound to an export that takes the calling mod's
    // index, through a trampoline that adds it.
    register_mod_export_with_caller("code_handle_test_add", [](std::uint8_t*, GuestCpuContext* c, std::uint64_t mod) {
        c->r[2] = static_cast<std::uint64_t>(static_cast<std::int32_t>(c->r[4] + c->r[5] + 1000 * mod));
    });
    N64Kestro::ExecutableCode trampoline =
        N64Kestro::make_export_trampoline(find_mod_export_with_caller("code_handle_test_add"), m.index);
    m.mod().code_handle->set_imported_function(0, trampoline.entry);
    EXPECT_EQ(run("k_use_import", {20, 22}), static_cast<std::int32_t>(20 + 22 + 1000 * m.index + 1));
    N64Kestro::executable_code_release(trampoline);

    // Its calls of the game's function, pointed at the runtime's.
    ASSERT_EQ(m.mod().code_handle->populate_reference_symbols(*m.mod().translator_context, detail), CodeModLoadError::Good)
        << detail;
    EXPECT_EQ(run("k_call_game", {5}), 22);
}

// A console thread that the runtime ends from inside a native function that
// mod code called: the runtime's exception passes the translated frames to
// the thread's entry, and the rest of the mod code never runs.
TEST(ModCodeHandleTest, AConsoleThreadEndedInsideModCodeUnwindsThroughIt) {
    testgame::TestGame game;
    auto symbols = hand_mod({{harness::jal(0x8F000000u), harness::nop, harness::addiu(harness::v0, harness::zero, 5)}});
    N64Kestro::SymbolReloc r;
    r.address = harness::kHandBase;
    r.type = 4;
    r.target_section = N64Kestro::ImportSectionIndex;
    r.reference_symbol = true;
    symbols.sections[0].relocs.push_back(r);
    OneMod m(kLibs / "full" / "ends_thread.nkm", symbols);
    std::string detail;
    ASSERT_EQ(m.create(detail), CodeModLoadError::Good);
    m.mod().code_handle->set_imported_function(
        0, [](std::uint8_t* rdram, GuestCpuContext*) { tidewright::destroy_thread(rdram, 0); });
    const std::uint32_t mod_function = harness::kHandBase + 0x00200000u;
    const int ends = game.body([&](testgame::Guest& t) {
        t.log("mod code called");
        t.call(mod_function);
        t.log("mod code returned");
    });
    game.boot(0, 1, 10, game.body([&](testgame::Guest& t) {
        t.create(1, 2, 20, ends);
        t.start(1);
        t.log("back");
        t.park();
    }));
    ASSERT_TRUE(game.wait_parked());
    EXPECT_EQ(game.log, (std::vector<std::string>{"mod code called", "back"}));
    EXPECT_TRUE(game.end());
}

}  // namespace
