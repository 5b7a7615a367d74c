#include "rsp.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "configurations.h"
#include "display_list_interpreter.h"
#include "gbi.h"
#include "interpreter_state.h"
#include "rdp.h"

namespace Vexa {

namespace {

constexpr uint32_t kLighting = 0x00020000;
constexpr uint32_t kFog = 0x00010000;
constexpr uint32_t kTextureGen = 0x00040000;
constexpr uint32_t kTextureGenLinear = 0x00080000;
constexpr uint32_t kPointLighting = 0x00400000;

// Console-order fields of a 16-byte block held as host-order words.
uint8_t byteAt(const uint8_t* block, uint32_t offset) { return block[offset ^ 3]; }
int16_t halfAt(const uint8_t* block, uint32_t offset) {
    int16_t value;
    std::memcpy(&value, block + (offset ^ 2), 2);
    return value;
}
void setByte(uint8_t* block, uint32_t offset, uint8_t value) { block[offset ^ 3] = value; }
void setHalf(uint8_t* block, uint32_t offset, int16_t value) { std::memcpy(block + (offset ^ 2), &value, 2); }

// A screen coordinate in quarter pixels as an integer edge: saturated to the
// 32-bit range; NaN gives nothing.
bool toEdge(double value, int32_t& edge) {
    if (std::isnan(value)) return false;
    edge = static_cast<int32_t>(std::clamp(value, double(INT32_MIN), double(INT32_MAX)));
    return true;
}

}  // namespace

RSP::RSP(InterpreterState* owner) : state(owner) { reset(); }

void RSP::reset() {
    modelViewCount = projectionCount = viewportCount = otherModeCount = geometryModeCount = 1;
    usedVertices.reset();
    for (Float4x4& m : modelViewStack) m = Float4x4();
    std::fill(std::begin(modelViewSegmented), std::end(modelViewSegmented), 0u);
    std::fill(std::begin(modelViewPhysical), std::end(modelViewPhysical), 0u);
    viewStack[0] = projectionStack[0] = viewProjStack[0] = inverseViewProjStack[0] = Float4x4();
    for (auto& vertex : vertices) vertex.fill(0);
    vertexWorkloadIndices.fill(0);
    for (auto& light : lights) light.fill(0);
    std::fill(std::begin(segments), std::end(segments), 0u);
    viewports[0] = Viewport{};
    clipRatios[0] = clipRatios[1] = 1;
    clipRatios[2] = clipRatios[3] = -1;
    texture = {};
    fogMultiplier = fogOffset = 0.0f;
    projectionChanged = inverseValid = viewportChanged = 0;
    combined = Float4x4();
    modelViewChanged = combinedForced = 0;
    currentProjectionIndex = -1;
    lightsChanged = 0;
    transformsIndex = worldIndex = fogIndex = lightIndex = lookAtField = 0;
    lightSetCount = 0;
    lightCount = 0;
    lightBase = lookAtBase = 0;
    std::fill(std::begin(lookAtX), std::end(lookAtX), 0.0f);
    std::fill(std::begin(lookAtY), std::end(lookAtY), 0.0f);
    otherModeStack[0] = {0, 0x00080CFF};
    geometryModeStack[0] = 0x00800000;
    fogChanged = 1;
    lookAtChanged = 1;
    resetTransformGroups();
}

void RSP::resetTransformGroups() {
    for (GroupStack* stack : {&modelViewGroups, &projectionGroups}) {
        stack->groups[0] = TransformGroup();
        stack->count = 1;
        stack->changed = 0;
        stack->workloadIndex = 0;
    }
    vertexTestMode = 0;
    vertexTestVertex = 0;
    viewportOrigin = 0x0800;
    viewportOffsetX = viewportOffsetY = 0;
    viewportOrigins[0] = 0x0800;
    extendedView = extendedProjection = extendedViewProj = Float4x4::identity();
    inverseExtendedView = inverseExtendedProjection = inverseExtendedViewProj = Float4x4::identity();
    for (int r = 0; r < 3; ++r) std::copy_n(extendedViewProj.m[r], 4, extendedRows[r]);
    for (int slot = 0; slot < 2; ++slot) {
        overrideArray[slot] = overrideBase[slot] = 0;
        overrideEnabled[slot] = 0;
    }
    forceBranch = 0;
}

void RSP::setGBI(const GBI& gbi) {
    noN = gbi.noN ? 1 : 0;
    cullBothMask = gbi.constant(10);
    cullFrontMask = gbi.constant(8);
    projectionMask = gbi.constant(1);
    loadMask = gbi.constant(3);
    pushMask = gbi.constant(5);
    shadingSmoothMask = gbi.constant(7);
}

void RSP::setNoN(bool value) {
    if ((noN != 0) == value) return;
    state->flush();
    noN = value ? 1 : 0;
}

uint32_t RSP::fromSegmented(uint32_t address) const {
    if (state->extendedRDRAM != 0 && (address & 0x80000000u) != 0) return address;
    return (address & 0xFFFFFF) + segments[(address >> 24) & 0xF];
}

uint32_t RSP::fromSegmentedMasked(uint32_t address) const {
    const uint32_t resolved = fromSegmented(address);
    if (state->extendedRDRAM != 0 && (resolved & 0x80000000u) != 0) return resolved & 0x7FFFFFFF;
    return resolved & 0xFFFFF8;
}

uint32_t RSP::maskIndexAddress(uint32_t address) const {
    const uint32_t resolved = fromSegmented(address);
    if (state->extendedRDRAM != 0 && (resolved & 0x80000000u) != 0) return resolved & 0x7FFFFFFF;
    return resolved & 0xFFFFFC;
}

void RSP::loadMatrix(uint32_t address, uint8_t parameter) {
    const uint8_t* words = state->rdram.pointer(fromSegmentedMasked(address), 64);
    if (words == nullptr) return;
    applyMatrix(FixedMatrix::toFloat(words), address, parameter);
}

void RSP::loadFloatMatrix(uint32_t address, uint8_t parameter) {
    const uint8_t* words = state->rdram.pointer(fromSegmentedMasked(address), 64);
    if (words == nullptr) return;
    Float4x4 matrix;
    std::memcpy(matrix.m, words, 64);
    applyMatrix(matrix, address, parameter);
}

void RSP::applyMatrix(const Float4x4& matrix, uint32_t address, uint8_t parameter) {
    const uint32_t p = parameter;
    if ((p & projectionMask) != 0) {
        const int32_t i = projectionCount - 1;
        if ((p & loadMask) != 0) {
            viewProjStack[i] = matrix;
            if (matrixIsDecomposable(matrix)) {
                matrixDecomposeViewProjection(matrix, viewStack[i], projectionStack[i]);
            } else {
                projectionStack[i] = matrix;
                viewStack[i] = Float4x4::identity();
            }
        } else {
            viewProjStack[i] = matrix * viewProjStack[i];
            if (!matrixIsAffine(matrix) || matrixIsIdentity(matrix)) {
                projectionStack[i] = matrix * projectionStack[i];
            } else {
                viewStack[i] = matrix * viewStack[i];
            }
        }
        projectionSegmented[i] = address;
        projectionPhysical[i] = fromSegmentedMasked(address);
        projectionChanged = 1;
        inverseValid = 0;
        modelViewChanged = 1;
        return;
    }
    if ((p & pushMask) != 0 && modelViewCount < kModelViewDepth) {
        modelViewStack[modelViewCount] = modelViewStack[modelViewCount - 1];
        modelViewSegmented[modelViewCount] = modelViewSegmented[modelViewCount - 1];
        modelViewPhysical[modelViewCount] = modelViewPhysical[modelViewCount - 1];
        ++modelViewCount;
    }
    const int32_t t = modelViewCount - 1;
    modelViewStack[t] = (p & loadMask) != 0 ? matrix : matrix * modelViewStack[t];
    modelViewSegmented[t] = address;
    modelViewPhysical[t] = fromSegmentedMasked(address);
    modelViewChanged = 1;
}

void RSP::popMatrix(uint32_t count) {
    for (uint32_t i = 0; i < count && modelViewCount > 1; ++i) {
        --modelViewCount;
        modelViewChanged = 1;
    }
}

void RSP::pushProjectionMatrix() {
    if (projectionCount >= kStackDepth) return;
    const int32_t i = projectionCount;
    viewStack[i] = viewStack[i - 1];
    projectionStack[i] = projectionStack[i - 1];
    viewProjStack[i] = viewProjStack[i - 1];
    inverseViewProjStack[i] = inverseViewProjStack[i - 1];
    projectionSegmented[i] = projectionSegmented[i - 1];
    projectionPhysical[i] = projectionPhysical[i - 1];
    ++projectionCount;
}

void RSP::popProjectionMatrix() {
    if (projectionCount <= 1) return;
    --projectionCount;
    modelViewChanged = 1;
    projectionChanged = 1;
    inverseValid = 0;
}

void RSP::insertMatrix(uint16_t offset, uint32_t value) {
    const uint32_t d = (uint32_t{offset} + 128) & 0xFFFF;
    if (d > 191) return;
    Float4x4* target;
    uint32_t o;
    if (d >= 128) {
        target = &combined;
        o = d - 128;
        combinedForced = 1;
    } else if (d < 64) {
        target = &modelViewStack[modelViewCount - 1];
        o = d;
    } else {
        target = &viewProjStack[projectionCount - 1];
        o = d - 64;
        projectionChanged = 1;
        inverseValid = 0;
    }
    const int row = static_cast<int>((o % 32) >> 3);
    const int column = static_cast<int>((o >> 1) & 3);
    const uint16_t high = static_cast<uint16_t>(value >> 16);
    const uint16_t low = static_cast<uint16_t>(value);
    if (o < 32) {
        matrixSetInteger(*target, row, column, static_cast<int16_t>(high));
        if (column < 3) matrixSetInteger(*target, row, column + 1, static_cast<int16_t>(low));
    } else {
        matrixSetFraction(*target, row, column, high);
        if (column < 3) matrixSetFraction(*target, row, column + 1, low);
    }
}

void RSP::forceMatrix(uint32_t address) {
    const uint8_t* words = state->rdram.pointer(fromSegmentedMasked(address), 64);
    if (words == nullptr) return;
    combined = FixedMatrix::toFloat(words);
    modelViewChanged = 0;
    combinedForced = 1;
}

void RSP::computeModelViewProjection() {
    combined = modelView() * viewProjStack[projectionCount - 1];
    modelViewChanged = 0;
    combinedForced = 0;
}

namespace {

bool readFloatMatrix(const RDRAM& rdram, uint32_t address, Float4x4& out) {
    const uint8_t* words = rdram.pointer(address, 64);
    if (words == nullptr) return false;
    std::memcpy(out.m, words, 64);
    return true;
}

}  // namespace

void RSP::setExtendedViewMatrix(uint32_t address) { setExtendedMatrix(address, extendedView, inverseExtendedView); }

void RSP::setExtendedProjectionMatrix(uint32_t address) {
    setExtendedMatrix(address, extendedProjection, inverseExtendedProjection);
}

// X re-splits the transforms: world transforms, lights and lookats are turned
// by it and the recorded projections by its inverse, so their products stay
// the game's own.
void RSP::setExtendedMatrix(uint32_t address, Float4x4& matrix, Float4x4& inverted) {
    if (!readFloatMatrix(state->rdram, fromSegmentedMasked(address), matrix)) return;
    inverted = inverse(matrix);
    extendedViewProj = extendedView * extendedProjection;
    for (int r = 0; r < 3; ++r) std::copy_n(extendedViewProj.m[r], 4, extendedRows[r]);
    inverseExtendedViewProj = inverse(extendedViewProj);
    projectionChanged = modelViewChanged = lightsChanged = lookAtChanged = 1;
}

void RSP::setViewport(uint32_t address) { setViewportWithOrigin(address, viewportOrigin, viewportOffsetX, viewportOffsetY); }

void RSP::setViewportWithOrigin(uint32_t address, uint16_t origin, int16_t xOffset, int16_t yOffset) {
    const uint32_t physical = fromSegmentedMasked(address);
    const RDRAM& rdram = state->rdram;
    if (!rdram.contains(physical, 16)) return;
    int16_t v[8];
    for (uint32_t i = 0; i < 8; ++i) v[i] = static_cast<int16_t>(rdram.readHalf(physical + i * 2));
    Viewport& viewport = viewports[viewportCount - 1];
    viewport.scale[0] = static_cast<float>(v[0]) / 4.0f;
    viewport.scale[1] = static_cast<float>(v[1]) / 4.0f;
    viewport.scale[2] = static_cast<float>(v[2]) / 1024.0f;
    const int32_t x = static_cast<int32_t>(state->rdp->movedFromOrigin(static_cast<uint32_t>(int32_t{v[4]}), origin));
    viewport.translate[0] = static_cast<float>(x + xOffset) / 4.0f;
    viewport.translate[1] = static_cast<float>(v[5] + yOffset) / 4.0f;
    viewport.translate[2] = static_cast<float>(v[6]) / 1024.0f;
    viewportOrigins[viewportCount - 1] = origin;
    viewportChanged = 1;
}

void RSP::setViewportOrigin(uint16_t origin, int16_t xOffset, int16_t yOffset) {
    viewportOrigin = origin;
    viewportOffsetX = xOffset;
    viewportOffsetY = yOffset;
}

void RSP::pushViewport() {
    if (viewportCount >= kStackDepth) return;
    viewports[viewportCount] = viewports[viewportCount - 1];
    viewportOrigins[viewportCount] = viewportOrigins[viewportCount - 1];
    ++viewportCount;
}

void RSP::popViewport() {
    if (viewportCount <= 1) return;
    --viewportCount;
    viewportChanged = 1;
}

void RSP::setClipRatio(int16_t ratio) {
    clipRatios[0] = clipRatios[1] = ratio;
    clipRatios[2] = clipRatios[3] = static_cast<int16_t>(-ratio);
    viewportChanged = 1;
}

void RSP::setClipRatioValue(uint32_t index, int16_t value) {
    if (index > 3) return;
    clipRatios[index] = value;
    viewportChanged = 1;
}

void RSP::setLight(uint32_t index, uint32_t address) {
    if (index >= kLightCount) return;
    const uint8_t* bytes = state->rdram.pointer(fromSegmentedMasked(address), 16);
    if (bytes == nullptr) return;
    std::memcpy(lights[index].data(), bytes, 16);
    lightsChanged = 1;
}

void RSP::setLightColor(uint32_t index, uint32_t color) {
    if (index >= kLightCount) return;
    lights[index][0] = lights[index][1] = color;
    lightsChanged = 1;
}

void RSP::setLightCount(uint32_t count) {
    lightCount = std::min<uint32_t>(count & 0xFF, kLightCount - 1);
    lightsChanged = 1;
}

void RSP::setLookAt(uint8_t which, uint32_t address) {
    const uint32_t physical = fromSegmentedMasked(address);
    const RDRAM& rdram = state->rdram;
    if (!rdram.contains(physical, 16)) return;
    float v[3];
    for (uint32_t i = 0; i < 3; ++i) v[i] = static_cast<int8_t>(rdram.readByte(physical + 8 + i));
    float* out = which == 1 ? lookAtY : lookAtX;
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i) out[i] = length == 0.0f ? 0.0f : v[i] / length;
    lookAtChanged = 1;
}

