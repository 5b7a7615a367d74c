#version 450
// Applies the modify-vertex entries, one thread per entry of two words
// {component, raw value}: component 2v sets the screen x and y of vertex v to
// the value's signed halves / 4, component 2v + 1 its screen z to value / 65536.
layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;
layout(push_constant) uniform RSPModifyCB {
    uint modifyCount;
} pc;
layout(set = 0, binding = 1) uniform utextureBuffer srcModifyPos;
layout(set = 0, binding = 2, std430) buffer ScreenPos { vec4 screenPos[]; };

void main() {
    uint i = gl_GlobalInvocationID.x;
    if (i >= pc.modifyCount) {
        return;
    }
    uint component = texelFetch(srcModifyPos, int(2u * i)).r;
    uint value = texelFetch(srcModifyPos, int(2u * i + 1u)).r;
    uint v = component >> 1;
    if ((component & 1u) == 0u) {
        screenPos[v].xy = vec2(float(int(value) >> 16), float(int(value << 16) >> 16)) * 0.25;
    } else {
        screenPos[v].z = float(value) / 65536.0;
    }
}
