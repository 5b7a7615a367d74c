#version 450
// Decodes TMEM bytes into an RGBA texture.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
layout(push_constant) uniform TextureDecodeCB {
    uvec2 Resolution;
    uint fmt;
    uint siz;
    uint address;
    uint stride;
    uint tlut;
    uint palette;
} pc;
layout(set = 0, binding = 1) uniform utexture1D TMEM;
layout(set = 0, binding = 2) uniform writeonly image2D gOutput;

void main() {}
