#include "interpolation_stages.h"

#include <cmath>

namespace Vexa {

namespace {

constexpr vorne::RenderBufferFlags kStructured = vorne::RenderBufferFlags::STORAGE;

// Element [r][0] of every row times a: the x column of a projection.
Float4x4 scaledX(Float4x4 m, float a) {
    for (auto& row : m.m) row[0] *= a;
    return m;
}

const TransformGroup* projectionGroupOf(const Workload& w, uint32_t t) {
    const std::vector<uint32_t>& indices = w.drawData.projectionGroupIndices;
    if (t >= indices.size() || indices[t] >= w.transformGroups.size()) return nullptr;
    return &w.transformGroups[indices[t]];
}

// The match record of a workload that matching filled for this game frame.
const WorkloadMatch* validMatch(const GameFrame& frame, uint32_t slot) {
    const WorkloadMatch& match = frame.workloadMatches[slot];
    return match.valid ? &match : nullptr;
}

// The wide-screen correction of projection transform t drawn into `pair`.
float aspectFactor(const Workload& w, const FramebufferPair& pair, const Projection& projection, uint32_t t,
                   float aspectScale) {
    const TransformGroup* group = projectionGroupOf(w, t);
    const uint8_t mode = group != nullptr ? group->aspect : 0;
    if (mode == 2) return 1.0f / aspectScale;
    if (mode != 0) return 1.0f;
    const DrawData& d = w.drawData;
    if (t >= d.viewports.size() || t >= d.clipRatios.size() || t >= d.viewportOrigins.size()) return 1.0f;
    // Only a full-width view at the default origin is widened.
    const RSPViewport& viewport = d.viewports[t];
    const auto& clip = d.clipRatios[t];
    const auto edge = [](float translate, int16_t ratio, float scale) {
        return static_cast<int32_t>(std::lround((translate - ratio * scale) * 4.0f));
    };
    const int32_t x0 = edge(viewport.translate[0], clip[0], viewport.scale[0]);
    const int32_t y0 = edge(viewport.translate[1], clip[1], viewport.scale[1]);
    const int32_t x1 = edge(viewport.translate[0], clip[2], viewport.scale[0]);
    const int32_t y1 = edge(viewport.translate[1], clip[3], viewport.scale[1]);
    const FixedRect clipped =
        projection.scissor.intersection(FixedRect(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)));
    const FixedRect& drawn = pair.drawColorRect;
    const bool fullWidth = !clipped.isEmpty() && d.viewportOrigins[t] == 0x800 &&
                           clipped.width(true, true) > clipped.height(true, true) && clipped.ulx <= drawn.ulx &&
                           clipped.lrx >= drawn.lrx;
    return fullWidth ? 1.0f / aspectScale : 1.0f;
}

}  // namespace

Float4x4 inverseTranspose(const Float4x4& m) {
    const Float4x4 inv = inverse(m);
    Float4x4 result;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) result.m[r][c] = inv.m[c][r];
    }
    return result;
}

InterpolationStage::~InterpolationStage() {
    uploads_.clear();
    uploader_.reset();
}

void InterpolationStage::setup(vorne::RenderDevice* device) { uploader_ = std::make_unique<BufferUploader>(device); }

void InterpolationStage::addUpload(const void* data, size_t count, uint64_t size, UploadTarget& target) {
    BufferUpload upload;
    upload.data = data;
    upload.begin = 0;
    upload.end = count;
    upload.stride = size;
    upload.bufferFlags = kStructured;
    upload.target = &target;
    uploads_.push_back(std::move(upload));
}

void InterpolationStage::submit(const InterpolationContext& context) {
    if (uploader_ != nullptr) uploader_->submit(context.worker, uploads_);
}

void TileInterpolation::interpolate(const InterpolationContext& context) {
    for (uint32_t slot : context.current->workloadIndices) {
        const WorkloadMatch* match = validMatch(*context.current, slot);
        if (match == nullptr) continue;
        Workload& w = (*context.workloads)[slot];
        std::vector<GpuTile>& tiles = w.interpolated.tiles;
        tiles.assign(w.gpuTiles.begin(), w.gpuTiles.end());
        for (size_t i = 0; i < tiles.size() && i < match->tileMatches.size(); ++i) {
            const TileMatch& r = match->tileMatches[i];
            if (!r.matched) continue;
            float* coordinates[4] = {&tiles[i].uls, &tiles[i].ult, &tiles[i].lrs, &tiles[i].lrt};
            const float start[4] = {r.start.x, r.start.y, r.start.z, r.start.w};
            for (int j = 0; j < 4; ++j) *coordinates[j] = start[j] + (*coordinates[j] - start[j]) * context.weight;
        }
    }
}

void TileInterpolation::upload(const InterpolationContext& context) {
    uploads_.clear();
    for (uint32_t slot : context.current->workloadIndices) {
        if (validMatch(*context.current, slot) == nullptr) continue;
        InterpolatedLists& lists = (*context.workloads)[slot].interpolated;
        addUpload(lists.tiles.data(), lists.tiles.size(), sizeof(GpuTile), lists.tileBuffer);
    }
    submit(context);
}

