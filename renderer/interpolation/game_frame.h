#pragma once
// The renderer's record of one game frame for interpolation: the workloads it
// is made of, its projections grouped into cameras, and per workload what
// frame matching paired with the previous game frame.
#include <array>
#include <cstdint>
#include <vector>

#include "preset_scene.h"
#include "transform_pair.h"
#include "workload.h"

namespace Vexa {

class BufferUploader;
class CommandWorker;

// The workloads of the queue, by slot.
using WorkloadSlots = std::array<Workload, HandOverRing::kSize>;

struct TileMatch {
    Float4 offset;  // per coordinate: upper-left s, upper-left t, lower-right s, lower-right t
    Float4 start;   // where interpolation starts from
    bool matched = false;
};

struct LookAtMatch {
    Float4 xDelta;
    Float4 yDelta;
    bool matched = false;
};

struct WorkloadMatch {
    std::vector<TransformPair> projectionPairs;  // per view-projection transform
    std::vector<TransformPair> worldPairs;       // per world transform
    std::vector<TileMatch> tileMatches;
    std::vector<LookAtMatch> lookAtMatches;
    // Per transform, tile and lookat of the paired previous workload: it has
    // a partner already.
    std::vector<bool> previousWorldUsed;
    std::vector<bool> previousTilesUsed;
    std::vector<bool> previousLookAtsUsed;
    uint32_t previousWorkload = 0;
    bool valid = false;
};

struct ProjectionRef {
    uint32_t workload = 0;
    uint32_t pair = 0;
    uint32_t projection = 0;
};

// A camera: projections with equal view and projection matrices drawing into
// compatible images. The first entry represents the group.
struct ProjectionGroup {
    std::vector<ProjectionRef> projections;

    bool accepts(const WorkloadSlots& workloads, const ProjectionRef& candidate) const;
};

// What matching reports to the workload thread.
struct MatchResult {
    bool vertexDeltasUploaded = false;
    // Which of the workloads' interpolated delta buffers this matching
    // refreshed (the position and the texture-coordinate deltas).
    bool positionDeltasUploaded = false;
    bool texcoordDeltasUploaded = false;
    bool tileOffsets = false;
    bool lookAtDeltas = false;
};

struct GameFrame {
    PresetScene scene;
    std::vector<WorkloadMatch> workloadMatches = std::vector<WorkloadMatch>(HandOverRing::kSize);
    std::vector<ProjectionGroup> perspectiveGroups;
    std::vector<ProjectionGroup> orthographicGroups;
    std::vector<uint32_t> workloadIndices;
    bool matched = false;

    // Rebuilds the record from `count` workload slots: groups the projections
    // into cameras and gives every perspective camera its workload's
    // estimated lights.
    void setWorkloads(WorkloadSlots& workloads, const uint32_t* slots, uint32_t count);
    // Any workload of the frame has the inspector's free camera on.
    bool usesFreeCamera(const WorkloadSlots& workloads) const;
    // Pairs this (current) frame's transforms, tiles and lookats with those of
    // `previous` and uploads the vertex deltas through `uploader`.
    MatchResult match(CommandWorker* worker, WorkloadSlots& workloads, const GameFrame& previous, BufferUploader* uploader);
};

}  // namespace Vexa
