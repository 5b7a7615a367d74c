// Pixels of the console's framebuffers and images as RDRAM holds them, and the
// RDP's colour dithering. Pixel sizes (siz): 0 4-bit, 1 8-bit, 2 16-bit, 3
// 32-bit; formats (fmt): 0 RGBA, 2 CI, 3 IA, 4 I, 5 the depth image.
//
// Decoding (raw value of siz bits, big-endian as the console stores it):
//   32-bit RGBA  red in bits 24-31 ... alpha in bits 0-7, each / 255;
//   16-bit RGBA  5551, each 5-bit c widened to (c << 3) | (c >> 2), alpha 0 or 1;
//   16-bit IA    intensity in the high byte, alpha in the low one;
//   16-bit depth the console's depth (depth16ToFloat) in every channel;
//   8-bit IA     intensity and alpha nibbles, each x 17;
//   8-bit I, CI  the byte in every channel (a CI index without palette);
//   4-bit IA     3 intensity bits and 1 alpha bit; 4-bit I and CI the nibble x 17.
// Encoding is the inverse: channels rounded to 8 bits, then reduced to the
// format's bits by truncation after adding the dither threshold of the pixel.
#include "conversions.glsl"

const uint DitherMagicSquare = 0u;
const uint DitherBayer = 1u;
const uint DitherNoise = 2u;
const uint DitherNone = 3u;

uint byteSwap16(uint v) { return ((v & 0xFFu) << 8) | ((v >> 8) & 0xFFu); }
uint byteSwap32(uint v) {
    return (v << 24) | ((v & 0xFF00u) << 8) | ((v >> 8) & 0xFF00u) | (v >> 24);
}

// The threshold (0 to 7) added to an 8-bit channel before it is cut to 5 bits.
uint ditherThreshold(uint pattern, uvec2 p, uint seed) {
    const uint magic[16] = uint[16](0u, 6u, 1u, 7u, 4u, 2u, 5u, 3u, 3u, 5u, 2u, 4u, 7u, 1u, 6u, 0u);
    const uint bayer[16] = uint[16](0u, 4u, 1u, 5u, 6u, 2u, 7u, 3u, 1u, 5u, 0u, 4u, 7u, 3u, 6u, 2u);
    uint i = (p.y & 3u) * 4u + (p.x & 3u);
    if (pattern == DitherMagicSquare) return magic[i];
    if (pattern == DitherBayer) return bayer[i];
    if (pattern == DitherNoise) {
        uint h = p.x * 0x8DA6B343u ^ p.y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
        h ^= h >> 15;
        h *= 0x2C1B3C6Du;
        h ^= h >> 12;
        return h & 7u;
    }
    return 0u;
}

vec4 decodePixel(uint raw, uint fmt, uint siz) {
    if (siz == 3u) {
        return vec4(uvec4(raw >> 24, raw >> 16, raw >> 8, raw) & 0xFFu) / 255.0;
    }
    if (siz == 2u) {
        if (fmt == 5u) {
            return vec4(depth16ToFloat(raw));
        }
        if (fmt == 3u) {
            return vec4(vec3(float(raw >> 8)), float(raw & 0xFFu)) / 255.0;
        }
        return rgba16ToFloat4(raw);
    }
    if (siz == 1u) {
        if (fmt == 3u) {
            return vec4(vec3(float(raw >> 4)), float(raw & 15u)) * 17.0 / 255.0;
        }
        return vec4(float(raw) / 255.0);
    }
    if (fmt == 3u) {
        return vec4(vec3(float((raw >> 1) * 36u + ((raw >> 1) >> 1))), (raw & 1u) != 0u ? 255.0 : 0.0) / 255.0;
    }
    return vec4(float(raw * 17u) / 255.0);
}

uint encodePixel(vec4 color, uint fmt, uint siz, uint threshold) {
    uvec4 c = uvec4(round(clamp(color, 0.0, 1.0) * 255.0));
    if (siz == 3u) {
        return (c.r << 24) | (c.g << 16) | (c.b << 8) | c.a;
    }
    if (siz == 2u) {
        if (fmt == 5u) {
            return floatToDepth16(color.r);
        }
        if (fmt == 3u) {
            return (c.r << 8) | c.a;
        }
        uvec3 d = min(c.rgb + threshold, uvec3(255u)) >> 3;
        return (d.r << 11) | (d.g << 6) | (d.b << 1) | (c.a >= 128u ? 1u : 0u);
    }
    if (siz == 1u) {
        if (fmt == 3u) {
            return (((c.r + 8u) / 17u) << 4) | ((c.a + 8u) / 17u);
        }
        return c.r;
    }
    if (fmt == 3u) {
        return (((c.r * 7u + 127u) / 255u) << 1) | (c.a >= 128u ? 1u : 0u);
    }
    return (c.r + 8u) / 17u;
}
