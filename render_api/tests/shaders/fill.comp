#version 450
// Writes base + index x multiplier into word `index` of a storage buffer.
layout(local_size_x = 64) in;

layout(constant_id = 0) const uint kMultiplier = 1;

layout(push_constant) uniform Push {
    uint base;
} push;

layout(set = 0, binding = 0) buffer Words {
    uint words[];
};

void main() {
    uint index = gl_GlobalInvocationID.x;
    words[index] = push.base + index * kMultiplier;
}
