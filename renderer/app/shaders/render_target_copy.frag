#version 450
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
// Converts a target between colour and depth at the same pixel. A framebuffer
// drawn as one and then used as the other holds, in RDRAM, the console's 16-bit
// depth values as RGBA 5551 pixels, so the two conversions go through that
// encoding: depth to colour (TO_COLOR) writes the 5551 colour of the depth's
// 16-bit value; colour to depth writes, as fragment depth, the depth whose
// 16-bit value the colour's 5551 encoding is. With SAMPLES the source is
// multisampled and each sample reads its own.
#include "conversions.glsl"

layout(push_constant) uniform RenderTargetCopyCB {
    uint usesHDR;
} pc;

#ifdef SAMPLES
layout(set = 0, binding = 1) uniform texture2DMS gInput;
#define FETCH(p) texelFetch(gInput, p, gl_SampleID)
#else
layout(set = 0, binding = 1) uniform texture2D gInput;
#define FETCH(p) texelFetch(gInput, p, 0)
#endif

layout(location = 0) in vec2 inUV;
layout(location = 0) out vec4 outColor;

// A colour channel of an 8-bit target holds the widened 5-bit value exactly; a
// 16-bit target holds it with more precision, so its 8-bit value is rounded.
uint colorToDepth16(vec4 color) {
    vec4 c = pc.usesHDR != 0u ? round(color * 255.0) / 255.0 : color;
    return float4ToRgba16(c);
}

void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 source = FETCH(p);
#ifdef TO_COLOR
    outColor = rgba16ToFloat4(floatToDepth16(source.r));
#else
    gl_FragDepth = depth16ToFloat(colorToDepth16(source));
    outColor = source;
#endif
}
