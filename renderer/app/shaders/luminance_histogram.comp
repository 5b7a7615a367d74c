#version 450
// No pass of the renderer binds this pipeline: its resources only.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
layout(push_constant) uniform LuminanceHistogramCB {
    uint inputWidth;
    uint inputHeight;
    float minLuminance;
    float oneOverLuminanceRange;
} pc;
layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) buffer Histogram { uint gHistogram[]; };

void main() {}
