#include "services.h"

#include "kestro/guest_memory.h"

namespace Vexa {

namespace {

// Stand-ins for the parts that are not built yet: they accept every call and
// draw nothing, so the program runs with an empty picture.
class IdleShaderLibrary final : public ShaderLibrary {
public:
    void setupCommonPipelines(vorne::RenderInterface*, vorne::RenderDevice*) override {}
    void setupMultisamplingPipelines(vorne::RenderInterface*, vorne::RenderDevice*, const Multisampling&) override {}
};

class IdleShaderCache final : public ShaderCache {
public:
    void setup(vorne::RenderDevice*, vorne::RenderShaderFormat, ShaderLibrary*, const Multisampling&) override {}
    void waitForCompilations() override {}
    void clearShaders() override {}
    void stopUbershaderThreads() override {}
};

class IdleTextureCache final : public TextureCache {
public:
    void setMemoryBudget(uint64_t) override {}
    void loadReplacementDirectories(const std::vector<ReplacementDirectory>&) override {}
    void clearReplacements() override {}
};

class IdleBufferUploader final : public BufferUploader {};

class IdleInspector final : public Inspector {
public:
    void setIniPath(const std::filesystem::path&) override {}
    bool wantsEvent(const SDL_Event&) override { return false; }
    bool handleWindowMessage(uint32_t, uint64_t, int64_t) override { return false; }
};

class IdleWorkloadQueue final : public WorkloadQueue {
public:
    void setup(const WorkloadQueueSetup&) override {}
    void waitForWorkloadId(uint64_t) override {}
    void waitForIdle() override {}
    void resetRenderTargets() override {}
};

class IdlePresentQueue final : public PresentQueue {
public:
    void setup(const PresentQueueSetup&) override {}
    void waitForPresentId(uint64_t) override {}
    void waitForIdle() override {}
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
        return std::make_unique<InterpreterState>(RDRAM(rdram, kestro::kGuestWindow), interruptRegister,
                                                  checkInterrupts);
    }
    std::unique_ptr<BufferUploader> createBufferUploader(vorne::RenderDevice*) override {
        return std::make_unique<IdleBufferUploader>();
    }
    std::unique_ptr<ShaderLibrary> createShaderLibrary(bool, bool) override {
        return std::make_unique<IdleShaderLibrary>();
    }
    std::unique_ptr<ShaderCache> createShaderCache(uint32_t, uint32_t) override {
        return std::make_unique<IdleShaderCache>();
    }
    std::unique_ptr<TextureCache> createTextureCache(CommandWorker*, CommandWorker*, uint32_t,
                                                     ShaderLibrary*) override {
        return std::make_unique<IdleTextureCache>();
    }
    std::unique_ptr<WorkloadQueue> createWorkloadQueue() override { return std::make_unique<IdleWorkloadQueue>(); }
    std::unique_ptr<PresentQueue> createPresentQueue() override { return std::make_unique<IdlePresentQueue>(); }
    std::unique_ptr<RenderTargetManager> createRenderTargetManager() override {
        return std::make_unique<RenderTargetManager>();
    }
    std::unique_ptr<Inspector> createInspector(vorne::RenderDevice*, vorne::RenderSwapChain*, uint32_t,
                                               SDL_Window*) override {
        return std::make_unique<IdleInspector>();
    }
};

} // namespace

ServiceFactory& defaultServiceFactory() {
    static ProgramServiceFactory factory;
    return factory;
}

} // namespace Vexa
