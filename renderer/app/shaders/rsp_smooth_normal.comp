#version 450
// No pass of the renderer binds this pipeline: its resources only.
layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;
layout(push_constant) uniform RSPSmoothNormalCB {
    uint indexStart;
    uint indexCount;
} pc;
layout(set = 0, binding = 1) readonly buffer SrcPos { vec4 srcPos[]; };
layout(set = 0, binding = 2) readonly buffer SrcNorm { vec4 srcNorm[]; };
layout(set = 0, binding = 3) readonly buffer SrcIndices { uint srcIndices[]; };
layout(set = 0, binding = 4) buffer DstNorm { vec4 dstNorm[]; };

void main() {}
