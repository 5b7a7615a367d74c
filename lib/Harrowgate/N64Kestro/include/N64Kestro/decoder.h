#pragma once
// A decoder for the VR4300's instruction set (MIPS III with its 64-bit
// operations, COP0 with the TLB instructions, COP1 in the S, D, W and L
// formats with all sixteen compare conditions, likely branches, traps,
// `cache` and `sync`). Each word gives a unique instruction id, its fields,
// its branch or jump class and target, and a disassembly text for messages.
//
// Seven pseudo-instructions can be reported instead of their base form; the
// switches are process-wide and are set once before anything is translated.
#include <cstddef>
#include <cstdint>
#include <string>

namespace N64Kestro {

// Operand layouts, which also say which register an instruction writes.
enum class InstrFormat : std::uint8_t {
    None,
    Code20,
    Rd,
    Rs,
    RdRs,
    RdRt,
    RsRt,
    RdRsRt,
    RdRtRs,
    RdRtSa,
    Jalr,
    Trap,
    RsImm,
    RsOff,
    RsRtOff,
    Off,
    Target,
    RtRsImm,
    RtRsImmU,
    RtImmU,
    Load,
    Store,
    Cache,
    FtMem,
    RtC0,
    RtFs,
    RtFcr,
    FdFsFt,
    FdFs,
    FsFt,
};

// X(id, mnemonic, format) for every instruction, base forms first, then the
// pseudo-instructions.
#define N64KESTRO_INSTRUCTIONS(X)   \
    X(invalid, "(invalid)", None)   \
    X(nop, "nop", None)             \
    X(sll, "sll", RdRtSa)           \
    X(srl, "srl", RdRtSa)           \
    X(sra, "sra", RdRtSa)           \
    X(sllv, "sllv", RdRtRs)         \
    X(srlv, "srlv", RdRtRs)         \
    X(srav, "srav", RdRtRs)         \
    X(jr, "jr", Rs)                 \
    X(jalr, "jalr", Jalr)           \
    X(syscall, "syscall", Code20)   \
    X(break_, "break", Code20)      \
    X(sync, "sync", None)           \
    X(mfhi, "mfhi", Rd)             \
    X(mthi, "mthi", Rs)             \
    X(mflo, "mflo", Rd)             \
    X(mtlo, "mtlo", Rs)             \
    X(dsllv, "dsllv", RdRtRs)       \
    X(dsrlv, "dsrlv", RdRtRs)       \
    X(dsrav, "dsrav", RdRtRs)       \
    X(mult, "mult", RsRt)           \
    X(multu, "multu", RsRt)         \
    X(div, "div", RsRt)             \
    X(divu, "divu", RsRt)           \
    X(dmult, "dmult", RsRt)         \
    X(dmultu, "dmultu", RsRt)       \
    X(ddiv, "ddiv", RsRt)           \
    X(ddivu, "ddivu", RsRt)         \
    X(add, "add", RdRsRt)           \
    X(addu, "addu", RdRsRt)         \
    X(sub, "sub", RdRsRt)           \
    X(subu, "subu", RdRsRt)         \
    X(and_, "and", RdRsRt)          \
    X(or_, "or", RdRsRt)            \
    X(xor_, "xor", RdRsRt)          \
    X(nor, "nor", RdRsRt)           \
    X(slt, "slt", RdRsRt)           \
    X(sltu, "sltu", RdRsRt)         \
    X(dadd, "dadd", RdRsRt)         \
    X(daddu, "daddu", RdRsRt)       \
    X(dsub, "dsub", RdRsRt)         \
    X(dsubu, "dsubu", RdRsRt)       \
    X(tge, "tge", Trap)             \
    X(tgeu, "tgeu", Trap)           \
    X(tlt, "tlt", Trap)             \
    X(tltu, "tltu", Trap)           \
    X(teq, "teq", Trap)             \
    X(tne, "tne", Trap)             \
    X(dsll, "dsll", RdRtSa)         \
    X(dsrl, "dsrl", RdRtSa)         \
    X(dsra, "dsra", RdRtSa)         \
    X(dsll32, "dsll32", RdRtSa)     \
    X(dsrl32, "dsrl32", RdRtSa)     \
    X(dsra32, "dsra32", RdRtSa)     \
    X(bltz, "bltz", RsOff)          \
    X(bgez, "bgez", RsOff)          \
    X(bltzl, "bltzl", RsOff)        \
    X(bgezl, "bgezl", RsOff)        \
    X(tgei, "tgei", RsImm)          \
    X(tgeiu, "tgeiu", RsImm)        \
    X(tlti, "tlti", RsImm)          \
    X(tltiu, "tltiu", RsImm)        \
    X(teqi, "teqi", RsImm)          \
    X(tnei, "tnei", RsImm)          \
    X(bltzal, "bltzal", RsOff)      \
    X(bgezal, "bgezal", RsOff)      \
    X(bltzall, "bltzall", RsOff)    \
    X(bgezall, "bgezall", RsOff)    \
    X(j, "j", Target)               \
    X(jal, "jal", Target)           \
    X(beq, "beq", RsRtOff)          \
    X(bne, "bne", RsRtOff)          \
    X(blez, "blez", RsOff)          \
    X(bgtz, "bgtz", RsOff)          \
    X(addi, "addi", RtRsImm)        \
    X(addiu, "addiu", RtRsImm)      \
    X(slti, "slti", RtRsImm)        \
    X(sltiu, "sltiu", RtRsImm)      \
    X(andi, "andi", RtRsImmU)       \
    X(ori, "ori", RtRsImmU)         \
    X(xori, "xori", RtRsImmU)       \
    X(lui, "lui", RtImmU)           \
    X(beql, "beql", RsRtOff)        \
    X(bnel, "bnel", RsRtOff)        \
    X(blezl, "blezl", RsOff)        \
    X(bgtzl, "bgtzl", RsOff)        \
    X(daddi, "daddi", RtRsImm)      \
    X(daddiu, "daddiu", RtRsImm)    \
    X(ldl, "ldl", Load)             \
    X(ldr, "ldr", Load)             \
    X(lb, "lb", Load)               \
    X(lh, "lh", Load)               \
    X(lwl, "lwl", Load)             \
    X(lw, "lw", Load)               \
    X(lbu, "lbu", Load)             \
    X(lhu, "lhu", Load)             \
    X(lwr, "lwr", Load)             \
    X(lwu, "lwu", Load)             \
    X(ll, "ll", Load)               \
    X(ld, "ld", Load)               \
    X(lld, "lld", Load)             \
    X(sb, "sb", Store)              \
    X(sh, "sh", Store)              \
    X(swl, "swl", Store)            \
    X(sw, "sw", Store)              \
    X(sdl, "sdl", Store)            \
    X(sdr, "sdr", Store)            \
    X(swr, "swr", Store)            \
    X(sc, "sc", Store)              \
    X(sd, "sd", Store)              \
    X(scd, "scd", Store)            \
    X(cache, "cache", Cache)        \
    X(lwc1, "lwc1", FtMem)          \
    X(ldc1, "ldc1", FtMem)          \
    X(swc1, "swc1", FtMem)          \
    X(sdc1, "sdc1", FtMem)          \
    X(mfc0, "mfc0", RtC0)           \
    X(dmfc0, "dmfc0", RtC0)         \
    X(mtc0, "mtc0", RtC0)           \
    X(dmtc0, "dmtc0", RtC0)         \
    X(tlbr, "tlbr", None)           \
    X(tlbwi, "tlbwi", None)         \
    X(tlbwr, "tlbwr", None)         \
    X(tlbp, "tlbp", None)           \
    X(eret, "eret", None)           \
    X(mfc1, "mfc1", RtFs)           \
    X(dmfc1, "dmfc1", RtFs)         \
    X(cfc1, "cfc1", RtFcr)          \
    X(mtc1, "mtc1", RtFs)           \
    X(dmtc1, "dmtc1", RtFs)         \
    X(ctc1, "ctc1", RtFcr)          \
    X(bc1f, "bc1f", Off)            \
    X(bc1t, "bc1t", Off)            \
    X(bc1fl, "bc1fl", Off)          \
    X(bc1tl, "bc1tl", Off)          \
    X(add_s, "add.s", FdFsFt)       \
    X(sub_s, "sub.s", FdFsFt)       \
    X(mul_s, "mul.s", FdFsFt)       \
    X(div_s, "div.s", FdFsFt)       \
    X(sqrt_s, "sqrt.s", FdFs)       \
    X(abs_s, "abs.s", FdFs)         \
    X(mov_s, "mov.s", FdFs)         \
    X(neg_s, "neg.s", FdFs)         \
    X(round_l_s, "round.l.s", FdFs) \
    X(trunc_l_s, "trunc.l.s", FdFs) \
    X(ceil_l_s, "ceil.l.s", FdFs)   \
    X(floor_l_s, "floor.l.s", FdFs) \
    X(round_w_s, "round.w.s", FdFs) \
    X(trunc_w_s, "trunc.w.s", FdFs) \
    X(ceil_w_s, "ceil.w.s", FdFs)   \
    X(floor_w_s, "floor.w.s", FdFs) \
    X(cvt_d_s, "cvt.d.s", FdFs)     \
    X(cvt_w_s, "cvt.w.s", FdFs)     \
    X(cvt_l_s, "cvt.l.s", FdFs)     \
    X(c_f_s, "c.f.s", FsFt)         \
    X(c_un_s, "c.un.s", FsFt)       \
    X(c_eq_s, "c.eq.s", FsFt)       \
    X(c_ueq_s, "c.ueq.s", FsFt)     \
    X(c_olt_s, "c.olt.s", FsFt)     \
    X(c_ult_s, "c.ult.s", FsFt)     \
    X(c_ole_s, "c.ole.s", FsFt)     \
    X(c_ule_s, "c.ule.s", FsFt)     \
    X(c_sf_s, "c.sf.s", FsFt)       \
    X(c_ngle_s, "c.ngle.s", FsFt)   \
    X(c_seq_s, "c.seq.s", FsFt)     \
    X(c_ngl_s, "c.ngl.s", FsFt)     \
    X(c_lt_s, "c.lt.s", FsFt)       \
    X(c_nge_s, "c.nge.s", FsFt)     \
    X(c_le_s, "c.le.s", FsFt)       \
    X(c_ngt_s, "c.ngt.s", FsFt)     \
    X(add_d, "add.d", FdFsFt)       \
    X(sub_d, "sub.d", FdFsFt)       \
    X(mul_d, "mul.d", FdFsFt)       \
    X(div_d, "div.d", FdFsFt)       \
    X(sqrt_d, "sqrt.d", FdFs)       \
    X(abs_d, "abs.d", FdFs)         \
    X(mov_d, "mov.d", FdFs)         \
    X(neg_d, "neg.d", FdFs)         \
    X(round_l_d, "round.l.d", FdFs) \
    X(trunc_l_d, "trunc.l.d", FdFs) \
    X(ceil_l_d, "ceil.l.d", FdFs)   \
    X(floor_l_d, "floor.l.d", FdFs) \
    X(round_w_d, "round.w.d", FdFs) \
    X(trunc_w_d, "trunc.w.d", FdFs) \
    X(ceil_w_d, "ceil.w.d", FdFs)   \
    X(floor_w_d, "floor.w.d", FdFs) \
    X(cvt_s_d, "cvt.s.d", FdFs)     \
    X(cvt_w_d, "cvt.w.d", FdFs)     \
    X(cvt_l_d, "cvt.l.d", FdFs)     \
    X(c_f_d, "c.f.d", FsFt)         \
    X(c_un_d, "c.un.d", FsFt)       \
    X(c_eq_d, "c.eq.d", FsFt)       \
    X(c_ueq_d, "c.ueq.d", FsFt)     \
    X(c_olt_d, "c.olt.d", FsFt)     \
    X(c_ult_d, "c.ult.d", FsFt)     \
    X(c_ole_d, "c.ole.d", FsFt)     \
    X(c_ule_d, "c.ule.d", FsFt)     \
    X(c_sf_d, "c.sf.d", FsFt)       \
    X(c_ngle_d, "c.ngle.d", FsFt)   \
    X(c_seq_d, "c.seq.d", FsFt)     \
    X(c_ngl_d, "c.ngl.d", FsFt)     \
    X(c_lt_d, "c.lt.d", FsFt)       \
    X(c_nge_d, "c.nge.d", FsFt)     \
    X(c_le_d, "c.le.d", FsFt)       \
    X(c_ngt_d, "c.ngt.d", FsFt)     \
    X(cvt_s_w, "cvt.s.w", FdFs)     \
    X(cvt_d_w, "cvt.d.w", FdFs)     \
    X(cvt_s_l, "cvt.s.l", FdFs)     \
    X(cvt_d_l, "cvt.d.l", FdFs)     \
    X(b, "b", Off)                  \
    X(beqz, "beqz", RsOff)          \
    X(bnez, "bnez", RsOff)          \
    X(bal, "bal", Off)              \
    X(move, "move", RdRs)           \
    X(not_, "not", RdRs)            \
    X(negu, "negu", RdRt)

enum class InstrId : std::uint16_t {
#define N64KESTRO_ID(id, mnemonic, format) id,
    N64KESTRO_INSTRUCTIONS(N64KESTRO_ID)
#undef N64KESTRO_ID
        count
};

inline constexpr std::size_t kInstrIdCount = static_cast<std::size_t>(InstrId::count);

// The decoder's name for an id ("addiu", "c.eq.s", "(invalid)").
const char* instr_name(InstrId id);
InstrFormat instr_format(InstrId id);

// The pseudo-instructions the decoder may report instead of the base form.
struct DecoderPseudos {
    bool move = true;  // addu, or, daddu with rt = 0
    bool beqz = true;  // beq with rt = 0
    bool bnez = true;  // bne with rt = 0
    bool not_ = true;  // nor with rt = 0
    bool bal = true;   // bgezal with rs = 0
    bool b = true;     // beq with rs = rt = 0
    bool negu = true;  // subu with rs = 0
};
// The process-wide switches (all on until changed).
DecoderPseudos& decoder_pseudos();
// The translator's setting: `move`, `beqz`, `bnez`, `not` and `bal` off, so
// those reach it as their base instructions; `b` and `negu` stay on.
void disable_decoder_pseudos();

struct Instruction {
    std::uint32_t word = 0;
    std::uint32_t vram = 0;
    InstrId id = InstrId::invalid;