void RSP::setLookAtVectors(const float x[3], const float y[3]) {
    std::copy_n(x, 3, lookAtX);
    std::copy_n(y, 3, lookAtY);
    lookAtChanged = 1;
}

void RSP::setFog(int32_t multiplier, int32_t offset) {
    fogMultiplier = static_cast<float>(static_cast<int16_t>(multiplier));
    fogOffset = static_cast<float>(static_cast<int16_t>(offset));
    fogChanged = 1;
}

void RSP::setTexture(uint8_t tile, uint8_t level, uint8_t on, uint16_t sScale, uint16_t tScale) {
    texture.tile = tile;
    texture.levels = static_cast<uint8_t>(level + 1);
    texture.on = on;
    texture.sScale = sScale;
    texture.tScale = tScale;
}

void RSP::setGeometryMode(uint32_t mask) {
    geometryModeStack[geometryModeCount - 1] |= mask;
    state->markDrawAttribute(DrawAttribute::GeometryMode);
}

void RSP::clearGeometryMode(uint32_t mask) {
    geometryModeStack[geometryModeCount - 1] &= ~mask;
    state->markDrawAttribute(DrawAttribute::GeometryMode);
}

void RSP::modifyGeometryMode(uint32_t keep, uint32_t set) {
    uint32_t& top = geometryModeStack[geometryModeCount - 1];
    top = set | (keep & top);
    state->markDrawAttribute(DrawAttribute::GeometryMode);
}

