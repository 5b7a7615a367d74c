#pragma once
// Stand-ins for the parts the application drives, each logging every call as a
// text line ("create ShaderCache", "WorkloadQueue setup", "destroy TextureCache").
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "services.h"

namespace Vexa::test {

class CallLog {
public:
    void add(const std::string& line);
    std::vector<std::string> lines() const;
    // The lines that start with `prefix`, in order.
    std::vector<std::string> linesStartingWith(const std::string& prefix) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

class RecordingServices : public ServiceFactory {
public:
    enum class Interface { Vulkan, None, NoDevice };

    explicit RecordingServices(Interface kind = Interface::Vulkan) : kind_(kind) {}

    std::unique_ptr<vorne::RenderInterface> createRenderInterface(uint32_t graphicsAPI) override;
    std::unique_ptr<DisplayListInterpreter> createInterpreter() override;
    std::unique_ptr<InterpreterState> createInterpreterState(uint8_t* rdram, uint32_t* interruptRegister,
                                                             void (*checkInterrupts)()) override;
    std::unique_ptr<BufferUploader> createBufferUploader(vorne::RenderDevice* device) override;
    std::unique_ptr<ShaderLibrary> createShaderLibrary(bool highPrecision, bool hardwareResolve) override;
    std::unique_ptr<ShaderCache> createShaderCache(uint32_t compilerThreads, uint32_t pipelineThreads) override;
    std::unique_ptr<TextureCache> createTextureCache(CommandWorker* directWorker, CommandWorker* copyWorker,
                                                     uint32_t streamWorkers, ShaderLibrary* library) override;
    std::unique_ptr<WorkloadQueue> createWorkloadQueue() override;
    std::unique_ptr<PresentQueue> createPresentQueue() override;
    std::unique_ptr<RenderTargetManager> createRenderTargetManager() override;
    std::unique_ptr<Inspector> createInspector(vorne::RenderDevice* device, vorne::RenderSwapChain* swapChain,
                                               uint32_t graphicsAPI, SDL_Window* window) override;

    CallLog log;

private:
    Interface kind_;
};

}  // namespace Vexa::test
