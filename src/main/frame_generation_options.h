#pragma once
// Frame generation through the player's own copy of Lossless Scaling: three
// options on the Graphics tab, the "Load Lossless.dll" button that checks the
// chosen file and copies it into the app folder, and the settings record handed
// to the renderer whenever one of the options changes.
#include <filesystem>
#include <functional>
#include <string>

namespace kestro::config {
class Config;
}

namespace velmoran {

// Adds "frame_generation", "lsfg_multiplier" and "lsfg_quality" to the graphics
// config with their dependencies, button and change callbacks.
void velmoran_add_frame_generation_options(kestro::config::Config& graphics);

// The app folder's copy of the library and the renderer's shader cache.
std::filesystem::path get_lossless_dll_path();
std::filesystem::path get_lossless_cache_path();

// Hands the renderer the current choice, with the copied library's paths when
// there is one.
void push_frame_generation_settings();

// The dialog's answer: checks the chosen file, copies it into the app folder
// and tells the player how that went. Nothing when the dialog was cancelled.
void install_lossless_dll(bool chosen, const std::filesystem::path& path);

// What the install reaches outside: the renderer's check of a library (false
// with the reason), the message prompt and the open-file dialog. Tests replace
// them; an empty member keeps the program's own.
struct FrameGenerationSeams {
    std::function<bool(const std::filesystem::path& dll, const std::filesystem::path& cache, std::string& error)> load;
    std::function<void(const std::string& header, const std::string& text)> message;
    std::function<void(std::function<void(bool, const std::filesystem::path&)> done)> dialog;
};
void set_frame_generation_seams(FrameGenerationSeams seams);

}  // namespace velmoran
