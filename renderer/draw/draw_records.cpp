#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <type_traits>

#include <xxhash.h>

#include "command_worker.h"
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

}  // namespace

void TextureTile::extendTexelRange(float s, float t) {
    minS = std::min(minS, toTexel(std::trunc(s)));
    minT = std::min(minT, toTexel(std::trunc(t)));
    maxS = std::max(maxS, toTexel(std::ceil(s)));
    maxT = std::max(maxT, toTexel(std::ceil(t)));
}

uint64_t ShaderDescription::hash() const { return XXH3_64bits(this, sizeof(ShaderDescription)); }

void LightAccumulator::reset() {
    directionalLights.clear();
    pointLights.clear();
    std::fill(std::begin(ambientSum), std::end(ambientSum), 0.0f);
    ambientCount = 0;
}

void LightAccumulator::addDirectionalLight(const uint8_t* light, bool skipPointLights) {
    if (skipPointLights && light[0] != 0) return;
    const float r = light[3] / 255.0f, g = light[2] / 255.0f, b = light[1] / 255.0f;
    const float weight = r * r + g * g + b * b;
    const float x = static_cast<int8_t>(light[11]) / 127.0f;
    const float y = static_cast<int8_t>(light[10]) / 127.0f;
    const float z = static_cast<int8_t>(light[9]) / 127.0f;
    for (DirectionalLight& entry : directionalLights) {
        if (entry.direction[0] == x && entry.direction[1] == y && entry.direction[2] == z) {
            entry.colorSum[0] += r * weight;
            entry.colorSum[1] += g * weight;
            entry.colorSum[2] += b * weight;
            entry.weightSum += weight;
            return;
        }
    }
    directionalLights.push_back({{x, y, z, 0.0f}, {r * weight, g * weight, b * weight, 0.0f}, weight});
}

void LightAccumulator::addAmbientLight(const uint8_t* light) {
    ambientSum[0] += light[3] / 255.0f;
    ambientSum[1] += light[2] / 255.0f;
    ambientSum[2] += light[1] / 255.0f;
    ambientCount++;
}

SceneLight LightAccumulator::estimate(float intensity, float distance) const {
    const DirectionalLight* heaviest = nullptr;
    for (const DirectionalLight& entry : directionalLights) {
        if (entry.weightSum > 0.0f && (heaviest == nullptr || entry.weightSum > heaviest->weightSum)) heaviest = &entry;
    }
    float d[3] = {0.5f, 1.0f, 0.0f};
    float c[3] = {0.8f, 0.7f, 0.6f};
    if (heaviest != nullptr) {
        for (int i = 0; i < 3; i++) {
            d[i] = heaviest->direction[i];
            c[i] = heaviest->colorSum[i] / heaviest->weightSum;
        }
    }
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    SceneLight light;
    for (int i = 0; i < 3; i++) {
        light.position[i] = d[i] / length * distance;
        light.direction[i] = d[i];
        light.diffuseColor[i] = c[i] * intensity;
        light.specularColor[i] = c[i] * intensity * 0.5f;
    }
    light.attenuationRadius = 1.0e11f;
    light.pointRadius = distance * 0.01f;
    light.spotFalloffCosine = 1.0f;
    light.spotMaxCosine = 1.0f;
    light.shadowOffset = 0.0f;
    light.attenuationExponent = 1.0f;
    light.flickerIntensity = 0.0f;
    light.groupBits = 1;
    return light;
}

void Projection::addLight(const SceneLight& light) {
    lightCount++;
    if (lights.size() < lightCount) {
        lights.reserve(std::max<size_t>(lights.capacity(), size_t{lightCount} * 2));
        lights.resize(lightCount);
    }
    lights[lightCount - 1] = light;
}

void Projection::reset() {
    kind = 0;
    transformIndex = 0;
    drawCalls.clear();
    lightAccumulator.reset();
    lightCount = 0;
    scissor.reset();
    estimatedLights.clear();
    groupedLightCount = 0;
}

void FramebufferPair::reset() {
    colorChanged = depthChanged = syncRequired = false;
    depthCompare = depthUpdate = depthClear = depthOnly = false;
    fillRectOnly = true;
    startOperations.clear();
    endOperations.clear();
    discards.clear();
    projections.clear();
    scissor.reset();
    drawColorRect.reset();
    drawDepthRect.reset();
    std::fill(std::begin(cycleTypeCounts), std::end(cycleTypeCounts), 0u);
    std::fill(std::begin(ditherCounts), std::end(ditherCounts), 0u);
    drawCallCount = 0;
    displayListAddress = 0;
    displayListCounter = 0;
    flushReason = 0;
}

