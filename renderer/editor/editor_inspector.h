#pragma once
// The inspector that the game editor draws into, and the inspector windows the
// editor embeds. The inspector owns a Dear ImGui context without platform or
// renderer back ends: its frames run, its windows lay out, and nothing is put
// on screen yet.
#include <array>
#include <cstdint>
#include <memory>

#include "services.h"

namespace Vexa {

// A Dear ImGui context of its own; frames are sized after the swap chain as
// the present thread last drew the inspector into it (1280 x 720 before
// that). The layout file is written only once a path is set.
std::unique_ptr<Inspector> createEditorInspector(vorne::RenderDevice* device, vorne::RenderSwapChain* swapChain,
                                                 uint32_t graphicsAPI, SDL_Window* window);

// The draw-call debugger: its window inside the editor's "Debugger" tab, its
// selection and the picking of a draw call by its position in the VI image.
// Until the debugger is built they only record what they are given.
namespace DrawCallDebugger {
// Returns whether a draw call was chosen for a preset; `key` is then its key.
bool draw(DrawCallDebuggerState& debugger, const WorkloadQueue* workloads, uint64_t& key);
bool hasSelection(const DrawCallDebuggerState& debugger, const WorkloadQueue* workloads);
void pickDrawCall(DrawCallDebuggerState& debugger, const WorkloadQueue* workloads, std::array<float, 2> position);
}  // namespace DrawCallDebugger

namespace FreeCamera {
void update(CameraControlState& camera, std::array<float, 2> displaySize, std::array<float, 2> mouseMovement);
}  // namespace FreeCamera

namespace PresetEditor {
void openDrawCall(PresetEditorState& editor, uint64_t key);
}  // namespace PresetEditor

}  // namespace Vexa
