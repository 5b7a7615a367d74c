// The archive reader: any bytes handed over as a zip or 7z archive.
#include "fuzz_support.h"
#include "rom_archives.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> rom = velmoran::load_rom_from_archive({data, size});
    // Whatever comes back is an entry that starts like a ROM.
    if (!rom.empty() && rom.size() < 64) std::abort();
    return 0;
}
