#pragma once
// Moves per-frame data from the CPU into GPU buffers in two halves: the
// uploader's own thread ("Vexa Buffer") copies the CPU data into CPU-visible
// staging buffers, and the thread that owns a command list records the barriers
// and the staging-to-GPU copies. Buffers grow on demand with headroom.
//
// Per batch, on the owning thread: submit; later waitForIdle; then, on the
// caller's worker, recordPreCopyBarriers, recordCopies, recordPostCopyBarriers;
// then the caller submits the worker's list. The CPU data of a batch must stay
// valid and unchanged until waitForIdle returns, and the next submit must wait
// until the batch has been recorded.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "vorne/render_interface.h"

namespace Vexa {

class CommandWorker;

// The GPU side of one data stream, owned by the part that produces the data.
struct UploadTarget {
    std::unique_ptr<vorne::RenderBuffer> stagingBuffer;                             // CPU-visible upload heap
    std::unique_ptr<vorne::RenderBuffer> gpuBuffer;                                 // GPU-local
    std::vector<std::unique_ptr<vorne::RenderBufferFormattedView>> formattedViews;  // of gpuBuffer, one per format
    uint64_t capacity = 0;  // bytes of both buffers; 0 while they do not exist
};

// One request: bytes [begin x stride, end x stride) of `data` go to the same
// byte range of both buffers, which must hold `end` elements.
struct BufferUpload {
    const void* data = nullptr;  // null: nothing to upload
    uint64_t begin = 0;
    uint64_t end = 0;
    uint64_t stride = 0;
    vorne::RenderBufferFlags bufferFlags = vorne::RenderBufferFlags::NONE;
    std::vector<vorne::RenderFormat> viewFormats;
    UploadTarget* target = nullptr;

    bool hasData() const { return data != nullptr && begin < end; }
};

// The capacity a buffer gets when it must hold `need` bytes: half again as much,
// at least 256 bytes, in multiples of 256.
uint64_t uploadCapacity(uint64_t need);

class BufferUploader {
public:
    // Starts the thread; failing to start it throws std::system_error.
    explicit BufferUploader(vorne::RenderDevice* device);
    // Stops and joins the thread (never call it from the uploader's own thread).
    virtual ~BufferUploader();
    BufferUploader(const BufferUploader&) = delete;
    BufferUploader& operator=(const BufferUploader&) = delete;

    // Takes the batch, grows the targets it needs with buffers made on the
    // worker's device, and wakes the thread to copy.
    void submit(CommandWorker* worker, const std::vector<BufferUpload>& uploads);
    // Blocks until the thread has copied the submitted batch.
    void waitForIdle();
    // Record into the worker's command list, for every pending request with data.
    void recordPreCopyBarriers(CommandWorker* worker);
    void recordCopies(CommandWorker* worker);
    void recordPostCopyBarriers(CommandWorker* worker);

private:
    void threadLoop();
    void recordBarriers(CommandWorker* worker, vorne::RenderBufferAccess access, vorne::RenderBarrierStages stages);

    std::thread thread_;
    std::atomic<bool> running_{false};
    bool busy_ = false;  // a batch is pending or being copied
    std::mutex uploadsMutex_;
    std::mutex idleMutex_;
    std::condition_variable workCondition_;
    std::condition_variable idleCondition_;
    std::vector<BufferUpload> pending_;
};

}  // namespace Vexa
