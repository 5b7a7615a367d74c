#include "N64Kestro/decoder.h"

#include <cstdio>

namespace N64Kestro {

namespace {

struct InstrInfo {
    const char* name;
    InstrFormat format;
};

constexpr InstrInfo kInfo[] = {
#define N64KESTRO_INFO(id, mnemonic, format) {mnemonic, InstrFormat::format},
    N64KESTRO_INSTRUCTIONS(N64KESTRO_INFO)
#undef N64KESTRO_INFO
};
static_assert(std::size(kInfo) == kInstrIdCount);

DecoderPseudos g_pseudos;

using I = InstrId;

// SPECIAL (opcode 0) by function field.
constexpr I kSpecial[64] = {
    I::sll,     I::invalid, I::srl,     I::sra,     I::sllv,    I::invalid, I::srlv, I::srav,    I::jr,    I::jalr,
    I::invalid, I::invalid, I::syscall, I::break_,  I::invalid, I::sync,    I::mfhi, I::mthi,    I::mflo,  I::mtlo,
    I::dsllv,   I::invalid, I::dsrlv,   I::dsrav,   I::mult,    I::multu,   I::div,  I::divu,    I::dmult, I::dmultu,
    I::ddiv,    I::ddivu,   I::add,     I::addu,    I::sub,     I::subu,    I::and_, I::or_,     I::xor_,  I::nor,
    I::invalid, I::invalid, I::slt,     I::sltu,    I::dadd,    I::daddu,   I::dsub, I::dsubu,   I::tge,   I::tgeu,
    I::tlt,     I::tltu,    I::teq,     I::invalid, I::tne,     I::invalid, I::dsll, I::invalid, I::dsrl,  I::dsra,
    I::dsll32,  I::invalid, I::dsrl32,  I::dsra32,
};

// REGIMM (opcode 1) by rt field.
constexpr I kRegimm[32] = {
    I::bltz,    I::bgez,    I::bltzl,   I::bgezl,   I::invalid, I::invalid, I::invalid, I::invalid,
    I::tgei,    I::tgeiu,   I::tlti,    I::tltiu,   I::teqi,    I::invalid, I::tnei,    I::invalid,
    I::bltzal,  I::bgezal,  I::bltzall, I::bgezall, I::invalid, I::invalid, I::invalid, I::invalid,
    I::invalid, I::invalid, I::invalid, I::invalid, I::invalid, I::invalid, I::invalid, I::invalid,
};

// The other opcodes; SPECIAL, REGIMM, COP0 and COP1 are decoded further.
constexpr I kPrimary[64] = {
    I::invalid, I::invalid, I::j,       I::jal,   I::beq,     I::bne,    I::blez,    I::bgtz,    I::addi,    I::addiu,
    I::slti,    I::sltiu,   I::andi,    I::ori,   I::xori,    I::lui,    I::invalid, I::invalid, I::invalid, I::invalid,
    I::beql,    I::bnel,    I::blezl,   I::bgtzl, I::daddi,   I::daddiu, I::ldl,     I::ldr,     I::invalid, I::invalid,
    I::invalid, I::invalid, I::lb,      I::lh,    I::lwl,     I::lw,     I::lbu,     I::lhu,     I::lwr,     I::lwu,
    I::sb,      I::sh,      I::swl,     I::sw,    I::sdl,     I::sdr,    I::swr,     I::cache,   I::ll,      I::lwc1,
    I::invalid, I::invalid, I::lld,     I::ldc1,  I::invalid, I::ld,     I::sc,      I::swc1,    I::invalid, I::invalid,
    I::scd,     I::sdc1,    I::invalid, I::sd,
};

// COP1 arithmetic in the S format; the D format's ids follow in the same
// order (add.s .. c.ngt.s, then add.d .. c.ngt.d).
InstrId cop1_float(std::uint32_t funct, bool dbl) {
    const int shift = dbl ? static_cast<int>(I::add_d) - static_cast<int>(I::add_s) : 0;
    auto pick = [&](I single) { return static_cast<I>(static_cast<int>(single) + shift); };
    if (funct < 16) return pick(static_cast<I>(static_cast<int>(I::add_s) + static_cast<int>(funct)));
    if (funct >= 48) return pick(static_cast<I>(static_cast<int>(I::c_f_s) + static_cast<int>(funct - 48)));
    switch (funct) {
    case 32: return dbl ? I::cvt_s_d : I::invalid;
    case 33: return dbl ? I::invalid : I::cvt_d_s;
    case 36: return pick(I::cvt_w_s);
    case 37: return pick(I::cvt_l_s);
    default: return I::invalid;
    }
}

InstrId decode_cop1(std::uint32_t word) {
    const std::uint32_t fmt = (word >> 21) & 31, funct = word & 63;
    switch (fmt) {
    case 0: return I::mfc1;
    case 1: return I::dmfc1;
    case 2: return I::cfc1;
    case 4: return I::mtc1;
    case 5: return I::dmtc1;
    case 6: return I::ctc1;
    case 8: {
        constexpr I bc[4] = {I::bc1f, I::bc1t, I::bc1fl, I::bc1tl};
        return ((word >> 18) & 7) == 0 ? bc[(word >> 16) & 3] : I::invalid;
    }
    case 16: return cop1_float(funct, false);
    case 17: return cop1_float(funct, true);
    case 20: return funct == 32 ? I::cvt_s_w : funct == 33 ? I::cvt_d_w : I::invalid;
    case 21: return funct == 32 ? I::cvt_s_l : funct == 33 ? I::cvt_d_l : I::invalid;
    default: return I::invalid;
    }
}

InstrId decode_cop0(std::uint32_t word) {
    switch ((word >> 21) & 31) {
    case 0: return I::mfc0;
    case 1: return I::dmfc0;
    case 4: return I::mtc0;
    case 5: return I::dmtc0;
    case 16:
        switch (word & 63) {
        case 1: return I::tlbr;
        case 2: return I::tlbwi;
        case 6: return I::tlbwr;
        case 8: return I::tlbp;
        case 24: return I::eret;
        default: return I::invalid;
        }
    default: return I::invalid;
    }
}

InstrId base_id(std::uint32_t word) {
    const std::uint32_t op = word >> 26;
    switch (op) {
    case 0: return word == 0 ? I::nop : kSpecial[word & 63];
    case 1: return kRegimm[(word >> 16) & 31];
    case 16: return decode_cop0(word);
    case 17: return decode_cop1(word);
    default: return kPrimary[op];
    }
}

// The bits of a word that select its instruction: the opcode, and the field
// that the opcode's group is decoded by further.
std::uint32_t selector_bits(std::uint32_t word) {
    constexpr std::uint32_t kOp = 0xFC000000u, kRs = 31u << 21, kRt = 31u << 16, kFunct = 63u;
    switch (word >> 26) {
    case 0: return kOp | kFunct;
    case 1: return kOp | kRt;
    case 16: return kOp | kRs | ((word >> 25) & 1 ? kFunct : 0);
    case 17: {
        const std::uint32_t fmt = (word >> 21) & 31;
        if (fmt == 8) return kOp | kRs | kRt;
        return kOp | kRs | (fmt >= 16 ? kFunct : 0);
    }
    default: return kOp;
    }
}

// The bits an instruction of a format takes its operands from. Every other
// bit outside the selector is reserved and must be zero.
std::uint32_t operand_bits(InstrFormat format) {
    constexpr std::uint32_t rs = 31u << 21, rt = 31u << 16, rd = 31u << 11, sa = 31u << 6, imm = 0xFFFFu;
    using F = InstrFormat;
    switch (format) {
    case F::None: return 0;
    case F::Code20: return 0xFFFFFu << 6;
    case F::Rd: return rd;
    case F::Rs: return rs;
    case F::RdRs:
    case F::Jalr: return rd | rs;
    case F::RdRt: return rd | rt;
    case F::RsRt: return rs | rt;
    case F::RdRsRt:
    case F::RdRtRs: return rd | rs | rt;
    case F::RdRtSa: return rd | rt | sa;
    case F::Trap: return rs | rt | (0x3FFu << 6);
    case F::RsImm:
    case F::RsOff: return rs | imm;
    case F::Off: return imm;
    case F::Target: return 0x03FFFFFFu;
    case F::RtImmU: return rt | imm;
    case F::RsRtOff:
    case F::RtRsImm:
    case F::RtRsImmU:
    case F::Load:
    case F::Store:
    case F::Cache:
    case F::FtMem: return rs | rt | imm;
    case F::RtC0:
    case F::RtFs:
    case F::RtFcr: return rt | rd;
    case F::FdFsFt: return sa | rd | rt;
    case F::FdFs: return sa | rd;
    case F::FsFt: return rd | rt;
    }
    return 0;
}

// The pseudo form, when its switch is on and the fields fit it.
InstrId with_pseudo(InstrId id, std::uint32_t word) {
    const std::uint32_t rs = (word >> 21) & 31, rt = (word >> 16) & 31;
    const DecoderPseudos& p = g_pseudos;
    switch (id) {
    case I::beq:
        if (rs == 0 && rt == 0 && p.b) return I::b;
        if (rt == 0 && p.beqz) return I::beqz;
        return id;
    case I::bne: return rt == 0 && p.bnez ? I::bnez : id;
    case I::bgezal: return rs == 0 && p.bal ? I::bal : id;
    case I::addu:
    case I::or_:
    case I::daddu: return rt == 0 && p.move ? I::move : id;
    case I::nor: return rt == 0 && p.not_ ? I::not_ : id;
    case I::subu: return rs == 0 && p.negu ? I::negu : id;
    default: return id;
    }
}

constexpr const char* kGpr[32] = {"zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2",
                                  "t3",   "t4", "t5", "t6", "t7", "s0", "s1", "s2", "s3", "s4", "s5",
                                  "s6",   "s7", "t8", "t9", "k0", "k1", "gp", "sp", "s8", "ra"};

}  // namespace

const char* instr_name(InstrId id) { return kInfo[static_cast<std::size_t>(id)].name; }
InstrFormat instr_format(InstrId id) { return kInfo[static_cast<std::size_t>(id)].format; }
const char* gpr_name(unsigned reg) { return kGpr[reg & 31]; }

DecoderPseudos& decoder_pseudos() { return g_pseudos; }

void disable_decoder_pseudos() {
    g_pseudos.move = false;
    g_pseudos.beqz = false;
    g_pseudos.bnez = false;
    g_pseudos.not_ = false;
    g_pseudos.bal = false;
    g_pseudos.b = true;
    g_pseudos.negu = true;
}

Instruction decode(std::uint32_t word, std::uint32_t vram) {
    Instruction in;
    in.word = word;
    in.vram = vram;
    const InstrId id = base_id(word);
    // A word with a reserved field set is no instruction of the processor,
    // whatever its opcode says.
    if (word & ~(selector_bits(word) | operand_bits(instr_format(id)))) return in;
    in.id = with_pseudo(id, word);
    return in;
}

bool Instruction::is_branch() const {
    switch (format()) {
    case InstrFormat::RsOff:
    case InstrFormat::RsRtOff:
    case InstrFormat::Off: return true;
    default: return false;
    }
}

bool Instruction::is_branch_likely() const {
    switch (id) {
    case I::beql:
    case I::bnel:
    case I::blezl:
    case I::bgtzl:
    case I::bltzl:
    case I::bgezl:
    case I::bltzall:
    case I::bgezall:
    case I::bc1fl:
    case I::bc1tl: return true;
    default: return false;
    }
}

bool Instruction::is_jump() const { return id == I::j || id == I::jal || id == I::jr || id == I::jalr; }

bool Instruction::does_link() const {
    switch (id) {
    case I::jal:
    case I::jalr:
    case I::bltzal:
    case I::bgezal:
    case I::bltzall:
    case I::bgezall:
    case I::bal: return true;
    default: return false;
    }
}

bool Instruction::writes_rd() const {
    switch (format()) {
    case InstrFormat::Rd:
    case InstrFormat::RdRs:
    case InstrFormat::RdRt:
    case InstrFormat::RdRsRt:
    case InstrFormat::RdRtRs:
    case InstrFormat::RdRtSa:
    case InstrFormat::Jalr: return true;
    default: return false;
    }
}

bool Instruction::writes_rt() const {
    switch (id) {
    case I::mfc0:
    case I::dmfc0:
    case I::mfc1:
    case I::dmfc1:
    case I::cfc1: return true;
    case I::sc:
    case I::scd: return true;  // the success flag
    default: break;
    }
    switch (format()) {
    case InstrFormat::RtRsImm:
    case InstrFormat::RtRsImmU:
    case InstrFormat::RtImmU:
    case InstrFormat::Load: return true;
    default: return false;
    }
}

std::string Instruction::disassemble() const {
    char ops[96] = "";
    auto g = [](unsigned r) { return kGpr[r & 31]; };
    switch (format()) {
    case InstrFormat::None: break;
    case InstrFormat::Code20: {
        const std::uint32_t code = (word >> 6) & 0xFFFFF;
        if (id == I::break_) {
            // break shows its code as two halves when the low one is set.
            const std::uint32_t hi = code >> 10, lo = code & 0x3FF;
            if (lo) std::snprintf(ops, sizeof ops, "0x%x,0x%x", hi, lo);
            else if (hi) std::snprintf(ops, sizeof ops, "0x%x", hi);
        } else if (code) {
            std::snprintf(ops, sizeof ops, "0x%x", code);
        }
        break;
    }
    case InstrFormat::Rd: std::snprintf(ops, sizeof ops, "%s", g(rd())); break;
    case InstrFormat::Rs: std::snprintf(ops, sizeof ops, "%s", g(rs())); break;
    case InstrFormat::RdRs: std::snprintf(ops, sizeof ops, "%s,%s", g(rd()), g(rs())); break;
    case InstrFormat::RdRt: std::snprintf(ops, sizeof ops, "%s,%s", g(rd()), g(rt())); break;
    case InstrFormat::RsRt:
        if (id == I::div || id == I::divu || id == I::ddiv || id == I::ddivu) {
            std::snprintf(ops, sizeof ops, "zero,%s,%s", g(rs()), g(rt()));
        } else {
            std::snprintf(ops, sizeof ops, "%s,%s", g(rs()), g(rt()));
        }
        break;
    case InstrFormat::RdRsRt: std::snprintf(ops, sizeof ops, "%s,%s,%s", g(rd()), g(rs()), g(rt())); break;
    case InstrFormat::RdRtRs: std::snprintf(ops, sizeof ops, "%s,%s,%s", g(rd()), g(rt()), g(rs())); break;
    case InstrFormat::RdRtSa: std::snprintf(ops, sizeof ops, "%s,%s,%u", g(rd()), g(rt()), sa()); break;
    case InstrFormat::Jalr:
        if (rd() == 31) std::snprintf(ops, sizeof ops, "%s", g(rs()));
        else std::snprintf(ops, sizeof ops, "%s,%s", g(rd()), g(rs()));
        break;
    case InstrFormat::Trap: {
        const std::uint32_t code = (word >> 6) & 0x3FF;
        if (code) std::snprintf(ops, sizeof ops, "%s,%s,0x%x", g(rs()), g(rt()), code);
        else std::snprintf(ops, sizeof ops, "%s,%s", g(rs()), g(rt()));
        break;
    }
    case InstrFormat::RsImm: std::snprintf(ops, sizeof ops, "%s,%d", g(rs()), simm16()); break;
    case InstrFormat::RsOff: std::snprintf(ops, sizeof ops, "%s,0x%x", g(rs()), branch_target()); break;
    case InstrFormat::RsRtOff: std::snprintf(ops, sizeof ops, "%s,%s,0x%x", g(rs()), g(rt()), branch_target()); break;
    case InstrFormat::Off: std::snprintf(ops, sizeof ops, "0x%x", branch_target()); break;
    case InstrFormat::Target: std::snprintf(ops, sizeof ops, "0x%x", jump_target()); break;
    case InstrFormat::RtRsImm: std::snprintf(ops, sizeof ops, "%s,%s,%d", g(rt()), g(rs()), simm16()); break;
    case InstrFormat::RtRsImmU: std::snprintf(ops, sizeof ops, "%s,%s,0x%x", g(rt()), g(rs()), imm16()); break;
    case InstrFormat::RtImmU: std::snprintf(ops, sizeof ops, "%s,0x%x", g(rt()), imm16()); break;
    case InstrFormat::Load:
    case InstrFormat::Store: std::snprintf(ops, sizeof ops, "%s,%d(%s)", g(rt()), simm16(), g(rs())); break;
    case InstrFormat::Cache: std::snprintf(ops, sizeof ops, "0x%x,%d(%s)", rt(), simm16(), g(rs())); break;
    case InstrFormat::FtMem: std::snprintf(ops, sizeof ops, "$f%u,%d(%s)", ft(), simm16(), g(rs())); break;
    case InstrFormat::RtC0: std::snprintf(ops, sizeof ops, "%s,$%u", g(rt()), rd()); break;
    case InstrFormat::RtFs: std::snprintf(ops, sizeof ops, "%s,$f%u", g(rt()), fs()); break;
    case InstrFormat::RtFcr: std::snprintf(ops, sizeof ops, "%s,$%u", g(rt()), fs()); break;
    case InstrFormat::FdFsFt: std::snprintf(ops, sizeof ops, "$f%u,$f%u,$f%u", fd(), fs(), ft()); break;
    case InstrFormat::FdFs: std::snprintf(ops, sizeof ops, "$f%u,$f%u", fd(), fs()); break;
    case InstrFormat::FsFt: std::snprintf(ops, sizeof ops, "$f%u,$f%u", fs(), ft()); break;
    }
    std::string text = name();
    if (ops[0]) {
        text += '\t';
        text += ops;
    }
    return text;
}

}  // namespace N64Kestro
