#include "N64Kestro/translate.h"

#include <cstdio>
#include <ostream>
#include <set>
#include <string>

namespace N64Kestro {

namespace {

constexpr unsigned kRa = 31;
constexpr std::uint16_t kLastSectionNumber = 65500;  // above it: the special target sections

template <typename... Args>
std::string format(const char* fmt, Args... args) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, fmt, args...);
    return buffer;
}

std::string label_for(std::uint32_t vram) { return format("L_%08X", vram); }

bool is_float_register(OperandKind k) {
    switch (k) {
    case OperandKind::FdSingle:
    case OperandKind::FsSingle:
    case OperandKind::FtSingle:
    case OperandKind::FdDouble:
    case OperandKind::FsDouble:
    case OperandKind::FtDouble:
    case OperandKind::FdWord:
    case OperandKind::FsWord:
    case OperandKind::FtWord:
    case OperandKind::FdWordHigh:
    case OperandKind::FsWordHigh:
    case OperandKind::FtWordHigh:
    case OperandKind::FdRaw64:
    case OperandKind::FsRaw64:
    case OperandKind::FtRaw64: return true;
    default: return false;
    }
}

// The floating register an operand kind names.
unsigned float_register(OperandKind k, const InstructionOperands& ops) {
    switch (k) {
    case OperandKind::FdSingle:
    case OperandKind::FdDouble:
    case OperandKind::FdWord:
    case OperandKind::FdWordHigh:
    case OperandKind::FdRaw64: return ops.fd;
    case OperandKind::FsSingle:
    case OperandKind::FsDouble:
    case OperandKind::FsWord:
    case OperandKind::FsWordHigh:
    case OperandKind::FsRaw64: return ops.fs;
    default: return ops.ft;
    }
}

bool is_single(OperandKind k) {
    return k == OperandKind::FdSingle || k == OperandKind::FsSingle || k == OperandKind::FtSingle;
}
bool is_double(OperandKind k) {
    return k == OperandKind::FdDouble || k == OperandKind::FsDouble || k == OperandKind::FtDouble;
}

bool is_muldiv(InstrId id) {
    switch (id) {
    case InstrId::mult:
    case InstrId::multu:
    case InstrId::dmult:
    case InstrId::dmultu:
    case InstrId::div:
    case InstrId::divu:
    case InstrId::ddiv:
    case InstrId::ddivu: return true;
    default: return false;
    }
}

// The relocation an instruction carries, as the front end reads it.
struct AppliedReloc {
    bool present = false;           // a relocation sits on this instruction
    std::uint16_t raw_section = 0;  // its target section as the file gave it
    bool has_symbol_index = false;
    std::uint32_t symbol_index = 0;
};

class FunctionTranslator {
public:
    FunctionTranslator(Generator& gen, const SymbolContext& ctx, std::size_t index, std::ostream& text,
                       std::vector<std::vector<std::uint32_t>>& statics, bool tag_as_reference)
        : gen_(gen),
          ctx_(ctx),
          index_(index),
          func_(ctx.functions.at(index)),
          text_(text),
          statics_(statics),
          tag_(tag_as_reference),
          name_(function_display_name(ctx, index)),
          relocs_(ctx.sections.at(func_.section_index).relocs) {}

    bool translate_function();

private:
    bool translate_instruction(std::size_t i, bool emit_link_label, std::size_t reloc_index, bool& is_likely, bool& links);
    bool emit_delay_slot(std::size_t i, std::size_t reloc_index);
    bool emit_jal_call(std::size_t i, std::uint32_t target, bool tail_call, const AppliedReloc& reloc,
                       const InstructionOperands& ops, std::size_t reloc_index, bool& links);
    bool emit_register_call(std::size_t i, unsigned reg, std::size_t reloc_index, bool links);
    bool emit_branch_to(std::size_t i, std::uint32_t target, const AppliedReloc& reloc, const InstructionOperands& ops,
                        std::size_t reloc_index, bool& links);
    void emit_after_goto(bool links) {
        if (links) gen_.gen_goto(format("after_%zu", link_counter_));
    }
    bool end_reachable() const;
    void emit_end();
    bool has_next(std::size_t i) const { return i + 1 < instrs_.size(); }
    bool inside(std::uint32_t vram) const { return vram >= func_.vram && vram - func_.vram < 4 * func_.words.size(); }
    bool function_starts_at(std::uint32_t vram) const { return ctx_.functions_by_vram.count(vram) != 0; }
    bool section_relocatable(std::uint16_t section) const {
        if (ctx_.all_sections_relocatable) return true;
        return section < ctx_.sections.size() && ctx_.sections[section].relocatable;
    }
    AppliedReloc read_reloc(std::uint32_t vram, std::size_t reloc_index, InstructionOperands& ops) const;
    std::string comment_for(const Instruction& in) const;

