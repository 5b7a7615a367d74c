#version 450
// No pass of the renderer binds this pipeline: its resources only.
layout(set = 0, binding = 1) uniform FrParams {
    vec4 frameValues;
};
layout(set = 3, binding = 0) uniform FbParams {
    vec4 framebufferValues;
};
layout(location = 0) in vec2 inUV;
layout(location = 0) out vec4 outColor;

void main() { outColor = vec4(0.0); }
