#version 450
// Re-transforms vertices at an output frame's weight between two game frames,
// one thread per vertex v = vertexStart + i, with m = srcIndices[v]:
//   p = the position, d its change since the previous game frame, n the normal
//   (signed integers);
//   dstPos = (p - d x (1 - curFrameWeight), 1) x worldMats[m] (row vectors);
//   dstNorm = (normalize(((n, 0) x invTWorldMats[m]).xyz), 1), or (0, 0, 0, 1)
//     for a zero normal;
//   dstVel = dstPos - (p - d x (1 - prevFrameWeight), 1) x prevWorldMats[m].
layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;
layout(push_constant) uniform RSPWorldCB {
    uint vertexStart;
    uint vertexCount;
    float prevFrameWeight;
    float curFrameWeight;
} pc;
layout(set = 0, binding = 1) uniform textureBuffer srcPos;
layout(set = 0, binding = 2) uniform textureBuffer srcVel;
layout(set = 0, binding = 3) uniform itextureBuffer srcNorm;
layout(set = 0, binding = 4) uniform utextureBuffer srcIndices;
layout(set = 0, binding = 5, std430) readonly buffer WorldMats { mat4 worldMats[]; };
layout(set = 0, binding = 6, std430) readonly buffer InvTWorldMats { mat4 invTWorldMats[]; };
layout(set = 0, binding = 7, std430) readonly buffer PrevWorldMats { mat4 prevWorldMats[]; };
layout(set = 0, binding = 8, std430) buffer DstPos { vec4 dstPos[]; };
layout(set = 0, binding = 9, std430) buffer DstNorm { vec4 dstNorm[]; };
layout(set = 0, binding = 10, std430) buffer DstVel { vec4 dstVel[]; };

vec3 fetch3(textureBuffer b, uint v) {
    return vec3(texelFetch(b, int(3u * v)).r, texelFetch(b, int(3u * v + 1u)).r, texelFetch(b, int(3u * v + 2u)).r);
}

// Matrices are stored row after row and points are row vectors: p x M. GLSL
// reads each stored row as a column, so the product is M x p in GLSL terms.
vec4 transform(vec4 p, mat4 m) { return m * p; }

void main() {
    uint i = gl_GlobalInvocationID.x;
    if (i >= pc.vertexCount) {
        return;
    }
    uint v = pc.vertexStart + i;
    uint m = texelFetch(srcIndices, int(v)).r;
    vec3 p = fetch3(srcPos, v);
    vec3 d = fetch3(srcVel, v);
    ivec3 n = ivec3(texelFetch(srcNorm, int(4u * v)).r, texelFetch(srcNorm, int(4u * v + 1u)).r,
                    texelFetch(srcNorm, int(4u * v + 2u)).r);
    vec4 position = transform(vec4(p - d * (1.0 - pc.curFrameWeight), 1.0), worldMats[m]);
    dstPos[v] = position;
    if (n == ivec3(0)) {
        dstNorm[v] = vec4(0.0, 0.0, 0.0, 1.0);
    } else {
        dstNorm[v] = vec4(normalize(transform(vec4(vec3(n), 0.0), invTWorldMats[m]).xyz), 1.0);
    }
    dstVel[v] = position - transform(vec4(p - d * (1.0 - pc.prevFrameWeight), 1.0), prevWorldMats[m]);
}
