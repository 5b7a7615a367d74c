#version 450
#extension GL_EXT_samplerless_texture_functions : require
// Copies "gInput" into the viewport: the viewport's coordinates, scaled by
// "uvScale" and moved by "uvScroll", select the source texel (nearest, clamped
// to the texture). The multisampled variant averages the texel's samples.
layout(push_constant) uniform TextureCopyCB {
    vec2 uvScroll;
    vec2 uvScale;
} pc;

#ifdef SAMPLES
layout(set = 0, binding = 1) uniform texture2DMS gInput;
#else
layout(set = 0, binding = 1) uniform texture2D gInput;
#endif

layout(location = 0) in vec2 inUV;
layout(location = 0) out vec4 outColor;

void main() {
#ifdef SAMPLES
    ivec2 size = textureSize(gInput);
#else
    ivec2 size = textureSize(gInput, 0);
#endif
    vec2 uv = inUV * pc.uvScale + pc.uvScroll;
    ivec2 texel = clamp(ivec2(floor(uv * vec2(size))), ivec2(0), size - 1);
#ifdef SAMPLES
    vec4 sum = vec4(0.0);
    for (int i = 0; i < SAMPLES; i++) {
        sum += texelFetch(gInput, texel, i);
    }
    outColor = sum / float(SAMPLES);
#else
    outColor = texelFetch(gInput, texel, 0);
#endif
}
