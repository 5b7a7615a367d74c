#pragma once
// Frame matching's steps, exposed for the workload thread's tests and
// benchmarks: pairing world transforms, cameras, draws, tiles and lookats of a
// game frame with those of the previous one. `GameFrame::match` runs them all.
#include <cstdint>
#include <map>

#include "game_frame.h"

namespace Vexa {

// Which delta lists of a workload pairing wrote.
struct DeltaFlags {
    bool positions = false;
    bool texcoords = false;
};

// What one call of `GameFrame::match` works on.
struct MatchingContext {
    GameFrame& current;
    WorkloadSlots& workloads;
    const GameFrame& previous;
    bool tileOffsets = false;
    bool lookAtDeltas = false;
};

struct WorldTransformCost {
    float translation;
    float orientation;
    float screen;
    bool valid;
};

// Pairs world transform `a` of `current` with `b` of `previousWorkload`:
// carries the previous pair's state in, classifies the pair and writes the
// vertex and texture-coordinate deltas of a changed vertex range.
void matchWorldTransform(Workload& current, const Workload& previousWorkload, WorkloadMatch& match,
                         const WorkloadMatch* previousMatch, uint32_t a, uint32_t b, DeltaFlags& flags);
// Pairs the camera groups of one kind, cheapest first, while both sides have
// groups left.
void matchProjectionGroups(MatchingContext& context, const std::vector<ProjectionGroup>& currentGroups,
                           const std::vector<ProjectionGroup>& previousGroups);
// Pairs the projections of two cameras by position and, through their draws,
// automatic world transforms, tiles and lookats.
void matchProjectionGroup(MatchingContext& context, const ProjectionGroup& current, const ProjectionGroup& previous);
// How far an automatic world transform would have to move, turn and travel on
// screen to become the current one; invalid when the handedness differs.
WorldTransformCost worldTransformCost(const Float4x4& current, const Float4x4& currentViewProj, const Float4x4& previous,
                                      const Float4x4& previousViewProj, const TransformPair* previousPair);
// Adds the draw key of every draw of `projection` to `keys`, in draw order.
void collectDrawKeys(uint32_t position, const Workload& workload, const Projection& projection,
                     std::multimap<uint64_t, uint64_t>& keys);

}  // namespace Vexa
