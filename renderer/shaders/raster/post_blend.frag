#version 450
#extension GL_GOOGLE_include_directive : require
// The extra passes after a draw that add or subtract a value from the target
// (three programs: add, subtract, alternative subtract; POST_BLEND numbers them).
#include "raster_interface.glsl"

layout(location = 0) in vec4 inColor;
layout(location = 1) in vec2 inTexcoord;
layout(location = 2) flat in uint inRenderIndex;

layout(location = 0) out vec4 outColor;

void main() {
    // Nothing is added or subtracted until the blender's noise is modelled.
    outColor = vec4(0.0);
}
