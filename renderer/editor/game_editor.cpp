#include "game_editor.h"

#include <cmath>
#include <mutex>

#include "application.h"
#include "file_dialog.h"
#include "utf8.h"

namespace Vexa {

namespace {

// Controls of the persistent user configuration.
const std::set<std::string> kUserControls = {
    "Graphics API",
    "Resolution Mode",
    "Resolution Multiplier",
    "Downsample Multiplier",
    "Antialiasing",
    "Filtering",
    "Aspect Ratio Mode",
    "Aspect Ratio",
    "Extended GBI Aspect Ratio Mode",
    "Extended GBI Aspect Ratio",
    "Upscale 2D Mode",
    "Refresh Rate Mode",
    "Refresh Rate Target",
    "Color Format",
    "Hardware Resolve",
    "Three-Point Filtering",
    "High Performance State",
};
// Those whose change needs render targets of a new size.
const std::set<std::string> kTargetControls = {"Resolution Mode", "Resolution Multiplier", "Aspect Ratio Mode",
                                               "Aspect Ratio"};
// Enhancement controls that the frame threads read from their copy.
const std::set<std::string> kSharedEnhancementControls = {"Mode##Presentation", "Remove Black Borders",
                                                          "Fix LR with Scissor", "Scale LOD"};
const std::set<std::string> kEmulatorControls = {"Post Blend Noise", "Post Blend Noise Negative", "Render to RAM",
                                                 "Copy with GPU"};

// A path the dialog chose, through UTF-8: the wide form would go through the
// process's locale, which cannot hold every name a player's folders have.
std::filesystem::path chosenPath(const std::wstring& path) { return win32::convertWideToUtf8(path); }

bool anyOf(const ChangedControls& changed, const std::set<std::string>& controls) {
    for (const std::string& control : changed) {
        if (controls.count(control) != 0) return true;
    }
    return false;
}

}  // namespace

void applyGameEditorChanges(Application& app, uint32_t sampleCountBefore, const ChangedControls& changed) {
    if (changed.count("Hardware Resolve") != 0 && app.shaderLibrary != nullptr) {
        app.shaderLibrary->usesHardwareResolve =
            app.userConfig.hardwareResolve != UserConfiguration::HardwareResolve::Disabled;
    }
    if (app.userConfig.msaaSampleCount() != sampleCountBefore) app.updateMultisampling();
    if (anyOf(changed, kUserControls)) {
        if (app.state != nullptr) app.state->saveConfiguration = true;
        app.userConfig.validate();
        app.updateUserConfiguration(anyOf(changed, kTargetControls));
    }
    if (anyOf(changed, kSharedEnhancementControls)) app.updateEnhancementConfiguration();
    if (anyOf(changed, kEmulatorControls)) {
        std::lock_guard lock(app.sharedResources->mutex);
        app.sharedResources->emulatorConfig = app.emulatorConfig;
    }
}

PathChooser packDialog() {
    return [] { return FileDialog::openFileDialog({FileDialogFilter("VTZ Files", "vtz")}); };
}

PathChooser folderDialog() {
    return [] { return FileDialog::openFolderDialog(); };
}

size_t loadReplacementSources(TextureCache& cache, const PathChooser& choose) {
    std::vector<ReplacementDirectory> chosen;
    for (std::wstring path = choose(); !path.empty(); path = choose()) chosen.push_back({chosenPath(path), std::string()});
    if (!chosen.empty()) cache.loadReplacementDirectories(chosen);
    return chosen.size();
}

bool loadReplacementSource(TextureCache& cache, const PathChooser& choose) {
    const std::wstring path = choose();
    if (path.empty()) return false;
    cache.loadReplacementDirectory({chosenPath(path), std::string()});
    return true;
}

bool pickingPosition(std::array<float, 2> mouse, const std::array<float, 4>& rectangle, float aspectScale,
                     uint32_t imageWidth, uint32_t imageHeight, std::array<float, 2>& position) {
    const float width = rectangle[2], height = rectangle[3];
    if (!(width > 0.0f) || !(height > 0.0f) || !std::isfinite(aspectScale)) return false;
    const float x = ((mouse[0] - rectangle[0]) / width * 2.0f - 1.0f) * aspectScale;
    const float y = (mouse[1] - rectangle[1]) / height * 2.0f - 1.0f;
    position = {(x + 1.0f) * static_cast<float>(imageWidth) / 2.0f, (y + 1.0f) * static_cast<float>(imageHeight) / 2.0f};
    return true;
}

void startTextureDump(InterpreterState& state, const PathChooser& chooseFolder) {
    state.textureDumpFolder = chosenPath(chooseFolder());
    if (!state.textureDumpFolder.empty()) state.dumpedTextureHashes.clear();
}

void stopTextureDump(InterpreterState& state) { state.textureDumpFolder.clear(); }

}  // namespace Vexa
