#pragma once
// The translation front end: turns one MIPS function of a mod into generator
// operations. It decodes the function's words, finds every branch target and
// jump table, and walks the instructions in order, handling delay slots,
// likely branches, calls, returns, jump tables and relocations. What it
// cannot translate it reports on the standard streams ("[Info] " notes and
// tail-call notes on stdout, everything else on stderr) and returns false.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <vector>

#include "N64Kestro/generator.h"

namespace N64Kestro {

bool translate_function(Generator& generator, const SymbolContext& context, std::size_t function_index, std::ostream& text,
                        std::vector<std::vector<std::uint32_t>>& static_functions, bool tag_as_reference);

enum class JalTargetResult {
    Found,
    InsideSectionWithoutFunction,  // inside the section, but no function starts there
    Ambiguous,                     // several candidates in sections that are not relocatable
    NotFound,
};
struct JalTarget {
    JalTargetResult result = JalTargetResult::NotFound;
    std::size_t function_index = 0;
};

// The function a jal from section `section_index` reaches at `target`.
JalTarget find_jal_target(const SymbolContext& context, std::uint16_t section_index, std::uint32_t target);

// The name a function goes by in messages: its export name, else
// "mod_func_" and its index.
std::string function_display_name(const SymbolContext& context, std::size_t function_index);

}  // namespace N64Kestro
