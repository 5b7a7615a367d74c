#version 450
// No pass of the renderer binds this pipeline: its resources only.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
layout(set = 0, binding = 0) buffer Histogram { uint gHistogram[]; };

void main() {}