void RSP::pushGeometryMode() {
    if (geometryModeCount >= kStackDepth) return;
    geometryModeStack[geometryModeCount] = geometryModeStack[geometryModeCount - 1];
    ++geometryModeCount;
}

void RSP::popGeometryMode() {
    if (geometryModeCount < 2) return;
    --geometryModeCount;
    state->markDrawAttribute(DrawAttribute::GeometryMode);
}

void RSP::setOtherMode(uint32_t high, uint32_t low) {
    otherModeStack[otherModeCount - 1] = {low, high};
    state->rdp->setOtherMode(high, low);
}

namespace {

// The bits `length` wide at `shift`, both taken modulo 64 so no shift is undefined.
uint32_t fieldMask(uint32_t length, uint32_t shift) {
    const uint64_t ones = (uint64_t{1} << (length & 63)) - 1;
    return static_cast<uint32_t>(ones << (shift & 63));
}

}  // namespace

void RSP::setOtherModeL(uint32_t length, uint32_t shift, uint32_t data) {
    OtherMode& top = otherModeStack[otherModeCount - 1];
    top.low = (top.low & ~fieldMask(length, shift)) | data;
    state->rdp->setOtherMode(top.high, top.low);
}

void RSP::setOtherModeH(uint32_t length, uint32_t shift, uint32_t data) {
    OtherMode& top = otherModeStack[otherModeCount - 1];
    top.high = (top.high & ~fieldMask(length, shift)) | data;
    state->rdp->setOtherMode(top.high, top.low);
}

