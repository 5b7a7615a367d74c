#include "frame_generation_options.h"

#include <cstdint>
#include <map>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "frame_generation.h"
#include "kestroui/config/config.h"
#include "kestroui/config/config_registry.h"
#include "kestroui/program_config.h"
#include "kestroui/ui/prompt.h"

namespace velmoran {

namespace {

using kestro::config::ConfigValue;
using kestro::config::OptionChangeContext;

constexpr std::uint32_t kLosslessScaling = 1;
constexpr std::uint32_t kApiVulkan = 2;
constexpr std::uint32_t kRefreshOriginal = 0;
constexpr const char* kHeader = "Lossless.dll";

struct FrameGenerationState {
    std::uint32_t mode = 0;
    std::uint32_t multiplier = 2;
    std::uint32_t quality = 0;
    FrameGenerationSeams seams;
};
FrameGenerationState& state() {
    static FrameGenerationState s;
    return s;
}

bool load_library(const std::filesystem::path& dll, const std::filesystem::path& cache, std::string& error) {
    if (state().seams.load) return state().seams.load(dll, cache, error);
    std::map<std::string, std::vector<std::uint8_t>> shaders;  // the renderer reads its cache itself
    const bool ok = lsfg::load_shaders_from_dll(dll, cache, shaders);
    if (!ok) error = frame_generation_status();
    return ok;
}

void show_message(const std::string& header, const std::string& text) {
    if (state().seams.message) state().seams.message(header, text);
    else kestroui::open_info_prompt(header, text, "OK", [] {});
}

void load_dll() {
    if (state().seams.dialog) state().seams.dialog(install_lossless_dll);
    else kestroui::open_file_dialog(install_lossless_dll);
}

}  // namespace

std::filesystem::path get_lossless_dll_path() {
    return kestroui::get_app_folder_path() / "lossless_scaling" / "Lossless.dll";
}
std::filesystem::path get_lossless_cache_path() {
    return kestroui::get_app_folder_path() / "lossless_scaling" / "shaders.bin";
}

void set_frame_generation_seams(FrameGenerationSeams seams) { state().seams = std::move(seams); }

void push_frame_generation_settings() {
    const FrameGenerationState& s = state();
    FrameGenerationSettings settings;
    settings.enabled = s.mode == kLosslessScaling;
    settings.generatedFrames = static_cast<std::int32_t>(s.multiplier) - 1;
    settings.performance = s.quality == 1;
    std::error_code error;
    if (std::filesystem::exists(get_lossless_dll_path(), error)) {
        settings.dllPath = get_lossless_dll_path();
        settings.cachePath = get_lossless_cache_path();
    }
    set_frame_generation_settings(settings);
}

void install_lossless_dll(bool chosen, const std::filesystem::path& path) {
    if (!chosen) return;
    const std::filesystem::path target = get_lossless_dll_path();
    std::error_code ignored;
    std::filesystem::create_directories(target.parent_path(), ignored);
    std::filesystem::remove(get_lossless_cache_path(), ignored);
    std::string reason;
    if (!load_library(path, get_lossless_cache_path(), reason)) {
        show_message(kHeader, "This file can't be used: " + reason);
        return;
    }
    std::error_code same_error;
    const bool same = std::filesystem::equivalent(path, target, same_error);
    if (!same || same_error) {
        std::error_code copy_error;
        std::filesystem::copy_file(path, target, std::filesystem::copy_options::overwrite_existing, copy_error);
        if (copy_error) {
            show_message(kHeader, "Failed to copy Lossless.dll into the app folder.");
            return;
        }
    }
    push_frame_generation_settings();
    show_message(kHeader, "Lossless.dll is ready. Set Frame Generation to Lossless Scaling to use it.");
}

void velmoran_add_frame_generation_options(kestro::config::Config& graphics) {
    graphics.add_enum_option(
        "frame_generation", "Frame Generation",
        "How frames are added above the game's own frame rate. <b>Vexa</b> interpolates, at the Framerate set above. "
        "<b>Lossless Scaling</b> uses Lossless Scaling's frame generation (LSFG 3.1): it needs your own copy of Lossless "
        "Scaling's Lossless.dll (press Load Lossless.dll), and the Vulkan graphics API.<br/><br/>Choosing Lossless "
        "Scaling sets the Graphics API to Vulkan (from the next start) and the Framerate to Original. It adds about one "
        "game frame of input delay.",
        {{0, "Vexa", "Vexa"}, {1, "LosslessScaling", "Lossless Scaling"}}, 0, false);
    graphics.add_enum_option("lsfg_multiplier", "Lossless Scaling Multiplier",
                             "How many times the game's frame rate Lossless Scaling shows: <b>2x</b> doubles it, "
                             "<b>3x</b> triples it.",
                             {{2, "2x", "2x"}, {3, "3x", "3x"}, {4, "4x", "4x"}}, 2, false);
    graphics.add_enum_option("lsfg_quality", "Lossless Scaling Mode",
                             "<b>Performance</b> is lighter on the GPU and less accurate with fast motion.",
                             {{0, "Quality", "Quality"}, {1, "Performance", "Performance"}}, 0, false);
    graphics.add_option_disable_dependency("lsfg_multiplier", "frame_generation", std::uint32_t{0});
    graphics.add_option_disable_dependency("lsfg_quality", "frame_generation", std::uint32_t{0});
    graphics.add_option_disable_dependency("rr_option", "frame_generation", std::uint32_t{1});
    kestroui::config::add_option_button("frame_generation", "Load Lossless.dll", load_dll);
    graphics.add_option_change_callback("frame_generation",
                                        [&graphics](ConfigValue value, ConfigValue, OptionChangeContext context) {
                                            state().mode = std::get<std::uint32_t>(value);
                                            if (context != OptionChangeContext::Load && state().mode == kLosslessScaling) {
                                                graphics.update_option_value("api_option", ConfigValue(kApiVulkan));
                                                graphics.update_option_value("rr_option", ConfigValue(kRefreshOriginal));
                                            }
                                            push_frame_generation_settings();
                                        });
    graphics.add_option_change_callback("lsfg_multiplier", [](ConfigValue value, ConfigValue, OptionChangeContext) {
        state().multiplier = std::get<std::uint32_t>(value);
        push_frame_generation_settings();
    });
    graphics.add_option_change_callback("lsfg_quality", [](ConfigValue value, ConfigValue, OptionChangeContext) {
        state().quality = std::get<std::uint32_t>(value);
        push_frame_generation_settings();
    });
}

}  // namespace velmoran
