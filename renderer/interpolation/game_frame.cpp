#include "game_frame.h"

#include <algorithm>

namespace Vexa {

namespace {

const Projection& projectionOf(const WorkloadSlots& workloads, const ProjectionRef& ref) {
    return workloads[ref.workload].framebufferPairs[ref.pair].projections[ref.projection];
}

bool usesDepth(const FramebufferPair& pair) { return pair.depthCompare || pair.depthUpdate; }

}  // namespace

bool ProjectionGroup::accepts(const WorkloadSlots& workloads, const ProjectionRef& candidate) const {
    const ProjectionRef& first = projections.front();
    if (candidate.workload != first.workload || candidate.pair != first.pair) {
        const FramebufferPair& a = workloads[candidate.workload].framebufferPairs[candidate.pair];
        const FramebufferPair& b = workloads[first.workload].framebufferPairs[first.pair];
        if (usesDepth(a) && usesDepth(b) && a.depthAddress != b.depthAddress) return false;
        if (a.colorAddress != b.colorAddress || a.colorSiz != b.colorSiz || a.colorFormat != b.colorFormat ||
            a.colorWidth != b.colorWidth) {
            return false;
        }
    }
    const DrawData& candidateData = workloads[candidate.workload].drawData;
    const DrawData& firstData = workloads[first.workload].drawData;
    const uint32_t t = projectionOf(workloads, candidate).transformIndex;
    const uint32_t u = projectionOf(workloads, first).transformIndex;
    constexpr float kSameCamera = 1e-6f;
    return matrixDifference(candidateData.viewTransforms[t], firstData.viewTransforms[u]) <= kSameCamera &&
           matrixDifference(candidateData.projectionTransforms[t], firstData.projectionTransforms[u]) <= kSameCamera;
}

void GameFrame::setWorkloads(WorkloadSlots& workloads, const uint32_t* slots, uint32_t count) {
    matched = false;
    perspectiveGroups.clear();
    orthographicGroups.clear();
    workloadIndices.assign(slots, slots + count);
    for (uint32_t slot : workloadIndices) {
        Workload& workload = workloads[slot];
        for (uint32_t i = 0; i < workload.framebufferPairs.size(); ++i) {
            for (uint32_t k = 0; k < workload.framebufferPairs[i].projections.size(); ++k) {
                const uint32_t kind = workload.framebufferPairs[i].projections[k].kind;
                if (kind != Projection::Perspective && kind != Projection::Orthographic) continue;
                std::vector<ProjectionGroup>& groups =
                    kind == Projection::Perspective ? perspectiveGroups : orthographicGroups;
                const ProjectionRef ref{slot, i, k};
                bool placed = false;
                for (ProjectionGroup& group : groups) {
                    if (group.accepts(workloads, ref)) {
                        group.projections.push_back(ref);
                        placed = true;
                        break;
                    }
                }
                if (!placed) groups.push_back(ProjectionGroup{{ref}});
            }
        }
    }
    scene = PresetScene();
    for (const ProjectionGroup& group : perspectiveGroups) {
        for (const ProjectionRef& ref : group.projections) {
            Workload& workload = workloads[ref.workload];
            Projection& projection = workload.framebufferPairs[ref.pair].projections[ref.projection];
            // A workload grouped again (the developer pause re-processes it)
            // gets its estimated lights once, not once per grouping.
            projection.estimatedLights.resize(
                projection.estimatedLights.size() -
                std::min<size_t>(projection.groupedLightCount, projection.estimatedLights.size()));
            for (const EstimatedLight& light : workload.estimatedLights) projection.addLight(light);
            projection.groupedLightCount = static_cast<uint32_t>(workload.estimatedLights.size());
        }
    }
    workloadMatches.assign(HandOverRing::kSize, WorkloadMatch());
}

bool GameFrame::usesFreeCamera(const WorkloadSlots& workloads) const {
    for (uint32_t slot : workloadIndices) {
        if (workloads[slot].inspectorCamera.enabled) return true;
    }
    return false;
}

}  // namespace Vexa
