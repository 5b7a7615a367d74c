#pragma once
// A CPU harness for the display-list walk: guest memory held like the
// runtime's (host-order words), a list assembler, a state that keeps only what
// the walk uses, and a microcode database recognising one made-up microcode as
// a chosen family, so a test gives that family its own handlers.
#include <xxhash.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "display_list_interpreter.h"
#include "interpreter_state.h"

namespace Vexa::testing {

class WalkState final : public InterpreterState {
public:
    void setup(const InterpreterStateSetup&) override {}
    void resetRSP() override {}
    void rdpSetColorImage(uint8_t, uint8_t, uint16_t, uint32_t) override {}
    void rdpSetOtherMode(uint32_t, uint32_t) override {}
    void rdpFillRect(int32_t, int32_t, int32_t, int32_t) override {}
    void beginTiming() override {}
    void fullSync() override {}
    void endTiming() override {}
    void raiseSPInterrupt() override {}
    void raiseDPInterrupt() override {}
    void updateScreen(const VI&, bool) override {}
    void updateMultisampling() override {}
    uint64_t lastWorkloadId() const override { return 0; }
    uint64_t lastPresentId() const override { return 0; }
};

using Command = std::pair<uint32_t, uint32_t>;

// Guest memory with an interpreter and its state over it. The microcode's text
// and data segments (16 bytes each at kText and kData) hold pseudo-random words.
class WalkHarness {
public:
    static constexpr uint32_t kText = 0x1000;
    static constexpr uint32_t kData = 0x2000;

    WalkHarness(uint32_t size, uint32_t family, GBIFamilySetup setup) : memory(size) {
        uint32_t x = 777;
        for (uint32_t i = kText; i < kData + 0x1000; i += 4) {
            x = x * 1664525u + 1013904223u;
            writeWord(i, x);
        }
        descriptor_ = {"harness", family, false, false, false, false, false};
        database_.text = {{0x10, XXH3_64bits(&memory[kText], 0x10), {&descriptor_}}};
        database_.data = {{0x10, XXH3_64bits(&memory[kData], 0x10), {&descriptor_}}};
        std::array<GBIFamilySetup, 12> setups{};
        setups[family] = setup;
        interpreter = std::make_unique<DisplayListInterpreter>(GBICatalog(database_, nullptr, setups));
        state.rdram = RDRAM(memory.data(), memory.size());
        interpreter->setState(&state);
    }

    void writeWord(uint32_t address, uint32_t value) { std::memcpy(&memory[address], &value, 4); }
    uint32_t readWord(uint32_t address) const {
        uint32_t value = 0;
        std::memcpy(&value, &memory[address], 4);
        return value;
    }
    // Guest bytes in the console's order (guest byte i is host byte i ^ 3).
    void writeBytes(uint32_t address, const void* bytes, size_t size) {
        for (size_t i = 0; i < size; ++i) memory[(address + i) ^ 3] = static_cast<const uint8_t*>(bytes)[i];
    }
    // Assembles commands from `address` on; returns the address after them.
    uint32_t put(uint32_t address, std::initializer_list<Command> commands) {
        for (const Command& command : commands) {
            writeWord(address, command.first);
            writeWord(address + 4, command.second);
            address += 8;
        }
        return address;
    }
    // One graphics task: the microcode selected at its start, then the list.
    void task(uint32_t address, uint32_t text = kText) {
        interpreter->selectMicrocode(text, kData, true);
        interpreter->processDisplayList(memory.data(), address);
    }

    std::vector<uint8_t> memory;
    WalkState state;
    std::unique_ptr<DisplayListInterpreter> interpreter;

private:
    MicrocodeDescriptor descriptor_{};
    MicrocodeDatabase database_;
};

} // namespace Vexa::testing
