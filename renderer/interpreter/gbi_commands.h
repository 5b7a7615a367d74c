#pragma once
// What the command handlers share: bit fields of the command words and the
// check that the commands a handler reads after its own lie in guest memory.
#include <cstdint>

#include "interpreter_state.h"

namespace Vexa {

// Bits `low` to `low + count - 1` of a word.
constexpr uint32_t field(uint32_t word, uint32_t low, uint32_t count) { return (word >> low) & ((1u << count) - 1); }

// Whether the `count` commands after `command` lie inside guest memory.
inline bool followingCommandsInside(const InterpreterState* state, const uint32_t* command, uint32_t count) {
    const auto offset = reinterpret_cast<const uint8_t*>(command) - state->rdram.base();
    return offset >= 0 && state->rdram.contains(static_cast<uint64_t>(offset) + 8, uint64_t{count} * 8);
}

}  // namespace Vexa
