#pragma once
// A named unit of GPU work outside the per-frame command lists: one queue, one
// command list and one fence, so it runs strictly one batch at a time.
#include <cstdint>
#include <memory>
#include <string>

#include "vorne/render_interface.h"

namespace Vexa {

// Used by one thread at a time.
class CommandWorker {
public:
    CommandWorker(vorne::RenderDevice* device, const std::string& name, vorne::RenderCommandListType queueType);
    ~CommandWorker();
    CommandWorker(const CommandWorker&) = delete;
    CommandWorker& operator=(const CommandWorker&) = delete;

    // Submits the (ended) command list alone and signals the fence.
    void execute();
    // Blocks until the last execute finished on the GPU.
    void wait();

    vorne::RenderDevice* device;
    std::string name;
    std::unique_ptr<vorne::RenderCommandQueue> commandQueue;
    std::unique_ptr<vorne::RenderCommandList> commandList;
    std::unique_ptr<vorne::RenderCommandFence> commandFence;
};

// Begins the worker's list; on leaving the scope ends it, submits it and waits
// for it. A failure while leaving ends the process.
class CommandListScope {
public:
    explicit CommandListScope(CommandWorker* worker);
    ~CommandListScope();
    CommandListScope(const CommandListScope&) = delete;
    CommandListScope& operator=(const CommandListScope&) = delete;

private:
    CommandWorker* worker_;
};

}  // namespace Vexa