uint32_t FramebufferPair::addProjection(uint32_t kind, uint32_t transformIndex) {
    Projection& projection = projections.append();
    projection.kind = kind;
    projection.transformIndex = transformIndex;
    return static_cast<uint32_t>(projections.size() - 1);
}

bool FramebufferPair::findLastProjection(uint32_t kind, uint32_t transformIndex) const {
    return !projections.empty() && projections.back().kind == kind && projections.back().transformIndex == transformIndex;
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

bool Workload::addFramebufferPair(uint32_t colorAddress, uint8_t format, uint8_t siz, uint16_t width,
                                  uint32_t depthAddress) {
    const bool appended = framebufferPairs.empty() || !framebufferPairs.back().isEmpty();
    if (appended) {
        framebufferPairs.append();
    } else {
        // The reused pair is open again: a submission it had no longer counts.
        framebufferPairs.back().reset();
        submittedPairCount = std::min(submittedPairCount, framebufferPairCount() - 1);
    }
    FramebufferPair& pair = framebufferPairs.back();
    pair.colorAddress = colorAddress;
    pair.colorFormat = format;
    pair.colorSiz = siz;
    pair.colorWidth = width;
    pair.depthAddress = depthAddress;
    return appended;
}

void DrawData::clear() {
    const auto clearAll = [](auto&... lists) { (lists.clear(), ...); };
    clearAll(positions, positionDeltas, texcoords, texcoordDeltas, colors, viewProjIndices, worldIndices, fogIndices,
             lightIndices, lightCounts, lookAtIndices, faceIndices, modifyOverrides, transformedPositions, screenPositions,
             viewTransforms, projectionTransforms, viewProjTransforms, worldTransforms, textureSamplings, viewports,
             clipRatios, viewportOrigins, fogs, lights, lookAts, rectPositions, rectTexcoords, rectColors,
             projectionGroupIndices, worldGroupIndices, worldSegmentedAddresses, worldPhysicalAddresses, worldFirstVertices);
}

void Workload::begin(uint64_t frame) {
    reset();
    frameNumber = frame;
}

void Workload::reset() {
    frameNumber = 0;
    submittedPairCount = 0;
    drawCallCount = 0;
    lastLoadOperationCount = 0;
    vertexTestIndexCount = 0;
    ditherNoiseStrength = 1.0f;
    paused = false;
    messages.clear();
    loadOperations.clear();
    drawGroups.clear();
    texturePool.clearUsage();
    rdramSnapshots.reset();
    transformAddressMap.clear();
    transformIdMap.clear();
    unidentifiedTransforms.clear();
    estimatedLights.clear();
    // One pair's storage is always there, so that the first pair of a frame
    // is a reuse too.
    if (framebufferPairs.storageSize() == 0) {
        framebufferPairs.reserve(2);
        framebufferPairs.append();
    }
    framebufferPairs.clear();
    framebufferPairs[0].reset();
    resetDrawData();
    uploadRanges.fill({});
    resetScreenCursors();
    resetWorldCursors();
}

void Workload::resetDrawData() {
    drawData.clear();
    textureTiles.clear();
    gpuTiles.clear();
    shaderDescriptions.clear();
    drawParameters.clear();
    transformGroups.clear();
    DrawData& d = drawData;
    d.clipRatios.push_back({1, 1, -1, -1});
    d.viewports.push_back({{1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}});
    d.viewTransforms.push_back(Float4x4::identity());
    d.projectionTransforms.push_back(Float4x4::identity());
    d.viewProjTransforms.push_back(Float4x4::identity());
    d.worldTransforms.push_back(Float4x4::identity());
    // A group that interpolation leaves alone (no id).
    transformGroups.push_back(TransformGroup());
    for (std::vector<uint32_t>* list : {&d.projectionGroupIndices, &d.worldGroupIndices, &d.worldSegmentedAddresses,
                                        &d.worldPhysicalAddresses, &d.worldFirstVertices}) {
        list->push_back(0);
    }
    d.viewportOrigins.push_back(0);
}

void Workload::updateUploadRanges() {
    const DrawData& d = drawData;
    const size_t ends[DrawRange::kCount] = {
        d.positions.size(),
        d.positionDeltas.size(),
        d.texcoords.size(),
        d.texcoordDeltas.size(),
        d.colors.size(),
        d.viewProjIndices.size(),
        d.worldIndices.size(),
        d.fogIndices.size(),
        d.lightIndices.size(),
        d.lightCounts.size(),
        d.lookAtIndices.size(),
        d.faceIndices.size(),
        d.modifyOverrides.size(),
        drawParameters.size(),
        0,
        shaderDescriptions.size(),
        d.viewProjTransforms.size(),
        d.worldTransforms.size(),
        gpuTiles.size(),
        d.textureSamplings.size(),
        textureTiles.size(),
        d.viewports.size(),
        d.fogs.size(),
        d.lights.size(),
        d.lookAts.size(),
        0,
        d.rectPositions.size(),
        d.rectTexcoords.size(),
        d.rectColors.size(),
    };
    for (uint32_t i = 0; i < DrawRange::kCount; i++) uploadRanges[i].end = ends[i];
}

void Workload::advanceUploadRanges() {
    for (UploadRange& range : uploadRanges) range.begin = range.end;
}

void Workload::uploadDrawData(CommandWorker* worker, BufferUploader& uploader) {
    using Flags = vorne::RenderBufferFlags;
    using vorne::RenderFormat;
    const Flags formatted = Flags::FORMATTED;
    const Flags writable = Flags::FORMATTED | Flags::UNORDERED_ACCESS;
    const Flags structured = Flags::STORAGE | Flags::UNORDERED_ACCESS;
    const bool raytracing = worker->device->get_capabilities().raytracing;
    // The vertex tests read the face indices as a structured buffer too.
    const Flags faceUse = Flags::INDEX | Flags::STORAGE | Flags::UNORDERED_ACCESS;
    const Flags faces = raytracing ? faceUse | Flags::ACCELERATION_STRUCTURE_INPUT : faceUse;
    const DrawData& d = drawData;
    struct Entry {
        const void* data;
        uint64_t stride;
        uint32_t range;
        uint32_t buffer;
        Flags flags;
        RenderFormat view0 = RenderFormat::UNKNOWN;
        RenderFormat view1 = RenderFormat::UNKNOWN;
    };
    const auto entry = [](const auto& list, uint32_t range, uint32_t buffer, Flags flags,
                          RenderFormat view0 = RenderFormat::UNKNOWN, RenderFormat view1 = RenderFormat::UNKNOWN) {
        using Element = typename std::remove_reference_t<decltype(list)>::value_type;
        return Entry{list.data(), sizeof(Element), range, buffer, flags, view0, view1};
    };
    namespace R = DrawRange;
    namespace B = DrawBuffer;
    const Entry entries[] = {
        entry(d.positions, R::Positions, B::Positions, formatted, RenderFormat::R32_FLOAT),
        entry(d.positionDeltas, R::PositionDeltas, B::PositionDeltas, formatted, RenderFormat::R32_FLOAT),
        entry(d.texcoords, R::Texcoords, B::Texcoords, formatted, RenderFormat::R32_FLOAT),
        entry(d.texcoordDeltas, R::TexcoordDeltas, B::TexcoordDeltas, formatted, RenderFormat::R32_FLOAT),
        entry(d.colors, R::Colors, B::Colors, writable, RenderFormat::R8_UINT, RenderFormat::R8_SINT),
        entry(d.viewProjIndices, R::ViewProjIndices, B::ViewProjIndices, writable, RenderFormat::R16_UINT),
        entry(d.worldIndices, R::WorldIndices, B::WorldIndices, writable, RenderFormat::R16_UINT),
        entry(d.fogIndices, R::FogIndices, B::FogIndices, writable, RenderFormat::R16_UINT),
        entry(d.lightIndices, R::LightIndices, B::LightIndices, writable, RenderFormat::R16_UINT),
        entry(d.lightCounts, R::LightCounts, B::LightCounts, writable, RenderFormat::R8_UINT),
        entry(d.lookAtIndices, R::LookAtIndices, B::LookAtIndices, writable, RenderFormat::R16_UINT),
        entry(d.faceIndices, R::FaceIndices, B::FaceIndices, faces),
        entry(d.modifyOverrides, R::ModifyEntries, B::ModifyEntries, formatted, RenderFormat::R32_UINT),
        entry(drawParameters, R::DrawParameters, B::DrawParameters, structured),
        entry(shaderDescriptions, R::ShaderDescriptions, B::ShaderDescriptions, structured),
        entry(gpuTiles, R::RDPTiles, B::RDPTiles, structured),
        entry(d.viewports, R::Viewports, B::Viewports, structured),
        entry(d.fogs, R::Fogs, B::Fogs, structured),
        entry(d.lights, R::Lights, B::Lights, structured),
        entry(d.lookAts, R::LookAts, B::LookAts, structured),
        entry(d.rectPositions, R::RawPositions, B::RawPositions, Flags::VERTEX),
        entry(d.rectTexcoords, R::RawTexcoords, B::RawTexcoords, Flags::VERTEX),
        entry(d.rectColors, R::RawColors, B::RawColors, Flags::VERTEX),
    };
    static_assert(std::size(entries) == 23);
    uploadBatch.resize(std::size(entries));
    for (size_t i = 0; i < std::size(entries); i++) {
        const Entry& e = entries[i];
        BufferUpload& upload = uploadBatch[i];
        upload.data = e.data;
        upload.begin = uploadRanges[e.range].begin;
        upload.end = uploadRanges[e.range].end;
        upload.stride = e.stride;
        upload.bufferFlags = e.flags;
        upload.viewFormats.clear();
        for (RenderFormat view : {e.view0, e.view1}) {
            if (view != RenderFormat::UNKNOWN) upload.viewFormats.push_back(view);
        }
        upload.target = &gpuBuffers[e.buffer];
    }
    uploader.submit(worker, uploadBatch);
}

namespace {

// A structured list's elements [begin, end) for its GPU buffer.
BufferUpload structuredUpload(const void* data, uint64_t begin, uint64_t end, uint64_t stride, UploadTarget& target) {
    BufferUpload upload;
    upload.data = data;
    upload.begin = begin;
    upload.end = end;
    upload.stride = stride;
    upload.bufferFlags = vorne::RenderBufferFlags::STORAGE | vorne::RenderBufferFlags::UNORDERED_ACCESS;
    upload.target = &target;
    return upload;
}

}  // namespace

void Workload::uploadTextureSamplings(CommandWorker* worker, BufferUploader& uploader, uint64_t begin, uint64_t end) {
    std::vector<TextureSampling>& samplings = drawData.textureSamplings;
    // The batch is copied by the uploader: one per thread keeps steady frames free of allocations.
    static thread_local std::vector<BufferUpload> batch;
    batch.assign(1, structuredUpload(samplings.data(), begin, std::min<uint64_t>(end, samplings.size()),
                                     sizeof(TextureSampling), gpuBuffers[DrawBuffer::TextureSamplings]));
    uploader.submit(worker, batch);
}

void Workload::uploadTransforms(CommandWorker* worker, BufferUploader& uploader) {
    static thread_local std::vector<BufferUpload> batch;
    batch.clear();
    batch.push_back(structuredUpload(drawData.viewProjTransforms.data(), 0, drawData.viewProjTransforms.size(),
                                     sizeof(Float4x4), gpuBuffers[DrawBuffer::ViewProjTransforms]));
    batch.push_back(structuredUpload(drawData.worldTransforms.data(), 0, drawData.worldTransforms.size(), sizeof(Float4x4),
                                     gpuBuffers[DrawBuffer::WorldTransforms]));
    uploader.submit(worker, batch);
}

void Workload::growOutputBuffers(vorne::RenderDevice* device) {
    using Flags = vorne::RenderBufferFlags;
    const uint64_t vertices = drawData.worldIndices.size();
    const Flags written = Flags::STORAGE | Flags::UNORDERED_ACCESS;
    const Flags worldPositions =
        device->get_capabilities().raytracing ? written | Flags::ACCELERATION_STRUCTURE_INPUT : written;
    const struct {
        uint64_t need;
        Flags flags;
    } outputs[kOutputBufferCount] = {
        {16 * vertices, written | Flags::VERTEX},
        {8 * vertices, written | Flags::VERTEX},
        {16 * vertices, written | Flags::VERTEX},
        {16 * vertices, worldPositions},
        {16 * vertices, written},
        {16 * vertices, written},
        {4 * uint64_t{vertexTestIndexCount}, written | Flags::INDEX},
    };
    for (uint32_t i = 0; i < kOutputBufferCount; i++) {
        VertexOutputBuffer& output = outputBuffers[i];
        if (output.capacity >= outputs[i].need) continue;
        vorne::RenderBufferDesc desc;
        desc.size = (outputs[i].need * 3 / 2 + 255) & ~uint64_t{255};
        desc.heapType = vorne::RenderHeapType::DEFAULT;
        desc.flags = outputs[i].flags;
        output.buffer = device->create_buffer(desc);
        output.capacity = desc.size;
        output.cursor = 0;
    }
}

void Workload::resetScreenCursors() {
    for (uint32_t i = 0; i < 3; i++) outputBuffers[i].cursor = 0;
}

void Workload::resetWorldCursors() {
    for (uint32_t i = 3; i < 6; i++) outputBuffers[i].cursor = 0;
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

}  // namespace Vexa