    Generator& gen_;
    const SymbolContext& ctx_;
    std::size_t index_;
    const SymbolFunction& func_;
    std::ostream& text_;
    std::vector<std::vector<std::uint32_t>>& statics_;
    bool tag_;
    std::string name_;
    const std::vector<SymbolReloc>& relocs_;

    std::vector<Instruction> instrs_;
    std::set<std::uint32_t> branch_targets_;
    std::vector<JumpTableInfo> tables_;
    std::set<std::uint32_t> table_loads_;
    std::size_t skip_counter_ = 0;
    std::size_t link_counter_ = 0;
    bool delay_slot_branch_ = false;
};

std::string FunctionTranslator::comment_for(const Instruction& in) const {
    std::string text = in.disassemble();
    if (in.is_branch() || in.id == InstrId::j) {
        const std::uint32_t target = in.id == InstrId::j ? in.jump_target() : in.branch_target();
        const std::string shown = format("0x%x", target);
        const auto at = text.rfind(shown);
        if (at != std::string::npos) text.replace(at, shown.size(), label_for(target));
    }
    return format("0x%08X: %s", in.vram, text.c_str());
}

AppliedReloc FunctionTranslator::read_reloc(std::uint32_t vram, std::size_t reloc_index, InstructionOperands& ops) const {
    AppliedReloc applied;
    if (reloc_index >= relocs_.size() || relocs_[reloc_index].address != vram) return applied;
    const SymbolReloc& r = relocs_[reloc_index];
    applied.present = true;
    applied.raw_section = r.target_section;
    if (!r.reference_symbol && (r.target_section == AbsoluteSectionIndex || !section_relocatable(r.target_section))) {
        return applied;  // the instruction's own immediate stands
    }
    std::uint16_t section = r.target_section;
    if (r.reference_symbol && (r.type == 4 || r.type == 5 || r.type == 6)) {
        applied.has_symbol_index = true;
        applied.symbol_index = r.symbol_index;
    }
    const auto replaced = ctx_.section_index_replacements.find(section);
    if (replaced != ctx_.section_index_replacements.end()) section = replaced->second;
    ops.reloc_tag_as_reference = applied.has_symbol_index && tag_;
    ops.reloc_type = r.type;
    ops.reloc_section_index = section;
    ops.reloc_target_offset = r.target_offset;
    return applied;
}

bool FunctionTranslator::emit_delay_slot(std::size_t i, std::size_t reloc_index) {
    if (!has_next(i)) return true;
    const Instruction& slot = instrs_[i + 1];
    // The console leaves a branch in a delay slot undefined and compilers
    // never emit one; following it would recurse once per branch.
    if (slot.is_branch() || slot.is_jump()) {
        std::fprintf(stderr, "Branch in delay slot in %s at 0x%08X\n", name_.c_str(), slot.vram);
        delay_slot_branch_ = true;
        return false;
    }
    if (reloc_index < relocs_.size() && relocs_[reloc_index].address < slot.vram && reloc_index + 1 < relocs_.size()) {
        reloc_index++;
    }
    bool likely = false, links = false;
    const bool ok = translate_instruction(i + 1, false, reloc_index, likely, links);
    return ok;
}

