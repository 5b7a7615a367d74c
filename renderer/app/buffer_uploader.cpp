#include "buffer_uploader.h"

#include <cstring>

#include "command_worker.h"
#include "thread_utilities.h"

namespace Vexa {

uint64_t uploadCapacity(uint64_t need) {
    const uint64_t grown = need * 3 < 514 ? 256 : need * 3 / 2;
    return (grown + 255) / 256 * 256;
}

BufferUploader::BufferUploader(vorne::RenderDevice*) {
    // Set before the thread exists, so that a destructor running before the
    // thread gets going cannot be undone by it.
    running_ = true;
    thread_ = std::thread(&BufferUploader::threadLoop, this);
}

BufferUploader::~BufferUploader() {
    {
        // Under the mutex of the wait, so that the wake-up cannot fall between
        // the thread's check and its wait.
        std::lock_guard lock(uploadsMutex_);
        running_ = false;
    }
    workCondition_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void BufferUploader::submit(CommandWorker* worker, const std::vector<BufferUpload>& uploads) {
    {
        std::lock_guard lock(uploadsMutex_);
        pending_ = uploads;
        vorne::RenderDevice* device = worker->device;
        for (BufferUpload& upload : pending_) {
            UploadTarget& target = *upload.target;
            const uint64_t need = upload.end * upload.stride;
            if (target.gpuBuffer != nullptr && (!upload.hasData() || target.capacity >= need)) continue;
            target.formattedViews.clear();
            target.capacity = uploadCapacity(need);
            vorne::RenderBufferDesc staging;
            staging.size = target.capacity;
            staging.heapType = vorne::RenderHeapType::UPLOAD;
            target.stagingBuffer = device->create_buffer(staging);
            vorne::RenderBufferDesc gpu;
            gpu.size = target.capacity;
            gpu.heapType = vorne::RenderHeapType::DEFAULT;
            gpu.flags = upload.bufferFlags;
            target.gpuBuffer = device->create_buffer(gpu);
            for (vorne::RenderFormat format : upload.viewFormats) {
                target.formattedViews.push_back(target.gpuBuffer->create_buffer_formatted_view(format));
            }
            // New buffers are filled from the first element.
            upload.begin = 0;
        }
        std::lock_guard idle(idleMutex_);
        busy_ = true;
    }
    workCondition_.notify_all();
}

void BufferUploader::waitForIdle() {
    std::unique_lock lock(idleMutex_);
    idleCondition_.wait(lock, [this] { return !busy_; });
}

void BufferUploader::recordBarriers(CommandWorker* worker, vorne::RenderBufferAccess access,
                                    vorne::RenderBarrierStages stages) {
    std::vector<vorne::RenderBufferBarrier> barriers;
    for (const BufferUpload& upload : pending_) {
        if (upload.hasData()) barriers.push_back({upload.target->gpuBuffer.get(), access});
    }
    if (barriers.empty()) return;
    worker->commandList->barriers(stages, barriers.data(), uint32_t(barriers.size()), nullptr, 0);
}

void BufferUploader::recordPreCopyBarriers(CommandWorker* worker) {
    recordBarriers(worker, vorne::RenderBufferAccess::WRITE, vorne::RenderBarrierStages::COPY);
}

void BufferUploader::recordCopies(CommandWorker* worker) {
    for (const BufferUpload& upload : pending_) {
        if (!upload.hasData()) continue;
        const uint64_t offset = upload.begin * upload.stride;
        worker->commandList->copy_buffer_region({upload.target->gpuBuffer.get(), offset},
                                                {upload.target->stagingBuffer.get(), offset},
                                                (upload.end - upload.begin) * upload.stride);
    }
}

void BufferUploader::recordPostCopyBarriers(CommandWorker* worker) {
    recordBarriers(
        worker, vorne::RenderBufferAccess::READ,
        vorne::RenderBarrierStages::GRAPHICS | vorne::RenderBarrierStages::COMPUTE | vorne::RenderBarrierStages::COPY);
}

void BufferUploader::threadLoop() {
    setCurrentThreadName("Vexa Buffer");
    while (running_) {
        std::unique_lock lock(uploadsMutex_);
        workCondition_.wait(lock, [this] { return !running_ || busy_; });
        if (!running_) break;
        for (const BufferUpload& upload : pending_) {
            if (!upload.hasData()) continue;
            auto* mapped = static_cast<uint8_t*>(upload.target->stagingBuffer->map());
            const uint64_t first = upload.begin * upload.stride, last = upload.end * upload.stride;
            if (mapped == nullptr) continue;  // the rendering layer reported it
            std::memcpy(mapped + first, static_cast<const uint8_t*>(upload.data) + first, last - first);
            const vorne::RenderRange written = {first, last};
            upload.target->stagingBuffer->unmap(0, &written);
        }
        {
            std::lock_guard idle(idleMutex_);
            busy_ = false;
        }
        idleCondition_.notify_all();
    }
}

}  // namespace Vexa
