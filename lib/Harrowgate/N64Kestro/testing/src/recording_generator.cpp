#include "N64Kestro/testing/recording_generator.h"

#include <cstdio>

namespace N64Kestro::harness {

namespace {

const char* const kOperandNames[kOperandKindCount] = {"Rd",
                                                      "Rs",
                                                      "Rt",
                                                      "FdSingle",
                                                      "FsSingle",
                                                      "FtSingle",
                                                      "FdDouble",
                                                      "FsDouble",
                                                      "FtDouble",
                                                      "FdWord",
                                                      "FsWord",
                                                      "FtWord",
                                                      "FdWordHigh",
                                                      "FsWordHigh",
                                                      "FtWordHigh",
                                                      "FdRaw64",
                                                      "FsRaw64",
                                                      "FtRaw64",
                                                      "Imm16Unsigned",
                                                      "Imm16Signed",
                                                      "ShiftAmount",
                                                      "ShiftAmountPlus32",
                                                      "FpuCondition",
                                                      "Hi",
                                                      "Lo",
                                                      "Zero"};
const char* const kUnaryNames[kUnaryKindCount] = {"Move",
                                                  "SignExtend32",
                                                  "ZeroExtend32",
                                                  "AsSigned64",
                                                  "AsUnsigned64",
                                                  "LoadUpperImmediate",
                                                  "MaskShift5",
                                                  "MaskShift6",
                                                  "FprToInt32",
                                                  "NegateSingle",
                                                  "NegateDouble",
                                                  "AbsSingle",
                                                  "AbsDouble",
                                                  "SqrtSingle",
                                                  "SqrtDouble",
                                                  "CvtSingleFromWord",
                                                  "CvtWordFromSingle",
                                                  "CvtDoubleFromWord",
                                                  "CvtWordFromDouble",
                                                  "CvtDoubleFromSingle",
                                                  "CvtSingleFromDouble",
                                                  "CvtDoubleFromLong",
                                                  "CvtLongFromDouble",
                                                  "CvtSingleFromLong",
                                                  "CvtLongFromSingle",
                                                  "TruncWordFromSingle",
                                                  "TruncWordFromDouble",
                                                  "TruncLongFromSingle",
                                                  "TruncLongFromDouble",
                                                  "RoundWordFromSingle",
                                                  "RoundWordFromDouble",
                                                  "RoundLongFromSingle",
                                                  "RoundLongFromDouble",
                                                  "CeilWordFromSingle",
                                                  "CeilWordFromDouble",
                                                  "CeilLongFromSingle",
                                                  "CeilLongFromDouble",
                                                  "FloorWordFromSingle",
                                                  "FloorWordFromDouble",
                                                  "FloorLongFromSingle",
                                                  "FloorLongFromDouble"};
const char* const kBinaryNames[kBinaryKindCount] = {"Add32",
                                                    "Sub32",
                                                    "Add64",
                                                    "Sub64",
                                                    "AddSingle",
                                                    "AddDouble",
                                                    "SubSingle",
                                                    "SubDouble",
                                                    "MulSingle",
                                                    "MulDouble",
                                                    "DivSingle",
                                                    "DivDouble",
                                                    "And",
                                                    "Or",
                                                    "Nor",
                                                    "Xor",
                                                    "ShiftLeft32",
                                                    "ShiftLeft64",
                                                    "ShiftRightLogical32",
                                                    "ShiftRightLogical64",
                                                    "ShiftRightArith32",
                                                    "ShiftRightArith64",
                                                    "Equal",
                                                    "NotEqual",
                                                    "Less",
                                                    "LessEqual",
                                                    "Greater",
                                                    "GreaterEqual",
                                                    "EqualSingle",
                                                    "LessSingle",
                                                    "LessEqualSingle",
                                                    "EqualDouble",
                                                    "LessDouble",
                                                    "LessEqualDouble",
                                                    "LoadDoubleword",
                                                    "LoadWord",
                                                    "LoadWordUnsigned",
                                                    "LoadHalf",
                                                    "LoadHalfUnsigned",
                                                    "LoadByte",
                                                    "LoadByteUnsigned",
                                                    "LoadDoublewordLeft",
                                                    "LoadDoublewordRight",
                                                    "LoadWordLeft",
                                                    "LoadWordRight",
                                                    "AlwaysTrue",
                                                    "AlwaysFalse"};
const char* const kStoreNames[kStoreKindCount] = {
    "StoreDoubleword", "StoreDoublewordLeft", "StoreDoublewordRight", "StoreWord",   "StoreWordLeft", "StoreWordRight",
    "StoreHalf",       "StoreByte",           "StoreFprDoubleword",   "StoreFprWord"};

std::string hex8(std::uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08X", v);
    return b;
}

// " reloc5 s0 +0x10 ref" for an instruction that carries a relocation.
std::string reloc_text(const InstructionOperands& ops) {
    if (ops.reloc_type == 0) return "";
    char b[64];
    std::snprintf(b, sizeof b, " reloc%u s%u +0x%X%s", static_cast<unsigned>(ops.reloc_type), ops.reloc_section_index,
                  ops.reloc_target_offset, ops.reloc_tag_as_reference ? " ref" : "");
    return b;
}

}  // namespace

const char* operand_kind_name(OperandKind k) { return kOperandNames[static_cast<std::size_t>(k)]; }
const char* unary_kind_name(UnaryKind k) { return kUnaryNames[static_cast<std::size_t>(k)]; }
const char* binary_kind_name(BinaryKind k) { return kBinaryNames[static_cast<std::size_t>(k)]; }
const char* store_kind_name(StoreKind k) { return kStoreNames[static_cast<std::size_t>(k)]; }

std::string operand_text(OperandKind k, const InstructionOperands& ops) {
    using O = OperandKind;
    switch (k) {
    case O::Rd: return "r" + std::to_string(ops.rd);
    case O::Rs: return "r" + std::to_string(ops.rs);
    case O::Rt: return "r" + std::to_string(ops.rt);
    case O::FdSingle: return "f" + std::to_string(ops.fd) + ".s";
    case O::FsSingle: return "f" + std::to_string(ops.fs) + ".s";
    case O::FtSingle: return "f" + std::to_string(ops.ft) + ".s";
    case O::FdDouble: return "f" + std::to_string(ops.fd) + ".d";
    case O::FsDouble: return "f" + std::to_string(ops.fs) + ".d";
    case O::FtDouble: return "f" + std::to_string(ops.ft) + ".d";
    case O::FdWord: return "f" + std::to_string(ops.fd) + ".w";
    case O::FsWord: return "f" + std::to_string(ops.fs) + ".w";
    case O::FtWord: return "f" + std::to_string(ops.ft) + ".w";
    case O::FdWordHigh: return "f" + std::to_string(ops.fd) + ".hi";
    case O::FsWordHigh: return "f" + std::to_string(ops.fs) + ".hi";
    case O::FtWordHigh: return "f" + std::to_string(ops.ft) + ".hi";
    case O::FdRaw64: return "f" + std::to_string(ops.fd) + ".raw";
    case O::FsRaw64: return "f" + std::to_string(ops.fs) + ".raw";
    case O::FtRaw64: return "f" + std::to_string(ops.ft) + ".raw";
    case O::Imm16Unsigned: return std::to_string(ops.imm16);
    case O::Imm16Signed: return std::to_string(static_cast<std::int16_t>(ops.imm16));
    case O::ShiftAmount: return std::to_string(ops.sa);
    case O::ShiftAmountPlus32: return std::to_string(ops.sa + 32);
    case O::FpuCondition: return "fcc";
    case O::Hi: return "hi";
    case O::Lo: return "lo";
    case O::Zero: return "0";
    }
    return "?";
}

void RecordingGenerator::gen_binary(const BinaryOperation& op, const InstructionOperands& o) {
    line(std::string("binary ") + binary_kind_name(op.kind) + " " + operand_text(op.output, o) + " " +
         operand_text(op.operands[0], o) + " " + operand_text(op.operands[1], o) + reloc_text(o));
}
void RecordingGenerator::gen_unary(const UnaryOperation& op, const InstructionOperands& o) {
    line(std::string("unary ") + unary_kind_name(op.kind) + " " + operand_text(op.output, o) + " " +
         operand_text(op.input, o) + reloc_text(o));
}
void RecordingGenerator::gen_store(const StoreOperation& op, const InstructionOperands& o) {
    line(std::string("store ") + store_kind_name(op.kind) + " " + operand_text(op.value, o) + " " +
         std::to_string(static_cast<std::int16_t>(o.imm16)) + "(r" + std::to_string(o.rs) + ")" + reloc_text(o));
}
void RecordingGenerator::gen_function_begin(const std::string& name, std::size_t index) {
    line("begin " + name + " " + std::to_string(index));
}
void RecordingGenerator::gen_function_end() { line("end"); }
void RecordingGenerator::gen_call_lookup(std::uint32_t target) { line("call_lookup " + hex8(target)); }
void RecordingGenerator::gen_call_register(unsigned reg) { line("call_register r" + std::to_string(reg)); }
void RecordingGenerator::gen_call_reference(const SymbolContext&, std::uint16_t section, std::size_t symbol,
                                            std::uint32_t offset) {
    char b[64];
    std::snprintf(b, sizeof b, "call_reference s%u i%zu +0x%X", static_cast<unsigned>(section), symbol, offset);
    line(b);
}
void RecordingGenerator::gen_call_function(const SymbolContext&, std::size_t index) {
    line("call_function " + std::to_string(index));
}
void RecordingGenerator::gen_call_named(const std::string& name) { line("call_named " + name); }
void RecordingGenerator::gen_goto(const std::string& label) { line("goto " + label); }
void RecordingGenerator::gen_label(const std::string& label) { line("label " + label); }
void RecordingGenerator::gen_jump_table_addend(const JumpTableInfo&, unsigned reg) {
    line("jump_table_addend r" + std::to_string(reg));
}
void RecordingGenerator::gen_branch_condition(const BranchOperation& op, const InstructionOperands& o) {
    line(std::string("branch ") + binary_kind_name(op.comparison) + " " + operand_text(op.operands[0], o) + " " +
         operand_text(op.operands[1], o));
}
void RecordingGenerator::gen_branch_close() { line("branch_close"); }
void RecordingGenerator::gen_switch(const SymbolContext&, const JumpTableInfo& table, unsigned reg) {
    line("switch r" + std::to_string(reg) + " " + hex8(table.vram));
}
void RecordingGenerator::gen_switch_case(std::size_t index, const std::string& label) {
    line("switch_case " + std::to_string(index) + " " + label);
}
void RecordingGenerator::gen_switch_error(std::uint32_t vram, std::uint32_t table_vram) {
    line("switch_error " + hex8(vram) + " " + hex8(table_vram));
}
void RecordingGenerator::gen_switch_close() { line("switch_close"); }
void RecordingGenerator::gen_return(const SymbolContext&, std::size_t) { line("return"); }
void RecordingGenerator::gen_check_fr(unsigned fpr) { line("check_fr f" + std::to_string(fpr)); }
void RecordingGenerator::gen_check_nan(unsigned fpr, bool is_double) {
    line("check_nan f" + std::to_string(fpr) + (is_double ? " d" : " s"));
}
void RecordingGenerator::gen_status_read(unsigned reg) { line("status_read r" + std::to_string(reg)); }
void RecordingGenerator::gen_status_write(unsigned reg) { line("status_write r" + std::to_string(reg)); }
void RecordingGenerator::gen_fpu_control_read(unsigned reg) { line("fpu_control_read r" + std::to_string(reg)); }
void RecordingGenerator::gen_fpu_control_write(unsigned reg) { line("fpu_control_write r" + std::to_string(reg)); }
void RecordingGenerator::gen_muldiv(InstrId id, unsigned rs, unsigned rt) {
    line(std::string("muldiv ") + instr_name(id) + " r" + std::to_string(rs) + " r" + std::to_string(rt));
}
void RecordingGenerator::gen_syscall(std::uint32_t vram) { line("syscall " + hex8(vram)); }
void RecordingGenerator::gen_break(std::uint32_t vram) { line("break " + hex8(vram)); }
void RecordingGenerator::gen_end_reached(std::uint32_t end_vram) { line("end_reached " + hex8(end_vram)); }
void RecordingGenerator::gen_pause_self() { line("pause_self"); }
void RecordingGenerator::gen_trigger_event(std::uint32_t index) { line("trigger_event " + std::to_string(index)); }
void RecordingGenerator::gen_comment(const std::string& comment) {
    if (record_comments) line("// " + comment);
}

}  // namespace N64Kestro::harness
