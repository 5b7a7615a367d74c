#version 450
#extension GL_GOOGLE_include_directive : require
// Decodes a framebuffer's RDRAM image into its value texture and change mask.
// "gNewInput" views the image (console byte order) with elements of the pixel
// size (bytes for 4- and 8-bit pixels). Each pixel of "resolution" is decoded
// by "fmt" and "siz" (rdram_formats.glsl): depth (fmt 5) into
// "gOutputChangeDepth", anything else into "gOutputChangeColor". COMPARE marks
// a pixel changed only when its raw value differs from "gCurInput"'s, the full
// variant marks every pixel; each changed pixel adds 1 to "gOutputCount".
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
layout(set = 0, binding = 1) uniform utextureBuffer gNewInput;
layout(set = 0, binding = 2) uniform utextureBuffer gCurInput;
layout(set = 0, binding = 3) buffer OutputCount { uint gOutputCount; };
layout(set = 1, binding = 0) uniform writeonly image2D gOutputChangeColor;
layout(set = 1, binding = 1) uniform writeonly image2D gOutputChangeDepth;
layout(set = 1, binding = 2) uniform writeonly uimage2D gOutputChangeBoolean;

uint readPixel(utextureBuffer image, uint index) {
    if (pc.siz == 0u) {
        uint byte = texelFetch(image, int(index >> 1)).r;
        return (index & 1u) == 0u ? byte >> 4 : byte & 15u;
    }
    uint element = texelFetch(image, int(index)).r;
    if (pc.siz == 2u) return byteSwap16(element);
    if (pc.siz == 3u) return byteSwap32(element);
    return element;
}

void main() {
    uvec2 p = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(p, pc.resolution))) {
        return;
    }
    uint index = (pc.offset.y + p.y) * pc.resolution.x + pc.offset.x + p.x;
    uint raw = readPixel(gNewInput, index);
#ifdef COMPARE
    bool changed = raw != readPixel(gCurInput, index);
#else
    bool changed = true;
#endif
    vec4 value = decodePixel(raw, pc.fmt, pc.siz);
    if (pc.fmt == 5u) {
        imageStore(gOutputChangeDepth, ivec2(p), value);
    } else {
        imageStore(gOutputChangeColor, ivec2(p), value);
    }
    imageStore(gOutputChangeBoolean, ivec2(p), uvec4(changed ? 1u : 0u));
    if (changed) {
        atomicAdd(gOutputCount, 1u);
    }
}
