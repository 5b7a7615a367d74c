#include "gpu_vertex_processor.h"

#include "command_worker.h"
#include "shader_library.h"

namespace Vexa {

namespace {

constexpr uint32_t kGroupWidth = 64;

void barrier(CommandWorker* worker, vorne::RenderBarrierStages stages, vorne::RenderBufferAccess access,
             const std::array<VertexOutputBuffer, Workload::kOutputBufferCount>& outputs, uint32_t count) {
    vorne::RenderBufferBarrier barriers[3];
    for (uint32_t i = 0; i < count; i++) barriers[i] = {outputs[i].buffer.get(), access};
    worker->commandList->barriers(stages, barriers, count, nullptr, 0);
}

}  // namespace

GpuVertexProcessor::GpuVertexProcessor(vorne::RenderDevice* device)
    : inputSet_(std::make_unique<VertexProcessorInputDescriptorSet>(device)),
      outputSet_(std::make_unique<VertexProcessorOutputDescriptorSet>(device)) {}

GpuVertexProcessor::~GpuVertexProcessor() {
    outputSet_.reset();
    inputSet_.reset();
}

void GpuVertexProcessor::setupJob(Workload& workload, float prevWeight, float curWeight, const VertexPassSources& sources) {
    std::array<VertexOutputBuffer, Workload::kOutputBufferCount>& outputs = workload.outputBuffers;
    const uint64_t vertices = workload.drawData.worldIndices.size();
    const uint64_t start = outputs[0].cursor / 16;
    // A cursor at or past the vertex count (left over from a job over more
    // vertices) leaves nothing to do rather than wrapping to a huge range.
    vertexStart = static_cast<uint32_t>(start);
    vertexCount = start < vertices ? static_cast<uint32_t>(vertices - start) : 0;
    prevFrameWeight = prevWeight;
    curFrameWeight = curWeight;
    outputs[0].cursor += 16 * uint64_t{vertexCount};
    outputs[1].cursor += 8 * uint64_t{vertexCount};
    outputs[2].cursor += 16 * uint64_t{vertexCount};

    std::array<UploadTarget, DrawBuffer::kCount>& pairs = workload.gpuBuffers;
    vorne::RenderDescriptorSet* in = inputSet_->set.get();
    const auto formatted = [&](uint32_t binding, uint32_t pair, size_t view = 0, const UploadTarget* chosen = nullptr) {
        const UploadTarget& target = chosen != nullptr ? *chosen : pairs[pair];
        const vorne::RenderBufferFormattedView* formattedView =
            view < target.formattedViews.size() ? target.formattedViews[view].get() : nullptr;
        in->set_buffer(binding, target.gpuBuffer.get(), 0, nullptr, formattedView);
    };
    namespace B = DrawBuffer;
    const VertexProcessorInputDescriptorSet& s = *inputSet_;
    formatted(s.srcPos, B::Positions);
    formatted(s.srcVel, B::PositionDeltas, 0, sources.positionDeltas);
    formatted(s.srcTc, B::Texcoords);
    formatted(s.srcTcVel, B::TexcoordDeltas, 0, sources.texcoordDeltas);
    formatted(s.srcCol, B::Colors, 0);
    formatted(s.srcNorm, B::Colors, 1);
    formatted(s.srcViewProjIndices, B::ViewProjIndices);
    formatted(s.srcWorldIndices, B::WorldIndices);
    formatted(s.srcFogIndices, B::FogIndices);
    formatted(s.srcLightIndices, B::LightIndices);
    formatted(s.srcLightCounts, B::LightCounts);
    formatted(s.srcLookAtIndices, B::LookAtIndices);
    in->set_buffer(s.rspViewportVector, pairs[B::Viewports].gpuBuffer.get());
    in->set_buffer(s.rspFogVector, pairs[B::Fogs].gpuBuffer.get());
    in->set_buffer(s.rspLightVector, pairs[B::Lights].gpuBuffer.get());
    const auto source = [&](const UploadTarget* chosen, uint32_t pair) {
        return (chosen != nullptr ? *chosen : pairs[pair]).gpuBuffer.get();
    };
    in->set_buffer(s.rspLookAtVector, source(sources.lookAts, B::LookAts));
    in->set_buffer(s.viewProjTransforms, source(sources.viewProjTransforms, B::ViewProjTransforms));
    in->set_buffer(s.worldTransforms, source(sources.worldTransforms, B::WorldTransforms));
    in->set_buffer(s.dstPos, outputs[0].buffer.get());
    in->set_buffer(s.dstTc, outputs[1].buffer.get());
    in->set_buffer(s.dstCol, outputs[2].buffer.get());

    modifyCount = static_cast<uint32_t>(workload.drawData.modifyOverrides.size() & 0x7FFFFFFF);
    vorne::RenderDescriptorSet* out = outputSet_->set.get();
    const UploadTarget& modify = pairs[B::ModifyEntries];
    out->set_buffer(outputSet_->srcModifyPos, modify.gpuBuffer.get(), 0, nullptr,
                    modify.formattedViews.empty() ? nullptr : modify.formattedViews[0].get());
    out->set_buffer(outputSet_->screenPos, outputs[0].buffer.get());
}

void GpuVertexProcessor::recordJob(CommandWorker* worker, const ShaderLibrary& library,
                                   const std::array<VertexOutputBuffer, Workload::kOutputBufferCount>& outputs) const {
    vorne::RenderCommandList* list = worker->commandList.get();
    using vorne::RenderBarrierStages;
    using vorne::RenderBufferAccess;
    if (vertexCount != 0) {
        barrier(worker, RenderBarrierStages::COMPUTE, RenderBufferAccess::WRITE, outputs, 3);
        list->set_pipeline(library.rspProcess.pipeline.get());
        list->set_compute_pipeline_layout(library.rspProcess.layout.get());
        const RSPProcessCB constants = {vertexStart, vertexCount, prevFrameWeight, curFrameWeight};
        list->set_compute_push_constants(0, &constants, 0, sizeof(constants));
        list->set_compute_descriptor_set(inputSet_->set.get(), 0);
        list->dispatch((vertexCount + kGroupWidth - 1) / kGroupWidth, 1, 1);
        barrier(worker, RenderBarrierStages::GRAPHICS, RenderBufferAccess::READ, outputs, 3);
    }
    if (modifyCount != 0) {
        barrier(worker, RenderBarrierStages::COMPUTE, RenderBufferAccess::WRITE, outputs, 1);
        list->set_pipeline(library.rspModify.pipeline.get());
        list->set_compute_pipeline_layout(library.rspModify.layout.get());
        const RSPModifyCB constants = {modifyCount};
        list->set_compute_push_constants(0, &constants, 0, sizeof(constants));
        list->set_compute_descriptor_set(outputSet_->set.get(), 0);
        list->dispatch((modifyCount + kGroupWidth - 1) / kGroupWidth, 1, 1);
        barrier(worker, RenderBarrierStages::GRAPHICS, RenderBufferAccess::READ, outputs, 1);
    }
}

}  // namespace Vexa
