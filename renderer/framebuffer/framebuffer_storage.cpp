#include "framebuffer_storage.h"

#include <algorithm>
#include <cstring>

#include "command_worker.h"
#include "render_target.h"
#include "shader_library.h"
#include "texture_pool.h"

namespace Vexa {

using vorne::RenderBarrierStages;
using vorne::RenderBufferAccess;
using vorne::RenderBufferFlags;
using vorne::RenderHeapType;
using vorne::RenderTextureLayout;

namespace {

std::unique_ptr<vorne::RenderBuffer> createBuffer(vorne::RenderDevice* device, uint64_t size, RenderHeapType heap,
                                                  RenderBufferFlags flags) {
    vorne::RenderBufferDesc desc;
    desc.size = size;
    desc.heapType = heap;
    desc.flags = flags;
    return device->create_buffer(desc);
}

// Elements of the pixel size; 4-bit pixels are read two to a byte.
vorne::RenderFormat viewFormat(uint8_t siz) {
    if (siz <= 1) return vorne::RenderFormat::R8_UINT;
    return siz == 2 ? vorne::RenderFormat::R16_UINT : vorne::RenderFormat::R32_UINT;
}

void bufferBarrier(vorne::RenderCommandList& list, RenderBarrierStages stages, const vorne::RenderBuffer* buffer,
                   RenderBufferAccess access) {
    const vorne::RenderBufferBarrier barrier{buffer, access};
    list.barriers(stages, &barrier, 1, nullptr, 0);
}

constexpr vorne::RenderBufferStructuredView kCounterView{4, 0};

}  // namespace

FramebufferStorage::~FramebufferStorage() {
    readbackItems.clear();
    uploadItems.clear();
    counterSet.reset();
    counterReadback.reset();
    counterBuffer.reset();
}

void FramebufferStorage::resizeUploadItem(CommandWorker* worker, UploadItem& item, uint32_t size) {
    item.decodeSet.reset();
    item.readbackView.reset();
    item.previousView.reset();
    item.view.reset();
    item.uploadBuffer.reset();
    item.rdramBuffer.reset();
    // Whole words, so that views of every element size cover the buffer.
    item.size = (size + 3) & ~3u;
    item.rdramBuffer =
        createBuffer(worker->device, item.size, RenderHeapType::DEFAULT,
                     RenderBufferFlags::FORMATTED | RenderBufferFlags::STORAGE | RenderBufferFlags::UNORDERED_ACCESS);
}

uint32_t FramebufferStorage::upload(CommandWorker* worker, PooledTexture& texture, uint32_t width, uint32_t rows,
                                    uint8_t siz, uint8_t fmt, const uint8_t* staging, bool noCompare,
                                    const ShaderLibrary& library) {
    const uint64_t length = imageByteSize(width, rows, siz);
    // An empty image has nothing to upload, and GPU buffers cannot be empty.
    if (length == 0 || length > UINT32_MAX - 3) return 0;
    vorne::RenderDevice* device = worker->device;
    if (counterBuffer == nullptr || counterReadback == nullptr) {
        counterBuffer = createBuffer(device, 4, RenderHeapType::DEFAULT,
                                     RenderBufferFlags::STORAGE | RenderBufferFlags::UNORDERED_ACCESS);
        counterReadback = createBuffer(device, 4, RenderHeapType::READBACK, RenderBufferFlags::NONE);
        counterSet = std::make_unique<RDRAMUploadBufferDescriptorSet>(device);
        counterSet->set->set_buffer(counterSet->gOutputCount, counterBuffer.get(), 4, &kCounterView);
    }
    const bool first = noCompare || uploadCount == 0;
    if (uploadItems.size() <= uploadCount) uploadItems.resize(uploadCount + 1);
    UploadItem& item = uploadItems[uploadCount];
    UploadItem* previous = first ? nullptr : &uploadItems[uploadCount - 1];
    uploadCount++;

    if (item.size < length) resizeUploadItem(worker, item, uint32_t(length));
    if (item.uploadBuffer == nullptr) {
        item.uploadBuffer = createBuffer(device, item.size, RenderHeapType::UPLOAD, RenderBufferFlags::NONE);
    }
    if (item.view == nullptr || item.viewSiz != siz) {
        item.view = item.rdramBuffer->create_buffer_formatted_view(viewFormat(siz));
        item.viewSiz = siz;
    }
    if (item.decodeSet == nullptr) item.decodeSet = std::make_unique<RDRAMUploadDecodeDescriptorSet>(device);
    vorne::RenderDescriptorSet& decodeSet = *item.decodeSet->set;
    decodeSet.set_buffer(item.decodeSet->gNewInput, item.rdramBuffer.get(), 0, nullptr, item.view.get());
    decodeSet.set_buffer(item.decodeSet->gOutputCount, counterBuffer.get(), 4, &kCounterView);
    if (previous != nullptr) {
        const vorne::RenderBufferFormattedView* previousView = previous->view.get();
        if (previous->viewSiz != siz || previousView == nullptr) {
            if (previous->previousView == nullptr || previous->previousViewSiz != siz) {
                previous->previousView = previous->rdramBuffer->create_buffer_formatted_view(viewFormat(siz));
                previous->previousViewSiz = siz;
            }
            previousView = previous->previousView.get();
        }
        decodeSet.set_buffer(item.decodeSet->gCurInput, previous->rdramBuffer.get(), 0, nullptr, previousView);
    } else {
        // The full decode reads no previous image, but every binding must be valid.
        decodeSet.set_buffer(item.decodeSet->gCurInput, item.rdramBuffer.get(), 0, nullptr, item.view.get());
    }

    void* mapped = item.uploadBuffer->map();
    std::memcpy(mapped, staging, length);
    item.uploadBuffer->unmap();

    vorne::RenderCommandList& list = *worker->commandList;
    if (!first) {
        bufferBarrier(list, RenderBarrierStages::COMPUTE, counterBuffer.get(), RenderBufferAccess::WRITE);
        list.set_pipeline(library.fbChangesClear.pipeline.get());
        list.set_compute_pipeline_layout(library.fbChangesClear.layout.get());
        list.set_compute_descriptor_set(counterSet->set.get(), 0);
        list.dispatch(1, 1, 1);
        bufferBarrier(list, RenderBarrierStages::COMPUTE, counterBuffer.get(), RenderBufferAccess::WRITE);
    }
    bufferBarrier(list, RenderBarrierStages::COPY, item.rdramBuffer.get(), RenderBufferAccess::WRITE);
    list.copy_buffer_region({item.rdramBuffer.get(), 0}, {item.uploadBuffer.get(), 0}, length);
    bufferBarrier(list, RenderBarrierStages::COMPUTE, item.rdramBuffer.get(), RenderBufferAccess::READ);

    bufferBarrier(list, RenderBarrierStages::COMPUTE, counterBuffer.get(), RenderBufferAccess::WRITE);
    const vorne::RenderTextureBarrier toWrite[] = {{texture.valueTexture.get(), RenderTextureLayout::GENERAL},
                                                   {texture.maskTexture.get(), RenderTextureLayout::GENERAL}};
    list.barriers(RenderBarrierStages::COMPUTE, nullptr, 0, toWrite, 2);
    const ShaderRecord& decode = first ? library.fbChangesFull : library.fbChangesCompare;
    list.set_pipeline(decode.pipeline.get());
    list.set_compute_pipeline_layout(decode.layout.get());
    list.set_compute_descriptor_set(item.decodeSet->set.get(), 0);
    list.set_compute_descriptor_set(texture.writeDescriptorSet->set.get(), 1);
    const FbCommonCB constants{{0, 0}, {width, rows}, fmt, siz, 0, 0, uint32_t(library.usesHDR)};
    list.set_compute_push_constants(0, &constants, 0, sizeof constants);
    list.dispatch((width + 7) / 8, (rows + 7) / 8, 1);
    const vorne::RenderTextureBarrier toRead[] = {{texture.valueTexture.get(), RenderTextureLayout::SHADER_READ},
                                                  {texture.maskTexture.get(), RenderTextureLayout::SHADER_READ}};
    list.barriers(RenderBarrierStages::GRAPHICS | RenderBarrierStages::COMPUTE, nullptr, 0, toRead, 2);
    if (first) return width * rows;

    // The count is needed now: everything recorded so far runs, and this waits.
    bufferBarrier(list, RenderBarrierStages::COPY, counterBuffer.get(), RenderBufferAccess::READ);
    bufferBarrier(list, RenderBarrierStages::COPY, counterReadback.get(), RenderBufferAccess::WRITE);
    list.copy_buffer_region({counterReadback.get(), 0}, {counterBuffer.get(), 0}, 4);
    bufferBarrier(list, RenderBarrierStages::COPY, counterReadback.get(), RenderBufferAccess::READ);
    list.end();
    worker->execute();
    worker->wait();
    list.begin();
    uint32_t count = 0;
    std::memcpy(&count, counterReadback->map(), 4);
    counterReadback->unmap();
    return count;
}

void FramebufferStorage::recordReadback(CommandWorker* worker, RenderTarget& target, uint32_t width, uint32_t firstRow,
                                        uint32_t endRow, uint8_t siz, uint8_t fmt, uint32_t ditherPattern,
                                        uint32_t ditherRandomSeed, const ShaderLibrary& library) {
    const uint32_t rowBytes = (width << siz) >> 1;
    const uint64_t length = uint64_t{endRow} * rowBytes;
    if (endRow <= firstRow || rowBytes == 0 || length > UINT32_MAX - 3) return;
    vorne::RenderDevice* device = worker->device;
    target.resolveTarget(worker, library);
    if (target.readbackDescriptorSet == nullptr) {
        target.readbackDescriptorSet = std::make_unique<RDRAMReadbackTextureDescriptorSet>(device);
        target.readbackDescriptorSet->set->set_texture(target.readbackDescriptorSet->gInput, target.getResolvedTexture(),
                                                       RenderTextureLayout::SHADER_READ, target.getResolvedTextureView());
    }
    const ShaderRecord& encode = fmt != 5                                ? library.rdramWrite
                                 : target.multisampling.sampleCount >= 2 ? library.rdramWriteDirectMS
                                                                         : library.rdramWriteDirect;

    if (uploadItems.empty()) uploadItems.resize(1);
    uploadCount = std::max(uploadCount, 1u);
    size_t targetIndex = uploadCount - 1;
    if (readbackItems.size() <= readbackCount) readbackItems.resize(readbackCount + 1);
    ReadbackItem& readback = readbackItems[readbackCount];
    readbackCount++;

    // A larger image goes into the next item, the old one being copied in
    // first, so that rows outside the readback keep what the image held.
    const vorne::RenderBuffer* oldBuffer = nullptr;
    uint32_t oldSize = 0;
    if (uploadItems[targetIndex].size < length) {
        if (uploadItems[targetIndex].rdramBuffer != nullptr) {
            targetIndex = uploadCount;
            if (uploadItems.size() <= targetIndex) uploadItems.resize(targetIndex + 1);
            uploadCount++;
            oldBuffer = uploadItems[targetIndex - 1].rdramBuffer.get();
            oldSize = uploadItems[targetIndex - 1].size;
        }
        resizeUploadItem(worker, uploadItems[targetIndex], uint32_t(length));
    }
    UploadItem& item = uploadItems[targetIndex];
    if (item.readbackView == nullptr || item.readbackViewSiz != siz) {
        item.readbackView = item.rdramBuffer->create_buffer_formatted_view(viewFormat(siz));
        item.readbackViewSiz = siz;
    }
    if (readback.size < length) {
        readback.readbackBuffer.reset();
        readback.size = uint32_t(length);
        readback.readbackBuffer = createBuffer(device, readback.size, RenderHeapType::READBACK, RenderBufferFlags::NONE);
    }
    if (readback.readbackSet == nullptr) readback.readbackSet = std::make_unique<RDRAMReadbackBufferDescriptorSet>(device);
    readback.readbackSet->set->set_buffer(readback.readbackSet->gOutput, item.rdramBuffer.get(), 0, nullptr,
                                          item.readbackView.get());

    vorne::RenderCommandList& list = *worker->commandList;
    if (oldBuffer != nullptr) {
        bufferBarrier(list, RenderBarrierStages::COPY, oldBuffer, RenderBufferAccess::READ);
        bufferBarrier(list, RenderBarrierStages::COPY, item.rdramBuffer.get(), RenderBufferAccess::WRITE);
        list.copy_buffer_region({item.rdramBuffer.get(), 0}, {oldBuffer, 0}, oldSize);
    }
    bufferBarrier(list, RenderBarrierStages::COMPUTE, item.rdramBuffer.get(), RenderBufferAccess::WRITE);
    const vorne::RenderTextureBarrier toRead{target.getResolvedTexture(), RenderTextureLayout::SHADER_READ};
    list.barriers(RenderBarrierStages::COMPUTE, nullptr, 0, &toRead, 1);
    list.set_pipeline(encode.pipeline.get());
    list.set_compute_pipeline_layout(encode.layout.get());
    const FbCommonCB constants{{0, firstRow},    {width, endRow - firstRow}, fmt, siz, ditherPattern,
                               ditherRandomSeed, uint32_t(library.usesHDR)};
    list.set_compute_push_constants(0, &constants, 0, sizeof constants);
    list.set_compute_descriptor_set(readback.readbackSet->set.get(), 0);
    list.set_compute_descriptor_set(target.readbackDescriptorSet->set.get(), 1);
    list.dispatch((width + 7) / 8, (endRow - firstRow + 7) / 8, 1);

    const uint64_t offset = uint64_t{firstRow} * rowBytes;
    bufferBarrier(list, RenderBarrierStages::COPY, item.rdramBuffer.get(), RenderBufferAccess::READ);
    bufferBarrier(list, RenderBarrierStages::COPY, readback.readbackBuffer.get(), RenderBufferAccess::WRITE);
    list.copy_buffer_region({readback.readbackBuffer.get(), offset}, {item.rdramBuffer.get(), offset}, length - offset);
    bufferBarrier(list, RenderBarrierStages::COPY, readback.readbackBuffer.get(), RenderBufferAccess::READ);
}

uint64_t FramebufferStorage::copyReadbackRows(uint32_t firstRow, uint32_t endRow, uint32_t width, uint8_t siz,
                                              uint8_t* destination) {
    if (readbackConsumed >= readbackCount || readbackConsumed >= readbackItems.size()) return 0;
    ReadbackItem& readback = readbackItems[readbackConsumed];
    readbackConsumed++;
    const uint64_t rowBytes = (uint64_t{width} << siz) >> 1;
    const uint64_t begin = uint64_t{firstRow} * rowBytes;
    const uint64_t end = std::min<uint64_t>(uint64_t{endRow} * rowBytes, readback.size);
    if (readback.readbackBuffer == nullptr || end <= begin) return 0;
    const auto* mapped = static_cast<const uint8_t*>(readback.readbackBuffer->map());
    std::memcpy(destination, mapped + begin, end - begin);
    readback.readbackBuffer->unmap();
    return end - begin;
}

void FramebufferStorage::resetToLatest() {
    if (uploadCount > 1 && uploadCount <= uploadItems.size()) {
        std::swap(uploadItems[0], uploadItems[uploadCount - 1]);
    }
    uploadCount = std::min(uploadCount, 1u);
    readbackCount = 0;
    readbackConsumed = 0;
}

}  // namespace Vexa
