#version 450
#extension GL_EXT_samplerless_texture_functions : require
// Draws decoded RDRAM contents into a target where the change mask is set: the
// viewport covers the native region of "Resolution" pixels, whose pixel under
// the fragment gives the value. DEPTH writes "gDepth" as fragment depth,
// otherwise "gColor" is the colour.
layout(push_constant) uniform FbChangesDrawCommonCB {
    uvec2 Resolution;
} pc;

layout(set = 0, binding = 1) uniform texture2D gColor;
layout(set = 0, binding = 2) uniform texture2D gDepth;
layout(set = 0, binding = 3) uniform utexture2D gBoolean;

layout(location = 0) in vec2 inUV;
layout(location = 0) out vec4 outColor;

void main() {
    ivec2 p = clamp(ivec2(floor(inUV * vec2(pc.Resolution))), ivec2(0), ivec2(pc.Resolution) - 1);
    if (texelFetch(gBoolean, p, 0).r == 0u) {
        discard;
    }
#ifdef DEPTH
    gl_FragDepth = texelFetch(gDepth, p, 0).r;
    outColor = vec4(0.0);
#else
    outColor = texelFetch(gColor, p, 0);
#endif
}
