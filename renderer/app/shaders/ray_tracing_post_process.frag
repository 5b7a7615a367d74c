#version 450
// No pass of the renderer binds this pipeline: its resources only.
layout(set = 0, binding = 0) uniform RaytracingParams {
    vec4 values;
} params;
layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) uniform texture2D gFlow;
layout(set = 0, binding = 3) uniform texture2D gLumaAvg;
layout(set = 0, binding = 4) uniform sampler gSampler;
layout(location = 0) in vec2 inUV;
layout(location = 0) out vec4 outColor;

void main() { outColor = vec4(0.0); }