void LookAtInterpolation::interpolate(const InterpolationContext& context) {
    const float back = 1.0f - context.weight;
    for (uint32_t slot : context.current->workloadIndices) {
        const WorkloadMatch* match = validMatch(*context.current, slot);
        if (match == nullptr) continue;
        Workload& w = (*context.workloads)[slot];
        std::vector<InterpolatedLookAt>& lookAts = w.interpolated.lookAts;
        lookAts.clear();
        for (const RSPLookAt& recorded : w.drawData.lookAts) {
            InterpolatedLookAt copy;
            std::copy_n(recorded.x, 3, copy.x);
            std::copy_n(recorded.y, 3, copy.y);
            lookAts.push_back(copy);
        }
        for (size_t i = 0; i < lookAts.size() && i < match->lookAtMatches.size(); ++i) {
            const LookAtMatch& r = match->lookAtMatches[i];
            if (!r.matched) continue;
            const float dx[3] = {r.xDelta.x, r.xDelta.y, r.xDelta.z};
            const float dy[3] = {r.yDelta.x, r.yDelta.y, r.yDelta.z};
            for (int c = 0; c < 3; ++c) {
                lookAts[i].x[c] -= back * dx[c];
                lookAts[i].y[c] -= back * dy[c];
            }
        }
    }
}

void LookAtInterpolation::upload(const InterpolationContext& context) {
    uploads_.clear();
    for (uint32_t slot : context.current->workloadIndices) {
        if (validMatch(*context.current, slot) == nullptr) continue;
        InterpolatedLists& lists = (*context.workloads)[slot].interpolated;
        addUpload(lists.lookAts.data(), lists.lookAts.size(), sizeof(InterpolatedLookAt), lists.lookAtBuffer);
    }
    submit(context);
}

void WorldTransformInterpolation::interpolate(const InterpolationContext& context) {
    WorkloadSlots& workloads = *context.workloads;
    for (uint32_t slot : context.current->workloadIndices) {
        Workload& w = workloads[slot];
        InterpolatedLists& lists = w.interpolated;
        lists.worldTransforms.clear();
        lists.previousWorldTransforms.clear();
        lists.normalTransforms.clear();
        const std::vector<Float4x4>& recorded = w.drawData.worldTransforms;
        const WorkloadMatch* match = validMatch(*context.current, slot);
        if (match == nullptr || recorded.empty()) {
            for (const Float4x4& m : recorded) lists.normalTransforms.push_back(inverseTranspose(m));
            continue;
        }
        const std::vector<Float4x4>& previous = workloads[match->previousWorkload].drawData.worldTransforms;
        for (size_t i = 0; i < recorded.size(); ++i) {
            const Float4x4& current = recorded[i];
            const TransformPair* pair = i < match->worldPairs.size() ? &match->worldPairs[i] : nullptr;
            if (pair == nullptr || !pair->matched || pair->previousIndex >= previous.size()) {
                lists.worldTransforms.push_back(current);
                lists.normalTransforms.push_back(inverseTranspose(current));
                lists.previousWorldTransforms.push_back(current);
                continue;
            }
            const Float4x4& before = previous[pair->previousIndex];
            const Float4x4 now = pair->interpolate(context.weight, before, current, true);
            lists.worldTransforms.push_back(now);
            lists.normalTransforms.push_back(inverseTranspose(now));
            lists.previousWorldTransforms.push_back(pair->interpolate(context.previousWeight, before, current, true));
        }
    }
}

void WorldTransformInterpolation::upload(const InterpolationContext& context) {
    uploads_.clear();
    for (uint32_t slot : context.current->workloadIndices) {
        Workload& w = (*context.workloads)[slot];
        InterpolatedLists& lists = w.interpolated;
        // Without a pairing the recorded transforms are drawn at both weights.
        const bool recorded = context.previous == nullptr || validMatch(*context.current, slot) == nullptr;
        const std::vector<Float4x4>& world = recorded ? w.drawData.worldTransforms : lists.worldTransforms;
        const std::vector<Float4x4>& previousWorld = recorded ? w.drawData.worldTransforms : lists.previousWorldTransforms;
        addUpload(world.data(), world.size(), sizeof(Float4x4), lists.worldBuffer);
        addUpload(previousWorld.data(), previousWorld.size(), sizeof(Float4x4), lists.previousWorldBuffer);
        addUpload(lists.normalTransforms.data(), lists.normalTransforms.size(), sizeof(Float4x4), lists.normalBuffer);
    }
    submit(context);
}

