// The resources every raster program sees: the 32-byte "RasterParams" push
// block and descriptor sets 0 to 3 as the renderer's descriptor-set holders
// lay them out (raster draw set, two texture arrays, framebuffer-pair set).

layout(push_constant) uniform RasterParams {
    uint renderIndex;
    uint padding0;
    uint padding1;
    uint padding2;
    vec2 screenScale;
    vec2 screenOffset;
} rasterParams;

struct RenderParams {
    uint ccL;
    uint ccH;
    uint omL;
    uint omH;
    uint flags;
};

// One per instruction: what the draw reads of the frame's per-draw arrays.
struct RenderIndices {
    uint instanceIndex;
    uint faceIndicesStart;
    uint rdpTileIndex;
    uint rdpTileCount;
    uint highlightColor;
};

// RenderParams flags bit 0: the draw is an RDP rectangle, whose vertices are
// the corners of the unit square (-1 to 1, y up) that the screen transform
// places; other draws' vertices are in native pixels (y down).
const uint kFlagRectangle = 1u;

// Set 0: the raster draw set.
layout(set = 0, binding = 1) uniform FrParams { vec4 frameWords[4]; } frParams;
layout(set = 0, binding = 2) readonly buffer InstanceRDPParams { uint words[]; } instanceRDPParams;
layout(set = 0, binding = 3) readonly buffer RDPTiles { uint words[]; } rdpTiles;
layout(set = 0, binding = 4) readonly buffer GPUTiles { uint words[]; } gpuTiles;
layout(set = 0, binding = 5) readonly buffer InstanceRenderIndices { RenderIndices indices[]; } instanceRenderIndices;
layout(set = 0, binding = 6) readonly buffer DynamicRenderParams { RenderParams params[]; } dynamicRenderParams;
layout(set = 0, binding = 7) uniform sampler linearWrapWrap;
layout(set = 0, binding = 8) uniform sampler linearWrapMirror;
layout(set = 0, binding = 9) uniform sampler linearWrapClamp;
layout(set = 0, binding = 10) uniform sampler linearMirrorWrap;
layout(set = 0, binding = 11) uniform sampler linearMirrorMirror;
layout(set = 0, binding = 12) uniform sampler linearMirrorClamp;
layout(set = 0, binding = 13) uniform sampler linearClampWrap;
layout(set = 0, binding = 14) uniform sampler linearClampMirror;
layout(set = 0, binding = 15) uniform sampler linearClampClamp;
layout(set = 0, binding = 16) uniform sampler nearestWrapWrap;
layout(set = 0, binding = 17) uniform sampler nearestWrapMirror;
layout(set = 0, binding = 18) uniform sampler nearestWrapClamp;
layout(set = 0, binding = 19) uniform sampler nearestMirrorWrap;
layout(set = 0, binding = 20) uniform sampler nearestMirrorMirror;
layout(set = 0, binding = 21) uniform sampler nearestMirrorClamp;
layout(set = 0, binding = 22) uniform sampler nearestClampWrap;
layout(set = 0, binding = 23) uniform sampler nearestClampMirror;
layout(set = 0, binding = 24) uniform sampler nearestClampClamp;
layout(set = 0, binding = 25) uniform FrameParams { vec4 frameParamWords[4]; } frameParams;
// Binding 26 (an acceleration structure) exists only on devices with ray tracing.
layout(set = 0, binding = 27) readonly buffer ByteBuffer27 { uint words[]; } byteBuffer27;
layout(set = 0, binding = 28) readonly buffer ByteBuffer28 { uint words[]; } byteBuffer28;
layout(set = 0, binding = 29) readonly buffer ByteBuffer29 { uint words[]; } byteBuffer29;
layout(set = 0, binding = 30) readonly buffer ByteBuffer30 { uint words[]; } byteBuffer30;
layout(set = 0, binding = 31) readonly buffer ByteBuffer31 { uint words[]; } byteBuffer31;
layout(set = 0, binding = 32) readonly buffer ByteBuffer32 { uint words[]; } byteBuffer32;
layout(set = 0, binding = 33) readonly buffer ByteBuffer33 { uint words[]; } byteBuffer33;
layout(set = 0, binding = 34) readonly buffer ByteBuffer34 { uint words[]; } byteBuffer34;
layout(set = 0, binding = 35) readonly buffer ByteBuffer35 { uint words[]; } byteBuffer35;
layout(set = 0, binding = 36) readonly buffer Structured36 { uint words[]; } structured36;
layout(set = 0, binding = 37) readonly buffer Structured37 { uint words[]; } structured37;
layout(set = 0, binding = 38) readonly buffer Structured38 { uint words[]; } structured38;
layout(set = 0, binding = 39) readonly buffer Structured39 { uint words[]; } structured39;
layout(set = 0, binding = 40) readonly buffer Structured40 { uint words[]; } structured40;
layout(set = 0, binding = 41, r32ui) uniform uimageBuffer formatted41;
layout(set = 0, binding = 42, r32ui) uniform uimageBuffer formatted42;
layout(set = 0, binding = 43, r32ui) uniform uimageBuffer formatted43;
layout(set = 0, binding = 44, r32ui) uniform uimageBuffer formatted44;
// Bindings 45 to 66: read-write textures of the later passes.
layout(set = 0, binding = 45, rgba8) uniform image2D storageImages45;
layout(set = 0, binding = 67) uniform texture2D set0Texture67;

// Sets 1 and 2: the frame's textures and TMEM images.
layout(set = 1, binding = 0) uniform texture2D gTextures[8192];
layout(set = 2, binding = 0) uniform texture2D gTMEM[8192];

// Set 3: the framebuffer pair.
layout(set = 3, binding = 0) uniform FramebufferParams {
    vec2 resolution;  // of the game's picture, in native pixels
    vec2 resolutionScale;
    float horizontalMisalignment;
} framebufferParams;
#ifdef MULTISAMPLED
layout(set = 3, binding = 1) uniform texture2DMS gBackgroundColor;
layout(set = 3, binding = 2) uniform texture2DMS gBackgroundDepth;
#else
layout(set = 3, binding = 1) uniform texture2D gBackgroundColor;
layout(set = 3, binding = 2) uniform texture2D gBackgroundDepth;
#endif

// The draw's render parameters: read per draw by the ubershader; compiled in
// by the specialised programs as specialisation constants 0 to 4, which are
// only copied into the record (never computed with), so that every branch on
// the record folds once they are known.
#ifdef SPECIALIZED
layout(constant_id = 0) const uint kOtherModeL = 0u;
layout(constant_id = 1) const uint kOtherModeH = 0u;
layout(constant_id = 2) const uint kCombineL = 0u;
layout(constant_id = 3) const uint kCombineH = 0u;
layout(constant_id = 4) const uint kRenderFlags = 0u;
RenderParams drawRenderParams(uint renderIndex) {
    RenderParams rp;
    rp.ccL = kCombineL;
    rp.ccH = kCombineH;
    rp.omL = kOtherModeL;
    rp.omH = kOtherModeH;
    rp.flags = kRenderFlags;
    return rp;
}
#else
RenderParams drawRenderParams(uint renderIndex) {
    return dynamicRenderParams.params[instanceRenderIndices.indices[renderIndex].instanceIndex];
}
#endif
