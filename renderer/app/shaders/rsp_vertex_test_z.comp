#version 450
#extension GL_EXT_samplerless_texture_functions : require
// Tests one vertex against the background depth: the depth at its screen
// position (times "resolutionScale", clamped to the texture) is compared with
// the vertex's screen z; when the vertex is not behind it (z <= depth) the
// "indexCount" face indices from "srcIndexStart" are copied to "dstIndexStart",
// otherwise they become 0 (a degenerate, undrawn range). MULTISAMPLED takes the
// farthest sample of the pixel.
layout(local_size_x = 1, local_size_y = 1, local_size_z = 1) in;
layout(push_constant) uniform RSPVertexTestZCB {
    vec2 resolutionScale;
    uint vertexIndex;
    uint srcIndexStart;
    uint dstIndexStart;
    uint indexCount;
} pc;
layout(set = 0, binding = 1, std430) readonly buffer ScreenPos { vec4 screenPos[]; };
layout(set = 0, binding = 2, std430) readonly buffer SrcFaceIndices { uint srcFaceIndices[]; };
layout(set = 0, binding = 3, std430) buffer DstFaceIndices { uint dstFaceIndices[]; };
layout(set = 1, binding = 0) uniform FbParams {
    vec2 resolution;
    vec2 fbResolutionScale;
    float horizontalMisalignment;
};
layout(set = 1, binding = 1) uniform texture2D gBackgroundColor;
#ifdef MULTISAMPLED
layout(set = 1, binding = 2) uniform texture2DMS gBackgroundDepth;
#else
layout(set = 1, binding = 2) uniform texture2D gBackgroundDepth;
#endif

float backgroundDepth(ivec2 p) {
#ifdef MULTISAMPLED
    float farthest = 0.0;
    for (int i = 0; i < textureSamples(gBackgroundDepth); i++) {
        farthest = max(farthest, texelFetch(gBackgroundDepth, p, i).r);
    }
    return farthest;
#else
    return texelFetch(gBackgroundDepth, p, 0).r;
#endif
}

void main() {
    vec4 vertex = screenPos[pc.vertexIndex];
#ifdef MULTISAMPLED
    ivec2 size = textureSize(gBackgroundDepth);
#else
    ivec2 size = textureSize(gBackgroundDepth, 0);
#endif
    ivec2 p = clamp(ivec2(floor(vertex.xy * pc.resolutionScale)), ivec2(0), size - 1);
    bool visible = vertex.z <= backgroundDepth(p);
    for (uint i = 0u; i < pc.indexCount; i++) {
        dstFaceIndices[pc.dstIndexStart + i] = visible ? srcFaceIndices[pc.srcIndexStart + i] : 0u;
    }
}
