// The decoder against two independent decoders: capstone (MIPS III,
// big-endian) and the MIPS binutils' objdump (-m mips:4300 -EB). Every primary
// opcode and every SPECIAL, REGIMM, COP0 and COP1 function and format value is
// decoded with its register and immediate fields at their edges; the ids
// (through the mnemonic), the fields and targets (through the operands) and
// the disassembly agree, after the naming differences listed in kAliases.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifdef N64KESTRO_HAVE_CAPSTONE
#include <capstone/capstone.h>
#endif

#include "N64Kestro/decoder.h"
#include "mips_fixtures/fixtures.h"
#include "velmoran_test/files.h"

using namespace N64Kestro;

namespace {

constexpr std::uint32_t kVram = 0x80001000u;

// Restores the process-wide pseudo switches when a test ends.
struct PseudoScope {
    DecoderPseudos saved = decoder_pseudos();
    ~PseudoScope() { decoder_pseudos() = saved; }
    void all(bool on) { decoder_pseudos() = {on, on, on, on, on, on, on}; }
};

std::uint32_t with_fields(std::uint32_t base, InstrFormat f, unsigned a, unsigned b, unsigned c, std::uint32_t imm) {
    auto rs = [](unsigned r) { return (r & 31u) << 21; };
    auto rt = [](unsigned r) { return (r & 31u) << 16; };
    auto rd = [](unsigned r) { return (r & 31u) << 11; };
    auto sa = [](unsigned r) { return (r & 31u) << 6; };
    using F = InstrFormat;
    switch (f) {
    case F::None: return base;
    case F::Code20: return base | ((imm & 0xFFFFFu) << 6);
    case F::Rd: return base | rd(a);
    case F::Rs: return base | rs(a);
    case F::RsRt: return base | rs(a) | rt(b);
    case F::RdRsRt:
    case F::RdRtRs: return base | rd(a) | rs(b) | rt(c);
    case F::RdRtSa: return base | rd(a) | rt(b) | sa(c);
    case F::Jalr: return base | rd(a) | rs(b);
    case F::Trap: return base | rs(a) | rt(b) | ((imm & 0x3FFu) << 6);
    case F::RsImm:
    case F::RsOff:
    case F::Off: return base | (f == F::Off ? 0 : rs(a)) | (imm & 0xFFFFu);
    case F::Target: return base | (imm & 0x03FFFFFFu);
    case F::RtImmU: return base | rt(a) | (imm & 0xFFFFu);
    case F::RsRtOff:
    case F::RtRsImm:
    case F::RtRsImmU:
    case F::Load:
    case F::Store:
    case F::Cache:
    case F::FtMem: return base | rs(a) | rt(b) | (imm & 0xFFFFu);
    case F::RtC0:
    case F::RtFs:
    case F::RtFcr: return base | rt(a) | rd(b);
    case F::FdFsFt: return base | sa(a) | rd(b) | rt(c);
    case F::FdFs: return base | sa(a) | rd(b);
    case F::FsFt: return base | rd(a) | rt(b);
    default: return base;
    }
}

// The selector words: every value of every field that picks an instruction,
// with the other fields zero.
std::vector<std::uint32_t> selector_words() {
    std::vector<std::uint32_t> words;
    for (std::uint32_t op = 0; op < 64; op++) {
        if (op != 0 && op != 1 && op != 16 && op != 17) words.push_back(op << 26);
    }
    for (std::uint32_t f = 0; f < 64; f++) words.push_back(f);
    for (std::uint32_t r = 0; r < 32; r++) words.push_back((1u << 26) | (r << 16));
    for (std::uint32_t rs = 0; rs < 32; rs++) {
        if (rs != 16) words.push_back((16u << 26) | (rs << 21));
        if (rs < 16 || rs > 21) words.push_back((17u << 26) | (rs << 21));
    }
    for (std::uint32_t f = 0; f < 64; f++) words.push_back((16u << 26) | (16u << 21) | f);
    for (std::uint32_t c = 0; c < 8; c++) words.push_back((17u << 26) | (8u << 21) | (c << 16));
    for (std::uint32_t fmt : {16u, 17u, 20u, 21u}) {
        for (std::uint32_t f = 0; f < 64; f++) words.push_back((17u << 26) | (fmt << 21) | f);
    }
    return words;
}

// Each selector with its operand fields at their edges.
std::vector<std::uint32_t> coverage_words() {
    PseudoScope scope;
    scope.all(false);
    const unsigned regs[][3] = {{0, 0, 0}, {31, 31, 31}, {1, 30, 2}, {29, 4, 5}};
    const std::uint32_t imms[] = {0, 0x7FFF, 0x8000, 0xFFFF, 0x03FFFFFF, 0x12345};
    std::set<std::uint32_t> words;
    for (const std::uint32_t base : selector_words()) {
        const Instruction in = decode(base, kVram);
        words.insert(base);
        if (in.id == InstrId::invalid) continue;
        for (std::size_t i = 0; i < std::size(regs); i++) {
            words.insert(with_fields(base, in.format(), regs[i][0], regs[i][1], regs[i][2], imms[i]));
            words.insert(with_fields(base, in.format(), regs[i][2], regs[i][0], regs[i][1], imms[i + 2]));
        }
    }
    return {words.begin(), words.end()};
}

// A disassembly as comparable tokens: the mnemonic, then each operand with
// registers as numbers ("r2", "f4", "c12") and numbers as values.
std::vector<std::string> tokens(const std::string& mnemonic, const std::string& operands) {
    static const std::map<std::string, std::string> named = {{"c1_fcsr", "c31"}, {"c1_fir", "c0"}, {"$fcc0", "c31"}};
    static const char* const gprs[32] = {"zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2",
                                         "t3",   "t4", "t5", "t6", "t7", "s0", "s1", "s2", "s3", "s4", "s5",
                                         "s6",   "s7", "t8", "t9", "k0", "k1", "gp", "sp", "s8", "ra"};
    std::vector<std::string> out{mnemonic};
    // An omitted zero offset: "($zero)" is "0($zero)".
    std::string text = std::regex_replace(operands, std::regex(R"((^|, *)\()"), "$010(");
    for (char& ch : text) {
        if (ch == '(' || ch == ')' || ch == ',') ch = ' ';
    }
    std::istringstream in(text);
    for (std::string t; in >> t;) {
        if (named.count(t)) {
            out.push_back(named.at(t));
            continue;
        }
        std::string bare = t[0] == '$' ? t.substr(1) : t;
        if (bare == "fp") bare = "s8";
        bool done = false;
        for (int r = 0; r < 32 && !done; r++) {
            if (bare == gprs[r]) {
                out.push_back("r" + std::to_string(r));
                done = true;
            }
        }
        if (done) continue;
        if (bare.size() > 1 && bare[0] == 'f' && std::isdigit(static_cast<unsigned char>(bare[1]))) {
            out.push_back(bare);
        } else if (t[0] == '$') {
            out.push_back("c" + bare);  // a coprocessor register by number
        } else {
            out.push_back(std::to_string(std::stoll(bare, nullptr, 0)));
        }
    }
    return out;
}

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& t : v) s += t + " ";
    return s;
}

