// A random MIPS program made from the input's bytes, run translated and on
// the reference interpreter of the decoder's operations: any difference in
// registers or data memory is a finding. The program's listing and what
// differed go to standard error.
#include <cstdio>
#include <cstdlib>

#include "N64Kestro/testing/differential.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    N64Kestro::harness::Choices choices(data, size);
    const N64Kestro::harness::RandomProgram program = N64Kestro::harness::make_random_program(choices);
    const N64Kestro::harness::DifferentialOutcome outcome = N64Kestro::harness::run_differential(program);
    if (!outcome.same) {
        std::fprintf(stderr, "%s", outcome.report.c_str());
        std::abort();
    }
    return 0;
}
