#pragma once
// A generator that records every call as one text line, so that a test's
// expected walk is a short text. Comments are left out unless asked for.
#include <string>

#include "N64Kestro/generator.h"

namespace N64Kestro::harness {

// The names of the operation records' enumerations, as the tables give them.
const char* operand_kind_name(OperandKind k);
const char* unary_kind_name(UnaryKind k);
const char* binary_kind_name(BinaryKind k);
const char* store_kind_name(StoreKind k);
inline constexpr std::size_t kOperandKindCount = 26, kUnaryKindCount = 41, kBinaryKindCount = 47, kStoreKindCount = 10;

class RecordingGenerator final : public Generator {
public:
    std::string text;
    bool record_comments = false;

    void gen_binary(const BinaryOperation& op, const InstructionOperands& operands) override;
    void gen_unary(const UnaryOperation& op, const InstructionOperands& operands) override;
    void gen_store(const StoreOperation& op, const InstructionOperands& operands) override;
    void gen_function_begin(const std::string& name, std::size_t function_index) override;
    void gen_function_end() override;
    void gen_call_lookup(std::uint32_t target_vram) override;
    void gen_call_register(unsigned reg) override;
    void gen_call_reference(const SymbolContext& context, std::uint16_t section_index, std::size_t symbol_index,
                            std::uint32_t target_offset) override;
    void gen_call_function(const SymbolContext& context, std::size_t function_index) override;
    void gen_call_named(const std::string& name) override;
    void gen_goto(const std::string& label) override;
    void gen_label(const std::string& label) override;
    void gen_jump_table_addend(const JumpTableInfo& table, unsigned reg) override;
    void gen_branch_condition(const BranchOperation& op, const InstructionOperands& operands) override;
    void gen_branch_close() override;
    void gen_switch(const SymbolContext& context, const JumpTableInfo& table, unsigned reg) override;
    void gen_switch_case(std::size_t case_index, const std::string& label) override;
    void gen_switch_error(std::uint32_t instruction_vram, std::uint32_t table_vram) override;
    void gen_switch_close() override;
    void gen_return(const SymbolContext& context, std::size_t function_index) override;
    void gen_check_fr(unsigned fpr) override;
    void gen_check_nan(unsigned fpr, bool is_double) override;
    void gen_status_read(unsigned reg) override;
    void gen_status_write(unsigned reg) override;
    void gen_fpu_control_read(unsigned reg) override;
    void gen_fpu_control_write(unsigned reg) override;
    void gen_muldiv(InstrId id, unsigned rs, unsigned rt) override;
    void gen_syscall(std::uint32_t instruction_vram) override;
    void gen_break(std::uint32_t instruction_vram) override;
    void gen_pause_self() override;
    void gen_trigger_event(std::uint32_t event_index) override;
    void gen_comment(const std::string& comment) override;
    void gen_end_reached(std::uint32_t end_vram) override;

private:
    void line(const std::string& l) { text += l + "\n"; }
};

// An operand as a recorded walk shows it: "r4", "f2.s", "-8", "hi", ...
std::string operand_text(OperandKind k, const InstructionOperands& ops);

}  // namespace N64Kestro::harness
