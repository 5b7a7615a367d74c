#pragma once
// The parts of the renderer that the application builds and drives but that
// live in other subsystems (framebuffers and shaders, the texture cache, the
// frame threads, the display-list interpreter, the inspector). The application
// reaches each through the interface here and makes them through one factory,
// so that tests can put recording stand-ins in their place.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "buffer_uploader.h"
#include "display_list_interpreter.h"
#include "interpreter_state.h"
#include "multisampling.h"
#include "present_record.h"
#include "raster_pipeline.h"
#include "render_target_manager.h"
#include "shader_cache.h"
#include "shader_library.h"
#include "texture_cache.h"
#include "vi.h"
#include "vorne/render_interface.h"

union SDL_Event;
struct SDL_Window;

namespace Vexa {

class Application;
class ApplicationWindow;
class CommandWorker;
class ProfilingTimer;
struct SharedFrameState;
struct UserConfiguration;
struct EmulatorConfiguration;
struct EnhancementConfiguration;

// The developer inspector (Dear ImGui windows over the picture).
class Inspector {
public:
    virtual ~Inspector() = default;
    virtual void setIniPath(const std::filesystem::path& path) = 0;
    virtual bool wantsEvent(const SDL_Event& event) = 0;
    virtual bool handleWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam) = 0;
    // Records the inspector's windows over the presented frame.
    virtual void draw(vorne::RenderCommandList* commandList) = 0;
    // Opens a Dear ImGui frame of the inspector's windows and makes its context
    // current until `endFrame`; false when the inspector has no Dear ImGui
    // frame to draw into (then nothing may be drawn and no endFrame follows).
    virtual bool newFrame() { return false; }
    virtual void endFrame() {}
};

struct WorkloadQueueSetup {
    vorne::RenderDevice* device;
    CommandWorker* worker;
    BufferUploader* const* uploaders;  // three
    class PresentQueue* presentQueue;
    SharedFrameState* shared;
    ShaderCache* shaderCache;
    TextureCache* textureCache;
    ShaderLibrary* shaderLibrary;
    uint32_t graphicsAPI;
};

class WorkloadQueue {
public:
    virtual ~WorkloadQueue() = default;
    // The four game frames: the interpreter fills the slot under the write
    // cursor and hands it over (`advanceToNextWorkload`).
    WorkloadRing workloads;
    uint32_t lastWorkloadIndex() const { return workloads.lastWorkloadIndex(); }
    // Makes the workload thread render the last handed-over slot once more.
    void repeatLastWorkload() { workloads.repeatLastWorkload(); }
    // Starts "Vexa Workload" and "Vexa Idle"; the destructor joins them.
    virtual void setup(const WorkloadQueueSetup& setup) = 0;
    virtual void waitForWorkloadId(uint64_t id) = 0;
    virtual void waitForIdle() = 0;
    virtual void resetRenderTargets() = 0;
    std::atomic<bool> debugSwitch{false};
};

// The UI's drawing over each presented frame (null: none installed).
using UIDrawHook = void (*)(vorne::RenderCommandList* commandList, vorne::RenderFramebuffer* framebuffer);

struct PresentQueueSetup {
    ApplicationWindow* window;
    vorne::RenderDevice* device;
    vorne::RenderSwapChain* swapChain;
    CommandWorker* worker;
    WorkloadQueue* workloadQueue;
    SharedFrameState* shared;
    ShaderLibrary* shaderLibrary;
    uint32_t graphicsAPI;
    // The UI hook installed at the time of each present.
    UIDrawHook (*uiDrawHook)();
};

class PresentQueue {
public:
    virtual ~PresentQueue() = default;
    // The four present records: the screen update fills the slot under the
    // write cursor and hands it over (`advanceToNextPresent`).
    PresentRing presents;
    uint32_t lastPresentIndex() const { return presents.lastIndex(); }
    // Makes the present thread show the last handed-over record once more.
    void repeatLastPresent() { presents.repeatLast(); }
    // Guards the records' framebuffer operations and the screen update's uploads.
    std::mutex operationsMutex;
    // The textures of the screen update's uploads, in use until presented.
    TexturePool screenUpdatePool;
    // Starts "Vexa Present"; the destructor joins it.
    virtual void setup(const PresentQueueSetup& setup) = 0;
    virtual void waitForPresentId(uint64_t id) = 0;
    virtual void waitForIdle() = 0;
    // At shutdown: every wait for a present id returns from now on, so the
    // workload thread can be joined before this queue stops.
    virtual void releaseWaiters() {}
    // The RDRAM view (F3): show the screen update's RDRAM copy, never a GPU framebuffer.
    std::atomic<bool> debugSwitch{false};
    // The inspector slot, drawn by the present thread under this lock.
    std::mutex inspectorMutex;
    std::unique_ptr<Inspector> inspector;
};

// Makes the parts. Each creation returns an owned object (the render interface
// may be null: no API).
class ServiceFactory {
public:
    virtual ~ServiceFactory() = default;
    virtual std::unique_ptr<vorne::RenderInterface> createRenderInterface(uint32_t graphicsAPI) = 0;
    virtual std::unique_ptr<DisplayListInterpreter> createInterpreter() = 0;
    virtual std::unique_ptr<InterpreterState> createInterpreterState(uint8_t* rdram, uint32_t* interruptRegister,
                                                                     void (*checkInterrupts)()) = 0;
    virtual std::unique_ptr<BufferUploader> createBufferUploader(vorne::RenderDevice* device) = 0;
    virtual std::unique_ptr<ShaderLibrary> createShaderLibrary(bool highPrecision, bool hardwareResolve) = 0;
    virtual std::unique_ptr<ShaderCache> createShaderCache(uint32_t compilerThreads, uint32_t pipelineThreads) = 0;
    virtual std::unique_ptr<TextureCache> createTextureCache(CommandWorker* directWorker, CommandWorker* copyWorker,
                                                             uint32_t streamWorkers, ShaderLibrary* library) = 0;
    virtual std::unique_ptr<WorkloadQueue> createWorkloadQueue() = 0;
    virtual std::unique_ptr<PresentQueue> createPresentQueue() = 0;
    virtual std::unique_ptr<RenderTargetManager> createRenderTargetManager() = 0;
    virtual std::unique_ptr<Inspector> createInspector(vorne::RenderDevice* device, vorne::RenderSwapChain* swapChain,
                                                       uint32_t graphicsAPI, SDL_Window* window) = 0;
};

// The developer tools, which live in a library above the renderer: the
// inspector that the program's factory makes and the game editor that each
// frame draws in developer mode. Null entries: none installed (the factory's
// inspector then draws nothing).
struct DeveloperTools {
    std::unique_ptr<Inspector> (*createInspector)(vorne::RenderDevice* device, vorne::RenderSwapChain* swapChain,
                                                  uint32_t graphicsAPI, SDL_Window* window) = nullptr;
    void (*drawGameEditor)(InterpreterState& state) = nullptr;
};
void setDeveloperTools(const DeveloperTools& tools);
DeveloperTools developerTools();

// The program's factory: the Vulkan interface, the display-list interpreter,
// and for the parts not built yet stand-ins that keep the application running
// without drawing.
ServiceFactory& defaultServiceFactory();

}  // namespace Vexa
