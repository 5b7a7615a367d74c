#version 450
// The UI's vertices: pixel positions moved by the draw's translation, then by the
// row-major matrix (row vectors times matrix). Vulkan's clip space points y down,
// so y is negated after the projection, which points it up.
layout(push_constant) uniform Constants {
    layout(row_major) mat4 transform;
    vec2 translation;
} constants;

layout(location = 0) in vec2 in_position;
layout(location = 1) in vec4 in_colour;
layout(location = 2) in vec2 in_tex_coord;

layout(location = 0) out vec4 out_colour;
layout(location = 1) out vec2 out_tex_coord;

void main() {
    vec4 position = vec4(in_position + constants.translation, 0.0, 1.0) * constants.transform;
    position.y = -position.y;
    gl_Position = position;
    out_colour = in_colour;
    out_tex_coord = in_tex_coord;
}
