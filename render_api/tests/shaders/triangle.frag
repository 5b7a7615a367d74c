#version 450
// One colour for every pixel, handed over as a push constant.
layout(push_constant) uniform Push {
    vec4 color;
} push;

layout(location = 0) out vec4 outColor;

void main() {
    outColor = push.color;
}
