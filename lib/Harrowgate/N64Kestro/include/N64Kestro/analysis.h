#pragma once
// Function analysis: finds a function's jump tables (multi-way branches that
// compiled code implements as a table of code addresses, loaded with `lw` and
// entered with `jr`) by tracking, instruction by instruction in address order
// and without following branches, what each general register and each word of
// the stack frame holds, then reads the tables' entries from the code image.
#include <cstdint>
#include <optional>
#include <vector>

#include "N64Kestro/decoder.h"
#include "kestro/mod_symbols.h"

namespace N64Kestro {

// What is known of one register or stack word; all zero means nothing.
struct RegisterTrack {
    std::uint32_t upper = 0;  // lui immediate << 16
    std::int32_t addiu_immediate = 0;
    std::uint32_t addu_vram = 0;  // the addu that added an index
    std::uint8_t addend_reg = 0;  // the register that addu added
    std::uint8_t reserved[3] = {};
    std::uint32_t got_offset = 0;  // a GOT entry loaded through $gp
    bool has_upper = false;
    bool has_addiu = false;
    bool has_addend = false;
    bool from_got = false;
    std::uint32_t entry_lw_vram = 0;  // the lw that loaded a table entry
    std::uint32_t entry_addu_vram = 0;
    std::uint32_t table_address = 0;
    std::uint8_t entry_addend_reg = 0;
    bool has_entry = false;      // holds an entry of a table at a known address
    bool has_got_entry = false;  // likewise, for a table addressed through the GOT
    std::uint8_t reserved2 = 0;
};

struct JumpTableInfo {
    std::uint32_t vram = 0;
    std::uint8_t addend_reg = 0;
    std::uint32_t rom = 0;  // offset of the table in the code image
    std::uint32_t lw_vram = 0;
    std::uint32_t addu_vram = 0;
    std::uint32_t jr_vram = 0;
    std::uint16_t section_index = 0;
    std::optional<std::uint32_t> got_offset;
    std::vector<std::uint32_t> entries;
};

// One step of the tracking; false (with a message on stderr) for a stack
// access the tracking cannot follow.
bool analyze_instruction(const Instruction& instr, std::vector<JumpTableInfo>& tables, RegisterTrack (&regs)[32],
                         std::vector<RegisterTrack>& stack, bool section_has_got);

// Finds every jump table of the function, sorted by address, with its entry
// targets read from the context's code image.
bool analyze_function(const SymbolContext& context, const SymbolFunction& function,
                      const std::vector<Instruction>& instructions, std::vector<JumpTableInfo>& tables);

}  // namespace N64Kestro
