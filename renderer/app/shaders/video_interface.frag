#version 450
// The game's picture on the window: the part of "gInput" that holds the video
// image (videoResolution of textureResolution texels) stretched over the
// viewport, each channel raised to "gamma", and everything outside the middle
// "centerFraction" of the width multiplied by "sideBrightness". PIXEL_SCALING
// samples between texels only over the one output pixel where two texels meet
// (sharp pixels without shimmering at any scale). Screen filter 0 (none) only.
layout(push_constant) uniform VideoInterfaceCB {
    vec2 videoResolution;
    vec2 textureResolution;
    float gamma;
    float centerFraction;
    float sideBrightness;
    uint screenFilter;
    vec2 sourceResolution;
} pc;

layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) uniform sampler gSampler;

layout(location = 0) in vec2 inUV;
layout(location = 0) out vec4 outColor;

void main() {
    vec2 uv = inUV * pc.videoResolution / pc.textureResolution;
#ifdef PIXEL_SCALING
    vec2 texel = uv * pc.textureResolution;
    vec2 seam = floor(texel + 0.5);
    vec2 footprint = max(fwidth(texel), vec2(1e-5));
    texel = seam + clamp((texel - seam) / footprint, -0.5, 0.5);
    uv = texel / pc.textureResolution;
#endif
    vec4 color = texture(sampler2D(gInput, gSampler), uv);
    color.rgb = pow(max(color.rgb, vec3(0.0)), vec3(pc.gamma));
    if (abs(inUV.x - 0.5) > pc.centerFraction * 0.5) {
        color.rgb *= pc.sideBrightness;
    }
    outColor = vec4(color.rgb, 1.0);
}
