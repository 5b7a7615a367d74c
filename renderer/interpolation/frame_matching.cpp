#include "frame_matching.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>
#include <set>
#include <utility>

#include <xxhash.h>

#include "buffer_uploader.h"

namespace Vexa {

namespace {

constexpr uint32_t kAutomaticId = 0xFFFFFFFF;

// Draw-key value bits.
constexpr uint64_t kAutomaticTransform = 1ull << 30;
constexpr uint64_t kTileMatching = 1ull << 31;
constexpr uint64_t kSameTextureTiles = 1ull << 32;

using IndexPairs = std::set<std::pair<uint32_t, uint32_t>>;

struct Candidate {
    uint32_t current;
    uint32_t previous;
    float cost;
};

// Reused on every call of a thread, so matching allocates only while frames grow.
struct Scratch {
    std::map<uint32_t, DeltaFlags> deltas;  // by workload slot
    std::vector<BufferUpload> uploads;
    std::multimap<uint64_t, uint64_t> currentKeys;
    std::multimap<uint64_t, uint64_t> previousKeys;
    IndexPairs worldCandidates;
    IndexPairs tileCandidates;
    IndexPairs lookAtCandidates;
    std::vector<Candidate> candidates;
    // Camera pairs: a list of their own, since pairing a camera refills the one above.
    std::vector<Candidate> groupCandidates;
    std::vector<bool> usedCurrent;
    std::vector<bool> usedPrevious;
};

Scratch& scratch() {
    static thread_local Scratch instance;
    return instance;
}

// The group of a transform; a transform without one never interpolates.
const TransformGroup& groupAt(const Workload& workload, const std::vector<uint32_t>& indices, uint32_t i) {
    static const TransformGroup kNone = [] {
        TransformGroup group;
        group.id = 0;
        return group;
    }();
    if (i >= indices.size() || indices[i] >= workload.transformGroups.size()) return kNone;
    return workload.transformGroups[indices[i]];
}

const TransformGroup& worldGroup(const Workload& w, uint32_t i) { return groupAt(w, w.drawData.worldGroupIndices, i); }

const TransformGroup& projectionGroup(const Workload& w, uint32_t i) {
    return groupAt(w, w.drawData.projectionGroupIndices, i);
}

bool isAutomatic(const TransformGroup& group) { return group.id == kAutomaticId || (group.id != 0 && group.order == 1); }

// Vertices [first, end) of world transform i.
std::pair<uint32_t, uint32_t> vertexRange(const Workload& w, uint32_t i) {
    const std::vector<uint32_t>& firsts = w.drawData.worldFirstVertices;
    const uint32_t count = static_cast<uint32_t>(w.drawData.vertexCount());
    if (i >= firsts.size()) return {0, 0};
    const uint32_t first = std::min(firsts[i], count);
    const uint32_t end = i + 1 < firsts.size() ? std::min(firsts[i + 1], count) : count;
    return {first, std::max(first, end)};
}

// The delta with whole periods removed, so that a coordinate that wrapped
// moves the short way; kept as it is where the period is no usable length.
float unwrap(float delta, float period) {
    if (!(period > 0.0f) || !std::isfinite(period)) return delta;
    if (std::fabs(delta) > 0.5f * period) delta -= static_cast<float>(std::lround(delta / period)) * period;
    return delta;
}

const Projection& projectionOf(const WorkloadSlots& workloads, const ProjectionRef& ref) {
    return workloads[ref.workload].framebufferPairs[ref.pair].projections[ref.projection];
}

const Float4x4& viewOf(const WorkloadSlots& workloads, const ProjectionRef& ref) {
    return workloads[ref.workload].drawData.viewTransforms[projectionOf(workloads, ref).transformIndex];
}

const Float4x4& projectionMatrixOf(const WorkloadSlots& workloads, const ProjectionRef& ref) {
    return workloads[ref.workload].drawData.projectionTransforms[projectionOf(workloads, ref).transformIndex];
}

// The draw a draw-key value names inside a group; null when the key's fields
// were too narrow to name it.
const DrawCall* drawOf(const WorkloadSlots& workloads, const ProjectionGroup& group, uint64_t value) {
    const uint64_t position = value & 0x3FF;
    if (position >= group.projections.size()) return nullptr;
    const Projection& projection = projectionOf(workloads, group.projections[position]);
    const uint64_t index = (value >> 10) & 0xFFFFF;
    return index < projection.drawCalls.size() ? &projection.drawCalls[index] : nullptr;
}

// The lookat record of a draw's first vertex, if it has one.
std::optional<uint32_t> lookAtIndexOf(const Workload& w, const DrawCall& draw) {
    const DrawData& d = w.drawData;
    if (draw.rspIndexStart >= d.faceIndices.size()) return std::nullopt;
    const uint32_t vertex = d.faceIndices[draw.rspIndexStart];
    if (vertex >= d.lookAtIndices.size()) return std::nullopt;
    return d.lookAtIndices[vertex] >> 2;
}

bool sameFloat(float a, float b) { return a == b; }

bool sameTileLayout(const GpuTile& n, const GpuTile& o) {
    return n.fmt == o.fmt && n.siz == o.siz && n.line == o.line && n.masks == o.masks && n.maskt == o.maskt &&
           sameFloat(n.shifts, o.shifts) && sameFloat(n.shiftt, o.shiftt) && n.cms == o.cms && n.cmt == o.cmt;
}

float& component(Float4& v, int j) { return j == 0 ? v.x : j == 1 ? v.y : j == 2 ? v.z : v.w; }

// Upper-left s, upper-left t, lower-right s, lower-right t.
float tileCoordinate(const GpuTile& tile, int j) {
    return j == 0 ? tile.uls : j == 1 ? tile.ult : j == 2 ? tile.lrs : tile.lrt;
}

void pairTile(const GpuTile& n, const GpuTile& o, TileMatch& r, bool& moved) {
    for (int j = 0; j < 4; ++j) {
        const bool sAxis = (j & 1) == 0;
        const uint32_t clampMirror = sAxis ? n.cms : n.cmt;
        const uint32_t period = sAxis ? n.masks : n.maskt;
        const float now = tileCoordinate(n, j);
        const float before = tileCoordinate(o, j);
        float& offset = component(r.offset, j);
        const float d = now - before;
        // Whether the coordinate lies where the carried offset predicts, one
        // wrap of a masked coordinate counting as no movement.
        bool samePosition = false;
        if (clampMirror == 0) {
            int64_t nc = std::lround(now);
            int64_t pc = std::lround(before + offset);
            if (period != 0) {
                const int64_t wrap = int64_t{4} * period;
                nc = ((nc % wrap) + wrap) % wrap;
                pc = ((pc % wrap) + wrap) % wrap;
            }
            samePosition = nc == pc;
        }
        component(r.start, j) = now - offset;
        if (!samePosition && std::fabs(d) < 2.0f * static_cast<float>(period)) offset = d;
        moved = moved || d != 0.0f;
    }
    r.matched = true;
}

}  // namespace

void matchWorldTransform(Workload& current, const Workload& previousWorkload, WorkloadMatch& match,
                         const WorkloadMatch* previousMatch, uint32_t a, uint32_t b, DeltaFlags& flags) {
    TransformPair& pair = match.worldPairs[a];
    if (previousMatch != nullptr && b < previousMatch->worldPairs.size()) {
        pair.carryStateFrom(previousMatch->worldPairs[b]);
    }
    DrawData& w = current.drawData;
    const DrawData& v = previousWorkload.drawData;
    const Float4x4& cur = w.worldTransforms[a];
    const Float4x4& prev = v.worldTransforms[b];
    const TransformGroup& g = worldGroup(current, a);
    pair.classifyTranslation(prev, cur, g.position);
    pair.classifyRotation(prev, cur, g.rotation, g.scale, g.skew);
    pair.setPerspective(g.perspective);
    pair.pushDecomposition(cur, g.mode);
    pair.previousIndex = b;
    pair.matched = true;
    match.previousWorldUsed[b] = true;

    const auto [firstA, endA] = vertexRange(current, a);
    const auto [firstB, endB] = vertexRange(previousWorkload, b);
    const uint32_t n = endA - firstA;
    if (n != endB - firstB) return;
    uint64_t hc = 0, hp = 0;
    if (g.vertex != 0 || g.texcoord == 2) {
        hc = XXH3_64bits(w.positions.data() + firstA, size_t{n} * sizeof(w.positions[0]));
        hp = XXH3_64bits(v.positions.data() + firstB, size_t{n} * sizeof(v.positions[0]));
    }
    if (g.vertex != 0 && hc != hp) {
        if (w.positionDeltas.size() < w.positions.size()) w.positionDeltas.resize(w.positions.size());
        for (uint32_t k = 0; k < n; ++k) {
            for (int c = 0; c < 3; ++c) {
                w.positionDeltas[firstA + k][c] = w.positions[firstA + k][c] - v.positions[firstB + k][c];
            }
        }
        flags.positions = true;
    }
    if (g.texcoord == 0) return;
    flags.texcoords = true;
    if (g.texcoord == 2 && hc != hp) return;
    if (n == 0 || firstA + n > w.texcoords.size() || firstB + n > v.texcoords.size()) return;
    if (XXH3_64bits(w.texcoords.data() + firstA, size_t{n} * sizeof(w.texcoords[0])) ==
        XXH3_64bits(v.texcoords.data() + firstB, size_t{n} * sizeof(v.texcoords[0]))) {
        return;
    }
    if (w.texcoordDeltas.size() < w.texcoords.size()) w.texcoordDeltas.resize(w.texcoords.size());
    for (uint32_t k = 0; k < n; ++k) {
        for (int c = 0; c < 2; ++c) {
            const float d = w.texcoords[firstA + k][c] - v.texcoords[firstB + k][c];
            w.texcoordDeltas[firstA + k][c] = unwrap(d, current.texcoordPeriod[c]);
        }
    }
}

WorldTransformCost worldTransformCost(const Float4x4& cur, const Float4x4& currentViewProj, const Float4x4& prev,
                                      const Float4x4& previousViewProj, const TransformPair* previousPair) {
    WorldTransformCost cost{FLT_MAX, FLT_MAX, FLT_MAX, false};
    const auto determinant = [](const Float4x4& m) {
        const float cx = m.m[1][1] * m.m[2][2] - m.m[1][2] * m.m[2][1];
        const float cy = m.m[1][2] * m.m[2][0] - m.m[1][0] * m.m[2][2];
        const float cz = m.m[1][0] * m.m[2][1] - m.m[1][1] * m.m[2][0];
        return cx * m.m[0][0] + cy * m.m[0][1] + cz * m.m[0][2];
    };
    if (determinant(cur) * determinant(prev) < 0.0f) return cost;
    float predicted[3] = {prev.m[3][0], prev.m[3][1], prev.m[3][2]};
    if (previousPair != nullptr) {
        predicted[0] += previousPair->translationStep.x;
        predicted[1] += previousPair->translationStep.y;
        predicted[2] += previousPair->translationStep.z;
    }
    const auto length = [](float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); };
    cost.translation = length(cur.m[3][0] - predicted[0], cur.m[3][1] - predicted[1], cur.m[3][2] - predicted[2]);
    cost.orientation = 0.0f;
    for (int r = 0; r < 3; ++r) {
        const float lc = length(cur.m[r][0], cur.m[r][1], cur.m[r][2]);
        const float lp = length(prev.m[r][0], prev.m[r][1], prev.m[r][2]);
        const float dot = cur.m[r][0] * prev.m[r][0] + cur.m[r][1] * prev.m[r][1] + cur.m[r][2] * prev.m[r][2];
        cost.orientation += 1.0f - dot / (lc * lp);
    }
    const auto onScreen = [](const Float4x4& m, const Float4x4& viewProj, float out[4]) {
        transformPoint(viewProj, m.m[3], out);
        if (std::fabs(out[3]) >= 1e-6f) {
            for (int c = 0; c < 3; ++c) out[c] /= out[3];
        }
    };
    float pp[4], pc[4];
    onScreen(prev, previousViewProj, pp);
    onScreen(cur, currentViewProj, pc);
    cost.screen = length(pc[0] - pp[0], pc[1] - pp[1], pc[2] - pp[2]);
    cost.valid = true;
    return cost;
}

