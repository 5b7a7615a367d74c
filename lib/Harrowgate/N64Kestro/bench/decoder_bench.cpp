// Decoding a mebibyte of real kernel code against capstone decoding the same
// words in the same run. Goal: no slower than capstone.
#include <benchmark/benchmark.h>
#include <capstone/capstone.h>

#include <cstring>
#include <vector>

#include "N64Kestro/decoder.h"
#include "mips_fixtures/fixtures.h"
#include "velmoran_bench/goal.h"

namespace {

// The C kernels' code repeated to 1 MiB, as big-endian bytes.
std::vector<std::uint8_t> kernel_code() {
    std::vector<std::uint8_t> code;
    if (!mips_fixtures::available()) return code;
    const auto mod = mips_fixtures::load_fixture("c_O2");
    for (const auto& s : mod.elf.sections) {
        if (s.name == ".text") {
            while (code.size() < (1u << 20)) code.insert(code.end(), s.bytes.begin(), s.bytes.end());
        }
    }
    code.resize(1u << 20);
    return code;
}

void BM_DecodeKernelCode(benchmark::State& state) {
    const std::vector<std::uint8_t> code = kernel_code();
    if (code.empty()) {
        state.SkipWithError("no MIPS toolchain");
        return;
    }
    N64Kestro::disable_decoder_pseudos();
    csh handle;
    cs_open(CS_ARCH_MIPS, static_cast<cs_mode>(CS_MODE_MIPS3 | CS_MODE_MIPS64 | CS_MODE_BIG_ENDIAN), &handle);
    cs_insn* insn = cs_malloc(handle);
    velmoran_bench::measure_against(
        state, 1.0,
        [&] {
            unsigned sum = 0;
            for (std::size_t i = 0; i < code.size(); i += 4) {
                const std::uint32_t word = (std::uint32_t{code[i]} << 24) | (std::uint32_t{code[i + 1]} << 16) |
                                           (std::uint32_t{code[i + 2]} << 8) | code[i + 3];
                const N64Kestro::Instruction in = N64Kestro::decode(word, 0x81000000u + static_cast<std::uint32_t>(i));
                sum += static_cast<unsigned>(in.id) + in.rt();
            }
            benchmark::DoNotOptimize(sum);
        },
        [&] {
            unsigned sum = 0;
            const std::uint8_t* p = code.data();
            std::size_t size = code.size();
            std::uint64_t address = 0x81000000u;
            while (size > 0) {
                if (!cs_disasm_iter(handle, &p, &size, &address, insn)) {
                    p += 4;
                    size -= 4;
                    address += 4;
                    continue;
                }
                sum += insn->id;
            }
            benchmark::DoNotOptimize(sum);
        },
        1);
    cs_free(insn, 1);
    cs_close(&handle);
}
VELMORAN_GOAL_BENCHMARK(BM_DecodeKernelCode);

}  // namespace
