#pragma once
// What the developer windows work on inside the interpreter state: the preset
// collections that the preset editor edits and the full sync applies, the
// editor's text fields, and the debugger's and free camera's records. The
// presets' contents and matching belong to the preset editor; until it exists
// they are owned records without behaviour, so that the state can hold and
// release them.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "interpolated_lists.h"

namespace Vexa {

// Every kind of preset is released through this base.
class PresetBase {
public:
    virtual ~PresetBase() = default;
};

// A plain light of a light preset.
struct PresetLight {
    std::array<float, 3> color = {1.0f, 1.0f, 1.0f};
    std::array<float, 3> position = {0.0f, 0.0f, 0.0f};
    float attenuation = 1.0f;
};

class PresetDrawCall : public PresetBase {
public:
    std::string material;
    std::string lights;
};

class PresetMaterial : public PresetBase {
public:
    std::string description;
};

class PresetLights : public PresetBase {
public:
    std::map<std::string, PresetLight> lights;
};

// A named set of values without owned members.
struct PresetValues {
    std::array<float, 8> values = {};
};

struct PresetLibrary {
    std::map<std::string, PresetDrawCall> drawCalls;
    std::vector<std::unique_ptr<PresetBase>> objects;
    std::unordered_map<std::string, uint64_t> hashesByName;
    std::unordered_map<uint64_t, std::array<uint64_t, 2>> drawCallKeys;
    std::unordered_map<uint64_t, std::array<uint64_t, 2>> materialKeys;
};

// The preset editor's working record and its text fields.
struct PresetEditorState {
    PresetDrawCall drawCall;
    // The key of the draw call last opened for editing (0: none).
    uint64_t openedDrawCallKey = 0;
    uint32_t openedCount = 0;
    char newPresetName[64] = "New preset name";
    char deletePresetName[64] = "Delete preset";
    std::string selectedDrawCallPreset;
    std::string selectedMaterialPreset;
    std::string selectedLightsPreset;
    char searchText[257] = {};
    std::wstring presetFolder;
};

// The draw-call debugger's selection (-1: none) and its last pick.
struct DrawCallDebuggerState {
    int32_t selectedPair = -1;
    int32_t selectedProjection = -1;
    int32_t selectedDrawCall = -1;
    // Positions handed to the picking, in VI image pixels, oldest first.
    std::vector<std::array<float, 2>> picks;
    uint32_t drawCount = 0;
};

// The free camera's control by the inspector: switched on and off by the
// user; the application may ask for it to be switched off. The camera's own
// values are the interpreter state's `inspectorCamera`, which workloads copy.
struct CameraControlState {
    bool active = false;
    bool switchOffRequested = false;
    // What the last update was given.
    std::array<float, 2> displaySize = {0.0f, 0.0f};
    std::array<float, 2> mouseMovement = {0.0f, 0.0f};
    uint32_t updateCount = 0;
};

}  // namespace Vexa
