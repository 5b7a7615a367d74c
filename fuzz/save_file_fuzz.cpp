// A save file of any contents (and length) loaded into the save memory.
#include "fuzz_support.h"
#include "kestro/game_registry.h"
#include "kestro/runtime_state.h"
#include "kestro/saves.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        kestro::set_app_folder(velmoran_fuzz::scratch_folder());
        kestro::set_save_type(2);
        kestro::start_game("fuzz.game", "");
        return kestro::saves_start(nullptr) == kestro::SavesStart::Started;
    }();
    if (!ready) std::abort();
    velmoran_fuzz::write_file(kestro::get_save_file_path(), data, size);
    kestro::save_file_load();
    return 0;
}