void collectDrawKeys(uint32_t position, const Workload& workload, const Projection& projection,
                     std::multimap<uint64_t, uint64_t>& keys) {
    for (uint32_t i = 0; i < projection.drawCalls.size(); ++i) {
        const DrawCall& draw = projection.drawCalls[i];
        uint32_t groupHash = 0;
        uint64_t value = (position & 0x3FFu) | (uint64_t{i & 0xFFFFFu} << 10);
        for (uint32_t t = draw.minWorldMatrix; t <= draw.maxWorldMatrix; ++t) {
            const TransformGroup& group = worldGroup(workload, t);
            groupHash = (groupHash * 33) ^ group.id;
            if (isAutomatic(group)) value |= kAutomaticTransform;
            if (group.tile != 0) value |= kTileMatching;
            if (group.tile == 2) value |= kSameTextureTiles;
        }
        const uint32_t record[7] = {draw.combine[0],   draw.combine[1],    draw.otherModeL, draw.otherModeH,
                                    draw.geometryMode, draw.triangleCount, groupHash};
        keys.emplace(XXH3_64bits(record, sizeof record), value);
    }
}

void matchProjectionGroups(MatchingContext& context, const std::vector<ProjectionGroup>& currentGroups,
                           const std::vector<ProjectionGroup>& previousGroups) {
    Scratch& s = scratch();
    std::vector<Candidate>& pairs = s.groupCandidates;
    pairs.clear();
    for (uint32_t i = 0; i < currentGroups.size(); ++i) {
        for (uint32_t j = 0; j < previousGroups.size(); ++j) {
            if (currentGroups[i].projections.empty() || previousGroups[j].projections.empty()) continue;
            const ProjectionRef& c = currentGroups[i].projections.front();
            const ProjectionRef& p = previousGroups[j].projections.front();
            const float cost =
                matrixDifference(viewOf(context.workloads, c), viewOf(context.workloads, p)) +
                matrixDifference(projectionMatrixOf(context.workloads, c), projectionMatrixOf(context.workloads, p));
            pairs.push_back({i, j, cost});
        }
    }
    std::stable_sort(pairs.begin(), pairs.end(), [](const Candidate& a, const Candidate& b) { return a.cost < b.cost; });
    s.usedCurrent.assign(currentGroups.size(), false);
    s.usedPrevious.assign(previousGroups.size(), false);
    for (const Candidate& pair : pairs) {
        if (s.usedCurrent[pair.current] || s.usedPrevious[pair.previous]) continue;
        matchProjectionGroup(context, currentGroups[pair.current], previousGroups[pair.previous]);
        s.usedCurrent[pair.current] = true;
        s.usedPrevious[pair.previous] = true;
    }
}

