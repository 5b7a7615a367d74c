#pragma once
// One microcode family's command set: a handler per opcode, the two start
// handlers, the constants the RSP needs and the flags of the recognised build.
#include <array>
#include <cstdint>
#include <unordered_map>

namespace Vexa {

class InterpreterState;

// Runs one command. `command` points at the current 8-byte command; a handler
// may advance it over words it consumed, set it 8 bytes before a jump target,
// or set it to null to end the list.
using GBIHandler = void (*)(InterpreterState* state, const uint32_t*& command);
using GBIStateHandler = void (*)(InterpreterState* state);

struct GBI {
    uint32_t family = 0;  // 0 until set up
    GBIStateHandler taskStartHandler = nullptr;
    GBIStateHandler microcodeLoadHandler = nullptr;
    std::array<GBIHandler, 256> handlers{};
    std::unordered_map<uint32_t, uint32_t> constants;
    bool lx = false;
    bool noN = false;
    bool rej = false;
    bool hBuild = false;
    bool pointLighting = false;

    uint32_t constant(uint32_t key) const {
        const auto it = constants.find(key);
        return it == constants.end() ? 0 : it->second;
    }
};

}  // namespace Vexa
