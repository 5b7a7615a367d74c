#version 450
#extension GL_GOOGLE_include_directive : require
// The game's picture on the window: the part of "gInput" that holds the video
// image (videoResolution of textureResolution texels) stretched over the
// viewport, each channel raised to "gamma", the screen filter chosen by
// "screenFilter" (screen_filters.glsl; an unknown value draws none), and
// everything outside the middle "centerFraction" of the width multiplied by
// "sideBrightness". PIXEL_SCALING samples between texels only over the one
// output pixel where two texels meet (sharp pixels without shimmering at any
// scale).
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

vec3 sourceColor(vec2 uv) {
    vec3 color = textureLod(sampler2D(gInput, gSampler), uv, 0.0).rgb;
    return pow(max(color, vec3(0.0)), vec3(pc.gamma));
}

vec2 sourceToTexture;
vec2 sourceSize;

#include "screen_filters.glsl"

void main() {
    vec2 uv = inUV * pc.videoResolution / pc.textureResolution;
#ifdef PIXEL_SCALING
    vec2 texel = uv * pc.textureResolution;
    vec2 seam = floor(texel + 0.5);
    vec2 footprint = max(fwidth(texel), vec2(1e-5));
    texel = seam + clamp((texel - seam) / footprint, -0.5, 0.5);
    uv = texel / pc.textureResolution;
#endif
    vec3 color = pow(max(texture(sampler2D(gInput, gSampler), uv).rgb, vec3(0.0)), vec3(pc.gamma));

    sourceSize = pc.sourceResolution;
    uint filterKind = pc.screenFilter;
    if (!(sourceSize.x >= 1.0 && sourceSize.y >= 1.0) || !(pc.textureResolution.x > 0.0 && pc.textureResolution.y > 0.0)) {
        filterKind = SCREEN_FILTER_NONE;  // no grid to follow
    }
    sourceToTexture = pc.videoResolution / (pc.textureResolution * max(sourceSize, vec2(1.0)));
    vec2 source = inUV * sourceSize;
    vec2 sourceFootprint = fwidth(source);
    switch (filterKind) {
    case SCREEN_FILTER_CRT:
        color = filterCRT(uv, source, sourceFootprint);
        break;
    case SCREEN_FILTER_SCANLINES:
        color = filterScanlines(color, source, sourceFootprint);
        break;
    case SCREEN_FILTER_LCD:
        color = filterLCD(color, source, sourceFootprint);
        break;
    case SCREEN_FILTER_XBR:
    case SCREEN_FILTER_XBRZ:
    case SCREEN_FILTER_HQ2X:
        color = filterUpscale(filterKind, source, sourceFootprint);
        break;
    default:
        break;
    }
    if (abs(inUV.x - 0.5) > pc.centerFraction * 0.5) {
        color *= pc.sideBrightness;
    }
    outColor = vec4(clamp(color, vec3(0.0), vec3(1.0)), 1.0);
}
