#version 450
// Tests one vertex against the background depth and passes on a range of
// face indices when it is visible. MULTISAMPLED reads a multisampled depth.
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

void main() {}