void matchProjectionGroup(MatchingContext& context, const ProjectionGroup& current, const ProjectionGroup& previous) {
    if (current.projections.empty() || previous.projections.empty()) return;
    Scratch& s = scratch();
    s.currentKeys.clear();
    s.previousKeys.clear();
    s.worldCandidates.clear();
    s.tileCandidates.clear();
    s.lookAtCandidates.clear();
    WorkloadSlots& workloads = context.workloads;
    const uint32_t slot = current.projections.front().workload;
    const uint32_t previousSlot = previous.projections.front().workload;
    WorkloadMatch& match = context.current.workloadMatches[slot];
    // Only a workload that was paired has records to fill, and they are sized
    // for the workload it was paired with.
    if (!match.valid || match.previousWorkload != previousSlot) return;
    const WorkloadMatch* previousMatch = nullptr;
    if (context.previous.matched && context.previous.workloadMatches[previousSlot].valid) {
        previousMatch = &context.previous.workloadMatches[previousSlot];
    }
    Workload& w = workloads[slot];
    const Workload& v = workloads[previousSlot];

    // Projections pair by their position in the two cameras; once one pairs,
    // the later ones of the camera follow it.
    std::optional<uint32_t> carried;
    for (uint32_t k = 0; k < current.projections.size(); ++k) {
        const ProjectionRef& ref = current.projections[k];
        const Projection& projection = projectionOf(workloads, ref);
        const uint32_t t = projection.transformIndex;
        collectDrawKeys(k, workloads[ref.workload], projection, s.currentKeys);
        if (t >= match.projectionPairs.size()) continue;
        if (carried) {
            match.projectionPairs[t] = match.projectionPairs[*carried];
            continue;
        }
        if (k >= previous.projections.size()) continue;
        carried = t;
        TransformPair& pair = match.projectionPairs[t];
        if (pair.matched) continue;
        const ProjectionRef& previousRef = previous.projections[k];
        const Workload& pw = workloads[previousRef.workload];
        const uint32_t tp = projectionOf(workloads, previousRef).transformIndex;
        const TransformGroup& g = projectionGroup(workloads[ref.workload], t);
        const TransformGroup& gp = projectionGroup(pw, tp);
        bool matched = false;
        TransformGroup modes = g;
        if (g.id == kAutomaticId) {
            matched = true;
            modes.position = modes.rotation = modes.scale = modes.skew = 1;
            modes.mode = 0;
        } else if (g.id != 0) {
            matched = g.id == gp.id;
        }
        if (!matched) {
            pair = TransformPair();
            carried.reset();
            continue;
        }
        if (previousMatch != nullptr && tp < previousMatch->projectionPairs.size()) {
            pair.carryStateFrom(previousMatch->projectionPairs[tp]);
        }
        const Float4x4& cur = workloads[ref.workload].drawData.viewTransforms[t];
        const Float4x4& prev = pw.drawData.viewTransforms[tp];
        pair.classifyTranslation(prev, cur, modes.position);
        pair.classifyRotation(prev, cur, modes.rotation, modes.scale, modes.skew);
        pair.pushDecomposition(cur, modes.mode);
        pair.previousIndex = tp;
        pair.matched = true;
    }
    for (uint32_t k = 0; k < previous.projections.size(); ++k) {
        const ProjectionRef& ref = previous.projections[k];
        collectDrawKeys(k, workloads[ref.workload], projectionOf(workloads, ref), s.previousKeys);
    }

    // Draws with equal keys propose their transforms, tiles and lookats.
    for (const auto& [key, value] : s.currentKeys) {
        const auto [begin, end] = s.previousKeys.equal_range(key);
        for (auto it = begin; it != end; ++it) {
            const uint64_t other = it->second;
            const DrawCall* currentDraw = drawOf(workloads, current, value);
            const DrawCall* previousDraw = drawOf(workloads, previous, other);
            if (currentDraw == nullptr || previousDraw == nullptr) continue;
            const DrawCall& cd = *currentDraw;
            const DrawCall& pd = *previousDraw;
            if ((value & other & kAutomaticTransform) != 0 && cd.maxWorldMatrix >= cd.minWorldMatrix &&
                pd.maxWorldMatrix >= pd.minWorldMatrix &&
                cd.maxWorldMatrix - cd.minWorldMatrix == pd.maxWorldMatrix - pd.minWorldMatrix) {
                for (uint32_t k = 0; k <= uint32_t(cd.maxWorldMatrix - cd.minWorldMatrix); ++k) {
                    const uint32_t ct = cd.minWorldMatrix + k, pt = pd.minWorldMatrix + k;
                    const TransformGroup& gc = worldGroup(w, ct);
                    if (gc.id == worldGroup(v, pt).id && isAutomatic(gc)) s.worldCandidates.emplace(ct, pt);
                }
            }
            if ((value & other & kTileMatching) != 0 && cd.textureTileCount == pd.textureTileCount &&
                cd.textureTileCount != 0) {
                const bool sameTexture = (value & other & kSameTextureTiles) != 0;
                for (uint32_t i = 0; i < cd.textureTileCount; ++i) {
                    const uint32_t ct = cd.firstTextureTile + i, pt = pd.firstTextureTile + i;
                    if (sameTexture && ct < w.textureTiles.size() && pt < v.textureTiles.size() &&
                        w.textureTiles[ct].textureId != v.textureTiles[pt].textureId) {
                        continue;
                    }
                    s.tileCandidates.emplace(ct, pt);
                }
            }
            if ((cd.geometryMode & 0x60000) == 0x60000 && (pd.geometryMode & 0x60000) == 0x60000) {
                const std::optional<uint32_t> ci = lookAtIndexOf(w, cd), pi = lookAtIndexOf(v, pd);
                if (ci && pi) s.lookAtCandidates.emplace(*ci, *pi);
            }
        }
    }

    // Automatic world transforms: the cheapest candidates first.
    const Float4x4& currentViewProj =
        w.drawData.viewProjTransforms[projectionOf(workloads, current.projections.front()).transformIndex];
    const Float4x4& previousViewProj =
        v.drawData.viewProjTransforms[projectionOf(workloads, previous.projections.front()).transformIndex];
    s.candidates.clear();
    for (const auto& [ct, pt] : s.worldCandidates) {
        if (ct >= match.worldPairs.size() || pt >= match.previousWorldUsed.size()) continue;
        const TransformPair* previousPair =
            previousMatch != nullptr && pt < previousMatch->worldPairs.size() ? &previousMatch->worldPairs[pt] : nullptr;
        const WorldTransformCost terms = worldTransformCost(w.drawData.worldTransforms[ct], currentViewProj,
                                                            v.drawData.worldTransforms[pt], previousViewProj, previousPair);
        if (!terms.valid) continue;
        float cost = 0.0f;
        for (float term : {terms.translation, terms.orientation, terms.screen}) {
            if (term < FLT_MAX) cost += term;
        }
        s.candidates.push_back({ct, pt, cost});
    }
    std::stable_sort(s.candidates.begin(), s.candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.cost < b.cost; });
    DeltaFlags& flags = s.deltas[slot];
    for (const Candidate& candidate : s.candidates) {
        if (match.worldPairs[candidate.current].matched || match.previousWorldUsed[candidate.previous]) continue;
        matchWorldTransform(w, v, match, previousMatch, candidate.current, candidate.previous, flags);
    }
    if (!flags.positions && !flags.texcoords) s.deltas.erase(slot);

    for (const auto& [ct, pt] : s.tileCandidates) {
        if (ct >= match.tileMatches.size() || pt >= match.previousTilesUsed.size()) continue;
        if (match.tileMatches[ct].matched || match.previousTilesUsed[pt]) continue;
        const GpuTile& n = w.gpuTiles[ct];
        const GpuTile& o = v.gpuTiles[pt];
        if (!sameTileLayout(n, o)) continue;
        TileMatch& r = match.tileMatches[ct];
        if (previousMatch != nullptr && pt < previousMatch->tileMatches.size()) r = previousMatch->tileMatches[pt];
        pairTile(n, o, r, context.tileOffsets);
        match.previousTilesUsed[pt] = true;
    }

    for (const auto& [ci, pi] : s.lookAtCandidates) {
        if (ci >= match.lookAtMatches.size() || pi >= match.previousLookAtsUsed.size()) continue;
        if (match.lookAtMatches[ci].matched || match.previousLookAtsUsed[pi]) continue;
        const RSPLookAt& a = w.drawData.lookAts[ci];
        const RSPLookAt& b = v.drawData.lookAts[pi];
        match.lookAtMatches[ci] = {{a.x[0] - b.x[0], a.x[1] - b.x[1], a.x[2] - b.x[2], 0.0f},
                                   {a.y[0] - b.y[0], a.y[1] - b.y[1], a.y[2] - b.y[2], 0.0f},
                                   true};
        match.previousLookAtsUsed[pi] = true;
        context.lookAtDeltas = true;
    }
}