bool FunctionTranslator::emit_jal_call(std::size_t i, std::uint32_t target, bool tail_call, const AppliedReloc& reloc,
                                       const InstructionOperands& ops, std::size_t reloc_index, bool& links) {
    if (reloc.present && reloc.raw_section == EventSectionIndex) {
        links = !tail_call;
        emit_delay_slot(i, reloc_index);
        gen_.gen_trigger_event(reloc.symbol_index);
        emit_after_goto(links);
        return true;
    }
    // Decide the call first, so that a refused one emits nothing.
    enum class Call { Function, Named, Lookup, Reference } call = Call::Lookup;
    std::size_t callee = 0;
    std::string named;
    if (!reloc.has_symbol_index) {
        if (!ctx_.calls_through_lookup) {
            const std::uint16_t section =
                reloc.present && reloc.raw_section < kLastSectionNumber ? reloc.raw_section : func_.section_index;
            const JalTarget found = find_jal_target(ctx_, section, target);
            switch (found.result) {
            case JalTargetResult::Found:
                call = Call::Function;
                callee = found.function_index;
                break;
            case JalTargetResult::InsideSectionWithoutFunction:
                call = Call::Named;
                named = format("static_%u_%08X", static_cast<unsigned>(section), target);
                if (statics_.size() <= section) statics_.resize(section + 1);
                statics_[section].push_back(target);
                break;
            case JalTargetResult::Ambiguous:
                std::fprintf(stderr, "[Info] Ambiguous jal target 0x%08X in function %s, falling back to function lookup\n",
                             target, name_.c_str());
                call = Call::Lookup;
                break;
            case JalTargetResult::NotFound:
                std::fprintf(stderr, "No function found for jal target: 0x%08X\n", target);
                return false;
            }
        }
    } else {
        if (ops.reloc_type != 4) {
            std::fprintf(stderr, "Unsupported reloc type %u on jal instruction in %s\n",
                         static_cast<unsigned>(ops.reloc_type), name_.c_str());
            return false;
        }
        call = Call::Reference;
    }

    links = !tail_call;
    emit_delay_slot(i, reloc_index);
    switch (call) {
    case Call::Function: gen_.gen_call_function(ctx_, callee); break;
    case Call::Named: gen_.gen_call_named(named); break;
    case Call::Lookup: gen_.gen_call_lookup(target); break;
    case Call::Reference:
        gen_.gen_call_reference(ctx_, static_cast<std::uint16_t>(ops.reloc_section_index), reloc.symbol_index,
                                ops.reloc_target_offset);
        break;
    }
    emit_after_goto(links);
    return true;
}

bool FunctionTranslator::emit_register_call(std::size_t i, unsigned reg, std::size_t reloc_index, bool links) {
    emit_delay_slot(i, reloc_index);
    gen_.gen_call_register(reg);
    emit_after_goto(links);
    return true;
}

bool FunctionTranslator::emit_branch_to(std::size_t i, std::uint32_t target, const AppliedReloc& reloc,
                                        const InstructionOperands& ops, std::size_t reloc_index, bool& links) {
    if (!inside(target)) {
        if (function_starts_at(target)) {
            std::printf("Tail call in %s to 0x%08X\n", name_.c_str(), target);
            std::fflush(stdout);
            if (!emit_jal_call(i, target, true, reloc, ops, reloc_index, links)) return false;
            gen_.gen_return(ctx_, index_);
            return true;
        }
        std::fprintf(stderr, "[Warn] Function %s is branching outside of the function (to 0x%08X)\n", name_.c_str(), target);
    }
    emit_delay_slot(i, reloc_index);
    gen_.gen_goto(label_for(target));
    return true;
}

