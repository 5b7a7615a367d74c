#pragma once
// The developer game editor's effects on the renderer, kept apart from its
// drawing: after a frame of the window, the controls that changed are handed
// to the frame threads, and the texture tab's buttons load packs and start or
// stop texture dumps.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace Vexa {

class Application;
class InterpreterState;
class TextureCache;
struct ReplacementDirectory;

// The labels of the controls that one frame of the window changed (the
// window's own texts, e.g. "Filtering" or "Mode##Presentation").
using ChangedControls = std::set<std::string>;

// Hands one frame's changes to the frame threads: a new multisample count of
// "Antialiasing" rebuilds multisampling; any change of the user configuration
// marks it for saving, validates it and pushes it (resetting the render
// targets when the resolution or the aspect ratio changed); the enhancement
// configuration is pushed when a control that the frame threads read changed
// (the others are read by the interpreter from the application's record), and
// the emulator configuration when any of its checkboxes changed.
// `sampleCountBefore` is the multisample count before the frame was drawn.
void applyGameEditorChanges(Application& app, uint32_t sampleCountBefore, const ChangedControls& changed);

// A dialog that returns the chosen path, or an empty one when cancelled.
using PathChooser = std::function<std::wstring()>;

// "Load packs" / "Load directories": asks again and again until cancelled,
// then loads every chosen source together, in the order chosen. Returns how
// many were loaded (0: nothing was chosen, nothing changed).
size_t loadReplacementSources(TextureCache& cache, const PathChooser& choose);
// "Start dumping textures": the chosen folder becomes the dump folder and the
// set of dumped textures empties; a cancelled dialog leaves dumping off and
// the set as it was.
void startTextureDump(InterpreterState& state, const PathChooser& chooseFolder);
// "Stop dumping textures".
void stopTextureDump(InterpreterState& state);

} // namespace Vexa
