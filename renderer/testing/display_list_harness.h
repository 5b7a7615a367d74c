#pragma once
// A CPU harness for the display-list walk: guest memory held like the
// runtime's (host-order words), a list assembler, the program's state over that
// memory, and a microcode database recognising one made-up microcode as
// a chosen family, so a test gives that family its own handlers.
#include <xxhash.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "display_list_interpreter.h"
#include "gbi_catalog.h"
#include "interpreter_state.h"
#include "matrix.h"

namespace Vexa::testing {

// The program's state, counting its flushes.
class WalkState final : public InterpreterState {
public:
    void flush() override {
        ++flushCount;
        InterpreterState::flush();
    }
    uint64_t flushCount = 0;
};

using Command = std::pair<uint32_t, uint32_t>;

// Guest values written the way the console stores them into memory held as
// host-order words (halfword address XOR 2, byte address XOR 3).
inline void writeHalf(std::vector<uint8_t>& memory, uint32_t address, uint16_t value) {
    std::memcpy(&memory[address ^ 2], &value, 2);
}
inline void writeByte(std::vector<uint8_t>& memory, uint32_t address, uint8_t value) { memory[address ^ 3] = value; }
inline void writeHostWord(std::vector<uint8_t>& memory, uint32_t address, uint32_t value) {
    std::memcpy(&memory[address], &value, 4);
}
// A 4x4 matrix in the console's 16.16 layout: sixteen integer halves, then
// sixteen fractions.
inline void putMatrix(std::vector<uint8_t>& memory, uint32_t address, const Float4x4& matrix) {
    for (uint32_t i = 0; i < 16; ++i) {
        const auto fixed = static_cast<uint32_t>(static_cast<int32_t>(std::lround(matrix.m[i / 4][i % 4] * 65536.0)));
        writeHalf(memory, address + i * 2, static_cast<uint16_t>(fixed >> 16));
        writeHalf(memory, address + 32 + i * 2, static_cast<uint16_t>(fixed));
    }
}
// A 4x4 matrix of floats as stored (host-order words).
inline void putFloatMatrix(std::vector<uint8_t>& memory, uint32_t address, const Float4x4& matrix) {
    std::memcpy(&memory[address], matrix.m, 64);
}
// A standard 16-byte vertex.
struct Vertex {
    int16_t x, y, z;
    int16_t s, t;
    uint8_t r, g, b, a;
};
inline void putVertices(std::vector<uint8_t>& memory, uint32_t address, std::initializer_list<Vertex> vertices) {
    for (const Vertex& v : vertices) {
        writeHalf(memory, address, static_cast<uint16_t>(v.x));
        writeHalf(memory, address + 2, static_cast<uint16_t>(v.y));
        writeHalf(memory, address + 4, static_cast<uint16_t>(v.z));
        writeHalf(memory, address + 8, static_cast<uint16_t>(v.s));
        writeHalf(memory, address + 10, static_cast<uint16_t>(v.t));
        writeByte(memory, address + 12, v.r);
        writeByte(memory, address + 13, v.g);
        writeByte(memory, address + 14, v.b);
        writeByte(memory, address + 15, v.a);
        address += 16;
    }
}

// Guest memory with an interpreter and its state over it. Microcode i's text
// and data segments (16 bytes each at kText + i x 0x100 and kData + i x 0x100)
// hold pseudo-random words; the database recognises each as its family.
class WalkHarness {
public:
    static constexpr uint32_t kText = 0x1000;
    static constexpr uint32_t kData = 0x2000;

    // One microcode of `family` whose command set is `setup` alone.
    WalkHarness(uint32_t size, uint32_t family, GBIFamilySetup setup) : memory(size) {
        std::array<GBIFamilySetup, 12> setups{};
        setups[family] = setup;
        build({family}, nullptr, setups);
    }
    // Microcodes of the given families with the program's command sets.
    WalkHarness(uint32_t size, std::initializer_list<uint32_t> families) : memory(size) {
        build(families, &GBI_RDP::setup, standardFamilySetups());
    }
    static constexpr uint32_t text(uint32_t microcode) { return kText + microcode * 0x100; }
    static constexpr uint32_t data(uint32_t microcode) { return kData + microcode * 0x100; }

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
    void task(uint32_t address, uint32_t text = kText, uint32_t data = kData) {
        interpreter->selectMicrocode(text, data, true);
        interpreter->processDisplayList(memory.data(), address);
    }

    std::vector<uint8_t> memory;
    WalkState state;
    std::unique_ptr<DisplayListInterpreter> interpreter;

private:
    void build(std::initializer_list<uint32_t> families, GBIFamilySetup common,
               const std::array<GBIFamilySetup, 12>& setups) {
        uint32_t x = 777;
        for (uint32_t i = kText; i < kData + 0x1000; i += 4) {
            x = x * 1664525u + 1013904223u;
            writeWord(i, x);
        }
        descriptors_.reserve(families.size());
        uint32_t index = 0;
        for (uint32_t family : families) {
            descriptors_.push_back({"harness", family, false, false, false, false, false});
            database_.text.push_back({0x10, XXH3_64bits(&memory[text(index)], 0x10), {&descriptors_.back()}});
            database_.data.push_back({0x10, XXH3_64bits(&memory[data(index)], 0x10), {&descriptors_.back()}});
            ++index;
        }
        interpreter = std::make_unique<DisplayListInterpreter>(GBICatalog(database_, common, setups));
        state.rdram = RDRAM(memory.data(), memory.size());
        interpreter->setState(&state);
    }

    std::vector<MicrocodeDescriptor> descriptors_;
    MicrocodeDatabase database_;
};

}  // namespace Vexa::testing
