#pragma once
// The live generator: turns the front end's operations into native x86-64
// code while mods load, one native function with the TranslatedFunc
// signature per MIPS function, all in one code block.
#include <cstddef>
#include <memory>
#include <string>

#include "N64Kestro/generator.h"

namespace N64Kestro {

struct LiveGeneratorState;  // the working state, inside the generator's code

class LiveGenerator final : public Generator {
public:
    LiveGenerator(std::size_t function_count, const LiveGeneratorInputs& inputs);
    ~LiveGenerator();
    LiveGenerator(const LiveGenerator&) = delete;
    LiveGenerator& operator=(const LiveGenerator&) = delete;

    // Links the block and hands it over. Good only when no operation failed
    // and every internal call found its function.
    LiveGeneratorOutput finish();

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
    void gen_comment(const std::string& text) override;
    void gen_end_reached(std::uint32_t end_vram) override;

    bool failed() const { return failed_; }

private:
    void emit_function_begin(const std::string& name, std::size_t function_index);
    void emit_function_end();
    // After an operation that may have written guest register `reg`.
    void stack_pointer_written(unsigned reg);

    LiveGeneratorInputs inputs_;
    std::unique_ptr<LiveGeneratorState> state_;
    bool failed_ = false;
};

// Translates every function of a mod into one block with a live generator:
// the output, good only when every function translated.
LiveGeneratorOutput live_translate_mod(const SymbolContext& context, const LiveGeneratorInputs& inputs);

}  // namespace N64Kestro
