#include "application.h"

#include <SDL.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <fstream>

#include "file_dialog.h"
#include "immediate_rendering.h"
#include "platform/threads.h"

namespace Vexa {

namespace {

struct RenderHooks {
    std::atomic<RenderHookInit> init{nullptr};
    std::atomic<RenderHookDraw> draw{nullptr};
    std::atomic<RenderHookDeinit> deinit{nullptr};
};

RenderHooks& render_hooks() {
    static RenderHooks hooks;
    return hooks;
}

constexpr uint32_t kD3D12 = static_cast<uint32_t>(UserConfiguration::GraphicsAPI::D3D12);
constexpr uint32_t kVulkan = static_cast<uint32_t>(UserConfiguration::GraphicsAPI::Vulkan);
constexpr uint32_t kMetal = static_cast<uint32_t>(UserConfiguration::GraphicsAPI::Metal);

constexpr uint32_t kSdlKeyDown = 0x300;
constexpr uint32_t kWindowMessageKeyDown = 0x0100;
constexpr int kScancodeF1 = 58;
constexpr uint64_t kVirtualKeyF1 = 112;

}  // namespace

void setRenderHooks(RenderHookInit init, RenderHookDraw draw, RenderHookDeinit deinit) {
    render_hooks().init = init;
    render_hooks().draw = draw;
    render_hooks().deinit = deinit;
}
RenderHookInit getRenderHookInit() { return render_hooks().init; }
RenderHookDraw getRenderHookDraw() { return render_hooks().draw; }
RenderHookDeinit getRenderHookDeinit() { return render_hooks().deinit; }

Application::Application(const ApplicationCore& core, const ApplicationConfiguration& config, ServiceFactory& services)
    : core(core), appConfig(config), services_(services) {
    FileDialog::initialize();
    hardwareThreads = std::max(1u, platform::hardware_thread_count());
    paths.setDataFolder(appConfig.useSystemDataFolder ? ApplicationPaths::localDataFolder(appConfig.appId)
                                                      : appConfig.appDataPath);
    if (!paths.isEmpty()) paths.createDataFolder();
}

Application::~Application() {
    // Whatever end did not destroy goes in end's order (objects of the graphics
    // API before the device, the device before the interface), then the rest.
    destroyParts();
    window.reset();
    interpreter.reset();
}

std::unique_ptr<vorne::RenderDevice> Application::createDevice(uint32_t api, SetupResult* failure) {
    renderInterface = services_.createRenderInterface(api);
    if (renderInterface == nullptr) {
        std::fprintf(stderr, "Unable to initialize graphics API.\n");
        *failure = SetupResult::GraphicsAPIFailure;
        return nullptr;
    }
    std::unique_ptr<vorne::RenderDevice> created = renderInterface->create_device("");
    if (created == nullptr) {
        std::fprintf(stderr, "Unable to find compatible graphics device.\n");
        *failure = SetupResult::GraphicsDeviceNotFound;
    }
    return created;
}

Application::SetupResult Application::setup(uint32_t threadId) {
    // 1. This platform compiles its shaders ahead of time: no compiler libraries to load.
    // 2. The configuration file, when files are in use.
    if (!readConfiguration()) writeConfiguration();
    developerMode_ = userConfig.developerMode;

    // 3. The interpreter and its state.
    interpreter = services_.createInterpreter();
    state = services_.createInterpreterState(core.rdram, core.registers[0], core.checkInterrupts);
    interpreter->setState(state.get());

    // 4. The window.
    window = std::make_unique<ApplicationWindow>();
    if (core.window != nullptr) {
        window->setup(core.window, this, threadId);
    } else {
        window->setup("Vexa", this);
    }
    window->detectRefreshRate();

    // 5. to 8. The graphics API and the device. Every choice but Metal runs on
    // Vulkan here; there is no other API to fall back to.
    const uint32_t asked = static_cast<uint32_t>(userConfig.graphicsAPI);
    chosenGraphicsAPI =
        static_cast<uint32_t>(UserConfiguration::resolveGraphicsAPI(static_cast<UserConfiguration::GraphicsAPI>(asked)));
    if (asked == kD3D12) std::fprintf(stderr, "D3D12 is not available on this platform. Using Vulkan instead.\n");
    if (device == nullptr) {
        if (chosenGraphicsAPI == kMetal) {
            std::fprintf(stderr, "Metal is not supported on this platform. Please select a different Graphics API.\n");
            return SetupResult::InvalidGraphicsAPI;
        }
        if (chosenGraphicsAPI != kVulkan && chosenGraphicsAPI != kD3D12) {
            std::fprintf(stderr, "Unknown Graphics API specified in configuration.\n");
            return SetupResult::InvalidGraphicsAPI;
        }
        SetupResult failure = SetupResult::Success;
        device = createDevice(chosenGraphicsAPI, &failure);
        if (device == nullptr) return failure;
    }

    // 9. What runs.
    const vorne::RenderDeviceDescription& description = device->get_description();
    std::printf("Device Name: %s\n", description.name.c_str());
    std::printf("Device Vendor: 0x%X\n", description.vendor);
    std::printf("Driver Version: 0x%" PRIx64 "\n", description.driverVersion);
    std::fflush(stdout);

    // 10. The device workarounds concern D3D12 drivers only. 11. Precision.
    const vorne::RenderDeviceCapabilities& capabilities = device->get_capabilities();
    const bool hardwareResolve = userConfig.hardwareResolve != UserConfiguration::HardwareResolve::Disabled;
    bool highPrecision = false;
    switch (userConfig.internalColorFormat) {
    case UserConfiguration::InternalColorFormat::High: highPrecision = true; break;
    case UserConfiguration::InternalColorFormat::Automatic: highPrecision = capabilities.preferHDR; break;
    default: break;
    }

    // 12. The UI builds its renderer objects.
    if (RenderHookInit init = getRenderHookInit()) init(renderInterface.get(), device.get());
    uiRendererBuilt_ = true;

    // 13. and 14. Uploaders and command workers.
    for (auto& uploader : bufferUploaders) uploader = services_.createBufferUploader(device.get());
    using Type = vorne::RenderCommandListType;
    framebufferGraphicsWorker = std::make_unique<CommandWorker>(device.get(), "Framebuffer Graphics", Type::DIRECT);
    textureDirectWorker = std::make_unique<CommandWorker>(device.get(), "Texture Direct", Type::DIRECT);
    textureCopyWorker = std::make_unique<CommandWorker>(device.get(), "Texture Copy", Type::COPY);
    workloadGraphicsWorker = std::make_unique<CommandWorker>(device.get(), "Workload Graphics", Type::DIRECT);
    presentGraphicsWorker = std::make_unique<CommandWorker>(device.get(), "Present Graphics", Type::DIRECT);

    // 15. The swap chain.
    vorne::RenderSwapChainDesc swapDesc;
    swapDesc.window = window->sdlWindow();
    swapDesc.format = vorne::RenderFormat::B8G8R8A8_UNORM;
    swapDesc.textureCount = userConfig.displayBuffering == 1 ? 3 : 2;
    swapDesc.usePresentWait = capabilities.presentWait;
    swapDesc.maxFrameLatency = capabilities.presentWait ? 2 : 0;
    swapChain = presentGraphicsWorker->commandQueue->create_swap_chain(swapDesc);
    if (swapChain == nullptr) {
        // Nothing could ever be shown: report it rather than run on without a picture.
        std::fprintf(stderr, "Unable to create the swap chain for the window.\n");
        return SetupResult::GraphicsAPIFailure;
    }

    // 16. Multisampling the device can do for both target formats.
    const vorne::RenderFormat colorFormat =
        highPrecision ? vorne::RenderFormat::R16G16B16A16_UNORM : vorne::RenderFormat::R8G8B8A8_UNORM;
    const uint32_t sampleMask =
        device->get_format_query(colorFormat) & device->get_format_query(vorne::RenderFormat::D32_FLOAT);
    if ((sampleMask & userConfig.msaaSampleCount()) == 0) userConfig.antialiasing = UserConfiguration::Antialiasing::None;
    const Multisampling multisampling = makeMultisampling(userConfig.msaaSampleCount(), capabilities.sampleLocations);

    // 17. to 19. Shaders and textures.
    const uint32_t h = hardwareThreads;
    shaderLibrary = services_.createShaderLibrary(highPrecision, hardwareResolve);
    shaderLibrary->create(renderInterface.get(), device.get());
    shaderLibrary->setup(renderInterface.get(), device.get(), multisampling);
    const auto [compilerThreads, pipelineThreads] = ShaderCache::threadCounts(h);
    shaderCache = services_.createShaderCache(compilerThreads, pipelineThreads);
    shaderCache->setup(device.get(), renderInterface->get_capabilities().shaderFormat, shaderLibrary.get(), multisampling);
    textureCache = services_.createTextureCache(textureDirectWorker.get(), textureCopyWorker.get(), h >= 4 ? h / 4 : 1,
                                                shaderLibrary.get());
    textureCache->setMemoryBudget(std::max<uint64_t>(description.dedicatedVideoMemory / 3 * 2, 0x20000000ull));

    // 20. to 22. The frame threads' queues and their shared record.
    workloadQueue = services_.createWorkloadQueue();
    presentQueue = services_.createPresentQueue();
    sharedResources = std::make_unique<SharedFrameState>(services_.createRenderTargetManager());
    {
        std::lock_guard lock(sharedResources->mutex);
        sharedResources->userConfig = userConfig;
        sharedResources->configurationChanged = true;
        sharedResources->targetsNeedReset = false;
        sharedResources->configurationApplied = false;
        sharedResources->emulatorConfig = emulatorConfig;
        sharedResources->enhancementConfig = enhancementConfig;
        const uint32_t width = swapChain->get_width(), height = swapChain->get_height();
        if (width != sharedResources->swapChainWidth || height != sharedResources->swapChainHeight) {
            sharedResources->swapChainWidth = width;
            sharedResources->swapChainHeight = height;
            sharedResources->sizeChanged = true;
        }
        sharedResources->displayRefreshRate = window->getRefreshRate();
    }
    {
        std::lock_guard lock(sharedResources->renderTargetMutex);
        sharedResources->renderTargetManager->setMultisampling(multisampling);
        sharedResources->renderTargetManager->setUsesHDR(highPrecision);
    }

    // 23. to 25. The frame threads start; the interpreter state gets everything.
    BufferUploader* uploaders[6];
    for (size_t i = 0; i < 6; ++i) uploaders[i] = bufferUploaders[i].get();
    workloadQueue->setup({device.get(), workloadGraphicsWorker.get(), uploaders + 3, presentQueue.get(),
                          sharedResources.get(), shaderCache.get(), textureCache.get(), shaderLibrary.get(),
                          chosenGraphicsAPI});
    presentQueue->setup({window.get(), device.get(), swapChain.get(), presentGraphicsWorker.get(), workloadQueue.get(),
                         sharedResources.get(), shaderLibrary.get(), chosenGraphicsAPI, getRenderHookDraw});
    state->setup({this, window.get(), interpreter.get(), device.get(), swapChain.get(), framebufferGraphicsWorker.get(),
                  shaderLibrary.get(), uploaders, workloadQueue.get(), presentQueue.get(), sharedResources.get(),
                  shaderCache.get(), textureCache.get(), &emulatorConfig, &enhancementConfig, &userConfig, &displayListTimer,
                  &screenUpdateTimer, chosenGraphicsAPI});
    // The interpreter fills the queue's workloads from now on.
    state->workloads = &workloadQueue->workloads;
    state->rdramViewSwitch = &presentQueue->debugSwitch;
    state->presents = &presentQueue->presents;
    state->presentOperationsMutex = &presentQueue->operationsMutex;
    state->screenUpdatePool = &presentQueue->screenUpdatePool;
    state->immediateRenderer = std::make_unique<ImmediatePairRenderer>(*state, makeImmediateServices(*state));
    // In developer mode each frame draws the game editor, when the program has one.
    state->drawGameEditor = [this] {
        if (const auto draw = developerTools().drawGameEditor) draw(*state);
    };
    state->waitForFrameThreads = [this] {
        workloadQueue->waitForWorkloadId(state->lastWorkloadId());
        presentQueue->waitForPresentId(state->lastPresentId());
        workloadQueue->waitForIdle();
        presentQueue->waitForIdle();
    };
    return SetupResult::Success;
}

void Application::processDisplayLists(uint8_t* rdram, uint32_t address) {
    if (!state->debuggerPaused) {
        displayListTimer.logInterval();
        interpreter->processDisplayList(rdram, address);
    } else {
        state->raiseDPInterrupt();
    }
    state->raiseSPInterrupt();
    if (state->saveConfiguration) {
        bool applied;
        {
            std::lock_guard lock(sharedResources->mutex);
            applied = sharedResources->configurationApplied;
        }
        if (applied) {
            writeConfiguration();
            state->saveConfiguration = false;
        }
    }
}

void Application::updateScreen() {
    window->installEventFilter();
    screenUpdateTimer.logInterval();
    auto reg = [this](size_t i) { return *core.viRegisters[i]; };
    const VI vi = {reg(0),  reg(1) & 0xFFFFFF, reg(2) & 0xFFF, reg(3) & 0x3FF, reg(4) & 0x3FF,
                   reg(5),  reg(6) & 0x3FF,    reg(7),         reg(8),         reg(9),
                   reg(10), reg(11),           reg(12),        reg(13)};
    state->updateScreen(vi, false);
}

void Application::updateUserConfiguration(bool resetTargets) {
    developerMode_ = userConfig.developerMode;
    std::lock_guard lock(sharedResources->mutex);
    sharedResources->userConfig = userConfig;
    sharedResources->configurationChanged = true;
    sharedResources->targetsNeedReset = resetTargets;
    sharedResources->configurationApplied = false;
}

void Application::updateEnhancementConfiguration() {
    std::lock_guard lock(sharedResources->mutex);
    sharedResources->enhancementConfig = enhancementConfig;
}

void Application::updateMultisampling() {
    const bool sampleLocations = device->get_capabilities().sampleLocations;
    if (!sampleLocations) return;
    workloadQueue->waitForWorkloadId(state->lastWorkloadId());
    presentQueue->waitForPresentId(state->lastPresentId());
    workloadQueue->waitForIdle();
    presentQueue->waitForIdle();
    shaderCache->waitForIdle();
    shaderCache->clear();
    const Multisampling multisampling = makeMultisampling(userConfig.msaaSampleCount(), sampleLocations);
    shaderLibrary->setup(renderInterface.get(), device.get(), multisampling);
    shaderCache->setup(device.get(), renderInterface->get_capabilities().shaderFormat, shaderLibrary.get(), multisampling);
    {
        std::lock_guard lock(sharedResources->counterMutex);
        for (PresentFrameCounter& counter : sharedResources->presentFrameCounters) counter.skipRemaining = true;
        sharedResources->counterCondition.notify_all();
    }
    {
        std::lock_guard lock(sharedResources->renderTargetMutex);
        sharedResources->renderTargetManager->destroyAll();
        sharedResources->renderTargetManager->setMultisampling(multisampling);
    }
    workloadQueue->resetRenderTargets();
    state->updateMultisampling();
    shaderCache->stopUbershaderThreads();
}

void Application::setFullScreen(bool on) { window->setFullScreen(on); }

bool Application::readConfiguration() {
    if (!appConfig.useConfigurationFile || paths.isEmpty()) return false;
    std::ifstream in(paths.configurationFile, std::ios::binary);
    if (!in.is_open()) return false;
    const bool result = userConfig.read(in);
    userConfig.validate();
    return result;
}

bool Application::writeConfiguration() {
    if (!appConfig.useConfigurationFile || paths.isEmpty()) return false;
    paths.createDataFolder();
    std::ofstream out(paths.configurationFile, std::ios::binary | std::ios::trunc);
    if (!out.is_open()) return false;
    return userConfig.write(out);
}

void Application::end() {
    destroyParts();
    FileDialog::finish();
}

void Application::destroyParts() {
    // From here on the listener leaves every part alone.
    {
        std::lock_guard lock(listenerMutex_);
        stopped_ = true;
    }
    state.reset();
    workloadQueue.reset();
    presentQueue.reset();
    // Once for the state the init hook built.
    if (uiRendererBuilt_) {
        if (RenderHookDeinit deinit = getRenderHookDeinit()) deinit();
        uiRendererBuilt_ = false;
    }
    for (auto& uploader : bufferUploaders) uploader.reset();
    sharedResources.reset();
    shaderCache.reset();
    textureCache.reset();
    framebufferGraphicsWorker.reset();
    textureDirectWorker.reset();
    textureCopyWorker.reset();
    swapChain.reset();
    workloadGraphicsWorker.reset();
    presentGraphicsWorker.reset();
    shaderLibrary.reset();
    device.reset();
    renderInterface.reset();
}

bool Application::usesWindowMessageFilter() { return developerMode_; }

bool Application::processSDLEvent(const SDL_Event& event) {
    std::lock_guard lock(listenerMutex_);
    if (stopped_) return false;
    if (developerMode_ && presentQueue != nullptr && state != nullptr && !FileDialog::isOpen()) {
        std::lock_guard inspectorLock(presentQueue->inspectorMutex);
        if (presentQueue->inspector != nullptr && presentQueue->inspector->wantsEvent(event)) return true;
    }
    if (event.type == kSdlKeyDown && event.key.keysym.scancode >= kScancodeF1 &&
        event.key.keysym.scancode <= kScancodeF1 + 3) {
        handleDebugKey(static_cast<uint32_t>(event.key.keysym.scancode - kScancodeF1));
        return true;
    }
    return false;
}

bool Application::processWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
    std::lock_guard lock(listenerMutex_);
    if (stopped_) return false;
    if (developerMode_ && presentQueue != nullptr && state != nullptr && !FileDialog::isOpen()) {
        std::lock_guard inspectorLock(presentQueue->inspectorMutex);
        if (presentQueue->inspector != nullptr && presentQueue->inspector->handleWindowMessage(message, wParam, lParam)) {
            return true;
        }
    }
    if (message == kWindowMessageKeyDown && wParam >= kVirtualKeyF1 && wParam <= kVirtualKeyF1 + 3) {
        handleDebugKey(static_cast<uint32_t>(wParam - kVirtualKeyF1));
        return true;
    }
    return false;
}

// Runs with the listener lock held, so the parts stay while it works.
void Application::handleDebugKey(uint32_t key) {
    switch (key) {
    case 0: {
        if (!developerMode_) {
            std::printf("Inspector is not available: developer mode is not enabled in the configuration.\n");
            return;
        }
        if (presentQueue == nullptr) return;
        std::lock_guard lock(presentQueue->inspectorMutex);
        if (presentQueue->inspector != nullptr) {
            presentQueue->inspector.reset();
        } else {
            presentQueue->inspector =
                services_.createInspector(device.get(), swapChain.get(), chosenGraphicsAPI, window->sdlWindow());
            if (!paths.isEmpty()) presentQueue->inspector->setIniPath(paths.imguiIniFile);
            inspectorOpened = true;
        }
        break;
    }
    case 1:
        if (workloadQueue != nullptr) workloadQueue->debugSwitch.exchange(!workloadQueue->debugSwitch.load());
        break;
    case 2:
        if (presentQueue != nullptr) presentQueue->debugSwitch.exchange(!presentQueue->debugSwitch.load());
        break;
    case 3:
        if (textureCache != nullptr) textureCache->debugSwitch.exchange(!textureCache->debugSwitch.load());
        break;
    default: break;
    }
}

}  // namespace Vexa