bool FunctionTranslator::translate_instruction(std::size_t i, bool emit_link_label, std::size_t reloc_index, bool& is_likely,
                                               bool& links) {
    Instruction in = instrs_[i];
    const std::uint32_t vram = in.vram;
    is_likely = false;
    links = false;

    if (const auto hook = func_.text_hooks.find(static_cast<std::int32_t>(i)); hook != func_.text_hooks.end()) {
        text_ << "    " << hook->second << "\n";
    }
    gen_.gen_comment(comment_for(in));

    // The register then holds the entry's address, which gen_switch expects.
    if (table_loads_.count(vram)) in.id = InstrId::addiu;

    InstructionOperands ops;
    ops.rd = in.rd();
    ops.rs = in.rs();
    ops.rt = in.rt();
    ops.sa = in.sa();
    ops.fd = in.fd();
    ops.fs = in.fs();
    ops.ft = in.ft();
    ops.cop1_cs = in.fs();
    ops.imm16 = in.imm16();
    const AppliedReloc reloc = read_reloc(vram, reloc_index, ops);

    bool handled = true;
    switch (in.id) {
    case InstrId::j:
    case InstrId::b: {
        const std::uint32_t target = in.id == InstrId::j ? in.jump_target() : in.branch_target();
        if (target == vram) {
            gen_.gen_pause_self();
        } else if (!inside(target)) {
            // A jump whose relocation names an import, an event or a game
            // function is a tail call to it, wherever its placeholder points.
            const bool reference = reloc.has_symbol_index || (reloc.present && reloc.raw_section == EventSectionIndex);
            if (!function_starts_at(target) && !reference) {
                std::fprintf(stderr, "Unhandled branch in %s at 0x%08X to 0x%08X\n", name_.c_str(), vram, target);
                return false;
            }
            std::printf("[Info] Tail call in %s to 0x%08X\n", name_.c_str(), target);
            std::fflush(stdout);
            if (!emit_jal_call(i, target, true, reloc, ops, reloc_index, links)) return false;
            gen_.gen_return(ctx_, index_);
        } else {
            emit_delay_slot(i, reloc_index);
            gen_.gen_goto(label_for(target));
        }
        break;
    }
    case InstrId::jal:
        if (!emit_jal_call(i, in.jump_target(), false, reloc, ops, reloc_index, links)) return false;
        break;
    case InstrId::jr: {
        const unsigned rs = in.rs();
        if (rs == kRa) {
            emit_delay_slot(i, reloc_index);
            gen_.gen_return(ctx_, index_);
            break;
        }
        const JumpTableInfo* table = nullptr;
        for (const auto& t : tables_) {
            if (t.jr_vram == vram) table = &t;
        }
        if (table) {
            emit_delay_slot(i, reloc_index);
            gen_.gen_switch(ctx_, *table, rs);
            for (std::size_t e = 0; e < table->entries.size(); e++) {
                gen_.gen_switch_case(e, label_for(table->entries[e]));
            }
            gen_.gen_switch_error(vram, table->vram);
            gen_.gen_switch_close();
        } else {
            std::printf("[Info] Indirect tail call in %s\n", name_.c_str());
            std::fflush(stdout);
            emit_register_call(i, rs, reloc_index, false);
            gen_.gen_return(ctx_, index_);
        }
        break;
    }
    case InstrId::jalr:
        if (in.rd() != kRa) {
            std::fprintf(stderr, "Invalid return address reg for jalr: f%u\n", static_cast<unsigned>(in.rd()));
            return false;
        }
        links = true;
        emit_register_call(i, in.rs(), reloc_index, true);
        break;
    case InstrId::syscall:
        gen_.gen_syscall(vram);
        gen_.gen_return(ctx_, index_);
        break;
    case InstrId::break_: gen_.gen_break(vram); break;
    case InstrId::nop: break;
    case InstrId::mfc0:
    case InstrId::mtc0:
        if (in.rd() != 12) {
            std::fprintf(stderr, "Unhandled cop0 register in %s: %u\n", in.name(), static_cast<unsigned>(in.rd()));
            return false;
        }
        in.id == InstrId::mfc0 ? gen_.gen_status_read(in.rt()) : gen_.gen_status_write(in.rt());
        break;
    case InstrId::cfc1:
    case InstrId::ctc1:
        if (in.fs() != 31) {
            std::fprintf(stderr, "Invalid FP control register for %s: %u\n", in.name(), static_cast<unsigned>(in.fs()));
            return false;
        }
        in.id == InstrId::cfc1 ? gen_.gen_fpu_control_read(in.rt()) : gen_.gen_fpu_control_write(in.rt());
        break;
    default:
        if (is_muldiv(in.id)) {
            gen_.gen_muldiv(in.id, in.rs(), in.rt());
        } else {
            handled = false;
        }
        break;
    }

    if (!handled) {
        if (in.id == InstrId::add || in.id == InstrId::addu) {
            for (const auto& t : tables_) {
                if (t.addu_vram == vram) gen_.gen_jump_table_addend(t, t.addend_reg);
            }
        }
        if (const auto b = binary_operations().find(in.id); b != binary_operations().end()) {
            const BinaryOperation& op = b->second;
            if (op.check_fr) {
                if (is_float_register(op.output)) gen_.gen_check_fr(float_register(op.output, ops));
                for (const OperandKind k : op.operands) {
                    if (is_float_register(k)) gen_.gen_check_fr(float_register(k, ops));
                }
            }
            if (op.check_nan) {
                for (const OperandKind k : op.operands) {
                    if (is_single(k) || is_double(k)) gen_.gen_check_nan(float_register(k, ops), is_double(k));
                }
            }
            gen_.gen_binary(op, ops);
        } else if (const auto u = unary_operations().find(in.id); u != unary_operations().end()) {
            const UnaryOperation& op = u->second;
            if (op.check_fr) {
                if (is_float_register(op.output)) gen_.gen_check_fr(float_register(op.output, ops));
                if (is_float_register(op.input)) gen_.gen_check_fr(float_register(op.input, ops));
            }
            if (op.check_nan && (is_single(op.input) || is_double(op.input))) {
                gen_.gen_check_nan(float_register(op.input, ops), is_double(op.input));
            }
            gen_.gen_unary(op, ops);
        } else if (const auto br = branch_operations().find(in.id); br != branch_operations().end()) {
            const BranchOperation& op = br->second;
            gen_.gen_branch_condition(op, ops);
            if (op.link) {
                if (!emit_jal_call(i, in.branch_target(), false, reloc, ops, reloc_index, links)) return false;
            } else if (!emit_branch_to(i, in.branch_target(), reloc, ops, reloc_index, links)) {
                return false;
            }
            gen_.gen_branch_close();
            is_likely = op.likely;
        } else if (const auto s = store_operations().find(in.id); s != store_operations().end()) {
            if (s->second.kind == StoreKind::StoreFprDoubleword) gen_.gen_check_fr(ops.ft);
            gen_.gen_store(s->second, ops);
        } else {
            std::fprintf(stderr, "Unhandled instruction: %s\n", in.disassemble().c_str());
            return false;
        }
    }

    if (emit_link_label) gen_.gen_label(format("after_%zu", link_counter_));
    return !delay_slot_branch_;
}

