#version 450
// No pass of the renderer binds this pipeline: its resources only.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
layout(push_constant) uniform HistogramAverageCB {
    uint pixelCount;
    float minLuminance;
    float luminanceRange;
    float timeDelta;
    float tau;
} pc;
layout(set = 0, binding = 1) readonly buffer Histogram { uint gHistogram[]; };
layout(set = 0, binding = 2) uniform writeonly image2D gOutput;

void main() {}
