#version 450
// A triangle that covers the viewport, from the vertex index alone (draw 3
// vertices). TEXCOORD0 runs from (0, 0) at the viewport's top-left corner to
// (1, 1) at its bottom-right.
layout(location = 0) out vec2 outUV;

void main() {
    vec2 uv = vec2((gl_VertexIndex << 1) & 2, gl_VertexIndex & 2);
    outUV = uv;
    gl_Position = vec4(uv * 2.0 - 1.0, 0.0, 1.0);
}
