#include "services.h"

#include <cstring>

#include "kestro/guest_memory.h"

namespace Vexa {

Multisampling makeMultisampling(uint32_t sampleCount, bool sampleLocations) {
    // The standard sample patterns, in sixteenths of a pixel.
    static constexpr int8_t k2[2][2] = {{4, 4}, {-4, -4}};
    static constexpr int8_t k4[4][2] = {{-2, -6}, {6, -2}, {-6, 2}, {2, 6}};
    static constexpr int8_t k8[8][2] = {{1, -3}, {-1, 3}, {5, 1}, {-3, -5}, {-5, 5}, {-7, -1}, {3, 7}, {7, -7}};
    Multisampling result;
    if (!sampleLocations) return result;
    switch (sampleCount) {
    case 2: std::memcpy(result.samplePositions, k2, sizeof k2); break;
    case 4: std::memcpy(result.samplePositions, k4, sizeof k4); break;
    case 8: std::memcpy(result.samplePositions, k8, sizeof k8); break;
    default: return result;
    }
    result.sampleCount = sampleCount;
    result.customPositions = true;
    return result;
}

namespace {

// Stand-ins for the parts that are not built yet: they accept every call and
// draw nothing, so the program runs with an empty picture.
class IdleTextureCache final : public TextureCache {
public:
    void setMemoryBudget(uint64_t) override {}
    void loadReplacementDirectories(const std::vector<ReplacementDirectory>&) override {}
    void clearReplacements() override {}
};

class IdleRenderTargetManager final : public RenderTargetManager {
public:
    void setMultisampling(const Multisampling&) override {}
    void setUsesHDR(bool) override {}
    void destroyAll() override {}
};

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
    std::unique_ptr<BufferUploader> createBufferUploader(vorne::RenderDevice* device) override {
        return std::make_unique<BufferUploader>(device);
    }
    std::unique_ptr<ShaderLibrary> createShaderLibrary(bool highPrecision, bool hardwareResolve) override {
        return std::make_unique<ShaderLibrary>(highPrecision, hardwareResolve);
    }
    std::unique_ptr<ShaderCache> createShaderCache(uint32_t compilerThreads, uint32_t pipelineThreads) override {
        return std::make_unique<ShaderCache>(compilerThreads, pipelineThreads);
    }
    std::unique_ptr<TextureCache> createTextureCache(CommandWorker*, CommandWorker*, uint32_t,
                                                     ShaderLibrary*) override {
        return std::make_unique<IdleTextureCache>();
    }
    std::unique_ptr<WorkloadQueue> createWorkloadQueue() override { return std::make_unique<IdleWorkloadQueue>(); }
    std::unique_ptr<PresentQueue> createPresentQueue() override { return std::make_unique<IdlePresentQueue>(); }
    std::unique_ptr<RenderTargetManager> createRenderTargetManager() override {
        return std::make_unique<IdleRenderTargetManager>();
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