MatchResult GameFrame::match(CommandWorker* worker, WorkloadSlots& workloads, const GameFrame& previous,
                             BufferUploader* uploader) {
    MatchingContext context{*this, workloads, previous};
    Scratch& s = scratch();
    matched = true;
    s.deltas.clear();
    const size_t paired = std::min(workloadIndices.size(), previous.workloadIndices.size());
    for (size_t i = 0; i < paired; ++i) {
        const uint32_t c = workloadIndices[i];
        const uint32_t p = previous.workloadIndices[i];
        Workload& w = workloads[c];
        const Workload& v = workloads[p];
        WorkloadMatch& m = workloadMatches[c];
        m.previousWorkload = p;
        m.valid = true;
        m.projectionPairs.assign(w.drawData.viewProjTransforms.size(), TransformPair());
        m.worldPairs.assign(w.drawData.worldTransforms.size(), TransformPair());
        m.tileMatches.assign(w.gpuTiles.size(), TileMatch());
        m.lookAtMatches.assign(w.drawData.lookAts.size(), LookAtMatch());
        m.previousWorldUsed.assign(v.drawData.worldTransforms.size(), false);
        m.previousTilesUsed.assign(v.gpuTiles.size(), false);
        m.previousLookAtsUsed.assign(v.drawData.lookAts.size(), false);
        w.buildTransformIdMap();
        const WorkloadMatch* pm =
            previous.matched && previous.workloadMatches[p].valid ? &previous.workloadMatches[p] : nullptr;
        // Explicit ids: both maps in ascending id order.
        DeltaFlags flags;
        auto a = w.transformIdMap.begin();
        auto b = v.transformIdMap.begin();
        while (a != w.transformIdMap.end() && b != v.transformIdMap.end()) {
            if (a->first < b->first) {
                ++a;
            } else if (b->first < a->first) {
                ++b;
            } else {
                if (a->second < m.worldPairs.size() && b->second < m.previousWorldUsed.size()) {
                    matchWorldTransform(w, v, m, pm, a->second, b->second, flags);
                }
                ++a;
                ++b;
            }
        }
        if (flags.positions || flags.texcoords) s.deltas[c] = flags;
        for (uint32_t index : w.unidentifiedTransforms) {
            if (index < m.worldPairs.size()) m.worldPairs[index] = TransformPair();
        }
    }
    matchProjectionGroups(context, perspectiveGroups, previous.perspectiveGroups);
    matchProjectionGroups(context, orthographicGroups, previous.orthographicGroups);

    MatchResult result;
    result.tileOffsets = context.tileOffsets;
    result.lookAtDeltas = context.lookAtDeltas;
    if (s.deltas.empty() || uploader == nullptr) return result;
    s.uploads.clear();
    for (const auto& [slot, flags] : s.deltas) {
        Workload& w = workloads[slot];
        const auto add = [&](const void* data, size_t floats, UploadTarget& target) {
            BufferUpload upload;
            upload.data = data;
            upload.begin = 0;
            upload.end = floats;
            upload.stride = sizeof(float);
            upload.bufferFlags = vorne::RenderBufferFlags::FORMATTED;
            upload.viewFormats = {vorne::RenderFormat::R32_FLOAT};
            upload.target = &target;
            s.uploads.push_back(std::move(upload));
        };
        if (flags.positions) {
            add(w.drawData.positionDeltas.data(), w.drawData.positionDeltas.size() * 3, w.interpolated.positionDeltaBuffer);
            result.positionDeltasUploaded = true;
        }
        if (flags.texcoords) {
            add(w.drawData.texcoordDeltas.data(), w.drawData.texcoordDeltas.size() * 2, w.interpolated.texcoordDeltaBuffer);
            result.texcoordDeltasUploaded = true;
        }
    }
    uploader->submit(worker, s.uploads);
    result.vertexDeltasUploaded = true;
    return result;
}

}  // namespace Vexa
