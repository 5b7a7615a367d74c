#version 450
// Interpolates world-space vertex positions between two frames.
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

void main() {}
