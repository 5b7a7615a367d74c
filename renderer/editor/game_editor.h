#pragma once
// The developer game editor: one Dear ImGui window over the game in which a
// developer changes the renderer's configurations while the game runs,
// manages texture packs and dumps, opens the draw-call debugger and reads
// frame times and device capabilities. Its effects on the renderer are kept
// apart from its drawing: after a frame of the window, the controls that
// changed are handed to the frame threads, and the texture tab's buttons load
// packs and start or stop texture dumps.
#include <array>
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

// Draws one frame of the window into the application's inspector and applies
// what changed; nothing without an inspector. Called in developer mode by the
// full sync of every game frame and by the screen updates while the debugger
// holds the game paused.
void drawGameEditor(InterpreterState& state);

// Makes the game editor and its inspector the program's developer tools.
void installGameEditor();

// The position in the VI image (pixels) of a window position over the
// picture's output rectangle {left, top, width, height}, whose horizontal
// resolution scale is `aspectScale` times its vertical one. False, nothing
// picked, for a rectangle without area.
bool pickingPosition(std::array<float, 2> mouse, const std::array<float, 4>& rectangle, float aspectScale,
                     uint32_t imageWidth, uint32_t imageHeight, std::array<float, 2>& position);

// The labels of the controls that one frame of the window changed (the
// window's own texts, e.g. "Filtering" or "Mode##Presentation").
using ChangedControls = std::set<std::string>;

// One line of the "Render" tab's "Frametimes" plot: a profiling timer's ring
// of 120 values in milliseconds, oldest first, and its average. A timer that
// this renderer does not run (no frame threads) reads as zeros.
struct FrameTimeSeries {
    const char* name;         // in the plot's legend, e.g. "Present"
    const char* averageName;  // before the average, e.g. "Average Present (OS)"
    std::vector<float> values;
    double average = 0.0;
};

// The plot's lines in the order the window draws them and lists their averages.
std::vector<FrameTimeSeries> frameTimeSeries(Application& app, InterpreterState& state);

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

// The texture tab's dialogs: a texture pack (the one filter "VTZ Files") or a folder.
PathChooser packDialog();
PathChooser folderDialog();

// "Load packs" / "Load directories": asks again and again until cancelled,
// then loads every chosen source together, in the order chosen. Returns how
// many were loaded (0: nothing was chosen, nothing changed).
size_t loadReplacementSources(TextureCache& cache, const PathChooser& choose);
// "Load pack" / "Load directory": the chosen source becomes the only one, its
// database editable; a cancelled dialog changes nothing.
bool loadReplacementSource(TextureCache& cache, const PathChooser& choose);
// "Start dumping textures": the chosen folder becomes the dump folder and the
// set of dumped textures empties; a cancelled dialog leaves dumping off and
// the set as it was.
void startTextureDump(InterpreterState& state, const PathChooser& chooseFolder);
// "Stop dumping textures".
void stopTextureDump(InterpreterState& state);

}  // namespace Vexa
