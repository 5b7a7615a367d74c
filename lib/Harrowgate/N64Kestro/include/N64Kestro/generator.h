#pragma once
// The code generator the translation front end drives: it never emits code
// itself but walks a function's instructions and calls these operations. The
// live generator turns them into native code while mods load; tests record
// them as text.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "N64Kestro/analysis.h"
#include "N64Kestro/operations.h"
#include "kestro/cpu_context.h"
#include "kestro/errors.h"
#include "kestro/mod_symbols.h"

namespace N64Kestro {

// The operations, in slot order. Objects are never destroyed through it.
class Generator {
public:
    virtual void gen_binary(const BinaryOperation& op, const InstructionOperands& operands) = 0;
    virtual void gen_unary(const UnaryOperation& op, const InstructionOperands& operands) = 0;
    virtual void gen_store(const StoreOperation& op, const InstructionOperands& operands) = 0;
    virtual void gen_function_begin(const std::string& name, std::size_t function_index) = 0;
    virtual void gen_function_end() = 0;
    // Whatever function the runtime finds at the vram.
    virtual void gen_call_lookup(std::uint32_t target_vram) = 0;
    virtual void gen_call_register(unsigned reg) = 0;
    // A function outside the code block (a game function or an import),
    // resolved after translation.
    virtual void gen_call_reference(const SymbolContext& context, std::uint16_t section_index, std::size_t symbol_index,
                                    std::uint32_t target_offset) = 0;
    virtual void gen_call_function(const SymbolContext& context, std::size_t function_index) = 0;
    virtual void gen_call_named(const std::string& name) = 0;
    virtual void gen_goto(const std::string& label) = 0;
    virtual void gen_label(const std::string& label) = 0;
    virtual void gen_jump_table_addend(const JumpTableInfo& table, unsigned reg) = 0;
    // Opens a block that runs only when the condition holds.
    virtual void gen_branch_condition(const BranchOperation& op, const InstructionOperands& operands) = 0;
    virtual void gen_branch_close() = 0;
    virtual void gen_switch(const SymbolContext& context, const JumpTableInfo& table, unsigned reg) = 0;
    virtual void gen_switch_case(std::size_t case_index, const std::string& label) = 0;
    virtual void gen_switch_error(std::uint32_t instruction_vram, std::uint32_t table_vram) = 0;
    virtual void gen_switch_close() = 0;
    virtual void gen_return(const SymbolContext& context, std::size_t function_index) = 0;
    virtual void gen_check_fr(unsigned fpr) = 0;
    virtual void gen_check_nan(unsigned fpr, bool is_double) = 0;
    virtual void gen_status_read(unsigned reg) = 0;
    virtual void gen_status_write(unsigned reg) = 0;
    virtual void gen_fpu_control_read(unsigned reg) = 0;
    virtual void gen_fpu_control_write(unsigned reg) = 0;
    virtual void gen_muldiv(InstrId id, unsigned rs, unsigned rt) = 0;
    virtual void gen_syscall(std::uint32_t instruction_vram) = 0;
    virtual void gen_break(std::uint32_t instruction_vram) = 0;
    // The function jumps to itself: an idle loop.
    virtual void gen_pause_self() = 0;
    virtual void gen_trigger_event(std::uint32_t event_index) = 0;
    virtual void gen_comment(const std::string& text) = 0;
    // Execution ran past the function's last instruction with no function
    // following it in its section: a fatal report naming the function.
    virtual void gen_end_reached(std::uint32_t end_vram) = 0;

protected:
    ~Generator() = default;
};

// The services and tables that live-translated code calls; every function is
// called from generated code with the platform's C calling convention.
struct LiveGeneratorInputs {
    std::uint32_t base_event_index = 0;  // added to every local event index
    void (*cop0_status_write)(kestro::GuestCpuContext* ctx, std::uint64_t value) = nullptr;
    std::uint64_t (*cop0_status_read)(kestro::GuestCpuContext* ctx) = nullptr;
    void (*switch_error)(const char* function, std::uint32_t vram, std::uint32_t table_vram) = nullptr;
    void (*do_break)(std::uint32_t vram) = nullptr;
    void (*function_end_error)(const char* function, std::uint32_t end_vram) = kestro::function_end_error;
    kestro::TranslatedFunc* (*get_function)(std::uint32_t vram) = nullptr;
    void (*syscall_service)(std::uint8_t* rdram, kestro::GuestCpuContext* ctx, std::uint32_t vram) = nullptr;
    void (*pause_self_service)(std::uint8_t* rdram) = nullptr;
    void (*trigger_event)(std::uint8_t* rdram, kestro::GuestCpuContext* ctx, std::uint32_t event_index) = nullptr;
    const std::uint32_t* reference_section_addresses = nullptr;  // the game sections' load addresses
    const std::uint32_t* section_addresses = nullptr;            // the mod's sections' load addresses
    void (*run_hook)(std::uint8_t* rdram, kestro::GuestCpuContext* ctx, std::size_t hook_slot) = nullptr;
    std::unordered_map<std::size_t, std::size_t> entry_hook_slots;   // function index -> hook slot
    std::unordered_map<std::size_t, std::size_t> return_hook_slots;  // function index -> hook slot
    // When not empty, element s (its low 16 bits, signed) replaces section s
    // where a jump table of a relocatable section is addressed.
    std::vector<std::uint64_t> section_index_remap;
};

// A call site to point at its target later. The code calls through an
// 8-byte slot in writable memory that the output owns, so pointing a site
// never writes executable pages; `site` is the slot's address.
struct ReferenceCallSite {
    std::uint64_t key = 0;  // section index in bits 0-15, target offset in bits 32-63
    std::uint64_t site = 0;
};

// What a live generator produces: the code block and everything it points to.
struct LiveGeneratorOutput {
    bool good = false;
    std::vector<std::unique_ptr<char[]>> strings;             // names handed to switch_error
    std::vector<std::unique_ptr<const void*[]>> jump_tables;  // native addresses the switches index
    void* code = nullptr;
    std::uint64_t code_size = 0;
    std::vector<kestro::TranslatedFunc*> functions;  // by function index
    std::vector<ReferenceCallSite> reference_sites;
    std::unordered_multimap<std::size_t, std::uint64_t> import_sites;  // import index -> call site
    std::vector<std::unique_ptr<const void*>> call_slots;              // what the sites call through
    std::uint64_t executable_offset = 0;
    // Frees the code block; the rest goes with the record.
    std::shared_ptr<void> code_owner;
    // The unwind records of the block's functions, registered with the
    // unwinder so that exceptions pass translated frames; removed first.
    std::shared_ptr<void> unwind_owner;
};

// The reference call sites: how many, the key of one, and pointing one at
// its target. Until pointed, a site reports a call of nothing and ends the
// program.
std::size_t live_output_reference_count(const LiveGeneratorOutput& output);
std::uint64_t live_output_reference_key(const LiveGeneratorOutput& output, std::size_t index);
void live_output_set_reference(LiveGeneratorOutput& output, std::size_t index, kestro::TranslatedFunc* target);
// Points every call site of an import at the function.
void live_output_set_import(LiveGeneratorOutput& output, std::size_t import_index, kestro::TranslatedFunc* target);

// A small block of code that calls `function` with the caller's rdram and
// context and a constant third argument (a calling mod's index): an entry
// with the TranslatedFunc signature.
struct ExecutableCode {
    std::shared_ptr<void> block;  // frees the code
    kestro::TranslatedFunc* entry = nullptr;
};
ExecutableCode make_export_trampoline(void (*function)(std::uint8_t* rdram, kestro::GuestCpuContext* ctx,
                                                       std::uint64_t constant),
                                      std::uint64_t constant);
void executable_code_release(ExecutableCode& code);

// Translates one function through the front end with any generator. The
// mod system passes true for `tag_as_reference`. `static_functions` collects,
// per section, the vrams called where no function starts.
bool live_translate_function(Generator& generator, const SymbolContext& context, std::size_t function_index,
                             std::ostream& text, std::vector<std::vector<std::uint32_t>>& static_functions,
                             bool tag_as_reference);

}  // namespace N64Kestro