std::vector<std::string> our_tokens(const Instruction& in) {
    const std::string text = in.disassemble();
    const auto tab = text.find('\t');
    return tokens(text.substr(0, tab), tab == std::string::npos ? "" : text.substr(tab + 1));
}

// The oracles' naming that differs from ours, in one table: {the oracle's
// mnemonic, ours, where the operand it leaves out goes}. Both objdump
// (-M no-aliases, compared with every pseudo-instruction off) and capstone
// (compared with every pseudo-instruction on) write these forms.
struct Alias {
    const char* oracle;
    const char* ours;
    std::size_t insert_at;  // index of the implied $zero operand, 0 for none
};
const Alias kAliases[] = {
    {"neg", "sub", 2},                           // sub rd, zero, rt
    {"dneg", "dsub", 2},   {"negu", "subu", 2},  // objdump keeps negu even without aliases
    {"dnegu", "dsubu", 2}, {"dli", "ori", 2},    // ori rt, zero, imm
    {"jr", "jalr", 1},                           // capstone: jalr with rd = zero
};

// The oracle's tokens in our terms.
std::vector<std::string> normalised(std::vector<std::string> theirs, const Instruction& ours) {
    if (ours.id == InstrId::nop && theirs[0] == "sll") return {"nop"};
    for (const Alias& a : kAliases) {
        if (theirs[0] == a.oracle && std::string(ours.name()) == a.ours) {
            theirs[0] = a.ours;
            if (a.insert_at != 0) theirs.insert(theirs.begin() + static_cast<std::ptrdiff_t>(a.insert_at), "r0");
        }
    }
    // capstone: cop0 moves name the cop0 register like a general one and add
    // the select field; the trap immediates are shown unsigned.
    const std::string m = theirs[0];
    if ((m == "mfc0" || m == "mtc0" || m == "dmfc0" || m == "dmtc0") && theirs.size() == 4) {
        theirs[2][0] = 'c';
        theirs.pop_back();
    }
    if (m == "tgei" || m == "tgeiu" || m == "tlti" || m == "tltiu" || m == "teqi" || m == "tnei") {
        theirs.back() = std::to_string(static_cast<std::int16_t>(std::stol(theirs.back())));
    }
    return theirs;
}