void RSP::pushOtherMode() {
    if (otherModeCount >= kStackDepth) return;
    otherModeStack[otherModeCount] = otherModeStack[otherModeCount - 1];
    ++otherModeCount;
}

void RSP::popOtherMode() {
    if (otherModeCount <= 1) return;
    --otherModeCount;
    state->rdp->setOtherMode(otherModeStack[otherModeCount - 1].high, otherModeStack[otherModeCount - 1].low);
}

void RSP::setColorImage(uint32_t format, uint32_t size, uint32_t width, uint32_t address) {
    state->rdp->setColorImage(static_cast<uint8_t>(format), static_cast<uint8_t>(size), static_cast<uint16_t>(width),
                              fromSegmented(address));
}

void RSP::setTextureImage(uint32_t format, uint32_t size, uint32_t width, uint32_t address) {
    state->rdp->setTextureImage(static_cast<uint8_t>(format), static_cast<uint8_t>(size), static_cast<uint16_t>(width),
                                fromSegmented(address));
}

void RSP::setDepthImage(uint32_t address) {
    const uint32_t resolved = fromSegmented(address);
    const uint32_t masked =
        (state->extendedRDRAM != 0 && (resolved & 0x80000000u) != 0) ? resolved & 0x7FFFFFFF : resolved & 0xFFFFFF;
    RDP& rdp = *state->rdp;
    if (masked == rdp.depthImageAddress) return;
    rdp.depthImageAddress = masked;
    rdp.depthImageChanged = 1;
}

void RSP::pushTransformGroup(uint32_t id, bool push, bool projection, uint8_t mode, const uint8_t components[12],
                             bool editFlag1, bool editFlag2) {
    const auto write = [&](TransformGroup& group) {
        group.mode = mode;
        uint8_t* fields[12] = {&group.position,    &group.rotation, &group.scale,    &group.skew,
                               &group.perspective, &group.vertex,   &group.texcoord, &group.tile,
                               &group.lookAt,      &group.order,    &group.aspect,   &group.editable};
        for (int i = 0; i < 12; ++i) *fields[i] = components[i];
    };
    if (editFlag1 && editFlag2) {
        Workload& w = state->workload();
        const std::vector<uint32_t>& indices = projection ? w.drawData.projectionGroupIndices : w.drawData.worldGroupIndices;
        const auto range = w.transformAddressMap.equal_range(fromSegmentedMasked(id));
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second >= indices.size()) continue;
            const uint32_t groupIndex = indices[it->second];
            if (groupIndex >= w.transformGroups.size()) continue;
            TransformGroup& group = w.transformGroups[groupIndex];
            if (group.editable == 1) write(group);
        }
        return;
    }
    GroupStack& stack = projection ? projectionGroups : modelViewGroups;
    if (push && stack.count < kGroupDepth) ++stack.count;
    TransformGroup& group = stack.groups[stack.count - 1];
    group.id = id;
    write(group);
    stack.changed = 1;
}

void RSP::popTransformGroups(uint8_t count, bool projection) {
    GroupStack& stack = projection ? projectionGroups : modelViewGroups;
    for (uint32_t i = 0; i < count && stack.count >= 2; ++i) {
        --stack.count;
        stack.changed = 1;
    }
}

uint32_t RSP::currentProjectionKind() const {
    const Float4x4& projection = projectionStack[projectionCount - 1];
    return projection.m[3][3] == 0.0f && std::fabs(projection.m[1][1]) > 1e-6f ? 1 : 2;
}

