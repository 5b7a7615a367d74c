#version 450
#extension GL_GOOGLE_include_directive : require
// The generic raster pixel program: reads the draw's render parameters and
// writes the shade colour; the second output's alpha feeds dual-source blending.
#include "raster_interface.glsl"

layout(location = 0) in vec4 inColor;
layout(location = 1) in vec2 inTexcoord;
layout(location = 2) flat in uint inRenderIndex;

layout(location = 0, index = 0) out vec4 outColor;
layout(location = 0, index = 1) out vec4 outBlend;

void main() {
    // The draw's render parameters select its combiner and blender.
    const RenderParams params = drawRenderParams(inRenderIndex);
    outColor = inColor;
    // Alpha 1 in the second output: the colour replaces what the target holds.
    outBlend = vec4(0.0, 0.0, 0.0, 1.0);
}