// objdump decodes for "mips:4300" some MIPS forms that the VR4300 does not
// have; so does capstone for later ISAs. Both are invalid for us.
const std::set<std::string> kNotOnThisProcessor = {
    "cfc0", "ctc0", "bc0f",  "bc0t",  "bc0fl", "bc0tl", "wait", "jalx", "mfc2", "mtc2", "cfc2",  "ctc2", "dmfc2", "dmtc2",
    "bc2f", "bc2t", "bc2fl", "bc2tl", "lwc2",  "ldc2",  "swc2", "sdc2", "c2",   "c3",   ".word", "c0",   "c1"};

TEST(DecoderTest, AgreesWithObjdump) {
    if (!mips_fixtures::available()) GTEST_SKIP() << "no MIPS toolchain (scripts/setup.sh installs it)";
    const std::vector<std::uint32_t> words = coverage_words();
    velmoran_test::TempFolder folder("decoder");
    const auto path = folder.path() / "words.bin";
    {
        std::ofstream out(path, std::ios::binary);
        for (const std::uint32_t w : words) {
            const char be[4] = {static_cast<char>(w >> 24), static_cast<char>(w >> 16), static_cast<char>(w >> 8),
                                static_cast<char>(w)};
            out.write(be, 4);
        }
    }
    const std::string listing = mips_fixtures::run_command(
        mips_fixtures::objdump_program() + " -D -z -b binary -m mips:4300 -EB -M no-aliases --adjust-vma=0x80001000 " +
        path.string());
    const std::regex line_re(R"(^\s*([0-9a-f]+):\s+([0-9a-f]{8})\s+(\S+)\s*(.*)$)");
    PseudoScope scope;
    scope.all(false);
    std::size_t compared = 0;
    std::istringstream lines(listing);
    std::smatch m;
    for (std::string line; std::getline(lines, line);) {
        if (!std::regex_match(line, m, line_re)) continue;
        const std::uint32_t address = static_cast<std::uint32_t>(std::stoul(m[1], nullptr, 16));
        const std::uint32_t word = static_cast<std::uint32_t>(std::stoul(m[2], nullptr, 16));
        const Instruction in = decode(word, address);
        std::string mnemonic = m[3];
        SCOPED_TRACE(line + "  | ours: " + in.disassemble());
        compared++;
        if (kNotOnThisProcessor.count(mnemonic)) {
            EXPECT_EQ(in.id, InstrId::invalid);
            continue;
        }
        EXPECT_EQ(joined(our_tokens(in)), joined(normalised(tokens(mnemonic, m[4]), in)));
    }
    EXPECT_EQ(compared, words.size());
}