void RSP::addCurrentProjection(uint32_t kind) {
    Workload& w = state->workload();
    if (projectionGroups.changed != 0) {
        projectionGroups.workloadIndex = static_cast<int32_t>(w.transformGroups.size());
        w.transformGroups.push_back(projectionGroups.top());
        projectionGroups.changed = 0;
    }
    if (projectionChanged != 0 || viewportChanged != 0) {
        DrawData& data = w.drawData;
        const int32_t i = projectionCount - 1;
        transformsIndex = static_cast<uint16_t>(data.viewTransforms.size());
        w.transformAddressMap.emplace(projectionPhysical[i], static_cast<uint32_t>(data.projectionGroupIndices.size()));
        data.viewTransforms.push_back(inverseExtendedView * viewStack[i]);
        data.projectionTransforms.push_back(inverseExtendedProjection * projectionStack[i]);
        data.viewProjTransforms.push_back(inverseExtendedViewProj * viewProjStack[i]);
        data.projectionGroupIndices.push_back(static_cast<uint32_t>(projectionGroups.workloadIndex));
        const Viewport& viewport = viewports[viewportCount - 1];
        RSPViewport record;
        std::copy_n(viewport.scale, 3, record.scale);
        std::copy_n(viewport.translate, 3, record.translate);
        data.viewports.push_back(record);
        data.viewportOrigins.push_back(viewportOrigins[viewportCount - 1]);
        data.clipRatios.push_back({clipRatios[0], clipRatios[1], clipRatios[2], clipRatios[3]});
        projectionChanged = 0;
        viewportChanged = 0;
    }
    currentProjectionIndex = static_cast<int32_t>(state->currentFramebufferPair().addProjection(kind, transformsIndex));
}

void RSP::turnByExtended(const float in[3], float out[3]) const {
    for (int c = 0; c < 3; ++c) {
        out[c] = in[0] * extendedRows[0][c] + in[1] * extendedRows[1][c] + in[2] * extendedRows[2][c];
    }
}

void RSP::loadVertices(uint32_t address, uint32_t count, uint32_t first) {
    if (first >= kVertexCount || count > kVertexCount - first) return;
    const uint32_t source = fromSegmentedMasked(address);
    const uint8_t* bytes = state->rdram.pointer(source, uint64_t{count} * 16);
    if (bytes == nullptr) return;
    std::memcpy(vertices[first].data(), bytes, size_t{count} * 16);
    processVertices(source, first, first + count, VertexFormat::Standard);
}

void RSP::loadColorIndexVertices(uint32_t address, uint32_t count, uint32_t first) {
    if (first >= kVertexCount || count > kVertexCount - first) return;
    const uint32_t source = maskIndexAddress(address);
    const RDRAM& rdram = state->rdram;
    if (!rdram.contains(source, uint64_t{count} * 12)) return;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t at = uint64_t{source} + i * 12;
        uint8_t* vertex = vertices[first + i].data();
        std::memset(vertex, 0, 16);
        for (uint32_t field : {0u, 2u, 4u, 8u, 10u}) {
            setHalf(vertex, field, static_cast<int16_t>(rdram.readHalf(at + field)));
        }
        const uint32_t colorOffset = rdram.readByte(at + 7);
        for (uint32_t c = 0; c < 4; ++c) {
            setByte(vertex, 12 + c, rdram.readByte(uint64_t{colorIndexBase} + colorOffset + c));
        }
    }
    processVertices(source, first, first + count, VertexFormat::ColorIndex);
}

void RSP::loadVerticesWithVelocity(uint32_t address, uint32_t count, uint32_t first) {
    if (first >= kVertexCount || count > kVertexCount - first) return;
    const uint32_t source = fromSegmentedMasked(address);
    const uint8_t* bytes = state->rdram.pointer(source, uint64_t{count} * 24);
    if (bytes == nullptr) return;
    DrawData& data = state->workload().drawData;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* vertex = bytes + size_t{i} * 24;
        data.positionDeltas.push_back({float(halfAt(vertex, 0) - halfAt(vertex, 16)),
                                       float(halfAt(vertex, 2) - halfAt(vertex, 18)),
                                       float(halfAt(vertex, 4) - halfAt(vertex, 20))});
        data.texcoordDeltas.push_back({0.0f, 0.0f});
        std::memcpy(vertices[first + i].data(), vertex, 16);
    }
    processVertices(source, first, first + count, VertexFormat::WithVelocity);
}

void RSP::setVertexOverride(uint8_t slot, bool enabled, uint32_t arrayAddress, uint32_t baseAddress) {
    if (slot > 1) return;
    overrideEnabled[slot] = enabled ? 1 : 0;
    overrideArray[slot] = arrayAddress;
    overrideBase[slot] = baseAddress;
}

