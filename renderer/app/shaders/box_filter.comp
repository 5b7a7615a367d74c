#version 450
#extension GL_EXT_samplerless_texture_functions : require
// Shrinks "gInput" by whole factors: each output pixel is the mean of the
// ResolutionScale.x x ResolutionScale.y input pixels it covers, the input read
// shifted right by Misalignment and clamped to the input's Resolution.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(push_constant) uniform BoxFilterCB {
    ivec2 Resolution;
    ivec2 ResolutionScale;
    ivec2 Misalignment;
} pc;

layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) uniform writeonly image2D gOutput;

void main() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (any(greaterThanEqual(p, imageSize(gOutput)))) {
        return;
    }
    ivec2 scale = max(pc.ResolutionScale, ivec2(1));
    vec4 sum = vec4(0.0);
    for (int y = 0; y < scale.y; y++) {
        for (int x = 0; x < scale.x; x++) {
            ivec2 q = clamp(p * scale + ivec2(x, y) - pc.Misalignment, ivec2(0), pc.Resolution - 1);
            sum += texelFetch(gInput, q, 0);
        }
    }
    imageStore(gOutput, p, sum / float(scale.x * scale.y));
}
