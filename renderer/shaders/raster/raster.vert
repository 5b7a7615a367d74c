#version 450
#extension GL_GOOGLE_include_directive : require
// The generic raster vertex program: positions placed on the target through
// the projection's screen scale and offset, the shade colour passed on.
//
// The screen transform works in clip units with y up, the target spanning -1
// to 1 on both axes: RSP vertices (native pixels, y down, with their clip w)
// are carried there first, rectangle corners already are. Then
// xy x screenScale + screenOffset, and y is turned down for the target.
#include "raster_interface.glsl"

layout(location = 0) in vec4 inPosition;
layout(location = 1) in vec2 inTexcoord;
layout(location = 2) in vec4 inColor;

layout(location = 0) out vec4 outColor;
layout(location = 1) out vec2 outTexcoord;
layout(location = 2) flat out uint outRenderIndex;

void main() {
    const RenderParams params = drawRenderParams(rasterParams.renderIndex);
    vec2 xy = inPosition.xy;
    if ((params.flags & kFlagRectangle) == 0u) {
        xy = vec2(xy.x / framebufferParams.resolution.x * 2.0 - 1.0, 1.0 - xy.y / framebufferParams.resolution.y * 2.0);
    }
    xy = xy * rasterParams.screenScale + rasterParams.screenOffset;
    const float w = inPosition.w;
    gl_Position = vec4(xy.x * w, -xy.y * w, inPosition.z * w, w);
    outColor = inColor;
    outTexcoord = inTexcoord;
    outRenderIndex = rasterParams.renderIndex;
}