void RSP::processVertices(uint32_t source, uint32_t first, uint32_t end, VertexFormat format) {
    Workload& w = state->workload();
    DrawData& data = w.drawData;
    const uint32_t g = geometryMode();
    const int32_t cur = projectionCount - 1;
    if (modelViewGroups.changed != 0) {
        modelViewGroups.workloadIndex = static_cast<int32_t>(w.transformGroups.size());
        w.transformGroups.push_back(modelViewGroups.top());
        modelViewGroups.changed = 0;
    }
    bool appended = false;
    if (modelViewChanged != 0) {
        combined = modelView() * viewProjStack[cur];
        modelViewChanged = combinedForced = 0;
        worldIndex = static_cast<uint16_t>(data.worldTransforms.size());
        data.worldTransforms.push_back(modelView() * extendedViewProj);
        appended = true;
    } else if (combinedForced != 0) {
        combinedForced = 0;
        if (inverseValid == 0) {
            inverseViewProjStack[cur] = inverse(viewProjStack[cur]);
            inverseValid = 1;
        }
        worldIndex = static_cast<uint16_t>(data.worldTransforms.size());
        data.worldTransforms.push_back(combined * inverseViewProjStack[cur] * extendedViewProj);
        appended = true;
    }
    if (appended) {
        const int32_t top = modelViewCount - 1;
        w.transformAddressMap.emplace(modelViewPhysical[top], static_cast<uint32_t>(data.worldGroupIndices.size()));
        data.worldGroupIndices.push_back(static_cast<uint32_t>(modelViewGroups.workloadIndex));
        data.worldSegmentedAddresses.push_back(modelViewSegmented[top]);
        data.worldPhysicalAddresses.push_back(modelViewPhysical[top]);
        data.worldFirstVertices.push_back(static_cast<uint32_t>(data.vertexCount()));
    }
    if (currentProjectionIndex < 0 || projectionChanged != 0 || viewportChanged != 0) {
        state->flush();
        addCurrentProjection(currentProjectionKind());
    }
    if ((g & kLighting) != 0) {
        if (lightsChanged != 0) {
            lightBase = static_cast<int32_t>(data.lights.size());
            lightRecordCount = static_cast<int32_t>(std::min<uint32_t>(lightCount, kLightCount - 1) + 1);
            const bool pointCapable = (g & kPointLighting) != 0 && state->interpreter != nullptr &&
                                      state->interpreter->currentGBI != nullptr &&
                                      state->interpreter->currentGBI->pointLighting;
            for (int32_t i = 0; i < lightRecordCount; ++i) {
                const uint8_t* light = reinterpret_cast<const uint8_t*>(lights[i].data());
                RSPLight record{};
                for (uint32_t c = 0; c < 3; ++c) {
                    record.col[c] = static_cast<float>(byteAt(light, c)) / 255.0f;
                    record.colc[c] = static_cast<float>(byteAt(light, 4 + c)) / 255.0f;
                }
                if (pointCapable && byteAt(light, 3) != 0) {
                    for (uint32_t c = 0; c < 3; ++c) record.posDir[c] = halfAt(light, 8 + c * 2);
                    record.kc = byteAt(light, 3);
                    record.kl = byteAt(light, 7);
                    record.kq = byteAt(light, 14);
                } else {
                    const float direction[3] = {float(int8_t(byteAt(light, 8))), float(int8_t(byteAt(light, 9))),
                                                float(int8_t(byteAt(light, 10)))};
                    turnByExtended(direction, record.posDir);
                }
                data.lights.push_back(record);
            }
            state->markDrawAttribute(DrawAttribute::Lights);
            lightsChanged = 0;
        }
        lightIndex = static_cast<uint16_t>(lightBase);
        lightSetCount = static_cast<uint8_t>(lightRecordCount);
    } else {
        lightIndex = 0;
        lightSetCount = 0;
    }
    if ((g & kFog) != 0) {
        if (fogChanged != 0) {
            fogBase = static_cast<int32_t>(data.fogs.size());
            data.fogs.push_back({fogMultiplier, fogOffset});
            fogChanged = 0;
        }
        fogIndex = static_cast<uint16_t>(fogBase + 1);
    } else {
        fogIndex = 0;
    }
    if ((g & kLighting) != 0 && (g & kTextureGen) != 0) {
        if (lookAtChanged != 0) {
            lookAtBase = static_cast<int32_t>(data.lookAts.size());
            RSPLookAt record;
            turnByExtended(lookAtX, record.x);
            turnByExtended(lookAtY, record.y);
            data.lookAts.push_back(record);
            lookAtChanged = 0;
        }
        lookAtField = static_cast<uint16_t>((lookAtBase << 2) | 1 | ((g & kTextureGenLinear) != 0 ? 2 : 0));
    } else {
        lookAtField = 0;
    }

    const uint32_t firstWorkloadVertex = static_cast<uint32_t>(data.vertexCount());
    for (uint32_t i = first; i < end; ++i) {
        const uint8_t* vertex = vertices[i].data();
        data.positions.push_back({float(halfAt(vertex, 0)), float(halfAt(vertex, 2)), float(halfAt(vertex, 4))});
        data.colors.push_back({byteAt(vertex, 12), byteAt(vertex, 13), byteAt(vertex, 14), byteAt(vertex, 15)});
        data.viewProjIndices.push_back(transformsIndex);
        data.worldIndices.push_back(worldIndex);
        data.fogIndices.push_back(fogIndex);
        data.lightIndices.push_back(lightIndex);
        data.lightCounts.push_back(lightSetCount);
        data.lookAtIndices.push_back(lookAtField);
        vertexWorkloadIndices[i] = static_cast<uint32_t>(data.positions.size() - 1);
        usedVertices.reset(i);
        if (format != VertexFormat::WithVelocity) {
            data.positionDeltas.push_back({0.0f, 0.0f, 0.0f});
            data.texcoordDeltas.push_back({0.0f, 0.0f});
        }
    }
    const uint32_t stride = static_cast<uint32_t>(format);
    for (int slot = 0; slot < 2; ++slot) {
        if (overrideEnabled[slot] == 0) continue;
        const uint32_t array = fromSegmentedMasked(overrideArray[slot]);
        const uint32_t base = fromSegmentedMasked(overrideBase[slot]);
        if (source < base) continue;
        const uint64_t startFloat = uint64_t{(source - base) / stride} * 3;
        auto& list = slot == 0 ? data.positions : data.positionDeltas;
        const size_t listStart = list.size() - (end - first);
        for (uint32_t k = 0; k < end - first; ++k) {
            for (uint32_t c = 0; c < 3; ++c) {
                const uint64_t at = uint64_t{array} + (startFloat + k * 3 + c) * 4;
                if (!state->rdram.contains(at, 4)) continue;
                list[listStart + k][c] = std::bit_cast<float>(state->rdram.readWord(at));
            }
        }
    }
    const Viewport& viewport = viewports[viewportCount - 1];
    for (uint32_t k = firstWorkloadVertex; k < data.positions.size(); ++k) {
        const float in[4] = {data.positions[k][0], data.positions[k][1], data.positions[k][2], 1.0f};
        float out[4];
        transformPoint(combined, in, out);
        data.transformedPositions.push_back({out[0], out[1], out[2], out[3]});
        data.screenPositions.push_back({out[0] / out[3] * viewport.scale[0] + viewport.translate[0],
                                        out[1] / -out[3] * viewport.scale[1] + viewport.translate[1],
                                        out[2] / out[3] * viewport.scale[2] + viewport.translate[2], 0.0f});
    }
    const bool generated = (g & kLighting) != 0 && (g & kTextureGen) != 0;
    for (uint32_t i = first; i < end; ++i) {
        if (generated) {
            data.texcoords.push_back({float(texture.sScale), float(texture.tScale)});
            continue;
        }
        const uint8_t* vertex = vertices[i].data();
        const int32_t s = int32_t{halfAt(vertex, 8)} * int32_t{texture.sScale};
        const int32_t t = int32_t{halfAt(vertex, 10)} * int32_t{texture.tScale};
        data.texcoords.push_back({static_cast<float>(double(s) / 2097152.0), static_cast<float>(double(t) / 2097152.0)});
    }
}

