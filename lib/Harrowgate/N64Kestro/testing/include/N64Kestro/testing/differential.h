#pragma once
// The translator's differential check: random MIPS programs (integer and
// 64-bit arithmetic, shifts, multiplies and divides, loads and stores with
// the unaligned forms, forward and likely branches with their delay slots,
// loops back to a function's first instruction, calls and tail calls to
// lower and higher addresses) run once translated and once on a small
// reference interpreter of the decoder's operations; both must leave the same
// registers and the same data memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kestro/mod_symbols.h"

namespace N64Kestro::harness {

// The choices a program is made of: first the given bytes (so a fuzzer's
// input steers them), then a generator seeded from them.
class Choices {
public:
    explicit Choices(std::uint64_t seed) : state_(seed) {}
    Choices(const std::uint8_t* data, std::size_t size);
    // A value in [0, n), n > 0.
    std::uint32_t below(std::uint32_t n);
    bool chance(unsigned percent) { return below(100) < percent; }
    std::uint64_t bits64();

private:
    std::uint64_t next();
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0, used_ = 0;
    std::uint64_t state_ = 0;
};

// The guest data buffer the programs read and write, and the register that
// points into it.
inline constexpr std::uint32_t kDataBase = 0x80400000u;
inline constexpr std::uint32_t kDataSize = 512;

struct RandomProgram {
    SymbolContext ctx;               // one section at 0x81000000 with its code image
    std::size_t entry = 0;           // the function the run starts in
    std::uint64_t regs[32]{};        // the registers at the start
    std::vector<std::uint8_t> data;  // the data buffer at the start (guest byte order)
    std::string listing;             // the functions, one instruction a line
};

RandomProgram make_random_program(Choices& choices);

struct DifferentialOutcome {
    bool same = false;
    std::string report;  // what differed, with the program's listing
};

// Runs the program both ways and compares every register but ra (which the
// translated code never writes) and the data buffer.
DifferentialOutcome run_differential(const RandomProgram& program);

}  // namespace N64Kestro::harness
