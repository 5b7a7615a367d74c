// The console's pixel encodings shared by the library's shaders.

// 16-bit RGBA 5551 (red in bits 11-15, alpha in bit 0) to colour: each 5-bit
// channel widened to 8 bits as (c << 3) | (c >> 2).
vec4 rgba16ToFloat4(uint value) {
    uvec3 c = uvec3(value >> 11, value >> 6, value >> 1) & 31u;
    return vec4(vec3((c << 3) | (c >> 2)) / 255.0, float(value & 1u));
}

// Colour to 16-bit RGBA 5551: each channel's top five of eight bits.
uint float4ToRgba16(vec4 color) {
    uvec3 c = uvec3(round(clamp(color.rgb, 0.0, 1.0) * 255.0)) >> 3;
    return (c.r << 11) | (c.g << 6) | (c.b << 1) | (color.a >= 0.5 ? 1u : 0u);
}

// The console's 16-bit depth (exponent in bits 13-15, mantissa in bits 2-12,
// the depth slope in bits 0-1) to a depth from 0 to 1.
float depth16ToFloat(uint value) {
    uint e = (value >> 13) & 7u;
    uint m = (value >> 2) & 0x7FFu;
    uint shifted = e == 7u ? m : (m << (6u - e));
    return float(shifted - (262144u >> e) + 262144u) / 262143.0;
}

// The inverse of depth16ToFloat for depths it produces; other depths round down
// to the next representable one. The slope bits are 0.
uint floatToDepth16(float depth) {
    uint v = uint(clamp(depth, 0.0, 1.0) * 262143.0 + 0.5);
    uint e = 0u;
    for (uint k = 1u; k <= 7u; k++) {
        if (v >= 262144u - (262144u >> k)) {
            e = k;
        }
    }
    uint offset = v - (262144u - (262144u >> e));
    uint m = min(e == 7u ? offset : (offset >> (6u - e)), 2047u);
    return (e << 13) | (m << 2);
}
