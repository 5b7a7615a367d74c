#version 450
// The texture sampled at the vertex's coordinate, tinted by its colour.
layout(set = 0, binding = 1) uniform sampler ui_sampler;
layout(set = 1, binding = 2) uniform texture2D ui_texture;

layout(location = 0) in vec4 in_colour;
layout(location = 1) in vec2 in_tex_coord;

layout(location = 0) out vec4 out_colour;

void main() {
    out_colour = texture(sampler2D(ui_texture, ui_sampler), in_tex_coord) * in_colour;
}
