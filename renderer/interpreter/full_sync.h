#pragma once
// What the end of a frame derives from each draw: the blender's fast path and
// approximations, and the flags of the draw's specialised shader.
#include <cstdint>

#include "display_options.h"
#include "interpreter_state.h"

namespace Vexa {

// Whether the blender's inputs let the shaders draw without reading the
// framebuffer, and which approximation (1, 2; 0 none) applies when not.
struct BlenderAnalysis {
    bool fastPath;
    uint32_t approximation;
};
BlenderAnalysis analyzeBlender(uint32_t otherModeH, uint32_t otherModeL);

// The shader flags of a draw besides those of its tiles.
uint32_t computeShaderFlags(const InterpreterState& state, const Projection& projection, const DrawCall& draw,
                            uint32_t approximation);
// The flags of the draw's tiles; a tile that reads a framebuffer without a
// tile copy makes the pair synchronise its framebuffers.
uint32_t tileShaderFlags(const Workload& workload, const DrawCall& draw, FramebufferPair& pair);

}  // namespace Vexa
