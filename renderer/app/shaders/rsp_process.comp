#version 450
// The RSP's vertex work on the GPU, one thread per vertex v = vertexStart + i:
//   position p = (pos - vel) x prevFrameWeight + pos x curFrameWeight (vel is the
//     change since the previous frame), texture coordinate likewise with tcVel;
//   clip c = (p, 1) x world[worldIndex] x viewProj[viewProjIndex] (row vectors);
//   screen = (c.x / c.w, c.y / -c.w, c.z / c.w) x viewport scale + translate of
//     the viewport of viewProjIndex, with c.w replaced by +-1e-30 when it is 0;
//     "dstPos" = (screen, c.w);
//   shade: without lights the vertex colour / 255; with n lights (lightIndex
//     the first record, the last of them the ambient colour) the normal
//     N = normalize((normal / 127) x upper 3x3 of world), then ambient +
//     sum over the others of col x max(0, N . L) with L = normalize(posDir) for
//     directional lights, or for point lights (any attenuation factor set)
//     L = normalize(posDir - world position) and the sum term divided by
//     max(1, kc / 8 + kl x d / 64 + kq x d^2 / 4096) at distance d; clamped to
//     1; alpha the vertex alpha;
//   texture generation (lookat field bit 0; record lookatIndex = field >> 2):
//     s, t = the recorded scales / 64 x (N . X x 0.5 + 0.5, N . Y x 0.5 + 0.5),
//     or with bit 1 acos(-N . X) / pi and acos(-N . Y) / pi;
//   fog (fogIndex > 0, record fogIndex - 1): alpha = clamp(c.z / c.w x mul +
//     offset, 0, 255) / 255.
layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;
layout(push_constant) uniform RSPProcessCB {
    uint vertexStart;
    uint vertexCount;
    float prevFrameWeight;
    float curFrameWeight;
} pc;
layout(set = 0, binding = 1) uniform textureBuffer srcPos;
layout(set = 0, binding = 2) uniform textureBuffer srcVel;
layout(set = 0, binding = 3) uniform textureBuffer srcTc;
layout(set = 0, binding = 4) uniform textureBuffer srcTcVel;
layout(set = 0, binding = 5) uniform utextureBuffer srcCol;
layout(set = 0, binding = 6) uniform itextureBuffer srcNorm;
layout(set = 0, binding = 7) uniform utextureBuffer srcViewProjIndices;
layout(set = 0, binding = 8) uniform utextureBuffer srcWorldIndices;
layout(set = 0, binding = 9) uniform utextureBuffer srcFogIndices;
layout(set = 0, binding = 10) uniform utextureBuffer srcLightIndices;
layout(set = 0, binding = 11) uniform utextureBuffer srcLightCounts;
layout(set = 0, binding = 12) uniform utextureBuffer srcLookAtIndices;
// Records as the interpreter writes them: viewport 6 floats (scale, translate),
// fog 2 floats, light 9 floats and 3 words, lookat 6 floats.
layout(set = 0, binding = 13, std430) readonly buffer RspViewportVector { float rspViewportVector[]; };
layout(set = 0, binding = 14, std430) readonly buffer RspFogVector { float rspFogVector[]; };
layout(set = 0, binding = 15, std430) readonly buffer RspLightVector { float rspLightVector[]; };
layout(set = 0, binding = 16, std430) readonly buffer RspLookAtVector { float rspLookAtVector[]; };
layout(set = 0, binding = 17, std430) readonly buffer ViewProjTransforms { mat4 viewProjTransforms[]; };
layout(set = 0, binding = 18, std430) readonly buffer WorldTransforms { mat4 worldTransforms[]; };
layout(set = 0, binding = 19, std430) buffer DstPos { vec4 dstPos[]; };
layout(set = 0, binding = 20, std430) buffer DstTc { vec2 dstTc[]; };
layout(set = 0, binding = 21, std430) buffer DstCol { vec4 dstCol[]; };

vec3 fetch3(textureBuffer b, uint v) {
    return vec3(texelFetch(b, int(3u * v)).r, texelFetch(b, int(3u * v + 1u)).r, texelFetch(b, int(3u * v + 2u)).r);
}

vec2 fetch2(textureBuffer b, uint v) {
    return vec2(texelFetch(b, int(2u * v)).r, texelFetch(b, int(2u * v + 1u)).r);
}

// Matrices are stored row after row and points are row vectors: p x M. GLSL
// reads each stored row as a column, so the product is M x p in GLSL terms.
vec4 transform(vec4 p, mat4 m) { return m * p; }

