// The front end's walk over hand-assembled functions, recorded as text: one
// short expected walk per rule, with the exact messages; then every function
// of the real kernels, and a few walks checked against objdump's listing.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "N64Kestro/testing/assemble.h"
#include "N64Kestro/testing/recording_generator.h"
#include "N64Kestro/translate.h"
#include "mips_fixtures/fixtures.h"

using namespace N64Kestro;
using namespace N64Kestro::harness;

namespace {

constexpr std::uint32_t B = kHandBase;

struct Walk {
    bool ok;
    std::string text, out, err;
    std::vector<std::vector<std::uint32_t>> statics;
};

Walk walk(const SymbolContext& ctx, std::size_t function, bool tag = true) {
    disable_decoder_pseudos();
    RecordingGenerator gen;
    std::ostringstream stream;
    Walk w;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    w.ok = translate_function(gen, ctx, function, stream, w.statics, tag);
    w.out = testing::internal::GetCapturedStdout();
    w.err = testing::internal::GetCapturedStderr();
    w.text = gen.text;
    return w;
}

SymbolReloc reloc(std::uint32_t address, std::uint8_t type, std::uint16_t section, std::uint32_t offset,
                  std::uint32_t symbol = 0, bool reference = false) {
    SymbolReloc r;
    r.address = address;
    r.type = type;
    r.target_section = section;
    r.target_offset = offset;
    r.symbol_index = symbol;
    r.reference_symbol = reference;
    return r;
}

// A section that is not relocatable, holding a function at `vram`.
void add_fixed_function(HandMod& mod, std::uint32_t vram) {
    const std::uint16_t section = static_cast<std::uint16_t>(mod.ctx.sections.size());
    SymbolSection& s = mod.ctx.sections.emplace_back();
    s.vram = vram;
    s.size = 8;
    s.relocatable = false;
    SymbolFunction& f = mod.ctx.functions.emplace_back();
    f.vram = vram;
    f.section_index = section;
    f.words = {__builtin_bswap32(jr(ra)), 0};
    mod.ctx.functions_by_vram[vram].push_back(mod.ctx.functions.size() - 1);
}

struct Case {
    const char* name;
    // Builds the mod; the walk is of function 0.
    std::function<void(HandMod&)> build;
    bool ok;
    std::string text, out = "", err = "";
    std::vector<std::uint32_t> statics = {};
};

const std::string kBegin = "begin mod_func_0 0\n";

TEST(TranslateTest, RecordedWalks) {
    using M = HandMod&;
    const Case cases[] = {
        {"a leaf",
         [](M m) {
             m.add_function({addu(v0, a0, a1), jr(ra), nop});
         },
         true, kBegin + "binary Add32 r2 r4 r5\nreturn\nend\n"},
        {"a branch as the last instruction has no delay slot",
         [](M m) {
             m.add_function({addiu(v0, zero, 1), beq(a0, zero, -2)});
         },
         true,
         kBegin + "label L_81000000\nbinary Add32 r2 r0 1\nbranch Equal r4 r0\ngoto L_81000000\nbranch_close\n"
                  "end_reached 0x81000008\nend\n",
         "", "[Warn] Function mod_func_0 can run past its end (0x81000008)\n"},
        {"a jump as the last instruction",
         [](M m) {
             m.add_function({addiu(v0, zero, 1), j(B)});
         },
         true, kBegin + "label L_81000000\nbinary Add32 r2 r0 1\ngoto L_81000000\nend\n"},
        {"j to itself pauses",
         [](M m) {
             m.add_function({nop, j(B + 4), nop});
         },
         true, kBegin + "label L_81000004\npause_self\nend_reached 0x8100000C\nend\n", "",
         "[Warn] Function mod_func_0 can run past its end (0x8100000C)\n"},
        {"jal to an event raises it",
         [](M m) {
             m.add_function({jal(0x8F000010), nop, jr(ra), nop});
             m.add_reloc(reloc(B, 4, EventSectionIndex, 0, 3, true));
         },
         true, kBegin + "trigger_event 3\ngoto after_0\nlabel after_0\nreturn\nend\n"},
        {"a likely branch whose delay slot is a branch target",
         [](M m) {
             m.add_function({beql(a0, zero, 2), addiu(v0, v0, 1), bne(a1, zero, -2), addiu(v0, v0, 2), jr(ra), nop});
         },
         true,
         kBegin + "branch Equal r4 r0\nbinary Add32 r2 r2 1\ngoto L_8100000C\nbranch_close\n"
                  "goto skip_0\nlabel L_81000004\nbinary Add32 r2 r2 1\nlabel skip_0\n"
                  "branch NotEqual r5 r0\nbinary Add32 r2 r2 2\ngoto L_81000004\nbranch_close\n"
                  "label L_8100000C\nbinary Add32 r2 r2 2\nreturn\nend\n"},
        {"a relocation not on an instruction is never applied",
         [](M m) {
             m.add_function({lui(v0, 0), addiu(v0, v0, 0), jr(ra), nop});
             m.add_reloc(reloc(B + 2, 5, 0, 0x100));
             m.add_reloc(reloc(B + 4, 6, 0, 0x100));
         },
         true, kBegin + "unary LoadUpperImmediate r2 0\nbinary Add32 r2 r2 0 reloc6 s0 +0x100\nreturn\nend\n"},
        {"a reference relocation is tagged",
         [](M m) {
             m.add_function({lui(v0, 0), addiu(v0, v0, 0), jr(ra), nop});
             m.add_reloc(reloc(B, 5, 7, 0x40, 0, true));
             m.add_reloc(reloc(B + 4, 6, 7, 0x40, 0, true));
         },
         true,
         kBegin + "unary LoadUpperImmediate r2 0 reloc5 s7 +0x40 ref\nbinary Add32 r2 r2 0 reloc6 s7 +0x40 ref\n"
                  "return\nend\n"},
        {"the jump table's lw and addu",
         [](M m) {
             m.add_function({lui(v0, 0x8100), sll(t0, a0, 2), addu(v0, v0, t0), lw(v0, 0x100, v0), jr(v0), nop,
                             addiu(v0, zero, 0), addiu(v0, zero, 1), jr(ra), nop});
             m.put_word(0x100, B + 0x18);
             m.put_word(0x104, B + 0x1C);
             m.put_word(0x108, B + 0x18);
         },
         true,
         kBegin + "unary LoadUpperImmediate r2 33024\nbinary ShiftLeft32 r8 r4 2\njump_table_addend r8\n"
                  "binary Add32 r2 r2 r8\nbinary Add32 r2 r2 256\nswitch r2 0x81000100\n"
                  "switch_case 0 L_81000018\nswitch_case 1 L_8100001C\nswitch_case 2 L_81000018\n"
                  "switch_error 0x81000010 0x81000100\nswitch_close\n"
                  "label L_81000018\nbinary Add32 r2 r0 0\nlabel L_8100001C\nbinary Add32 r2 r0 1\nreturn\nend\n"},
        {"sync is refused",
         [](M m) {
             m.add_function({sync_(), jr(ra), nop});
         },
         false, kBegin, "", "Unhandled instruction: sync\nError in kestroiling mod_func_0, clearing output file\n"},
        {"jalr reads its register after the delay slot",
         [](M m) {
             m.add_function({jalr(ra, t9), addiu(t9, t9, 4), jr(ra), nop});
         },
         true,
         kBegin + "binary Add32 r25 r25 4\ncall_register r25\ngoto after_0\nbinary Add32 r25 r25 4\n"
                  "label after_0\nreturn\nend\n"},
        {"jalr with rd other than 31",
         [](M m) {
             m.add_function({jalr(t9, t0), nop, jr(ra), nop});
         },
         false, kBegin, "",
         "Invalid return address reg for jalr: f25\nError in kestroiling mod_func_0, clearing output file\n"},
        {"a tail call by j",
         [](M m) {
             m.add_function({addiu(v0, zero, 1), j(B + 12), nop});
             m.add_function({jr(ra), nop});
         },
         true, kBegin + "binary Add32 r2 r0 1\ncall_function 1\nreturn\nend\n",
         "[Info] Tail call in mod_func_0 to 0x8100000C\n"},
        {"a tail call by a branch",
         [](M m) {
             m.add_function({beq(a0, zero, 3), nop, jr(ra), nop});
             m.add_function({jr(ra), nop});
         },
         true, kBegin + "branch Equal r4 r0\ncall_function 1\nreturn\nbranch_close\nreturn\nend\n",
         "Tail call in mod_func_0 to 0x81000010\n"},
        {"j to an event is a tail call that raises it",
         [](M m) {
             m.add_function({j(0x8F000010), nop});
             m.add_reloc(reloc(B, 4, EventSectionIndex, 0, 1, true));
         },
         true, kBegin + "trigger_event 1\nreturn\nend\n", "[Info] Tail call in mod_func_0 to 0x8F000010\n"},
        {"j to an import is a tail call to it",
         [](M m) {
             m.add_function({j(0x8F000000), nop});
             m.add_reloc(reloc(B, 4, ImportSectionIndex, 0, 0, true));
         },
         true, kBegin + "call_reference s65533 i0 +0x0\nreturn\nend\n", "[Info] Tail call in mod_func_0 to 0x8F000000\n"},
        {"an indirect tail call",
         [](M m) {
             m.add_function({jr(t9), nop});
         },
         true, kBegin + "call_register r25\nreturn\nend\n", "[Info] Indirect tail call in mod_func_0\n"},
        {"j out of the function where no function starts",
         [](M m) {
             m.add_function({j(B + 0x200), nop});
         },
         false, kBegin, "",
         "Unhandled branch in mod_func_0 at 0x81000000 to 0x81000200\n"
         "Error in kestroiling mod_func_0, clearing output file\n"},
        {"a branch out of the function where no function starts",
         [](M m) {
             m.add_function({beq(a0, zero, 0x40), nop, jr(ra), nop});
         },
         true, kBegin + "branch Equal r4 r0\ngoto L_81000104\nbranch_close\nreturn\nend\n", "",
         "[Warn] Function mod_func_0 is branching outside of the function (to 0x81000104)\n"},
        {"jal to another function of the mod",
         [](M m) {
             m.add_function({jal(B + 16), nop, jr(ra), nop});
             m.add_function({jr(ra), nop});
         },
         true, kBegin + "call_function 1\ngoto after_0\nlabel after_0\nreturn\nend\n"},
        {"jal to a static function",
         [](M m) {
             m.add_function({jal(B + 0x200), nop, jr(ra), nop});
         },
         true,
         kBegin + "call_named static_0_81000200\ngoto after_0\nlabel after_0\nreturn\nend\n",
         "",
         "",
         {B + 0x200}},
        {"jal with no target",
         [](M m) {
             m.add_function({jal(0x82000000), nop, jr(ra), nop});
         },
         false, kBegin, "",
         "No function found for jal target: 0x82000000\nError in kestroiling mod_func_0, clearing output file\n"},
        {"jal found in one fixed section",
         [](M m) {
             m.add_function({jal(0x82000000), nop, jr(ra), nop});
             add_fixed_function(m, 0x82000000);
         },
         true, kBegin + "call_function 1\ngoto after_0\nlabel after_0\nreturn\nend\n"},
        {"an ambiguous jal target falls back to the lookup",
         [](M m) {
             m.add_function({jal(0x82000000), nop, jr(ra), nop});
             add_fixed_function(m, 0x82000000);
             add_fixed_function(m, 0x82000000);
         },
         true, kBegin + "call_lookup 0x82000000\ngoto after_0\nlabel after_0\nreturn\nend\n", "",
         "[Info] Ambiguous jal target 0x82000000 in function mod_func_0, falling back to function lookup\n"},
        {"jal to an import",
         [](M m) {
             m.add_function({jal(0), nop, jr(ra), nop});
             m.add_reloc(reloc(B, 4, ImportSectionIndex, 0, 2, true));
         },
         true, kBegin + "call_reference s65533 i2 +0x0\ngoto after_0\nlabel after_0\nreturn\nend\n"},
        {"jal with a high-half relocation",
         [](M m) {
             m.add_function({jal(0), nop, jr(ra), nop});
             m.add_reloc(reloc(B, 5, ImportSectionIndex, 0, 2, true));
         },
         false, kBegin, "",
         "Unsupported reloc type 5 on jal instruction in mod_func_0\n"
         "Error in kestroiling mod_func_0, clearing output file\n"},
        {"bgezal calls inside its branch",
         [](M m) {
             m.add_function({bgezal(a0, 3), nop, jr(ra), nop});
             m.add_function({jr(ra), nop});
         },
         true,
         kBegin + "branch GreaterEqual r4 0\ncall_function 1\ngoto after_0\nbranch_close\nlabel after_0\nreturn\nend\n"},
        {"services: Status, FPU control, syscall, break and multiply",
         [](M m) {
             m.add_function({mfc0(t0, 12), mtc0(t0, 12), cfc1(t1, 31), ctc1(t1, 31), mult(a0, a1), mflo(v0), break_(7),
                             syscall(), nop});
         },
         true,
         kBegin + "status_read r8\nstatus_write r8\nfpu_control_read r9\nfpu_control_write r9\nmuldiv mult r4 r5\n"
                  "unary Move r2 lo\nbreak 0x81000018\nsyscall 0x8100001C\nreturn\nend\n"},
        {"a cop0 register other than Status",
         [](M m) {
             m.add_function({mfc0(t0, 9), nop});
         },
         false, kBegin, "", "Unhandled cop0 register in mfc0: 9\nError in kestroiling mod_func_0, clearing output file\n"},
        {"an FPU control register other than 31",
         [](M m) {
             m.add_function({ctc1(t0, 0), nop});
         },
         false, kBegin, "",
         "Invalid FP control register for ctc1: 0\nError in kestroiling mod_func_0, clearing output file\n"},
        {"floating operations ask for their checks",
         [](M m) {
             m.add_function({add_s(0, 2, 4), sdc1(6, 8, sp), jr(ra), nop});
         },
         true,
         kBegin + "check_fr f0\ncheck_fr f2\ncheck_fr f4\ncheck_nan f2 s\ncheck_nan f4 s\n"
                  "binary AddSingle f0.s f2.s f4.s\ncheck_fr f6\nstore StoreFprDoubleword f6.raw 8(r29)\nreturn\nend\n"},
        {"a run of branches, each in the delay slot of the one before",
         [](M m) {
             std::vector<std::uint32_t> code(200, beq(a0, zero, 0));
             code.push_back(nop);
             m.add_function(code);
         },
         false, kBegin + "branch Equal r4 r0\n", "",
         "Branch in delay slot in mod_func_0 at 0x81000004\nError in kestroiling mod_func_0, clearing output file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandMod mod;
        c.build(mod);
        const Walk w = walk(mod.ctx, 0);
        EXPECT_EQ(w.ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(w.text, c.text);
        } else {
            EXPECT_EQ(w.text.substr(0, c.text.size()), c.text);
        }
        EXPECT_EQ(w.out, c.out);
        EXPECT_EQ(w.err, c.err);
        if (!c.statics.empty()) {
            ASSERT_EQ(w.statics.size(), 1u);
            EXPECT_EQ(w.statics[0], c.statics);
        }
    }
}

// The three switches that the loader sets for mod code and regenerated game
// functions.
TEST(TranslateTest, LoaderSwitches) {
    // A call whose target is a function of the mod, and a low half into a
    // section that is not relocatable.
    HandMod mod;
    mod.add_function({jal(B + 20), nop, addiu(v0, v0, 0), jr(ra), nop});
    mod.add_function({jr(ra), nop});
    mod.ctx.sections.emplace_back().relocatable = false;
    mod.add_reloc(reloc(B + 8, 6, 1, 0x30));

    const std::string plain = kBegin + "call_function 1\ngoto after_0\nlabel after_0\nbinary Add32 r2 r2 0\nreturn\nend\n";
    EXPECT_EQ(walk(mod.ctx, 0).text, plain);

    mod.ctx.ignore_jal_addends = true;
    EXPECT_EQ(walk(mod.ctx, 0).text, plain);
    mod.ctx.ignore_jal_addends = false;

    mod.ctx.calls_through_lookup = true;
    EXPECT_EQ(walk(mod.ctx, 0).text,
              kBegin + "call_lookup 0x81000014\ngoto after_0\nlabel after_0\nbinary Add32 r2 r2 0\nreturn\nend\n");
    mod.ctx.calls_through_lookup = false;

    mod.ctx.all_sections_relocatable = true;
    EXPECT_EQ(walk(mod.ctx, 0).text, kBegin +
                                         "call_function 1\ngoto after_0\nlabel after_0\n"
                                         "binary Add32 r2 r2 0 reloc6 s1 +0x30\nreturn\nend\n");
}

TEST(TranslateTest, SectionReplacementsAndTextHooks) {
    HandMod mod;
    mod.add_function({lui(v0, 0), jr(ra), nop});
    mod.add_reloc(reloc(B, 5, 7, 0x40, 0, true));
    mod.ctx.section_index_replacements[7] = 9;
    mod.ctx.trace_mode = true;
    mod.ctx.functions[0].text_hooks[-1] = "entry_hook();";
    mod.ctx.functions[0].text_hooks[1] = "before_return();";
    disable_decoder_pseudos();
    RecordingGenerator gen;
    std::ostringstream stream;
    std::vector<std::vector<std::uint32_t>> statics;
    ASSERT_TRUE(translate_function(gen, mod.ctx, 0, stream, statics, false));
    EXPECT_EQ(gen.text, kBegin + "unary LoadUpperImmediate r2 0 reloc5 s9 +0x40\nreturn\nend\n");
    EXPECT_EQ(stream.str(), "    TRACE_ENTRY()\n    entry_hook();\n    before_return();\n");
}

TEST(TranslateTest, CommentsShowBranchTargetsAsLabels) {
    HandMod mod;
    mod.add_function({beq(a0, zero, -1), nop});
    disable_decoder_pseudos();
    RecordingGenerator gen;
    gen.record_comments = true;
    std::ostringstream stream;
    std::vector<std::vector<std::uint32_t>> statics;
    ASSERT_TRUE(translate_function(gen, mod.ctx, 0, stream, statics, true));
    EXPECT_NE(gen.text.find("// 0x81000000: beq\ta0,zero,L_81000000\n"), std::string::npos) << gen.text;
}

}  // namespace

namespace {

// ---- the real kernels ------------------------------------------------------

struct ListedInstruction {
    std::uint32_t address;
    std::string mnemonic;
    std::vector<std::string> operands;  // registers as "rN", numbers as written
};

unsigned reg_number(const std::string& name) {
    for (unsigned r = 0; r < 32; r++) {
        if (name == gpr_name(r)) return r;
    }
    ADD_FAILURE() << "no register " << name;
    return 0;
}

// objdump's listing of one function, without aliases.
std::vector<ListedInstruction> listing(const std::string& fixture, const std::string& function) {
    const std::string text =
        mips_fixtures::run_command(mips_fixtures::objdump_program() + " -d -z -M no-aliases --no-show-raw-insn " +
                                   mips_fixtures::elf_path(fixture).string());
    std::istringstream lines(text);
    std::vector<ListedInstruction> out;
    bool inside = false;
    const std::regex start(R"(^[0-9a-f]{8} <(\w+)>:$)");
    const std::regex insn(R"(^\s*([0-9a-f]+):\s+(\S+)\s*([^<]*).*$)");
    std::smatch m;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_match(line, m, start)) {
            inside = m[1] == function;
            continue;
        }
        if (!inside || !std::regex_match(line, m, insn)) continue;
        ListedInstruction li{static_cast<std::uint32_t>(std::stoul(m[1], nullptr, 16)), m[2], {}};
        std::string ops = m[3];
        for (char& ch : ops) {
            if (ch == ',' || ch == '(' || ch == ')') ch = ' ';
        }
        std::istringstream os(ops);
        for (std::string o; os >> o;) li.operands.push_back(o);
        out.push_back(li);
    }
    return out;
}

