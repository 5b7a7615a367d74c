#include <algorithm>
#include <cmath>
#include <cstring>

#include <xxhash.h>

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

uint64_t ShaderDescription::hash() const { return XXH3_64bits(this, sizeof(ShaderDescription)); }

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
    if (!call.scissor.isNull()) projection.scissor.merge(call.scissor);
    depthCompare = depthCompare || (call.otherModeL & 0x10) != 0;
    depthUpdate = depthUpdate || (call.otherModeL & 0x20) != 0;
    fillRectOnly = fillRectOnly && projection.kind == Projection::Rectangle && call.cycleType() == 3;
    ++cycleTypeCounts[call.cycleType()];
    ++ditherCounts[(call.otherModeH >> 6) & 3];
    ++drawCallCount;
}

bool FramebufferPair::isBlenderSafe() const {
    if (drawCallCount != 1 || projections.empty()) return true;
    for (const Projection& projection : projections) {
        if (projection.drawCalls.empty() || projection.kind != Projection::Rectangle) continue;
        const DrawCall& call = projection.drawCalls.front();
        const uint32_t l = call.otherModeL;
        int32_t cycles = call.cycleType() == 0 ? 1 : (call.cycleType() == 1 ? 2 : 0);
        // Without force-blend the last cycle does not blend.
        if ((l & 0x4000) == 0) cycles = std::max(cycles - 1, 0);
        if (cycles == 0) continue;
        // First-cycle inputs A = zero, M = blend colour, B = memory alpha, or the same in the second cycle.
        if ((l & 0x0CCC0000) == 0x0C840000) return false;
        if ((l & 0x03330000) == 0x03210000 && cycles != 1) return false;
    }
    return true;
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
    transformIdMap.clear();
    unidentifiedTransforms.clear();
    estimatedLights.clear();
    shaderDescriptions.clear();
    drawParameters.clear();
    frameNumber = frame;
    paused = false;
    rdramSnapshots.reset();
}

void Workload::buildTransformIdMap() {
    transformIdMap.clear();
    unidentifiedTransforms.clear();
    const std::vector<uint32_t>& groups = drawData.worldGroupIndices;
    for (uint32_t i = 0; i < groups.size() && i < drawData.worldTransforms.size(); ++i) {
        if (groups[i] >= transformGroups.size()) continue;
        const TransformGroup& group = transformGroups[groups[i]];
        if (group.id == 0xFFFFFFFF) continue;
        if (group.id == 0) {
            unidentifiedTransforms.push_back(i);
        } else if (group.order == 0) {
            transformIdMap.emplace(group.id, i);
        }
    }
}

bool TextureTile::overflowsTMEM() const {
    const bool rgba32 = tile.fmt == 0 && tile.siz == 3;
    const uint32_t available = (tlut != 0 || rgba32) ? 2048 : 4096;
    const uint32_t rowBytes = (uint32_t{sampleWidth} << std::min(tile.siz & 3u, 2u)) / 2;
    return available < rowBytes + (std::max<uint32_t>(sampleHeight, 1) - 1) * tile.line * 8;
}

} // namespace Vexa
