#include "services.h"

#include "kestro/guest_memory.h"
#include "present_queue.h"
#include "workload_queue.h"

namespace Vexa {

namespace {

std::mutex g_toolsMutex;
DeveloperTools g_tools;

// Stand-ins for the parts that are not built yet: they accept every call and
// draw nothing, so the program runs with an empty picture.

class IdleInspector final : public Inspector {
public:
    void setIniPath(const std::filesystem::path&) override {}
    bool wantsEvent(const SDL_Event&) override { return false; }
    bool handleWindowMessage(uint32_t, uint64_t, int64_t) override { return false; }
    void draw(vorne::RenderCommandList*) override {}
};

class ProgramServiceFactory final : public ServiceFactory {
public:
    std::unique_ptr<vorne::RenderInterface> createRenderInterface(uint32_t graphicsAPI) override {
        // The user configuration's coding: 0 D3D12, 1 Vulkan.
        return graphicsAPI == 0 ? vorne::create_d3d12_interface() : vorne::create_vulkan_interface();
    }
    std::unique_ptr<DisplayListInterpreter> createInterpreter() override {
        return std::make_unique<DisplayListInterpreter>();
    }
    std::unique_ptr<InterpreterState> createInterpreterState(uint8_t* rdram, uint32_t* interruptRegister,
                                                             void (*checkInterrupts)()) override {
        return std::make_unique<InterpreterState>(RDRAM(rdram, kestro::kGuestWindow), interruptRegister, checkInterrupts);
    }
    std::unique_ptr<BufferUploader> createBufferUploader(vorne::RenderDevice* device) override {
        return std::make_unique<BufferUploader>(device);
    }
    std::unique_ptr<ShaderLibrary> createShaderLibrary(bool highPrecision, bool hardwareResolve) override {
        return std::make_unique<ShaderLibrary>(highPrecision, hardwareResolve);
    }
    std::unique_ptr<ShaderCache> createShaderCache(uint32_t compilerThreads, uint32_t pipelineThreads) override {
        return std::make_unique<ShaderCache>(compilerThreads, pipelineThreads);
    }
    std::unique_ptr<TextureCache> createTextureCache(CommandWorker* directWorker, CommandWorker* copyWorker,
                                                     uint32_t streamWorkers, ShaderLibrary* library) override {
        return std::make_unique<TextureCache>(directWorker, copyWorker, streamWorkers, library);
    }
    std::unique_ptr<WorkloadQueue> createWorkloadQueue() override { return std::make_unique<RenderWorkloadQueue>(); }
    std::unique_ptr<PresentQueue> createPresentQueue() override { return std::make_unique<RenderPresentQueue>(); }
    std::unique_ptr<RenderTargetManager> createRenderTargetManager() override {
        return std::make_unique<RenderTargetManager>();
    }
    std::unique_ptr<Inspector> createInspector(vorne::RenderDevice* device, vorne::RenderSwapChain* swapChain,
                                               uint32_t graphicsAPI, SDL_Window* window) override {
        if (const auto create = developerTools().createInspector) return create(device, swapChain, graphicsAPI, window);
        return std::make_unique<IdleInspector>();
    }
};

}  // namespace

void setDeveloperTools(const DeveloperTools& tools) {
    std::lock_guard lock(g_toolsMutex);
    g_tools = tools;
}

DeveloperTools developerTools() {
    std::lock_guard lock(g_toolsMutex);
    return g_tools;
}

ServiceFactory& defaultServiceFactory() {
    static ProgramServiceFactory factory;
    return factory;
}

}  // namespace Vexa
