// A settings file as the player (or a damaged disk) may leave it: loaded into
// a config with an option of every type, then written back.
#include "fuzz_support.h"
#include "kestro/game_registry.h"
#include "kestroui/config/config.h"

namespace {

kestro::config::Config make_config() {
    kestro::config::Config config("Graphics", "graphics", true);
    config.add_enum_option("api_option", "Graphics API", "",
                           {{0, "Auto", "Auto"}, {1, "D3D12", "D3D12"}, {2, "Vulkan", "Vulkan"}}, 0, false);
    config.add_number_option("rr_manual_value", "Manual Framerate", "", 20.0, 360.0, 1.0, 0, false, 60.0, false);
    config.add_number_option("gamma", "Gamma", "", 0.5, 3.0, 0.1, 1, false, 1.0, false);
    config.add_percent_option("main_volume", "Main Volume", "", 100.0, false);
    config.add_bool_option("developer_mode", "Developer", "", false, true);
    config.add_string_option("note", "Note", "", "", false);
    return config;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        kestro::set_app_folder(velmoran_fuzz::scratch_folder());
        return true;
    }();
    (void)ready;
    kestro::config::Config config = make_config();
    // Inputs of even length are the file itself; those of odd length are its
    // backup, with the file gone (the fallback of an interrupted write).
    std::filesystem::path backup = config.get_file_path();
    backup += ".bak";
    const bool as_backup = size % 2 == 1;
    std::error_code ec;
    std::filesystem::remove(as_backup ? config.get_file_path() : backup, ec);
    velmoran_fuzz::write_file(as_backup ? backup : config.get_file_path(), data, size);
    if (config.load_config()) config.save_config();
    return 0;
}
