#version 450
#extension GL_GOOGLE_include_directive : require
// The generic raster vertex program: positions placed on the target through
// the projection's screen scale and offset, the shade colour passed on.
#include "raster_interface.glsl"

layout(location = 0) in vec4 inPosition;
layout(location = 1) in vec2 inTexcoord;
layout(location = 2) in vec4 inColor;

layout(location = 0) out vec4 outColor;
layout(location = 1) out vec2 outTexcoord;
layout(location = 2) flat out uint outRenderIndex;

void main() {
    gl_Position = vec4(inPosition.xy * rasterParams.screenScale + rasterParams.screenOffset * inPosition.w,
                       inPosition.z, inPosition.w);
    outColor = inColor;
    outTexcoord = inTexcoord;
    outRenderIndex = rasterParams.renderIndex;
}
