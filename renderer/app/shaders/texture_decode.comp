#version 450
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
// Decodes a texture from TMEM bytes into RGBA: texel (x, y) of "Resolution"
// starts at byte "address" + y x "stride" + (x << siz) / 2 (4-bit texels: the
// high nibble first). TMEM keeps the loads' layout: on odd rows the two 32-bit
// halves of each 64-bit word are exchanged (byte address XOR 4), 32-bit RGBA
// keeps red and green in the low half and blue and alpha 2048 bytes above, and
// palettes live from byte 2048 with each 16-bit entry written four times (8
// bytes apart). Texel values are those of the RDRAM formats (rdram_formats.glsl);
// CI texels with "tlut" set are looked up as RGBA 16 (0x8000) or IA 16 (0xC000)
// entries, a 4-bit index in palette "palette" (entry palette x 16 + index).
#include "rdram_formats.glsl"

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
layout(push_constant) uniform TextureDecodeCB {
    uvec2 Resolution;
    uint fmt;
    uint siz;
    uint address;
    uint stride;
    uint tlut;
    uint palette;
} pc;
layout(set = 0, binding = 1) uniform utexture1D TMEM;
layout(set = 0, binding = 2) uniform writeonly image2D gOutput;

uint tmemByte(uint at) { return texelFetch(TMEM, int(at & 4095u), 0).r; }

uint tmem16(uint at) { return (tmemByte(at) << 8) | tmemByte(at + 1u); }

void main() {
    uvec2 p = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(p, pc.Resolution))) {
        return;
    }
    uint swap = (p.y & 1u) != 0u ? 4u : 0u;
    uint row = pc.address + p.y * pc.stride;
    vec4 color;
    if (pc.fmt == 0u && pc.siz == 3u) {
        uint at = ((row + p.x * 2u) ^ swap) & 2047u;
        uint rg = tmem16(at), ba = tmem16(at + 2048u);
        color = vec4(float(rg >> 8), float(rg & 0xFFu), float(ba >> 8), float(ba & 0xFFu)) / 255.0;
    } else {
        uint at = (row + ((p.x << pc.siz) >> 1)) ^ swap;
        uint raw;
        if (pc.siz == 0u) {
            uint byte = tmemByte(at);
            raw = (p.x & 1u) == 0u ? byte >> 4 : byte & 15u;
        } else if (pc.siz == 1u) {
            raw = tmemByte(at);
        } else {
            raw = tmem16(at);
        }
        if (pc.fmt == 2u && pc.tlut != 0u) {
            uint index = pc.siz == 0u ? (pc.palette << 4) + raw : raw;
            uint entry = tmem16(2048u + (index & 255u) * 8u);
            color = (pc.tlut & 0x4000u) != 0u ? decodePixel(entry, 3u, 2u) : rgba16ToFloat4(entry);
        } else {
            color = decodePixel(raw, pc.fmt, min(pc.siz, 2u));
        }
    }
    imageStore(gOutput, ivec2(p), color);
}
