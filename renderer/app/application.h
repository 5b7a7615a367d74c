#pragma once
// The renderer's top-level object: it owns every part of the renderer, builds
// them in a fixed order at set-up and tears them down in a fixed order at the
// end. It also listens to the window for the developer keys and the inspector.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "application_paths.h"
#include "application_window.h"
#include "command_worker.h"
#include "configurations.h"
#include "profiling_timer.h"
#include "services.h"
#include "shared_frame_state.h"
#include "user_configuration.h"

namespace Vexa {

// What the renderer is given of the console: guest memory, registers and the
// window.
struct ApplicationCore {
    void* window = nullptr;  // null: the renderer makes a window of its own
    uint8_t* header = nullptr;
    uint8_t* rdram = nullptr;
    uint8_t* dmem = nullptr;
    uint8_t* imem = nullptr;
    // The interrupt register word first, then the eight DP command registers.
    std::array<uint32_t*, 9> registers{};
    // The video registers in register order.
    std::array<const uint32_t*, 14> viRegisters{};
    void (*checkInterrupts)() = nullptr;
};

struct ApplicationConfiguration {
    std::string appId = "vexa";
    std::filesystem::path appDataPath;
    bool useSystemDataFolder = true;
    bool useConfigurationFile = true;
};

// The three drawing hooks through which the UI draws with the renderer. Null
// hooks are skipped.
using RenderHookInit = void (*)(vorne::RenderInterface* renderInterface, vorne::RenderDevice* device);
using RenderHookDraw = void (*)(vorne::RenderCommandList* commandList, vorne::RenderFramebuffer* framebuffer);
using RenderHookDeinit = void (*)();
void setRenderHooks(RenderHookInit init, RenderHookDraw draw, RenderHookDeinit deinit);
RenderHookInit getRenderHookInit();
RenderHookDraw getRenderHookDraw();
RenderHookDeinit getRenderHookDeinit();

class Application final : public ApplicationWindow::Listener {
public:
    enum class SetupResult : uint32_t {
        Success = 0,
        DynamicLibrariesNotFound = 1,
        InvalidGraphicsAPI = 2,
        GraphicsAPIFailure = 3,
        GraphicsDeviceNotFound = 4,
    };

    Application(const ApplicationCore& core, const ApplicationConfiguration& config,
                ServiceFactory& services = defaultServiceFactory());
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    SetupResult setup(uint32_t threadId);
    void processDisplayLists(uint8_t* rdram, uint32_t address);
    void updateScreen();
    void updateUserConfiguration(bool resetTargets);
    void updateEnhancementConfiguration();
    void updateMultisampling();
    void setFullScreen(bool on);
    bool readConfiguration();
    bool writeConfiguration();
    void end();

    bool usesWindowMessageFilter() override;
    bool processSDLEvent(const SDL_Event& event) override;
    bool processWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;
    void handleDebugKey(uint32_t key);

    ApplicationCore core;
    UserConfiguration userConfig;
    EmulatorConfiguration emulatorConfig;
    EnhancementConfiguration enhancementConfig;
    ApplicationConfiguration appConfig;
    uint32_t chosenGraphicsAPI = static_cast<uint32_t>(UserConfiguration::GraphicsAPI::Automatic);
    bool inspectorOpened = false;
    ApplicationPaths paths;
    std::unique_ptr<DisplayListInterpreter> interpreter;
    std::unique_ptr<InterpreterState> state;
    std::unique_ptr<ApplicationWindow> window;
    std::unique_ptr<vorne::RenderDevice> device;
    std::unique_ptr<vorne::RenderSwapChain> swapChain;
    std::unique_ptr<CommandWorker> framebufferGraphicsWorker;
    std::array<std::unique_ptr<BufferUploader>, 6> bufferUploaders;
    std::unique_ptr<CommandWorker> textureDirectWorker;
    std::unique_ptr<CommandWorker> textureCopyWorker;
    std::unique_ptr<CommandWorker> workloadGraphicsWorker;
    std::unique_ptr<CommandWorker> presentGraphicsWorker;
    std::unique_ptr<ShaderCache> shaderCache;
    std::unique_ptr<TextureCache> textureCache;
    std::unique_ptr<ShaderLibrary> shaderLibrary;
    std::unique_ptr<WorkloadQueue> workloadQueue;
    std::unique_ptr<PresentQueue> presentQueue;
    std::unique_ptr<SharedFrameState> sharedResources;
    std::unique_ptr<vorne::RenderInterface> renderInterface;
    uint32_t hardwareThreads = 1;
    ProfilingTimer displayListTimer{120};
    ProfilingTimer screenUpdateTimer{120};

private:
    std::unique_ptr<vorne::RenderDevice> createDevice(uint32_t api, SetupResult* failure);
    void destroyParts();

    ServiceFactory& services_;
    // The listener runs on the thread that pumps events while the Gfx Thread
    // may change the configuration or tear the parts down: it reads this copy
    // of "developerMode", and `stopped_` (set under the inspector lock by
    // end) tells it the parts are going away.
    std::atomic<bool> developerMode_{false};
    std::mutex listenerMutex_;
    bool stopped_ = false;
    bool uiRendererBuilt_ = false;
};

}  // namespace Vexa