void ProjectionInterpolation::interpolate(const InterpolationContext& context) {
    for (uint32_t slot : context.current->workloadIndices) {
        Workload& w = (*context.workloads)[slot];
        InterpolatedLists& lists = w.interpolated;
        const DrawData& d = w.drawData;
        lists.viewTransforms.assign(d.viewTransforms.begin(), d.viewTransforms.end());
        lists.projectionTransforms.assign(d.projectionTransforms.begin(), d.projectionTransforms.end());
        lists.viewProjTransforms.assign(d.viewProjTransforms.begin(), d.viewProjTransforms.end());
        lists.previousViewTransforms.assign(d.viewTransforms.begin(), d.viewTransforms.end());
        lists.previousProjectionTransforms.assign(d.projectionTransforms.begin(), d.projectionTransforms.end());
        lists.previousViewProjTransforms.assign(d.viewProjTransforms.begin(), d.viewProjTransforms.end());
    }
    const std::vector<ProjectionGroup>& perspective = context.current->perspectiveGroups;
    for (uint32_t i = 0; i < perspective.size(); ++i) interpolateGroup(context, perspective[i], i);
    const std::vector<ProjectionGroup>& orthographic = context.current->orthographicGroups;
    for (uint32_t i = 0; i < orthographic.size(); ++i) interpolateGroup(context, orthographic[i], i);
}

void ProjectionInterpolation::interpolateGroup(const InterpolationContext& context, const ProjectionGroup& group,
                                               uint32_t groupIndex) {
    WorkloadSlots& workloads = *context.workloads;
    for (const ProjectionRef& ref : group.projections) {
        Workload& w = workloads[ref.workload];
        const FramebufferPair& framebufferPair = w.framebufferPairs[ref.pair];
        const Projection& projection = framebufferPair.projections[ref.projection];
        if (projection.scissor.isNull()) continue;
        const uint32_t t = projection.transformIndex;
        const DrawData& d = w.drawData;
        if (t >= d.viewTransforms.size()) continue;
        InterpolatedLists& lists = w.interpolated;
        const InspectorCamera& camera = w.inspectorCamera;

        const TransformPair* pair = nullptr;
        const Float4x4* previousView = nullptr;
        const Float4x4* previousProjection = nullptr;
        const WorkloadMatch* match = validMatch(*context.current, ref.workload);
        if (context.previous != nullptr && match != nullptr && !camera.enabled && t < match->projectionPairs.size() &&
            match->projectionPairs[t].matched) {
            const DrawData& before = workloads[match->previousWorkload].drawData;
            const uint32_t index = match->projectionPairs[t].previousIndex;
            if (index < before.viewTransforms.size()) {
                pair = &match->projectionPairs[t];
                previousView = &before.viewTransforms[index];
                previousProjection = &before.projectionTransforms[index];
            }
        }
        const float a = aspectFactor(w, framebufferPair, projection, t, context.aspectScale);

        Float4x4 view = d.viewTransforms[t];
        Float4x4 projectionMatrix = d.projectionTransforms[t];
        const bool freeCamera =
            projection.kind == Projection::Perspective && camera.enabled && groupIndex == camera.groupIndex;
        if (freeCamera) {
            view = camera.view;
            projectionMatrix = camera.projection;
        }
        projectionMatrix = scaledX(projectionMatrix, a);
        lists.projectionTransforms[t] = projectionMatrix;

        if (pair != nullptr) {
            lists.viewTransforms[t] = pair->interpolate(context.weight, *previousView, view, true);
            lists.previousViewTransforms[t] = pair->interpolate(context.previousWeight, *previousView, view, true);
            if (pair->interpolateTranslation || pair->interpolateRotation) {
                const Float4x4 before = scaledX(*previousProjection, a);
                lists.projectionTransforms[t] = matrixLerp(before, projectionMatrix, context.weight);
                lists.previousProjectionTransforms[t] = matrixLerp(before, projectionMatrix, context.previousWeight);
            } else {
                lists.previousProjectionTransforms[t] = projectionMatrix;
            }
        } else {
            lists.viewTransforms[t] = view;
            lists.previousViewTransforms[t] = view;
            lists.previousProjectionTransforms[t] = projectionMatrix;
            if (!freeCamera) {
                lists.viewProjTransforms[t] = scaledX(d.viewProjTransforms[t], a);
                lists.previousViewProjTransforms[t] = lists.viewProjTransforms[t];
                continue;
            }
        }
        lists.viewProjTransforms[t] = lists.viewTransforms[t] * lists.projectionTransforms[t];
        lists.previousViewProjTransforms[t] = lists.previousViewTransforms[t] * lists.previousProjectionTransforms[t];
    }
}

void ProjectionInterpolation::upload(const InterpolationContext& context) {
    uploads_.clear();
    for (uint32_t slot : context.current->workloadIndices) {
        InterpolatedLists& lists = (*context.workloads)[slot].interpolated;
        addUpload(lists.viewProjTransforms.data(), lists.viewProjTransforms.size(), sizeof(Float4x4), lists.viewProjBuffer);
    }
    submit(context);
}

void InterpolationStages::setup(vorne::RenderDevice* device) {
    projections.setup(device);
    worldTransforms.setup(device);
    tiles.setup(device);
    lookAts.setup(device);
}

}  // namespace Vexa
