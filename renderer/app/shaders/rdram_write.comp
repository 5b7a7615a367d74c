#version 450
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
// Encodes a render target into its framebuffer's RDRAM image. For each pixel of
// "resolution", the target's pixel (x, offset.y + y) is encoded by "fmt" and
// "siz" (rdram_formats.glsl), with the dither threshold of "ditherPattern" and
// "ditherRandomSeed" at that pixel, and stored in "gOutput" (the image in the
// console's byte order, elements of the pixel size) at row offset.y + y. DEPTH
// reads the depth of a depth target; MULTISAMPLED a multisampled one, keeping
// the nearest of its samples.
#include "rdram_formats.glsl"

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
layout(push_constant) uniform FbCommonCB {
    uvec2 offset;
    uvec2 resolution;
    uint fmt;
    uint siz;
    uint ditherPattern;
    uint ditherRandomSeed;
    uint usesHDR;
} pc;
layout(set = 0, binding = 1) uniform writeonly uimageBuffer gOutput;
#ifdef MULTISAMPLED
layout(set = 1, binding = 0) uniform texture2DMS gInput;
#else
layout(set = 1, binding = 0) uniform texture2D gInput;
#endif

vec4 readTarget(ivec2 p) {
#ifdef MULTISAMPLED
    float nearest = 1.0;
    int samples = textureSamples(gInput);
    for (int i = 0; i < samples; i++) {
        nearest = min(nearest, texelFetch(gInput, p, i).r);
    }
    return vec4(nearest);
#else
    return texelFetch(gInput, p, 0);
#endif
}

void main() {
    uvec2 p = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(p, pc.resolution))) {
        return;
    }
    uvec2 pixel = uvec2(p.x, pc.offset.y + p.y);
    vec4 color = readTarget(ivec2(pixel));
#ifdef DEPTH
    uint raw = floatToDepth16(color.r);
#else
    uint raw = encodePixel(color, pc.fmt, pc.siz, ditherThreshold(pc.ditherPattern, pixel, pc.ditherRandomSeed));
    if (pc.siz == 0u) {
        // Two pixels per byte, the even one in the high nibble: its thread writes both.
        if ((pixel.x & 1u) != 0u) {
            return;
        }
        uint low = 0u;
        if (pixel.x + 1u < pc.resolution.x) {
            uvec2 next = pixel + uvec2(1u, 0u);
            low = encodePixel(readTarget(ivec2(next)), pc.fmt, 0u,
                              ditherThreshold(pc.ditherPattern, next, pc.ditherRandomSeed));
        }
        imageStore(gOutput, int((pixel.y * pc.resolution.x + pixel.x) >> 1), uvec4((raw << 4) | low));
        return;
    }
#endif
    uint index = pixel.y * pc.resolution.x + pixel.x;
    if (pc.siz == 3u) {
        raw = byteSwap32(raw);
    } else if (pc.siz == 2u) {
        raw = byteSwap16(raw);
    }
    imageStore(gOutput, int(index), uvec4(raw));
}
