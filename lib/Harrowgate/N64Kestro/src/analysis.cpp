#include "N64Kestro/analysis.h"

#include <algorithm>
#include <cstdio>

namespace N64Kestro {

namespace {

constexpr unsigned kGp = 28, kSp = 29, kRa = 31;

// A stack word for an lw or sw through $sp; false for an offset the tracking
// cannot follow.
RegisterTrack* stack_word(std::vector<RegisterTrack>& stack, std::int32_t offset, const char* what) {
    if (offset % 4 != 0) {
        std::fprintf(stderr, "Invalid alignment on offset for %s: %d\n", what, offset);
        return nullptr;
    }
    if (offset < 0) {
        std::fprintf(stderr, "Negative offset for %s: %d\n", what, offset);
        return nullptr;
    }
    const std::size_t index = static_cast<std::size_t>(offset) / 4;
    if (stack.size() <= index) stack.resize(index + 1);
    return &stack[index];
}

// The big-endian word at an image offset, or nothing past the image.
std::optional<std::uint32_t> image_word(const std::vector<std::uint8_t>& rom, std::uint64_t offset) {
    if (offset > rom.size() || rom.size() - offset < 4) return std::nullopt;
    const std::uint8_t* p = rom.data() + offset;
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Where a linked address lies: the section whose range holds it (the given
// section first) and its offset in the code image.
struct Located {
    std::uint16_t section = 0;
    bool in_section = false;  // inside a section's bytes or its zero-filled part
    bool in_image = false;    // inside a section's bytes
    std::uint64_t image_offset = 0;
};

Located locate(const SymbolContext& context, std::uint16_t preferred, std::uint32_t address) {
    const auto at = [&](std::size_t i) {
        const SymbolSection& s = context.sections[i];
        Located l;
        if (address < s.vram || address - s.vram >= std::uint64_t{s.size} + s.bss_size) return l;
        l.section = static_cast<std::uint16_t>(i);
        l.in_section = true;
        l.in_image = address - s.vram < s.size;
        l.image_offset = std::uint64_t{s.image_offset} + (address - s.vram);
        return l;
    };
    if (preferred < context.sections.size()) {
        if (const Located l = at(preferred); l.in_section) return l;
    }
    for (std::size_t i = 0; i < context.sections.size(); i++) {
        if (const Located l = at(i); l.in_section) return l;
    }
    Located none;
    none.section = preferred;
    // A section of unknown extent (a game section translated again) holds
    // its read-only data behind its code in the image, as the game was linked.
    if (preferred < context.sections.size() && context.sections[preferred].size == 0) {
        const SymbolSection& s = context.sections[preferred];
        if (address >= s.vram) {
            none.image_offset = std::uint64_t{s.image_offset} + (address - s.vram);
            none.in_image = none.image_offset < context.rom.size();
        }
    }
    return none;
}

// A register loaded from a table whose words are no code addresses of the
// function is a call through a table of function addresses when the table is
// one: its first word starts a function of the mod, or a relocation there
// names a function outside the mod, or the table lies in a zero-filled part
// (filled while the mod runs, which only data can be).
bool calls_through_function_table(const SymbolContext& context, const Located& at, std::uint32_t table_vram,
                                  const std::optional<std::uint32_t>& first_word) {
    if (!at.in_section) return false;
    if (!at.in_image) return true;
    if (first_word && context.functions_by_vram.count(*first_word)) return true;
    for (const SymbolReloc& r : context.sections[at.section].relocs) {
        if (r.address == table_vram && r.type == 2 && r.reference_symbol) return true;
    }
    return false;
}

}  // namespace

bool analyze_instruction(const Instruction& instr, std::vector<JumpTableInfo>& tables, RegisterTrack (&regs)[32],
                         std::vector<RegisterTrack>& stack, bool section_has_got) {
    const unsigned rd = instr.rd(), rs = instr.rs(), rt = instr.rt();
    // A copy of a register's record, taken before the destination changes.
    auto copy_to = [&](unsigned dst, const RegisterTrack& src) { regs[dst] = src; };

    switch (instr.id) {
    case InstrId::lui:
        regs[rt] = {};
        regs[rt].upper = static_cast<std::uint32_t>(instr.imm16()) << 16;
        regs[rt].has_upper = true;
        break;
    case InstrId::addiu: {
        const RegisterTrack src = regs[rs];
        copy_to(rt, src);
        if (regs[rt].has_addiu) {
            regs[rt] = {};
        } else {
            regs[rt].addiu_immediate = instr.simm16();
            regs[rt].has_addiu = true;
        }
        break;
    }
    case InstrId::lw:
        if (rs == kSp) {
            RegisterTrack* word = stack_word(stack, instr.simm16(), "lw from stack");
            if (!word) return false;
            copy_to(rt, *word);
        } else {
            const RegisterTrack base = regs[rs];
            RegisterTrack loaded;
            if (base.has_upper && base.has_addend) {
                const bool zero_offset = instr.imm16() == 0;
                if (zero_offset || !base.has_addiu) {
                    loaded.table_address = zero_offset ? base.upper + static_cast<std::uint32_t>(base.addiu_immediate)
                                                       : base.upper + static_cast<std::uint32_t>(instr.simm16());
                    loaded.entry_lw_vram = instr.vram;
                    loaded.entry_addend_reg = base.addend_reg;
                    loaded.entry_addu_vram = base.addu_vram;
                    loaded.has_entry = true;
                }
            } else if (base.from_got && base.has_addend) {
                loaded.table_address = instr.imm16();
                loaded.entry_lw_vram = instr.vram;
                loaded.entry_addend_reg = base.addend_reg;
                loaded.entry_addu_vram = base.addu_vram;
                loaded.got_offset = base.got_offset;
                loaded.has_got_entry = true;
            } else if (section_has_got && rs == kGp) {
                loaded.from_got = true;
                loaded.got_offset = instr.imm16();
            }
            regs[rt] = loaded;
        }
        break;
    case InstrId::sw:
        if (rs == kSp) {
            RegisterTrack* word = stack_word(stack, instr.simm16(), "sw to stack");
            if (!word) return false;
            *word = regs[rt];
        }
        break;
    case InstrId::addu: {
        const RegisterTrack a = regs[rs], b = regs[rt];
        auto with_addend = [&](const RegisterTrack& base, unsigned other) {
            RegisterTrack r = base;
            r.addu_vram = instr.vram;
            r.addend_reg = static_cast<std::uint8_t>(other);
            r.has_addend = true;
            regs[rd] = r;
        };
        if (a.from_got != b.from_got) {
            a.from_got ? with_addend(a, rt) : with_addend(b, rs);
        } else if ((rs == kGp || rt == kGp) && a.has_got_entry != b.has_got_entry) {
            regs[rd] = rs == kGp ? b : a;
        } else if (a.has_upper != b.has_upper) {
            a.has_upper ? with_addend(a, rt) : with_addend(b, rs);
        } else if (rs == 0) {
            regs[rd] = b;
        } else if (rt == 0) {
            regs[rd] = a;
        } else {
            regs[rd] = {};
        }
        break;
    }
    case InstrId::or_:
    case InstrId::daddu: {
        const RegisterTrack a = regs[rs], b = regs[rt];
        regs[rd] = rs == 0 ? b : rt == 0 ? a : RegisterTrack{};
        break;
    }
    case InstrId::jr: {
        if (rs == kRa) break;
        const RegisterTrack& r = regs[rs];
        if (r.has_entry || r.has_got_entry) {
            JumpTableInfo table;
            table.vram = r.table_address;
            table.addend_reg = r.entry_addend_reg;
            table.lw_vram = r.entry_lw_vram;
            table.addu_vram = r.entry_addu_vram;
            table.jr_vram = instr.vram;
            if (!r.has_entry) table.got_offset = r.got_offset;
            tables.push_back(std::move(table));
        }
        break;
    }
    default:
        if (instr.writes_rd()) regs[rd] = {};
        if (instr.writes_rt()) regs[rt] = {};
        break;
    }
    // Register 0 stays zero whatever was written to it.
    regs[0] = {};
    return true;
}

bool analyze_function(const SymbolContext& context, const SymbolFunction& function,
                      const std::vector<Instruction>& instructions, std::vector<JumpTableInfo>& tables) {
    RegisterTrack regs[32] = {};
    std::vector<RegisterTrack> stack;
    const SymbolSection& section = context.sections.at(function.section_index);
    const bool has_got = section.got_ram_addr.has_value();

    for (const Instruction& instr : instructions) {
        if (!analyze_instruction(instr, tables, regs, stack, has_got)) return false;
    }

    // Offsets in the image of addresses of this function's section.
    const std::int64_t to_image = std::int64_t{function.image_offset} - function.vram;
    if (has_got) {
        for (JumpTableInfo& table : tables) {
            if (!table.got_offset) continue;
            const auto word =
                image_word(context.rom, static_cast<std::uint64_t>(to_image + *section.got_ram_addr + *table.got_offset));
            table.vram += word.value_or(0) + section.vram;
        }
    }

    std::sort(tables.begin(), tables.end(), [](const auto& a, const auto& b) { return a.vram < b.vram; });

    const std::uint32_t end_of_function = function.vram + 4 * static_cast<std::uint32_t>(instructions.size());
    const auto in_function = [&](std::uint32_t target) {
        return target >= function.vram && target < end_of_function && target % 4 == 0;
    };
    std::vector<JumpTableInfo> found;
    for (std::size_t t = 0; t < tables.size(); t++) {
        JumpTableInfo& table = tables[t];
        const std::uint64_t end = t + 1 < tables.size() ? tables[t + 1].vram : 0xFFFFFFFFull;
        // The table's words come from the section whose linked range holds
        // it, wherever that section's bytes lie in the image.
        const Located at = locate(context, function.section_index, table.vram);
        table.section_index = at.section;
        table.rom = static_cast<std::uint32_t>(at.image_offset);
        std::optional<std::uint32_t> first;
        for (std::uint64_t address = table.vram; address < end; address += 4) {
            const Located word_at = locate(context, function.section_index, static_cast<std::uint32_t>(address));
            if (!word_at.in_image || word_at.section != at.section) break;
            const auto word = image_word(context.rom, word_at.image_offset);
            if (!word) break;
            std::uint32_t target = *word;
            if (has_got && table.got_offset) target += *section.got_ram_addr;
            if (!first) first = target;
            if (!in_function(target)) break;
            table.entries.push_back(target);
        }
        if (table.entries.empty() && calls_through_function_table(context, at, table.vram, first)) {
            // The jr is an indirect tail call through a table of function
            // addresses, not a multi-way branch.
            continue;
        }
        if (table.entries.empty()) {
            std::printf("Failed to determine size of jump table at 0x%08X for instruction at 0x%08X\n", table.vram,
                        table.jr_vram);
            std::fflush(stdout);
            return false;
        }
        found.push_back(std::move(table));
    }
    tables = std::move(found);
    return true;
}

}  // namespace N64Kestro
