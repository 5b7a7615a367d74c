#version 450
// Transforms, lights and fogs the RSP vertices of a workload.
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
struct RSPViewport { vec3 scale; vec3 translate; };
struct RSPFog { float mul; float offset; };
struct RSPLight { vec4 posDir; vec3 col; vec3 colc; float kc; float kl; float kq; };
struct RSPLookAt { vec3 x; vec3 y; };
layout(set = 0, binding = 13, std430) readonly buffer RspViewportVector { float rspViewportVector[]; };
layout(set = 0, binding = 14, std430) readonly buffer RspFogVector { RSPFog rspFogVector[]; };
layout(set = 0, binding = 15, std430) readonly buffer RspLightVector { float rspLightVector[]; };
layout(set = 0, binding = 16, std430) readonly buffer RspLookAtVector { float rspLookAtVector[]; };
layout(set = 0, binding = 17, std430) readonly buffer ViewProjTransforms { mat4 viewProjTransforms[]; };
layout(set = 0, binding = 18, std430) readonly buffer WorldTransforms { mat4 worldTransforms[]; };
layout(set = 0, binding = 19, std430) buffer DstPos { vec4 dstPos[]; };
layout(set = 0, binding = 20, std430) buffer DstTc { vec2 dstTc[]; };
layout(set = 0, binding = 21, std430) buffer DstCol { vec4 dstCol[]; };

void main() {}