bool FunctionTranslator::translate_function() {
    gen_.gen_function_begin(name_, index_);
    if (ctx_.trace_mode) text_ << "    TRACE_ENTRY()\n";
    if (const auto hook = func_.text_hooks.find(-1); hook != func_.text_hooks.end()) {
        text_ << "    " << hook->second << "\n";
    }

    for (std::size_t i = 0; i < func_.words.size(); i++) {
        const Instruction in = decode(__builtin_bswap32(func_.words[i]), func_.vram + 4 * static_cast<std::uint32_t>(i));
        // Only targets inside the function are labels: a jump elsewhere is a
        // tail call or an error, never a place in this function's code.
        if (in.is_branch() && inside(in.branch_target())) branch_targets_.insert(in.branch_target());
        if (in.id == InstrId::j && inside(in.jump_target())) branch_targets_.insert(in.jump_target());
        instrs_.push_back(in);
    }

    if (!analyze_function(ctx_, func_, instrs_, tables_)) {
        std::fprintf(stderr, "Failed to analyze %s\n", name_.c_str());
        text_.clear();
        return false;
    }
    for (const auto& t : tables_) {
        table_loads_.insert(t.lw_vram);
        branch_targets_.insert(t.entries.begin(), t.entries.end());
    }

    auto next_target = branch_targets_.begin();
    std::size_t reloc_index = 0;
    bool previous_likely = false, previous_links = false;
    for (std::size_t i = 0; i < instrs_.size(); i++) {
        const std::uint32_t vram = instrs_[i].vram;
        if (previous_likely) gen_.gen_goto(format("skip_%zu", skip_counter_));
        // A label goes exactly at its instruction. A target between two
        // instructions (a table entry that is no word address) gets none, so
        // the jumps to it leave the function failed.
        while (next_target != branch_targets_.end() && *next_target < vram) ++next_target;
        if (next_target != branch_targets_.end() && *next_target == vram) {
            gen_.gen_label(label_for(*next_target));
            ++next_target;
        }
        while (reloc_index + 1 < relocs_.size() && relocs_[reloc_index].address < vram) reloc_index++;

        bool likely = false, links = false;
        if (!translate_instruction(i, previous_links, reloc_index, likely, links)) {
            std::fprintf(stderr, "Error in kestroiling %s, clearing output file\n", name_.c_str());
            text_.clear();
            return false;
        }
        if (previous_likely) gen_.gen_label(format("skip_%zu", skip_counter_++));
        if (previous_links) link_counter_++;
        previous_likely = likely;
        previous_links = links;
    }
    if (end_reachable()) emit_end();
    gen_.gen_function_end();
    return true;
}

