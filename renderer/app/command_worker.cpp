#include "command_worker.h"

namespace Vexa {

CommandWorker::CommandWorker(vorne::RenderDevice* device, const std::string& name, vorne::RenderCommandListType queueType)
    : device(device), name(name) {
    // Members already made are released by their own destructors if a later
    // creation throws.
    commandQueue = device->create_command_queue(queueType);
    commandList = commandQueue->create_command_list();
    commandFence = device->create_command_fence();
}

CommandWorker::~CommandWorker() {
    commandFence.reset();
    commandList.reset();
    commandQueue.reset();
}

void CommandWorker::execute() {
    const vorne::RenderCommandList* lists[] = {commandList.get()};
    commandQueue->execute_command_lists(lists, 1, nullptr, 0, nullptr, 0, commandFence.get());
}

void CommandWorker::wait() { commandQueue->wait_for_command_fence(commandFence.get()); }

CommandListScope::CommandListScope(CommandWorker* worker) : worker_(worker) { worker_->commandList->begin(); }

CommandListScope::~CommandListScope() {
    worker_->commandList->end();
    worker_->execute();
    worker_->wait();
}

}  // namespace Vexa