std::string hex_label(std::uint32_t vram) {
    char b[16];
    std::snprintf(b, sizeof b, "L_%08X", vram);
    return b;
}

struct KernelMod {
    mips_fixtures::ConvertedMod mod;
    SymbolContext ctx;
    std::size_t index_of(const std::string& name) const {
        for (std::size_t i = 0; i < mod.function_names.size(); i++) {
            if (mod.function_names[i] == name) return i;
        }
        ADD_FAILURE() << "no function " << name;
        return 0;
    }
};

KernelMod kernel_mod(const std::string& fixture) {
    KernelMod k{mips_fixtures::load_fixture(fixture), {}};
    EXPECT_EQ(kestro::mods::parse_mod_symbols(k.mod.symbols, k.mod.binary, k.mod.game_sections, k.ctx),
              kestro::mods::ModSymbolsResult::SymbolsParsed);
    k.ctx.rom = k.mod.binary;
    return k;
}

// The lines of `text` from the first that equals `first`.
bool contains_in_order(const std::string& text, const std::vector<std::string>& wanted) {
    std::size_t at = 0;
    for (const std::string& w : wanted) {
        at = text.find(w + "\n", at);
        if (at == std::string::npos) return false;
        at += w.size();
    }
    return true;
}

class KernelWalkTest : public ::testing::TestWithParam<const char*> {};

