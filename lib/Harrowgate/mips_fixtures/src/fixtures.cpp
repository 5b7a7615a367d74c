#include <cstdio>
#include <memory>
#include <regex>
#include <sstream>

#include "mips_fixtures/fixtures.h"

namespace mips_fixtures {

bool available() { return MIPS_FIXTURES_AVAILABLE != 0; }

std::filesystem::path elf_path(const std::string& fixture) {
    return std::filesystem::path(MIPS_FIXTURES_OUT) / (fixture + ".elf");
}

std::filesystem::path kernels_folder() { return MIPS_FIXTURES_KERNELS; }

ConvertedMod load_fixture(const std::string& fixture, const ConvertOptions& options) {
    const char* description = fixture == "asm" ? "kernels_asm.mod" : "kernels.mod";
    return convert(ElfFile::load(elf_path(fixture)), ModDescription::load(kernels_folder() / description), options);
}

std::string readelf_program() { return MIPS_FIXTURES_READELF; }
std::string objdump_program() { return MIPS_FIXTURES_OBJDUMP; }
std::string run_command(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    if (!pipe) return out;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get())) out.append(buffer, n);
    return out;
}

std::map<std::uint32_t, std::uint32_t> objdump_section_words(const std::string& fixture, const std::string& section) {
    std::istringstream lines(run_command(objdump_program() + " -s -j " + section + " " + elf_path(fixture).string()));
    std::map<std::uint32_t, std::uint32_t> words;
    const std::regex line_re(R"(^ ([0-9a-f]{8}) ((?:[0-9a-f]{8} ?){1,4}).*$)");
    std::smatch m;
    for (std::string line; std::getline(lines, line);) {
        if (!std::regex_match(line, m, line_re)) continue;
        auto address = static_cast<std::uint32_t>(std::stoul(m[1], nullptr, 16));
        std::istringstream ws(m[2].str());
        for (std::string w; ws >> w; address += 4) words[address] = static_cast<std::uint32_t>(std::stoul(w, nullptr, 16));
    }
    return words;
}

std::string qemu_kernels_command() {
    const std::string qemu = MIPS_FIXTURES_QEMU;
    if (qemu.empty()) return "";
    return qemu + " " + (std::filesystem::path(MIPS_FIXTURES_OUT) / "kernels_qemu").string();
}

}  // namespace mips_fixtures