#ifdef N64KESTRO_HAVE_CAPSTONE
TEST(DecoderTest, AgreesWithCapstone) {
    const std::vector<std::uint32_t> words = coverage_words();
    csh handle;
    ASSERT_EQ(cs_open(CS_ARCH_MIPS, static_cast<cs_mode>(CS_MODE_MIPS3 | CS_MODE_MIPS64 | CS_MODE_BIG_ENDIAN), &handle),
              CS_ERR_OK);
    PseudoScope scope;
    scope.all(true);
    std::size_t compared = 0;
    for (const std::uint32_t word : words) {
        const std::uint8_t be[4] = {static_cast<std::uint8_t>(word >> 24), static_cast<std::uint8_t>(word >> 16),
                                    static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
        cs_insn* insn = nullptr;
        const std::size_t n = cs_disasm(handle, be, 4, kVram, 1, &insn);
        const Instruction in = decode(word, kVram);
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08x", word);
        SCOPED_TRACE(std::string(hex) + "  | ours: " + in.disassemble());
        // capstone decodes every word of later ISAs too: it cannot say which
        // are invalid here (objdump's test checks that).
        if (n == 0) {
            EXPECT_EQ(in.id, InstrId::invalid);
            continue;
        }
        if (in.id == InstrId::invalid) {
            cs_free(insn, n);
            continue;
        }
        compared++;
        EXPECT_EQ(joined(our_tokens(in)), joined(normalised(tokens(insn[0].mnemonic, insn[0].op_str), in)));
        cs_free(insn, n);
    }
    cs_close(&handle);
    EXPECT_GT(compared, words.size() / 2);
}
#endif

// Each switch changes exactly its own pseudo form.
TEST(DecoderTest, PseudoSwitchesChangeExactlyTheirForms) {
    struct Case {
        const char* name;
        bool DecoderPseudos::*flag;
        std::uint32_t word;
        InstrId on, off;
    };
    const Case cases[] = {
        {"move (addu)", &DecoderPseudos::move, 0x00801021, InstrId::move, InstrId::addu},
        {"move (or)", &DecoderPseudos::move, 0x00801025, InstrId::move, InstrId::or_},
        {"move (daddu)", &DecoderPseudos::move, 0x0080102D, InstrId::move, InstrId::daddu},
        {"beqz", &DecoderPseudos::beqz, 0x10400003, InstrId::beqz, InstrId::beq},
        {"bnez", &DecoderPseudos::bnez, 0x14400003, InstrId::bnez, InstrId::bne},
        {"not", &DecoderPseudos::not_, 0x00A01027, InstrId::not_, InstrId::nor},
        {"bal", &DecoderPseudos::bal, 0x04110003, InstrId::bal, InstrId::bgezal},
        {"b (then beqz, its other pseudo form)", &DecoderPseudos::b, 0x10000003, InstrId::b, InstrId::beqz},
        {"negu", &DecoderPseudos::negu, 0x00041023, InstrId::negu, InstrId::subu},
    };
    // Words that look alike but are not the pseudo forms.
    const std::uint32_t others[] = {0x00851021, 0x10450003, 0x14450003, 0x00A41027, 0x04310003, 0x00A41023};
    PseudoScope scope;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scope.all(true);
        EXPECT_EQ(decode(c.word, kVram).id, c.on);
        std::vector<InstrId> before;
        for (const std::uint32_t w : others) before.push_back(decode(w, kVram).id);
        decoder_pseudos().*c.flag = false;
        EXPECT_EQ(decode(c.word, kVram).id, c.off);
        for (std::size_t i = 0; i < std::size(others); i++) EXPECT_EQ(decode(others[i], kVram).id, before[i]);
        // The other cases' words keep their pseudo form.
        for (const Case& other : cases) {
            if (other.flag != c.flag) {
                EXPECT_EQ(decode(other.word, kVram).id, other.on) << other.name;
            }
        }
    }
}

TEST(DecoderTest, TheTranslatorsSettingKeepsOnlyBAndNegu) {
    PseudoScope scope;
    scope.all(true);
    disable_decoder_pseudos();
    EXPECT_EQ(decode(0x00801021, kVram).id, InstrId::addu);
    EXPECT_EQ(decode(0x10400003, kVram).id, InstrId::beq);
    EXPECT_EQ(decode(0x14400003, kVram).id, InstrId::bne);
    EXPECT_EQ(decode(0x00A01027, kVram).id, InstrId::nor);
    EXPECT_EQ(decode(0x04110003, kVram).id, InstrId::bgezal);
    EXPECT_EQ(decode(0x10000003, kVram).id, InstrId::b);
    EXPECT_EQ(decode(0x00041023, kVram).id, InstrId::negu);
    EXPECT_EQ(decode(0, kVram).id, InstrId::nop);
}