void RSP::drawTriangle(uint32_t a, uint32_t b, uint32_t c, bool workloadIndices) {
    Workload& w = state->workload();
    DrawData& data = w.drawData;
    if (workloadIndices) {
        if (a >= data.vertexCount() || b >= data.vertexCount() || c >= data.vertexCount()) return;
    } else if (a >= kVertexCount || b >= kVertexCount || c >= kVertexCount) {
        return;
    }
    const uint32_t g = geometryMode();
    if (cullBothMask != 0 && (g & cullBothMask) == cullBothMask) return;
    RDP& rdp = *state->rdp;
    rdp.checkFramebufferPair();
    const uint32_t kind = currentProjectionKind();
    if (!state->currentFramebufferPair().findLastProjection(kind, transformsIndex)) {
        state->flush();
        addCurrentProjection(kind);
    }
    DrawCall& draw = state->drawState;
    if (draw.textureOn != texture.on || draw.textureTile != texture.tile || draw.textureLevels != texture.levels) {
        draw.textureOn = texture.on;
        draw.textureTile = texture.tile;
        draw.textureLevels = texture.levels;
        state->markDrawAttribute(DrawAttribute::Texture);
    }
    if (state->flushIfAttributesChanged()) state->applyDrawAttributes();
    uint32_t order[3] = {a, b, c};
    if ((g & cullBothMask) == cullFrontMask && cullFrontMask != 0) std::swap(order[0], order[2]);
    if (!workloadIndices) {
        for (uint32_t& index : order) {
            usedVertices.set(index);
            index = vertexWorkloadIndices[index];
        }
        if (order[0] >= data.vertexCount() || order[1] >= data.vertexCount() || order[2] >= data.vertexCount()) return;
    }
    for (uint32_t index : order) {
        rdp.extendTexelRange(data.texcoords[index][0], data.texcoords[index][1]);
        data.faceIndices.push_back(index);
        draw.minWorldMatrix = std::min(draw.minWorldMatrix, data.worldIndices[index]);
        draw.maxWorldMatrix = std::max(draw.maxWorldMatrix, data.worldIndices[index]);
    }
    const auto& p0 = data.screenPositions[order[0]];
    const auto& p1 = data.screenPositions[order[1]];
    const auto& p2 = data.screenPositions[order[2]];
    bool bounded = true;
    if ((g & cullBothMask) != 0) {
        const float ex = p1[0] - p0[0], ey = p1[1] - p0[1];
        const float fx = p2[0] - p0[0], fy = p2[1] - p0[1];
        bounded = ey * fx - fy * ex >= 0.0f;
    }
    if (bounded) {
        FramebufferPair& pair = state->currentFramebufferPair();
        const FixedRect& scissor = rdp.scissor();
        if (!scissor.isNull()) pair.scissor.merge(scissor);
        FixedRect bounds;
        for (const auto* p : {&p0, &p1, &p2}) {
            int32_t left, top, right, bottom;
            if (toEdge(std::trunc(double((*p)[0]) * 4.0), left)) {
                bounds.ulx = std::min(bounds.ulx, left);
            }
            if (toEdge(std::trunc(double((*p)[1]) * 4.0), top)) bounds.uly = std::min(bounds.uly, top);
            if (toEdge(4.0 * std::ceil(double((*p)[0])), right)) bounds.lrx = std::max(bounds.lrx, right);
            if (toEdge(4.0 * std::ceil(double((*p)[1])), bottom)) bounds.lry = std::max(bounds.lry, bottom);
        }
        const Viewport& v = viewports[viewportCount - 1];
        int32_t edges[4] = {};
        const double values[4] = {(double(v.translate[0]) - clipRatios[0] * double(v.scale[0])) * 4.0,
                                  (double(v.translate[1]) - clipRatios[1] * double(v.scale[1])) * 4.0,
                                  (double(v.translate[0]) - clipRatios[2] * double(v.scale[0])) * 4.0,
                                  (double(v.translate[1]) - clipRatios[3] * double(v.scale[1])) * 4.0};
        for (int i = 0; i < 4; ++i) toEdge(std::round(values[i]), edges[i]);
        const FixedRect viewportRect(std::min(edges[0], edges[2]), std::min(edges[1], edges[3]),
                                     std::max(edges[0], edges[2]), std::max(edges[1], edges[3]));
        const FixedRect rect = viewportRect.intersection(scissor.intersection(bounds));
        if (!rect.isNull()) {
            pair.drawColorRect.merge(rect);
            if ((otherModeStack[otherModeCount - 1].low & 0x20) != 0) pair.drawDepthRect.merge(rect);
        }
    }
    ++draw.triangleCount;
}