TEST_P(KernelWalkTest, EveryFunctionWalks) {
    if (!mips_fixtures::available()) GTEST_SKIP() << "no MIPS toolchain (scripts/setup.sh installs it)";
    const KernelMod k = kernel_mod(GetParam());
    for (std::size_t f = 0; f < k.ctx.functions.size(); f++) {
        const Walk w = walk(k.ctx, f);
        EXPECT_TRUE(w.ok) << k.mod.function_names[f] << "\n" << w.err;
        EXPECT_EQ(w.err, "") << k.mod.function_names[f];
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, KernelWalkTest, ::testing::Values("c_O0", "c_O2", "asm"));

// A switch: the jr through a loaded entry becomes a switch over the table
// that the lui and lw before it address, with one case per word that objdump
// shows in the read-only data, up to the first word outside the function.
TEST(KernelWalkTest, TheSwitchMatchesTheListing) {
    if (!mips_fixtures::available()) GTEST_SKIP() << "no MIPS toolchain (scripts/setup.sh installs it)";
    const KernelMod k = kernel_mod("c_O2");
    const auto code = listing("c_O2", "k_switch");
    ASSERT_FALSE(code.empty());
    const std::uint32_t begin = code.front().address, end = code.back().address + 4;
    std::map<unsigned, std::uint32_t> upper;
    std::uint32_t table = 0;
    unsigned jr_reg = 0;
    for (const auto& li : code) {
        if (li.mnemonic == "lui") upper[reg_number(li.operands[0])] = std::stoul(li.operands[1], nullptr, 0) << 16;
        if (li.mnemonic == "addiu" && upper.count(reg_number(li.operands[1]))) {
            upper[reg_number(li.operands[0])] =
                upper[reg_number(li.operands[1])] + static_cast<std::uint32_t>(std::stol(li.operands[2]));
        }
        if (li.mnemonic == "lw" && upper.count(reg_number(li.operands[2]))) {
            table = upper[reg_number(li.operands[2])] + static_cast<std::uint32_t>(std::stol(li.operands[1]));
        }
        if (li.mnemonic == "jr" && li.operands[0] != "ra") jr_reg = reg_number(li.operands[0]);
    }
    ASSERT_NE(table, 0u);
    auto words = mips_fixtures::objdump_section_words("c_O2", ".rodata");
    char head[64];
    std::snprintf(head, sizeof head, "switch r%u 0x%08X", jr_reg, table);
    std::vector<std::string> expected{head};
    for (std::uint32_t a = table; words.count(a) && words[a] >= begin && words[a] < end; a += 4) {
        expected.push_back("switch_case " + std::to_string((a - table) / 4) + " " + hex_label(words[a]));
    }
    EXPECT_EQ(expected.size(), 9u);  // cases 0 to 7
    const Walk w = walk(k.ctx, k.index_of("k_switch"));
    ASSERT_TRUE(w.ok);
    EXPECT_TRUE(contains_in_order(w.text, expected)) << w.text;
}

// A likely branch: its condition, the delay slot inside it, the goto to its
// target; on the fall-through path the delay slot is skipped.
TEST(KernelWalkTest, TheLikelyBranchMatchesTheListing) {
    if (!mips_fixtures::available()) GTEST_SKIP() << "no MIPS toolchain (scripts/setup.sh installs it)";
    const KernelMod k = kernel_mod("asm");
    const auto code = listing("asm", "a_count_likely");
    std::size_t at = 0;
    while (at < code.size() && code[at].mnemonic != "bnel") at++;
    ASSERT_LT(at + 1, code.size());
    const ListedInstruction& branch = code[at];
    const ListedInstruction& slot = code[at + 1];
    ASSERT_EQ(slot.mnemonic, "addiu");
    const std::string slot_line = "binary Add32 r" + std::to_string(reg_number(slot.operands[0])) + " r" +
                                  std::to_string(reg_number(slot.operands[1])) + " " + slot.operands[2];
    const std::uint32_t target = static_cast<std::uint32_t>(std::stoul(branch.operands[2], nullptr, 16));
    const Walk w = walk(k.ctx, k.index_of("a_count_likely"));
    ASSERT_TRUE(w.ok);
    EXPECT_TRUE(
        contains_in_order(w.text, {"branch NotEqual r" + std::to_string(reg_number(branch.operands[0])) + " r0", slot_line,
                                   "goto " + hex_label(target), "branch_close", "goto skip_0", slot_line, "label skip_0"}))
        << w.text;
}

// A tail call: the j to another function's start calls it and returns.
TEST(KernelWalkTest, TheTailCallMatchesTheListing) {
    if (!mips_fixtures::available()) GTEST_SKIP() << "no MIPS toolchain (scripts/setup.sh installs it)";
    const KernelMod k = kernel_mod("asm");
    const auto code = listing("asm", "a_tail");
    ASSERT_FALSE(code.empty());
    ASSERT_EQ(code[0].mnemonic, "j");
    const std::uint32_t target = static_cast<std::uint32_t>(std::stoul(code[0].operands[0], nullptr, 16));
    const std::size_t callee = k.ctx.functions_by_vram.at(target).at(0);
    const Walk w = walk(k.ctx, k.index_of("a_tail"));
    ASSERT_TRUE(w.ok);
    EXPECT_TRUE(contains_in_order(w.text, {"call_function " + std::to_string(callee), "return"})) << w.text;
    EXPECT_EQ(
        w.out, "[Info] Tail call in mod_func_" + std::to_string(k.index_of("a_tail")) + " to " + [&] {
            char b[16];
            std::snprintf(b, sizeof b, "0x%08X", target);
            return std::string(b);
        }() + "\n");
}

// A call through a register: the jalr's register, after its delay slot.
TEST(KernelWalkTest, TheRegisterCallMatchesTheListing) {
    if (!mips_fixtures::available()) GTEST_SKIP() << "no MIPS toolchain (scripts/setup.sh installs it)";
    const KernelMod k = kernel_mod("c_O0");
    const auto code = listing("c_O0", "k_call_through");
    std::size_t at = 0;
    while (at < code.size() && code[at].mnemonic != "jalr") at++;
    ASSERT_LT(at, code.size());
    const unsigned reg = reg_number(code[at].operands.back());
    const Walk w = walk(k.ctx, k.index_of("k_call_through"));
    ASSERT_TRUE(w.ok);
    EXPECT_TRUE(contains_in_order(w.text, {"call_register r" + std::to_string(reg), "goto after_0", "label after_0"}))
        << w.text;
}

}  // namespace
