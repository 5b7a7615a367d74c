#include "mips_fixtures/fixtures.h"

namespace mips_fixtures {

bool available() { return MIPS_FIXTURES_AVAILABLE != 0; }

std::filesystem::path elf_path(const std::string& fixture) {
    return std::filesystem::path(MIPS_FIXTURES_OUT) / (fixture + ".elf");
}

std::filesystem::path kernels_folder() { return MIPS_FIXTURES_KERNELS; }

ConvertedMod load_fixture(const std::string& fixture) {
    const char* description = fixture == "asm" ? "kernels_asm.mod" : "kernels.mod";
    return convert(ElfFile::load(elf_path(fixture)), ModDescription::load(kernels_folder() / description));
}

std::string readelf_program() { return MIPS_FIXTURES_READELF; }
std::string objdump_program() { return MIPS_FIXTURES_OBJDUMP; }

} // namespace mips_fixtures
