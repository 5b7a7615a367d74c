#version 450
// No pass of the renderer binds this pipeline: its resources only.
layout(local_size_x = 1, local_size_y = 1, local_size_z = 1) in;
layout(push_constant) uniform HistogramSetCB {
    float luminanceValue;
} pc;
layout(set = 0, binding = 1) uniform writeonly image2D gOutput;

void main() {}