vec3 lightVector(uint light, uint offset) {
    uint at = light * 12u + offset;
    return vec3(rspLightVector[at], rspLightVector[at + 1u], rspLightVector[at + 2u]);
}

uint lightWord(uint light, uint index) { return floatBitsToUint(rspLightVector[light * 12u + 9u + index]); }

void main() {
    uint i = gl_GlobalInvocationID.x;
    if (i >= pc.vertexCount) {
        return;
    }
    uint v = pc.vertexStart + i;
    vec3 pos = fetch3(srcPos, v);
    vec3 p = (pos - fetch3(srcVel, v)) * pc.prevFrameWeight + pos * pc.curFrameWeight;
    vec2 tc = fetch2(srcTc, v);
    tc = (tc - fetch2(srcTcVel, v)) * pc.prevFrameWeight + tc * pc.curFrameWeight;

    uint viewProjIndex = texelFetch(srcViewProjIndices, int(v)).r;
    mat4 world = worldTransforms[texelFetch(srcWorldIndices, int(v)).r];
    vec4 worldPos = transform(vec4(p, 1.0), world);
    vec4 clip = transform(worldPos, viewProjTransforms[viewProjIndex]);
    float w = clip.w != 0.0 ? clip.w : 1e-30;
    uint vp = viewProjIndex * 6u;
    vec3 scale = vec3(rspViewportVector[vp], rspViewportVector[vp + 1u], rspViewportVector[vp + 2u]);
    vec3 translate = vec3(rspViewportVector[vp + 3u], rspViewportVector[vp + 4u], rspViewportVector[vp + 5u]);
    vec3 screen = vec3(clip.x / w, clip.y / -w, clip.z / w) * scale + translate;
    dstPos[v] = vec4(screen, clip.w);

    vec4 color = vec4(uvec4(texelFetch(srcCol, int(4u * v)).r, texelFetch(srcCol, int(4u * v + 1u)).r,
                            texelFetch(srcCol, int(4u * v + 2u)).r, texelFetch(srcCol, int(4u * v + 3u)).r)) / 255.0;
    vec3 normal = vec3(texelFetch(srcNorm, int(4u * v)).r, texelFetch(srcNorm, int(4u * v + 1u)).r,
                       texelFetch(srcNorm, int(4u * v + 2u)).r) / 127.0;
    vec3 n = mat3(world) * normal;
    n = dot(n, n) > 0.0 ? normalize(n) : n;

    uint lightCount = texelFetch(srcLightCounts, int(v)).r;
    if (lightCount > 0u) {
        uint first = texelFetch(srcLightIndices, int(v)).r;
        vec3 shade = lightVector(first + lightCount - 1u, 3u);
        for (uint l = first; l + 1u < first + lightCount; l++) {
            vec3 direction = lightVector(l, 0u);
            float kc = float(lightWord(l, 0u)), kl = float(lightWord(l, 1u)), kq = float(lightWord(l, 2u));
            float attenuation = 1.0;
            if (kc + kl + kq > 0.0) {
                vec3 toLight = direction - worldPos.xyz;
                float d = length(toLight);
                direction = toLight;
                attenuation = 1.0 / max(1.0, kc / 8.0 + kl * d / 64.0 + kq * d * d / 4096.0);
            }
            float facing = dot(direction, direction) > 0.0 ? max(0.0, dot(n, normalize(direction))) : 0.0;
            shade += lightVector(l, 3u) * facing * attenuation;
        }
        color.rgb = min(shade, vec3(1.0));
    }

    uint lookAt = texelFetch(srcLookAtIndices, int(v)).r;
    if ((lookAt & 1u) != 0u) {
        uint at = (lookAt >> 2) * 6u;
        vec3 x = vec3(rspLookAtVector[at], rspLookAtVector[at + 1u], rspLookAtVector[at + 2u]);
        vec3 y = vec3(rspLookAtVector[at + 3u], rspLookAtVector[at + 4u], rspLookAtVector[at + 5u]);
        vec2 d = clamp(vec2(dot(n, x), dot(n, y)), -1.0, 1.0);
        vec2 g = (lookAt & 2u) != 0u ? acos(-d) / 3.14159265 : d * 0.5 + 0.5;
        tc = g * tc / 64.0;
    }

    uint fog = texelFetch(srcFogIndices, int(v)).r;
    if (fog > 0u) {
        uint at = (fog - 1u) * 2u;
        color.a = clamp(clip.z / w * rspFogVector[at] + rspFogVector[at + 1u], 0.0, 255.0) / 255.0;
    }
    dstTc[v] = tc;
    dstCol[v] = color;
}