// Whether execution can run on past the last instruction: unless the last
// instruction, or the one before it with the last as its delay slot, leaves
// the function for good. A delay slot that is also a branch target runs on.
bool FunctionTranslator::end_reachable() const {
    const auto leaves = [&](const Instruction& in) {
        switch (in.id) {
        case InstrId::jr:
        case InstrId::syscall: return true;
        case InstrId::j:
        case InstrId::b: return (in.id == InstrId::j ? in.jump_target() : in.branch_target()) != in.vram;
        default: return false;
        }
    };
    const std::size_t n = instrs_.size();
    if (n >= 1 && leaves(instrs_[n - 1])) return false;
    return !(n >= 2 && leaves(instrs_[n - 2]) && !branch_targets_.count(instrs_[n - 1].vram));
}

// Past the last instruction the console runs into whatever follows: the next
// function of the section, entered as a tail call, or nothing the mod knows.
void FunctionTranslator::emit_end() {
    const std::uint32_t end = func_.vram + 4 * static_cast<std::uint32_t>(instrs_.size());
    if (const auto at = ctx_.functions_by_vram.find(end); at != ctx_.functions_by_vram.end()) {
        for (const std::size_t next : at->second) {
            if (ctx_.functions[next].section_index != func_.section_index) continue;
            gen_.gen_call_function(ctx_, next);
            gen_.gen_return(ctx_, index_);
            return;
        }
    }
    std::fprintf(stderr, "[Warn] Function %s can run past its end (0x%08X)\n", name_.c_str(), end);
    gen_.gen_end_reached(end);
}

}  // namespace

std::string function_display_name(const SymbolContext& context, std::size_t function_index) {
    const std::string& name = context.functions.at(function_index).name;
    return name.empty() ? "mod_func_" + std::to_string(function_index) : name;
}

JalTarget find_jal_target(const SymbolContext& context, std::uint16_t section_index, std::uint32_t target) {
    // Candidates in sections that are not relocatable; kept per call.
    thread_local std::vector<std::size_t> collected;
    collected.clear();
    if (const auto at = context.functions_by_vram.find(target); at != context.functions_by_vram.end()) {
        for (const std::size_t index : at->second) {
            const SymbolFunction& f = context.functions[index];
            const bool candidate = !f.words.empty() || (f.vram >= 0x8F000000u && f.vram <= 0x8FFFFFFFu);
            if (!candidate) continue;
            if (f.section_index == section_index) return {JalTargetResult::Found, index};
            const bool relocatable = context.all_sections_relocatable || (f.section_index < context.sections.size() &&
                                                                          context.sections[f.section_index].relocatable);
            if (!relocatable) collected.push_back(index);
        }
    }
    if (section_index < context.sections.size()) {
        const SymbolSection& s = context.sections[section_index];
        if (target >= s.vram && target - s.vram < s.size) return {JalTargetResult::InsideSectionWithoutFunction, 0};
    }
    if (collected.size() == 1) return {JalTargetResult::Found, collected[0]};
    return {collected.empty() ? JalTargetResult::NotFound : JalTargetResult::Ambiguous, 0};
}

bool translate_function(Generator& generator, const SymbolContext& context, std::size_t function_index, std::ostream& text,
                        std::vector<std::vector<std::uint32_t>>& static_functions, bool tag_as_reference) {
    return FunctionTranslator(generator, context, function_index, text, static_functions, tag_as_reference)
        .translate_function();
}

bool live_translate_function(Generator& generator, const SymbolContext& context, std::size_t function_index,
                             std::ostream& text, std::vector<std::vector<std::uint32_t>>& static_functions,
                             bool tag_as_reference) {
    return translate_function(generator, context, function_index, text, static_functions, tag_as_reference);
}

}  // namespace N64Kestro
