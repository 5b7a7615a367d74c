#include "vertex_interpolation_job.h"

#include "command_worker.h"
#include "shader_library.h"

namespace Vexa {

namespace {

void bindFormatted(vorne::RenderDescriptorSet& set, uint32_t index, const UploadTarget* target, uint32_t view = 0) {
    if (target == nullptr || target->gpuBuffer == nullptr || target->formattedViews.size() <= view) return;
    set.set_buffer(index, target->gpuBuffer.get(), 0, nullptr, target->formattedViews[view].get());
}

void bindStructured(vorne::RenderDescriptorSet& set, uint32_t index, const vorne::RenderBuffer* buffer, uint32_t stride) {
    if (buffer == nullptr) return;
    const vorne::RenderBufferStructuredView view{stride, 0};
    set.set_buffer(index, buffer, 0, &view);
}

}  // namespace

VertexInterpolationJob::VertexInterpolationJob(vorne::RenderDevice* device) : set_(device) {}

void VertexInterpolationJob::prepare(const VertexInterpolationJobContext& context) {
    VertexOutputLists& outputs = *context.outputs;
    job_.vertexStart = static_cast<uint32_t>(outputs.byteOffsets[0] / 16);
    job_.vertexCount = context.vertexCount > job_.vertexStart ? context.vertexCount - job_.vertexStart : 0;
    job_.prevFrameWeight = context.previousWeight;
    job_.curFrameWeight = context.weight;
    for (uint64_t& offset : outputs.byteOffsets) offset += uint64_t{job_.vertexCount} * 16;

    vorne::RenderDescriptorSet& set = *set_.set;
    bindFormatted(set, set_.srcPos, context.positions);
    bindFormatted(set, set_.srcVel, context.positionDeltas);
    bindFormatted(set, set_.srcNorm, context.normals, context.normalView);
    bindFormatted(set, set_.srcIndices, context.worldIndices);
    const auto gpu = [](const UploadTarget* target) { return target != nullptr ? target->gpuBuffer.get() : nullptr; };
    bindStructured(set, set_.worldMats, gpu(context.world), 64);
    bindStructured(set, set_.invTWorldMats, gpu(context.normalMatrices), 64);
    bindStructured(set, set_.prevWorldMats, gpu(context.previousWorld), 64);
    bindStructured(set, set_.dstPos, outputs.positions, 16);
    bindStructured(set, set_.dstNorm, outputs.normals, 16);
    bindStructured(set, set_.dstVel, outputs.velocities, 16);
}

void VertexInterpolationJob::record(CommandWorker* worker, const ShaderLibrary& library, const VertexOutputLists& outputs) {
    if (job_.vertexCount == 0) return;
    vorne::RenderCommandList& list = *worker->commandList;
    constexpr vorne::RenderBarrierStages kCompute = vorne::RenderBarrierStages::COMPUTE;
    const auto barriers = [&](vorne::RenderBufferAccess access) {
        const vorne::RenderBufferBarrier lists[3] = {
            {outputs.positions, access}, {outputs.normals, access}, {outputs.velocities, access}};
        list.barriers(kCompute, lists, 3, nullptr, 0);
    };
    barriers(vorne::RenderBufferAccess::WRITE);
    list.set_pipeline(library.rspWorld.pipeline.get());
    list.set_compute_pipeline_layout(library.rspWorld.layout.get());
    list.set_compute_push_constants(0, &job_, 0, sizeof job_);
    list.set_compute_descriptor_set(set_.set.get(), 0);
    list.dispatch((job_.vertexCount + 63) >> 6, 1, 1);
    barriers(vorne::RenderBufferAccess::READ);
}

}  // namespace Vexa
