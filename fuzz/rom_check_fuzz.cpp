// The ROM check as `--rom` and the launcher run it: the picked file is read,
// handed to the archive reader when it does not start like a ROM, put in
// big-endian order and compared with the game's hash.
#include "fuzz_support.h"
#include "kestro/game_registry.h"
#include "kestro/rom.h"
#include "rom_archives.h"

namespace {

constexpr const char* kGameId = "fuzz.game";

bool set_up() {
    kestro::set_app_folder(velmoran_fuzz::scratch_folder() / "app");
    kestro::GameEntry entry;
    entry.rom_hash = 0x0123456789ABCDEFull;
    entry.internal_name = "MARROW VALE";
    entry.display_name = "Fuzz";
    entry.game_id = kGameId;
    entry.mod_game_id = "fuzz";
    kestro::register_game(entry);
    kestro::set_rom_loader_callback(&velmoran::load_rom_from_archive);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = set_up();
    (void)ready;
    const std::filesystem::path file = velmoran_fuzz::scratch_folder() / "picked.rom";
    velmoran_fuzz::write_file(file, data, size);
    const kestro::RomCheckResult result = kestro::select_rom_for_game(file, kGameId);
    if (result == kestro::RomCheckResult::UnknownGame) std::abort();
    return 0;
}
