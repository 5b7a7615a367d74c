// The CPU half of the framebuffer renderer: everything a pair needs before it
// is recorded. Every draw becomes one instruction with its screen transform,
// scissor, pipeline and push constants, so that recording only replays them.
//
// Wide-screen placement happens here. Draws keep the RDP's quarter pixels
// until now; RSP projections and rectangles narrower than the pair are
// compressed horizontally by 1/e (e = output aspect / game aspect) around the
// screen origin the game attached to them (0 left edge, 512 centre, 1024 right
// edge, 2048 none), and edges near an origin are snapped to whole native
// pixels of the scaled grid.
#include <cmath>
#include <cstring>

#include "framebuffer_renderer.h"
#include "raster_ubershader.h"
#include "shader_cache.h"

namespace Vexa {

std::array<float, 4> rgba32ToFloat4(uint32_t color) {
    return {float(color >> 24) / 255.0f, float((color >> 16) & 0xFF) / 255.0f, float((color >> 8) & 0xFF) / 255.0f,
            float(color & 0xFF) / 255.0f};
}

std::array<float, 4> rgba16ToFloat4(uint16_t color) {
    const auto widen = [](uint32_t c) { return float((c * 8) | (c / 4)) / 255.0f; };
    return {widen((color >> 11) & 31), widen((color >> 6) & 31), widen((color >> 1) & 31), (color & 1) != 0 ? 1.0f : 0.0f};
}

float depth16ToFloat(uint16_t depth) {
    const uint32_t e = (depth >> 13) & 7;
    const uint32_t m = (depth >> 2) & 0x7FF;
    const uint32_t shifted = e == 7 ? m : m << (6 - e);
    return float(shifted - (262144u >> e) + 262144u) / 262143.0f;
}

namespace {

constexpr int32_t kLastOrigin = 2047;

bool hasOrigin(uint16_t origin) { return origin <= kLastOrigin; }

// The native column an edge is compressed around: the origin's place in the
// picture, pulled towards the centre as the extension weight falls.
float originColumn(int32_t origin, uint32_t nativeWidth, float extensionWeight) {
    const int64_t atOrigin = int64_t{nativeWidth} * origin / 1024;
    const int64_t centre = nativeWidth / 2;
    return float(atOrigin) * extensionWeight + float(centre) * (1.0f - extensionWeight);
}

// Removes what lies past the last whole native pixel of the scaled grid. A
// scale of 0 has no grid.
float snapToNativePixel(float x, float step) { return step != 0.0f ? x - std::fmod(x, step) : x; }

bool spansHorizontally(const FixedRect& rect, const FixedRect& scissor) {
    return rect.ulx <= scissor.ulx && rect.lrx >= scissor.lrx;
}

// The pixel edges of `rect` compressed by `hs` around each edge's origin, as
// whole pixels {left, top, right, bottom}; edges with an origin lose their
// remainder on the native grid and then `misalignment` columns.
std::array<float, 4> compressedBox(const FixedRect& rect, const float scale[2], float hs, float extensionWeight,
                                   uint32_t nativeWidth, int32_t leftOrigin, int32_t rightOrigin, float misalignment) {
    const auto edge = [&](int32_t pixels, int32_t origin) {
        const float off =
            origin <= kLastOrigin ? originColumn(origin, nativeWidth, extensionWeight) : float(nativeWidth) * 0.5f;
        float x = std::round(((float(pixels) - off) * hs + off) * scale[0]);
        if (origin <= kLastOrigin) x = snapToNativePixel(x, scale[1]) - misalignment;
        return x;
    };
    const float x0 = edge(rect.left(true), leftOrigin);
    const float x1 = edge(rect.right(true), rightOrigin);
    const float y0 = std::round(float(rect.top(true)) * scale[1]);
    const float y1 = std::round(float(rect.bottom(true)) * scale[1]);
    return {std::floor(x0), std::floor(y0), std::ceil(x1), std::ceil(y1)};
}

bool samplesTileCopy(const Workload& workload, const DrawCall& call) {
    const size_t end = std::min<size_t>(size_t{call.firstTextureTile} + call.textureTileCount, workload.textureTiles.size());
    for (size_t i = call.firstTextureTile; i < end; i++) {
        if (workload.textureTiles[i].usesTileCopy != 0) return true;
    }
    return false;
}

// Other-mode high bits 20-21.
uint32_t cycleType(uint32_t otherModeH) { return (otherModeH >> 20) & 3; }
constexpr uint32_t kCopyMode = 2;
constexpr uint32_t kFillMode = 3;

}  // namespace

PixelRect convertRect(const FixedRect& rect, const float resolutionScale[2], float horizontalScale, float extensionWeight,
                      int32_t misalignment, uint16_t leftOrigin, uint16_t rightOrigin, uint32_t nativeWidth) {
    if (rect.isNull()) return {0, 0, 0, 0};
    const auto offset = [&](uint16_t origin) {
        if (!hasOrigin(origin)) return float(nativeWidth / 2);
        return float(std::lround(originColumn(origin, nativeWidth, extensionWeight)));
    };
    const float leftOff = offset(leftOrigin);
    const float rightOff = offset(rightOrigin);
    const float sx = resolutionScale[0];
    const float sy = resolutionScale[1];
    auto x0 = int32_t(std::floor(((float(rect.left(true)) - leftOff) * horizontalScale + leftOff) * sx));
    auto x1 = int32_t(std::ceil(((float(rect.right(true)) - rightOff) * horizontalScale + rightOff) * sx));
    const auto y0 = int32_t(std::lround(float(rect.top(true)) * sy));
    const auto y1 = int32_t(std::lround(float(rect.bottom(true)) * sy));
    // Whole native pixels of the scaled grid, one target pixel at the least.
    const auto step = int32_t(std::max(1L, std::lround(sy)));
    if (hasOrigin(leftOrigin)) x0 -= x0 % step + misalignment;
    if (hasOrigin(rightOrigin)) x1 -= x1 % step + misalignment;
    return {x0, y0, x1, y1};
}

uint32_t FramebufferRenderer::prepareFramebufferPair(const FramebufferPairInputs& inputs) {
    FramebufferPairRecord& record = addPreparedPair();
    const float scale[2] = {inputs.resolutionScale[0], inputs.resolutionScale[1]};
    FramebufferParams params;
    params.resolution[0] = float(inputs.targetWidth) / scale[0];
    params.resolution[1] = float(inputs.targetHeight) / scale[1];
    params.resolutionScale[0] = scale[0];
    params.resolutionScale[1] = scale[1];
    params.horizontalMisalignment = inputs.horizontalMisalignment;
    std::memcpy(record.paramsBuffer->map(), &params, sizeof(params));
    record.paramsBuffer->unmap();

    const RenderTarget* color = inputs.targets != nullptr ? inputs.targets->colorTarget : nullptr;
    const RenderTarget* depth = inputs.targets != nullptr ? inputs.targets->depthTarget : nullptr;
    const vorne::RenderTexture* colorTexture = color != nullptr ? color->getResolvedTexture() : colorDummy.get();
    const vorne::RenderTextureView* colorView = color != nullptr ? color->getResolvedTextureView() : colorDummyView.get();
    const bool realDepth = depth != nullptr && depth->texture != nullptr;
    for (FramebufferPairDescriptorSet* set : {record.depthReadSet.get(), record.depthWriteSet.get()}) {
        const bool reads = set == record.depthReadSet.get() && realDepth;
        set->set->set_buffer(set->FbParams, record.paramsBuffer.get(), sizeof(params));
        set->set->set_texture(set->gBackgroundColor, colorTexture, vorne::RenderTextureLayout::SHADER_READ, colorView);
        set->set->set_texture(set->gBackgroundDepth, reads ? depth->texture.get() : depthDummy.get(),
                              vorne::RenderTextureLayout::DEPTH_READ,
                              reads ? depth->textureView.get() : depthDummyView.get());
    }
    record.targets = inputs.targets;
    const float W = scale[0] * float(inputs.nativeWidth);
    const float H = float(inputs.targetHeight);
    record.viewport = {0.0f, 0.0f, W, H, 0.0f, 1.0f};

    Workload* workload = inputs.workload;
    if (workload == nullptr || inputs.pairIndex >= workload->framebufferPairs.size() || !(W > 0.0f) || !(H > 0.0f)) {
        return 0;
    }
    const FramebufferPair& pair = workload->framebufferPairs[inputs.pairIndex];
    const DrawData& data = workload->drawData;
    const bool hasColor = color != nullptr;
    const float ew = inputs.extensionWeight;
    const auto misalignment = int32_t(inputs.horizontalMisalignment);

    // The horizontal factor: only a pair that covers the game's whole picture
    // is widened to the output's aspect.
    float e = 1.0f;
    const int32_t scissorWidth = pair.scissor.width(false, true);
    const int32_t scissorHeight = pair.scissor.height(false, true);
    if (!pair.scissor.isEmpty() && scissorHeight > 0 && inputs.nativeAspect > 0.0f) {
        const float ratio = float(scissorWidth) / float(scissorHeight) / inputs.nativeAspect;
        if (std::fabs(ratio - 1.0f) < 0.1f) e = inputs.targetAspect / inputs.nativeAspect;
    }

    const float baseOffset[2] = {1.0f / W, -1.0f / H};
    const float A = W / 2.0f - 0.5f * scale[1] * float(inputs.nativeWidth);
    const RasterUbershader& ubershader = inputs.shaderCache != nullptr && inputs.shaderCache->getUbershader() != nullptr
                                             ? *inputs.shaderCache->getUbershader()
                                             : ubershader_;

    if (record.instructionLists.empty()) record.instructionLists.emplace_back();
    std::vector<uint32_t>& list = record.instructionLists[0];
    uint32_t prepared = 0;
    uint32_t testCursor = 0;
    int64_t activeTest = -1;
    for (const Projection& projection : pair.projections) {
        if (prepared >= inputs.drawLimit) break;
        if (projection.scissor.isNull()) continue;
        float screenScale[2] = {1.0f, 1.0f};
        float screenOffset[2] = {baseOffset[0], baseOffset[1]};
        float hs = 1.0f;
        std::array<int32_t, 4> box = {0, 0, 0, 0};
        const bool rsp = projection.isRSPDraw();
        if (rsp) {
            const uint32_t v = projection.transformIndex;
            const RSPViewport viewport = v < data.viewports.size() ? data.viewports[v] : RSPViewport{};
            const std::array<int16_t, 4> c = v < data.clipRatios.size() ? data.clipRatios[v] : std::array<int16_t, 4>{};
            const int32_t o = int16_t(v < data.viewportOrigins.size() ? data.viewportOrigins[v] : kNoOrigin);
            const auto quarter = [](float translate, int16_t ratio, float viewportScale) {
                return int32_t(std::lround((translate - float(ratio) * viewportScale) * 4.0f));
            };
            const int32_t cx0 = quarter(viewport.translate[0], c[0], viewport.scale[0]);
            const int32_t cy0 = quarter(viewport.translate[1], c[1], viewport.scale[1]);
            const int32_t cx1 = quarter(viewport.translate[0], c[2], viewport.scale[0]);
            const int32_t cy1 = quarter(viewport.translate[1], c[3], viewport.scale[1]);
            const FixedRect clip(std::min(cx0, cx1), std::min(cy0, cy1), std::max(cx0, cx1), std::max(cy0, cy1));
            const FixedRect inside = projection.scissor.intersection(clip);
            const bool fullWidth = !inside.isEmpty() && inside.ulx <= pair.scissor.ulx && inside.lrx >= pair.scissor.lrx;
            if (o == kNoOrigin && fullWidth && inside.width(true, true) > inside.height(true, true)) {
                // Drawn across the whole output width.
            } else {
                screenScale[0] = scale[1] / scale[0];
                hs = 1.0f / e;
                if (o <= kLastOrigin) {
                    screenOffset[0] = (float(o) * A / 512.0f * ew + A * (1.0f - ew) - A) / (W / 2.0f) + 1.0f / W;
                }
            }
            const float off = o <= kLastOrigin ? originColumn(o, inputs.nativeWidth, ew) : float(inputs.nativeWidth) * 0.5f;
            const auto column = [&](int32_t pixels) {
                const float x = std::round(((float(pixels) - off) * hs + off) * scale[0]);
                return o <= kLastOrigin ? snapToNativePixel(x, scale[1]) : x;
            };
            box = {int32_t(std::floor(column(clip.left(true)))),
                   int32_t(std::floor(std::round(float(clip.top(true)) * scale[1]))),
                   int32_t(std::ceil(column(clip.right(true)))),
                   int32_t(std::ceil(std::round(float(clip.bottom(true)) * scale[1])))};
        }

        for (const DrawCall& call : projection.drawCalls) {
            if (prepared >= inputs.drawLimit) break;
            prepared++;
            const auto instructionIndex = uint32_t(instructions.size());
            renderIndices.push_back(
                {call.callIndex, call.rspIndexStart, call.firstTextureTile, call.textureTileCount, call.highlightColor});
            DrawInstruction& instruction = instructions.emplace_back();
            list.push_back(instructionIndex);
            const uint32_t modeL = call.shaderDescription.otherModeL;
            const uint32_t modeH = call.shaderDescription.otherModeH;

            if (cycleType(call.otherModeH) == kFillMode) {
                instruction.kind = DrawInstructionKind::Clear;
                std::array<float, 4> value;
                if (call.highlightColor != 0) {
                    value = rgba32ToFloat4(call.highlightColor);
                } else if (hasColor) {
                    value = pair.colorSiz == 3 ? rgba32ToFloat4(call.fillColor) : rgba16ToFloat4(uint16_t(call.fillColor));
                } else {
                    value = {depth16ToFloat(uint16_t(call.fillColor)), 0.0f, 0.0f, 0.0f};
                }
                std::memcpy(instruction.payload.clear.color, value.data(), sizeof(value));
                const bool spans = spansHorizontally(call.rect, pair.scissor);
                const PixelRect r = convertRect(call.rect, scale, spans ? 1.0f : 1.0f / e, ew, spans ? 0 : misalignment,
                                                call.rectLeftOrigin, call.rectRightOrigin, inputs.nativeWidth);
                // Clears reach only what the target holds.
                const auto right = int32_t(inputs.targetWidth), bottom = int32_t(inputs.targetHeight);
                int32_t* rect = instruction.payload.clear.rect;
                rect[0] = std::clamp(r[0], 0, right);
                rect[1] = std::clamp(r[1], 0, bottom);
                rect[2] = std::clamp(r[2], 0, right);
                rect[3] = std::clamp(r[3], 0, bottom);
                continue;
            }
            if (call.vertexTestMode == 1) {
                instruction.kind = DrawInstructionKind::VertexTest;
                instruction.payload.vertexTest = {
                    {scale[0], scale[1]}, call.vertexTestIndex, call.rspIndexStart + 3, testCursor, 0};
                std::copy_n(screenScale, 2, instruction.screenScale);
                std::copy_n(screenOffset, 2, instruction.screenOffset);
                activeTest = instructionIndex;
                continue;
            }
            if (call.vertexTestMode == 2) {
                instruction.kind = DrawInstructionKind::EndVertexTest;
                activeTest = -1;
                continue;
            }

            instruction.payload.renderParams = call.shaderDescription;
            SpecializedRasterShader* specialized = nullptr;
            if (!inputs.ubershadersOnly && inputs.shaderCache != nullptr) {
                specialized = inputs.shaderCache->findSpecializedShader(call.shaderDescription);
            }
            if (specialized != nullptr && specialized->pipeline != nullptr) {
                instruction.pipeline = specialized->pipeline.get();
            } else if (cycleType(modeH) == kCopyMode) {
                instruction.pipeline = ubershader.getPipeline(false, false, false);
            } else {
                const bool depthTest = (modeL & 0x10) != 0 && ((modeL >> 10) & 3) != 3;
                instruction.pipeline = ubershader.getPipeline(depthTest, (modeL & 0x20) != 0, (modeL & 0x100) != 0);
            }
            instruction.triangleCount = call.triangleCount;
            const bool testing = activeTest >= 0;
            instruction.flags = testing ? DrawInstructionFlag::TestIndices : 0;
            std::copy_n(screenScale, 2, instruction.screenScale);
            std::copy_n(screenOffset, 2, instruction.screenOffset);

            float scissorScale = hs;
            int32_t scissorMisalignment = 0;
            if (rsp) {
                instruction.kind = DrawInstructionKind::RSPDraw;
                instruction.first = testing ? testCursor : call.rspIndexStart;
                // Drawing from a copy of the picture itself: stretched back so
                // that the copy meets the pixels it was taken from.
                if (e > 1.0f && samplesTileCopy(*workload, call)) {
                    instruction.screenOffset[0] = (screenOffset[0] - 1.0f / W) * e + 1.0f / W;
                    instruction.screenScale[0] = screenScale[0] * e;
                }
            } else if (projection.kind == Projection::ScreenTriangles) {
                instruction.kind = DrawInstructionKind::Triangles;
                instruction.first = call.rasterIndexStart;
                scissorScale = 1.0f / e;
            } else {
                instruction.kind = DrawInstructionKind::Rectangle;
                instruction.first = call.rasterIndexStart;
                const bool compressed =
                    call.rectAlignMode == 2 || (call.rectAlignMode != 1 && !samplesTileCopy(*workload, call) &&
                                                !(spansHorizontally(call.rect, pair.scissor) &&
                                                  call.rectLeftOrigin == kNoOrigin && call.rectRightOrigin == kNoOrigin));
                scissorScale = compressed ? 1.0f / e : 1.0f;
                scissorMisalignment = compressed ? misalignment : 0;
                const std::array<float, 4> r =
                    compressedBox(call.rect, scale, scissorScale, ew, inputs.nativeWidth, call.rectLeftOrigin,
                                  call.rectRightOrigin, compressed ? inputs.horizontalMisalignment : 0.0f);
                const float cx = (r[0] + r[2]) / 2.0f;
                const float cy = (r[1] + r[3]) / 2.0f;
                instruction.screenScale[0] = (r[2] - r[0]) / W;
                instruction.screenScale[1] = (r[3] - r[1]) / H;
                instruction.screenOffset[0] = (cx - W / 2.0f) / (W / 2.0f) + 1.0f / W;
                instruction.screenOffset[1] = (H / 2.0f - cy) / (H / 2.0f) - 1.0f / H;
                if (inputs.postBlendNoise) {
                    const bool noiseDither = ((modeH >> 6) & 3) == 2;
                    if (noiseDither && (modeL & 0x30) == 0) instruction.flags |= DrawInstructionFlag::PostBlend;
                    if (inputs.postBlendNoiseNegative) instruction.flags |= DrawInstructionFlag::PostBlendSingle;
                }
            }

            PixelRect s = convertRect(call.scissor, scale, scissorScale, ew, scissorMisalignment, call.scissorLeftOrigin,
                                      call.scissorRightOrigin, inputs.nativeWidth);
            s[0] = std::max(s[0], 0);
            s[1] = std::max(s[1], 0);
            if (call.scissorRightOrigin == 1024 && ew >= 1.0f) s[2] = std::max(s[2], int32_t(std::lround(W)));
            if (rsp) {
                s[0] = std::max(s[0], box[0]);
                s[1] = std::max(s[1], box[1]);
                s[2] = std::min(s[2], box[2]);
                s[3] = std::min(s[3], box[3]);
            }
            std::copy_n(s.data(), 4, instruction.scissor);

            if (testing) {
                instructions[size_t(activeTest)].payload.vertexTest.indexCount += 3 * call.triangleCount;
                testCursor += 3 * call.triangleCount;
            }
        }
    }
    if (!list.empty()) record.listEntries.push_back(0);
    return prepared;
}

}  // namespace Vexa
