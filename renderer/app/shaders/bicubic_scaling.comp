#version 450
// No pass of the renderer binds this pipeline: its resources only.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
layout(push_constant) uniform BicubicCB {
    uvec2 InputResolution;
    uvec2 OutputResolution;
} pc;
layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) uniform writeonly image2D gOutput;
layout(set = 0, binding = 3) uniform sampler gSampler;

void main() {}
