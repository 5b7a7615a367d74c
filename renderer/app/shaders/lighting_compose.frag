#version 450
// No pass of the renderer binds this pipeline: its resources only.
layout(set = 0, binding = 0) uniform sampler gSampler;
layout(set = 0, binding = 1) uniform texture2D gDiffuse;
layout(set = 0, binding = 2) uniform texture2D gDirectLight;
layout(set = 0, binding = 3) uniform texture2D gIndirectLight;
layout(set = 0, binding = 4) uniform texture2D gReflection;
layout(set = 0, binding = 5) uniform texture2D gRefraction;
layout(set = 0, binding = 6) uniform texture2D gTransparent;
layout(set = 0, binding = 7) uniform texture2D gDepth;
layout(location = 0) in vec2 inUV;
layout(location = 0) out vec4 outColor;

void main() { outColor = vec4(0.0); }
