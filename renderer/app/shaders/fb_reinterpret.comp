#version 450
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
// Reinterprets a tile copy of a framebuffer as a texture of another pixel size
// and format, as the game sees it when it loads the framebuffer's memory as
// that texture. Each output texel of "resolution" covers some bits of an RDRAM
// row: the source texels holding those bits are encoded as "srcFmt"/"srcSiz"
// (the source read at the texel's centre times "sampleScale", dithered by
// "ditherPattern" and "ditherRandomSeed" at the texel plus "ditherOffset"), the
// bits are taken in the console's order and decoded as "dstFmt"/"dstSiz". With
// "tlutFormat" 1 (RGBA 16) or 2 (IA 16) a CI texel is looked up in "gInputTLUT":
// TMEM bytes, the palette from byte 2048 with entries 8 bytes apart when it
// holds the whole TMEM, else entries packed from byte 0 (16-bit, high byte
// first).
#include "rdram_formats.glsl"

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
layout(push_constant) uniform FbReinterpretCB {
    uvec2 resolution;
    float sampleScale;
    uint srcSiz;
    uint srcFmt;
    uint dstSiz;
    uint dstFmt;
    uint tlutFormat;
    uint ditherPattern;
    uint ditherRandomSeed;
    uvec2 ditherOffset;
    uint usesHDR;
} pc;
layout(set = 0, binding = 1) uniform texture2D gInputColor;
layout(set = 0, binding = 2) uniform utexture1D gInputTLUT;
layout(set = 0, binding = 3) uniform writeonly image2D gOutput;

uint sourceBits(uvec2 texel) {
    ivec2 size = textureSize(gInputColor, 0);
    ivec2 at = min(ivec2((vec2(texel) + 0.5) * pc.sampleScale), size - 1);
    vec4 color = texelFetch(gInputColor, at, 0);
    return encodePixel(color, pc.srcFmt, pc.srcSiz,
                       ditherThreshold(pc.ditherPattern, texel + pc.ditherOffset, pc.ditherRandomSeed));
}

uint paletteEntry(uint index) {
    int size = textureSize(gInputTLUT, 0);
    int at = size >= 4096 ? 2048 + int(index) * 8 : int(index) * 2;
    uint high = texelFetch(gInputTLUT, min(at, size - 1), 0).r;
    uint low = texelFetch(gInputTLUT, min(at + 1, size - 1), 0).r;
    return (high << 8) | low;
}

void main() {
    uvec2 p = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(p, pc.resolution))) {
        return;
    }
    uint srcBits = 4u << pc.srcSiz;
    uint dstBits = 4u << pc.dstSiz;
    uint bit = p.x * dstBits;
    uint raw = 0u;
    if (dstBits <= srcBits) {
        uint value = sourceBits(uvec2(bit / srcBits, p.y));
        uint shift = srcBits - dstBits - bit % srcBits;
        raw = (value >> shift) & (dstBits == 32u ? 0xFFFFFFFFu : ((1u << dstBits) - 1u));
    } else {
        uint first = bit / srcBits;
        for (uint i = 0u; i < dstBits / srcBits; i++) {
            raw = (raw << srcBits) | sourceBits(uvec2(first + i, p.y));
        }
    }
    vec4 color;
    if (pc.tlutFormat != 0u && pc.dstFmt == 2u) {
        uint entry = paletteEntry(raw);
        color = pc.tlutFormat == 2u ? decodePixel(entry, 3u, 2u) : rgba16ToFloat4(entry);
    } else {
        color = decodePixel(raw, pc.dstFmt, pc.dstSiz);
    }
    imageStore(gOutput, ivec2(p), color);
}