    std::uint8_t rs() const { return (word >> 21) & 31; }
    std::uint8_t rt() const { return (word >> 16) & 31; }
    std::uint8_t rd() const { return (word >> 11) & 31; }
    std::uint8_t sa() const { return (word >> 6) & 31; }
    std::uint8_t fs() const { return rd(); }
    std::uint8_t ft() const { return rt(); }
    std::uint8_t fd() const { return sa(); }
    std::uint16_t imm16() const { return static_cast<std::uint16_t>(word); }
    std::int32_t simm16() const { return static_cast<std::int16_t>(word); }
    std::uint32_t target26() const { return word & 0x03FFFFFFu; }

    const char* name() const { return instr_name(id); }
    InstrFormat format() const { return instr_format(id); }
    // Conditional branches (likely ones too), the linking branches and `b`,
    // `bal` and the `bc1` branches: all with a 16-bit offset.
    bool is_branch() const;
    bool is_branch_likely() const;
    // j, jal, jr and jalr.
    bool is_jump() const;
    // Branches and jumps that also write the return address.
    bool does_link() const;
    // vram + 4 + 4 × offset for branches.
    std::uint32_t branch_target() const { return vram + 4 + (static_cast<std::uint32_t>(simm16()) << 2); }
    // The 256 MiB region of the delay slot with the 26-bit target, for j and jal.
    std::uint32_t jump_target() const { return ((vram + 4) & 0xF0000000u) | (target26() << 2); }
    bool writes_rd() const;
    bool writes_rt() const;
    // "addiu\tsp,sp,-24": mnemonic, a tab and the operands, register names
    // as the ABI gives them, branch and jump targets as absolute addresses.
    std::string disassemble() const;
};

Instruction decode(std::uint32_t word, std::uint32_t vram);

// The ABI name of a general register ("zero", "v0", ... "ra").
const char* gpr_name(unsigned reg);

}  // namespace N64Kestro