void RSP::modifyVertex(uint16_t vertex, uint16_t offset, uint32_t value) {
    if (vertex >= kVertexCount) return;
    DrawData& data = state->workload().drawData;
    uint32_t index = vertexWorkloadIndices[vertex];
    if (index >= data.vertexCount()) return;
    if (usedVertices.test(vertex)) {
        data.positions.push_back(data.positions[index]);
        data.positionDeltas.push_back(data.positionDeltas[index]);
        data.texcoords.push_back(data.texcoords[index]);
        data.texcoordDeltas.push_back(data.texcoordDeltas[index]);
        data.colors.push_back(data.colors[index]);
        data.viewProjIndices.push_back(data.viewProjIndices[index]);
        data.worldIndices.push_back(data.worldIndices[index]);
        data.fogIndices.push_back(data.fogIndices[index]);
        data.lightIndices.push_back(data.lightIndices[index]);
        data.lightCounts.push_back(data.lightCounts[index]);
        data.lookAtIndices.push_back(data.lookAtIndices[index]);
        data.transformedPositions.push_back(data.transformedPositions[index]);
        data.screenPositions.push_back(data.screenPositions[index]);
        index = static_cast<uint32_t>(data.positions.size() - 1);
        vertexWorkloadIndices[vertex] = index;
        usedVertices.reset(vertex);
    }
    switch (offset) {
    case 16:
        data.colors[index] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
        data.fogIndices[index] = 0;
        data.lightIndices[index] = 0;
        data.lightCounts[index] = 0;
        break;
    case 20:
        data.texcoords[index] = {float(int16_t(value >> 16)) * 0.03125f, float(int16_t(value & 0xFFFF)) * 0.03125f};
        data.lookAtIndices[index] = 0;
        break;
    case 24:
        data.modifyOverrides.push_back({2 * index, value});
        data.screenPositions[index][0] = float(int16_t(value >> 16)) * 0.25f;
        data.screenPositions[index][1] = float(int16_t(value & 0xFFFF)) * 0.25f;
        break;
    case 28:
        data.modifyOverrides.push_back({2 * index + 1, value});
        data.screenPositions[index][2] = static_cast<float>(double(value) / 65536.0);
        break;
    default: break;
    }
}

const uint32_t* RSP::branchZ(const uint32_t* command, uint32_t address, uint16_t vertex, uint32_t z) {
    if (vertex >= kVertexCount) return command;
    const DrawData& data = state->workload().drawData;
    const uint32_t index = vertexWorkloadIndices[vertex];
    bool taken = state->enhancementConfig->forceBranch || forceBranch != 0;
    if (!taken && index < data.vertexCount()) {
        taken = double(z) / 65536.0 > double(data.screenPositions[index][2]) * 1024.0;
    }
    if (!taken) return command;
    return reinterpret_cast<const uint32_t*>(state->rdram.base() + fromSegmentedMasked(address)) - 2;
}

const uint32_t* RSP::branchW(const uint32_t* command, uint32_t address, uint16_t vertex, uint32_t w) {
    if (vertex >= kVertexCount) return command;
    const DrawData& data = state->workload().drawData;
    const uint32_t index = vertexWorkloadIndices[vertex];
    bool taken = state->enhancementConfig->forceBranch || forceBranch != 0;
    if (!taken && index < data.vertexCount()) taken = data.transformedPositions[index][3] < static_cast<float>(w);
    if (!taken) return command;
    return reinterpret_cast<const uint32_t*>(state->rdram.base() + fromSegmentedMasked(address)) - 2;
}

void RSP::beginVertexTestZ(uint32_t vertex) {
    if (vertex >= kVertexCount) return;
    vertexTestMode = 1;
    vertexTestVertex = vertexWorkloadIndices[vertex];
    state->markDrawAttribute(DrawAttribute::Extended);
    drawTriangle(vertex, vertex, vertex, false);
    vertexTestMode = 0;
    state->markDrawAttribute(DrawAttribute::Extended);
}

void RSP::endVertexTestZ() {
    vertexTestMode = 2;
    state->markDrawAttribute(DrawAttribute::Extended);
    drawTriangle(vertexTestVertex, vertexTestVertex, vertexTestVertex, true);
    vertexTestMode = 0;
    state->markDrawAttribute(DrawAttribute::Extended);
}

}  // namespace Vexa