// Classes, targets and register writes that the front end and the analysis use.
TEST(DecoderTest, ClassesTargetsAndWrites) {
    PseudoScope scope;
    disable_decoder_pseudos();
    struct Case {
        std::uint32_t word;
        InstrId id;
        bool branch, likely, jump, link, writes_rd, writes_rt;
        std::uint32_t target;
    };
    const Case cases[] = {
        {0x1000FFFF, InstrId::b, true, false, false, false, false, false, kVram},  // b to itself
        {0x5485FFFE, InstrId::bnel, true, true, false, false, false, false, kVram - 4},
        {0x0411FFFF, InstrId::bgezal, true, false, false, true, false, false, kVram},
        {0x45030002, InstrId::bc1tl, true, true, false, false, false, false, kVram + 12},
        {0x0BFFFFFF, InstrId::j, false, false, true, false, false, false, 0x8FFFFFFCu},
        {0x0C000000, InstrId::jal, false, false, true, true, false, false, 0x80000000u},
        {0x0320F809, InstrId::jalr, false, false, true, true, true, false, 0},
        {0x03E00008, InstrId::jr, false, false, true, false, false, false, 0},
        {0x8FBF0010, InstrId::lw, false, false, false, false, false, true, 0},
        {0xAFBF0010, InstrId::sw, false, false, false, false, false, false, 0},
        {0x00851021, InstrId::addu, false, false, false, false, true, false, 0},
        {0x44020000, InstrId::mfc1, false, false, false, false, false, true, 0},
        {0x44820000, InstrId::mtc1, false, false, false, false, false, false, 0},
        {0x0000000F, InstrId::sync, false, false, false, false, false, false, 0},
    };
    for (const Case& c : cases) {
        const Instruction in = decode(c.word, kVram);
        SCOPED_TRACE(in.disassemble());
        EXPECT_EQ(in.id, c.id);
        EXPECT_EQ(in.is_branch(), c.branch);
        EXPECT_EQ(in.is_branch_likely(), c.likely);
        EXPECT_EQ(in.is_jump(), c.jump);
        EXPECT_EQ(in.does_link(), c.link);
        EXPECT_EQ(in.writes_rd(), c.writes_rd);
        EXPECT_EQ(in.writes_rt(), c.writes_rt);
        if (c.branch) {
            EXPECT_EQ(in.branch_target(), c.target);
        }
        if (c.id == InstrId::j || c.id == InstrId::jal) {
            EXPECT_EQ(in.jump_target(), c.target);
        }
    }
}

// A reserved field that is not zero makes a word no instruction, as the
// processor's manual leaves it undefined; the same word with the field clear
// is the instruction.
TEST(DecoderTest, WordsWithReservedFieldsSetAreInvalid) {
    PseudoScope scope;
    disable_decoder_pseudos();
    const struct {
        const char* name;
        std::uint32_t word, reserved;
        InstrId clean;
    } cases[] = {
        {"lui with rs", 0x3C021234, 1u << 21, InstrId::lui},
        {"sll with rs", 0x00041080, 5u << 21, InstrId::sll},
        {"mfc1 with its low bits", 0x44020000, 1u, InstrId::mfc1},
        {"mtc1 with the sa field", 0x44820000, 1u << 6, InstrId::mtc1},
        {"jr with rd", 0x03E00008, 2u << 11, InstrId::jr},
        {"mult with rd", 0x00850018, 3u << 11, InstrId::mult},
        {"mflo with rs", 0x00001012, 4u << 21, InstrId::mflo},
        {"addu with sa", 0x00851021, 1u << 6, InstrId::addu},
        {"jalr with rt", 0x0320F809, 1u << 16, InstrId::jalr},
        {"sqrt.s with ft", 0x46000004, 2u << 16, InstrId::sqrt_s},
        {"c.eq.s with a condition code", 0x46062032, 1u << 8, InstrId::c_eq_s},
        {"mfc0 with its low bits", 0x40026000, 1u, InstrId::mfc0},
        {"cfc1 with its low bits", 0x4442F800, 8u, InstrId::cfc1},
        {"bgez with nothing reserved", 0x04810003, 0, InstrId::bgez},
        {"syscall with a code, which is no reserved field", 0x0000000C | (0x12345u << 6), 0, InstrId::syscall},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(c.word, kVram).id, c.clean);
        const InstrId with_reserved = decode(c.word | c.reserved, kVram).id;
        EXPECT_EQ(with_reserved, c.reserved ? InstrId::invalid : c.clean);
    }
}

}  // namespace
