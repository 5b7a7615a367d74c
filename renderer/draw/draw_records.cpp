#include <algorithm>
#include <cmath>
#include <cstring>

#include "framebuffer_pair.h"
#include "texture_tile.h"
#include "workload.h"

namespace Vexa {

namespace {

// A float texel coordinate as an int; NaN counts as 0 and the rest saturates.
int32_t toTexel(double value) {
    if (std::isnan(value)) return 0;
    return static_cast<int32_t>(std::clamp(value, double(INT32_MIN), double(INT32_MAX)));
}

} // namespace

void TextureTile::extendTexelRange(float s, float t) {
    minS = std::min(minS, toTexel(std::trunc(s)));
    minT = std::min(minT, toTexel(std::trunc(t)));
    maxS = std::max(maxS, toTexel(std::ceil(s)));
    maxT = std::max(maxT, toTexel(std::ceil(t)));
}

void LightAccumulator::add(const uint8_t* light, bool point) {
    Light entry{};
    std::memcpy(entry.bytes, light, sizeof entry.bytes);
    entry.point = point;
    lights.push_back(entry);
}

uint32_t FramebufferPair::addProjection(uint32_t kind, uint32_t transformIndex) {
    Projection projection;
    projection.kind = kind;
    projection.transformIndex = transformIndex;
    projections.push_back(std::move(projection));
    return static_cast<uint32_t>(projections.size() - 1);
}

bool FramebufferPair::findLastProjection(uint32_t kind, uint32_t transformIndex) const {
    return !projections.empty() && projections.back().kind == kind &&
           projections.back().transformIndex == transformIndex;
}

void FramebufferPair::addDrawCall(const DrawCall& call) {
    Projection& projection = projections.back();
    projection.drawCalls.push_back(call);
    projection.scissor.merge(call.scissor);
    depthCompare = depthCompare || (call.otherModeL & 0x10) != 0;
    depthUpdate = depthUpdate || (call.otherModeL & 0x20) != 0;
    fillRectOnly = fillRectOnly && projection.kind == Projection::Rectangle && call.cycleType() == 3;
    ++cycleTypeCounts[call.cycleType()];
    ++drawCallCount;
}

void Workload::addFramebufferPair(uint32_t colorAddress, uint8_t format, uint8_t siz, uint16_t width,
                                  uint32_t depthAddress) {
    if (framebufferPairs.empty() || framebufferPairs.back().drawCallCount != 0) {
        framebufferPairs.emplace_back();
    } else {
        // The reused pair is open again: a submission it had no longer counts.
        framebufferPairs.back() = FramebufferPair();
        submittedPairCount = std::min(submittedPairCount, framebufferPairCount() - 1);
    }
    FramebufferPair& pair = framebufferPairs.back();
    pair.colorAddress = colorAddress;
    pair.colorFormat = format;
    pair.colorSiz = siz;
    pair.colorWidth = width;
    pair.depthAddress = depthAddress;
}

void DrawData::clear() {
    const auto clearAll = [](auto&... lists) { (lists.clear(), ...); };
    clearAll(positions, positionDeltas, texcoords, texcoordDeltas, colors, viewProjIndices, worldIndices, fogIndices,
             lightIndices, lightCounts, lookAtIndices, transformedPositions, screenPositions, faceIndices,
             modifyOverrides, worldTransforms, worldGroupIndices, worldSegmentedAddresses, worldPhysicalAddresses,
             worldFirstVertices, fogs, lights, lookAts, viewTransforms, projectionTransforms, viewProjTransforms,
             projectionGroupIndices, viewports, viewportOrigins, clipRatios, rectPositions, rectColors,
             rectTexcoords);
}

void Workload::resetForFrame(uint64_t frame) {
    framebufferPairs.clear();
    submittedPairCount = 0;
    drawCallCount = 0;
    textureTiles.clear();
    gpuTiles.clear();
    loadOperations.clear();
    drawGroups.clear();
    messages.clear();
    lastLoadOperationCount = 0;
    vertexTestIndexCount = 0;
    drawData.clear();
    transformGroups.clear();
    transformAddressMap.clear();
    frameNumber = frame;
    paused = false;
    rdramSnapshots.reset();
}

} // namespace Vexa
