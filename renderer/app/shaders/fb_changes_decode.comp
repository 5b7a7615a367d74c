#version 450
// Decodes RDRAM words into a framebuffer's value and change textures.
// COMPARE: only pixels that differ from "gCurInput" count as changed.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
layout(push_constant) uniform FbCommonCB {
    uvec2 offset;
    uvec2 resolution;
    uint fmt;
    uint siz;
    uint ditherPattern;
    uint ditherRandomSeed;
    uint usesHDR;
} pc;
layout(set = 0, binding = 1) uniform utextureBuffer gNewInput;
layout(set = 0, binding = 2) uniform utextureBuffer gCurInput;
layout(set = 0, binding = 3) buffer OutputCount { uint gOutputCount; };
layout(set = 1, binding = 0) uniform writeonly image2D gOutputChangeColor;
layout(set = 1, binding = 1) uniform writeonly image2D gOutputChangeDepth;
layout(set = 1, binding = 2) uniform writeonly uimage2D gOutputChangeBoolean;

void main() {}
