#version 450
// Applies the modify-vertex entries to the screen positions.
layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;
layout(push_constant) uniform RSPModifyCB {
    uint modifyCount;
} pc;
layout(set = 0, binding = 1) uniform utextureBuffer srcModifyPos;
layout(set = 0, binding = 2) buffer ScreenPos { vec4 screenPos[]; };

void main() {}
