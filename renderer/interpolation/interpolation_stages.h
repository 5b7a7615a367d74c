#pragma once
// The four stages that turn a game frame's recorded lists and what matching
// paired into the lists one output frame draws with, at a weight between the
// previous game frame (0) and the current one (1), and upload them into the
// workloads' GPU buffers. Each stage has its own uploader: the lists it filled
// must stay untouched until the frame has waited for it.
#include <memory>
#include <vector>

#include "buffer_uploader.h"
#include "game_frame.h"

namespace Vexa {

class CommandWorker;

struct InterpolationContext {
    CommandWorker* worker = nullptr;  // the uploads go through its device
    WorkloadSlots* workloads = nullptr;
    GameFrame* current = nullptr;
    const GameFrame* previous = nullptr;  // null: there is none
    float weight = 1.0f;
    float previousWeight = 0.0f;  // the weight of the output frame before this one
    float aspectScale = 1.0f;     // target aspect ratio / the game's
};

class InterpolationStage {
public:
    InterpolationStage() = default;
    virtual ~InterpolationStage();
    InterpolationStage(const InterpolationStage&) = delete;
    InterpolationStage& operator=(const InterpolationStage&) = delete;

    // A new uploader for the device (replacing the previous one).
    void setup(vorne::RenderDevice* device);
    // Fills the stage's output lists of every workload of the current frame.
    virtual void interpolate(const InterpolationContext& context) = 0;
    // Hands one record per output list and workload to the uploader.
    virtual void upload(const InterpolationContext& context) = 0;

    BufferUploader* uploader() const { return uploader_.get(); }
    const std::vector<BufferUpload>& uploads() const { return uploads_; }

protected:
    // Appends a record of `count` elements of `size` bytes from `data`.
    void addUpload(const void* data, size_t count, uint64_t size, UploadTarget& target);
    void submit(const InterpolationContext& context);

    std::unique_ptr<BufferUploader> uploader_;
    std::vector<BufferUpload> uploads_;
};

// Scrolling tiles: each paired tile's coordinates from where its scroll
// started towards where it is now.
class TileInterpolation final : public InterpolationStage {
public:
    void interpolate(const InterpolationContext& context) override;
    void upload(const InterpolationContext& context) override;
};

// Texture-generation directions moved back along their change.
class LookAtInterpolation final : public InterpolationStage {
public:
    void interpolate(const InterpolationContext& context) override;
    void upload(const InterpolationContext& context) override;
};

// World transforms at the frame's weight and at the weight before it, and the
// normal matrices of the first.
class WorldTransformInterpolation final : public InterpolationStage {
public:
    void interpolate(const InterpolationContext& context) override;
    void upload(const InterpolationContext& context) override;
};

// Cameras: views and projections at both weights, the wide-screen correction
// of the projections and the inspector's free camera.
class ProjectionInterpolation final : public InterpolationStage {
public:
    void interpolate(const InterpolationContext& context) override;
    void upload(const InterpolationContext& context) override;
    void interpolateGroup(const InterpolationContext& context, const ProjectionGroup& group, uint32_t groupIndex);
};

// The workload queue's four stages, in its order.
struct InterpolationStages {
    TileInterpolation tiles;
    LookAtInterpolation lookAts;
    WorldTransformInterpolation worldTransforms;
    ProjectionInterpolation projections;

    // Sets up the projection, world-transform, tile and lookat stages, in that order.
    void setup(vorne::RenderDevice* device);
};

// The inverse-transpose of m (for normals).
Float4x4 inverseTranspose(const Float4x4& m);

}  // namespace Vexa
