#pragma once
// The interpreter's working state: every command handler receives it. It owns
// the geometry (RSP) and rasteriser (RDP) halves, keeps the draw call being
// filled with the attributes pending for it, and writes finished draws into
// framebuffer pairs of the workload being filled.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "developer_records.h"
#include "draw_call.h"
#include "framebuffer_manager.h"
#include "present_record.h"
#include "profiling_timer.h"
#include "rdram.h"
#include "render_target_manager.h"
#include "vi.h"
#include "workload.h"

namespace vorne {
class RenderDevice;
class RenderSwapChain;
}  // namespace vorne

namespace Vexa {

class Application;
class ApplicationWindow;
class BufferUploader;
class CommandWorker;
class DisplayListInterpreter;
class FramebufferRenderer;
class GpuVertexProcessor;
class PresentQueue;
class ProfilingTimer;
class RDP;
class RSP;
class ShaderCache;
class ShaderLibrary;
class TextureCache;
class TextureTracker;
class WorkloadQueue;
struct EmulatorConfiguration;
struct EnhancementConfiguration;
struct SharedFrameState;
struct UserConfiguration;

// Renders a frame's framebuffer pairs at once, group by group, and writes
// them back into RDRAM, so that the game can read what it drew. The full sync
// drives it: one frame, restarted after each group that had to be written
// back before later pairs load from it.
class ImmediateRenderer {
public:
    virtual ~ImmediateRenderer() = default;
    // Sizes the targets of every pair and starts the frame.
    virtual void beginFrame(Workload& workload) = 0;
    // Starts the frame again after a group was rendered.
    virtual void restartFrame() = 0;
    // Renders the pairs not rendered yet below `last` and writes them back.
    virtual void renderPairsUpTo(uint32_t last) = 0;
    // After the last group: the texture cache's hold ends, the renderer moves on.
    virtual void endFrame() = 0;
};

// The application's parts, handed to the state once they exist.
struct InterpreterStateSetup {
    Application* application;
    ApplicationWindow* window;
    DisplayListInterpreter* interpreter;
    vorne::RenderDevice* device;
    vorne::RenderSwapChain* swapChain;
    CommandWorker* worker;
    ShaderLibrary* shaderLibrary;
    BufferUploader* const* uploaders;  // three
    WorkloadQueue* workloadQueue;
    PresentQueue* presentQueue;
    SharedFrameState* shared;
    ShaderCache* shaderCache;
    TextureCache* textureCache;
    EmulatorConfiguration* emulatorConfig;
    EnhancementConfiguration* enhancementConfig;
    UserConfiguration* userConfig;
    ProfilingTimer* displayListTimer;
    ProfilingTimer* screenUpdateTimer;
    uint32_t graphicsAPI;
};

// Decodes the colour combiner's inputs and tells which textures it reads.
namespace ColorCombiner {
// Colour ids: 0 COMBINED ... 20 ZERO; alpha ids: 0 COMBINED ... 9 ZERO.
// `input` 0-3 is A, B, C, D; `cycle` 0 or 1.
uint32_t colorInput(const uint32_t combine[2], uint32_t cycle, uint32_t input);
uint32_t alphaInput(const uint32_t combine[2], uint32_t cycle, uint32_t input);
bool usesTexture(const uint32_t combine[2], uint32_t otherModeH, uint32_t texel, bool exact);
}  // namespace ColorCombiner

class InterpreterState {
public:
    // `miInterrupt` is the MI interrupt word the interrupts are raised in and
    // `checkInterrupts` what is called after (either may be null).
    explicit InterpreterState(RDRAM rdram = RDRAM(), uint32_t* miInterrupt = nullptr, void (*checkInterrupts)() = nullptr);
    virtual ~InterpreterState();
    InterpreterState(const InterpreterState&) = delete;
    InterpreterState& operator=(const InterpreterState&) = delete;

    // What the application calls; virtual so that its tests can record them.
    virtual void setup(const InterpreterStateSetup& setup);
    virtual void resetRSP();
    virtual void rdpSetColorImage(uint8_t format, uint8_t size, uint16_t width, uint32_t address);
    virtual void rdpSetOtherMode(uint32_t high, uint32_t low);
    virtual void rdpFillRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry);
    virtual void beginTiming();
    virtual void fullSync();
    virtual void endTiming();
    virtual void raiseSPInterrupt();
    virtual void raiseDPInterrupt();
    // A screen update: follows the VI, notices the CPU's writes into the shown
    // framebuffer, copies the shown image and queues a present when anything
    // changed. `forced` (Present Early) always queues one.
    virtual void updateScreen(const VI& vi, bool forced);
    // After the antialiasing level changed: the state's render targets go and
    // are made again with the new sample count.
    virtual void updateMultisampling();
    virtual uint64_t lastWorkloadId() const { return workloadCounter; }
    virtual uint64_t lastPresentId() const { return presentCounter; }

    // The draw state.
    void markDrawAttribute(uint32_t bit) { pendingAttributes |= 1u << bit; }
    // Flushes when any attribute is pending (the mask stays).
    bool flushIfAttributesChanged();
    // Turns the pending triangles into a draw call of the current pair.
    virtual void flush();
    void applyDrawAttributes();
    void submitFramebufferPair(uint32_t reason);
    // Uploads the framebuffers whose RDRAM the CPU changed, when asked to.
    void checkFramebufferChanges();
    void beginDrawGroup(const void* owner);
    void endDrawGroup();
    // The workload being filled and its current framebuffer pair (opened for
    // the current images when there is none yet).
    Workload& workload() { return workloads->writeWorkload(); }
    FramebufferPair& currentFramebufferPair();

    // The display-list call stack: a call pushes the pointer to the calling
    // command, the end of a list pops it (null once the stack is empty).
    void pushReturnAddress(const uint32_t* command) { returnAddresses.push_back(command); }
    const uint32_t* popReturnAddress() {
        if (returnAddresses.empty()) return nullptr;
        const uint32_t* top = returnAddresses.back();
        returnAddresses.pop_back();
        return top;
    }

    // Values the renderer's extended commands set.
    void setExtendedOpcode(uint32_t opcode) { extendedOpcode = static_cast<uint8_t>(opcode); }
    void clearExtendedOpcode() { extendedOpcode = 0; }
    void setRefreshRate(uint16_t rate) { refreshRate = rate; }
    void setRenderToRAM(uint8_t value) { renderToRAM = value; }
    void setExtendedFactor(float factor) { extendedFactor = factor; }
    void setExtendedRDRAM(uint8_t value) { extendedRDRAM = value; }
    void setExtendedPixelPair(int16_t a, int16_t b) {
        texcoordPeriod[0] = static_cast<float>(a) / 4.0f;
        texcoordPeriod[1] = static_cast<float>(b) / 4.0f;
    }
    // A guest segmented address made physical through the RSP's segments.
    uint32_t fromSegmentedMasked(uint32_t address) const;

    // Runtime links.
    RDRAM rdram;
    uint32_t* miInterrupt = nullptr;
    void (*checkInterrupts)() = nullptr;
    uint32_t rdpHalf1 = 0;
    uint32_t rdpHalf2 = 0;
    std::unique_ptr<RSP> rsp;
    std::unique_ptr<RDP> rdp;
    std::unique_ptr<FramebufferManager> framebufferManager;
    uint64_t frameCounter = 0;

    DrawCall drawState;
    uint32_t pendingAttributes = DrawAttribute::kAll;
    struct OpenDrawGroup {
        uint32_t pairIndex = 0;
        uint32_t projectionIndex = 0;
        uint32_t firstCall = 0;
        uint32_t drawCount = 0;
        const void* owner = nullptr;
    } drawGroup;
    uint8_t lightsActive = 0;
    std::vector<FramebufferOperation> pendingFramebufferOperations;
    std::vector<uint32_t> pendingDiscards;
    std::vector<const uint32_t*> returnAddresses;
    std::vector<Framebuffer*> changedFramebuffers;
    uint32_t displayListAddress = 0;
    uint64_t displayListCounter = 0;
    uint8_t checkFramebuffers = 1;
    VI lastVI;
    VISnapshots viSnapshots;
    uint64_t workloadCounter = 0;
    uint64_t presentCounter = 0;
    // Set by the inspector after it changed the persistent configuration.
    bool saveConfiguration = false;
    // The inspector's debugger has paused the game.
    bool debuggerPaused = false;
    // The inspector's free camera; each workload draws with the values it had
    // when the workload was handed over.
    InspectorCamera inspectorCamera;
    // The developer windows' records: presets, the preset editor, two
    // selection lists, the free camera, the debugger and the windows' text.
    PresetLibrary presetLibrary;
    std::map<std::string, PresetLights> lightsPresets;
    std::map<std::string, PresetMaterial> materialPresets;
    std::map<std::string, PresetValues> valuePresets;
    PresetEditorState presetEditor;
    std::vector<int32_t> selectedDrawCalls;
    std::vector<int32_t> selectedMaterials;
    CameraControlState cameraControl;
    DrawCallDebuggerState debugger;
    std::stringstream inspectorText;

    // The application's parts (null until set up; the configurations then
    // have their defaults).
    Application* application = nullptr;
    DisplayListInterpreter* interpreter = nullptr;
    ProfilingTimer* displayListTimer = nullptr;
    const EmulatorConfiguration* emulatorConfig;
    const EnhancementConfiguration* enhancementConfig;
    const UserConfiguration* userConfig;
    // Whether a loaded texture pack replaces the texture of a hash; none until
    // the texture cache answers.
    std::function<bool(uint64_t)> hasReplacement = [](uint64_t) { return false; };
    // The workloads filled in turn; the state's own until the queue's exist.
    WorkloadRing ownWorkloads;
    WorkloadRing* workloads = &ownWorkloads;
    // The present records filled in turn, and the lock of their framebuffer
    // operations; the state's own until the present queue's exist.
    PresentRing ownPresents;
    PresentRing* presents = &ownPresents;
    std::mutex ownOperationsMutex;
    std::mutex* presentOperationsMutex = &ownOperationsMutex;
    // The developer pause: returns once both frame threads are done and idle.
    std::function<void()> waitForFrameThreads;
    // The screen update's bookkeeping.
    uint64_t lastImageHash = 0;
    uint32_t updatesSinceChange = 0;
    // The textures of the screen update's uploads; the present thread returns
    // them once it ran the operations. The state's own until the queue's exists.
    TexturePool ownScreenUpdatePool;
    TexturePool* screenUpdatePool = &ownScreenUpdatePool;
    ProfilingTimer screenUpdateCPUTimer{120};  // "Update Screen (CPU)"
    ProfilingTimer viChangedTimer{120};        // "Update Screen (VI Changed)"
    ProfilingTimer displayListCPUTimer{120};   // "Display List (CPU)"

    // What the frame's end hands on. Each part is optional until the
    // application connects it.
    TextureCache* textureCache = nullptr;
    TextureTracker* textureTracker = nullptr;
    std::function<void(const ShaderDescription&)> submitShaderDescription;
    // Renders the workload at once so that the game can read its framebuffers
    // (none: the frame is only handed over).
    std::unique_ptr<ImmediateRenderer> immediateRenderer;
    // The GPU side of the interpreter's own framebuffers, which the screen
    // update's uploads and the frames rendered at once draw into (no worker:
    // nothing is recorded).
    CommandWorker* framebufferWorker = nullptr;
    const ShaderLibrary* shaderLibrary = nullptr;
    // The shader cache whose ubershader the framebuffer renderer draws with,
    // and the application's three uploaders of this state: the draws' texture
    // samplings, the frame's draw data and its vertices.
    ShaderCache* shaderCache = nullptr;
    BufferUploader* uploaders[3] = {};
    // The textures the cache released since the last frame (false: none): the
    // cache's eviction at the current frame once the cache is set up.
    std::function<bool(std::vector<uint64_t>&)> collectReleasedTextures;
    // The frame's GPU buffers: element counts, the draw data uploaded through
    // the framebuffer worker and the count-dependent buffers made large enough.
    std::function<void(Workload&)> uploadDrawData;
    // Before rendering at once: the GPU vertex processor's job over the whole frame.
    std::function<void(Workload&)> setupVertexJob;
    // The frame's index counts, with the specialised shaders' fallback ready.
    std::function<void(Workload&)> recordIndexCounts;
    // Without rendering at once: the uploaders' copies recorded, executed and
    // waited for, and the texture uploads finished.
    std::function<void()> finishUploads;
    // In developer mode, the game editor is drawn once per frame.
    std::function<void()> drawGameEditor;
    // The light a perspective projection's draws suggest, added to it while
    // `lightEstimation` is on.
    std::function<void(Projection&)> estimateLight;
    bool lightEstimation = false;
    // While the present thread shows RDRAM as it is, nothing is presented early.
    const std::atomic<bool>* rdramViewSwitch = nullptr;
    // Texture tracking: the hashes whose textures were requested and those
    // already written into `textureDumpFolder` (dumping is on while it is set).
    std::set<uint64_t> trackedTextureHashes;
    std::set<uint64_t> dumpedTextureHashes;
    std::filesystem::path textureDumpFolder;
    bool usesHDR = false;
    uint32_t sampleCountShift = 0;
    // The targets of the pairs rendered at once, their framebuffer objects
    // (made by setup for the device) and the state's own target, all made with
    // the multisampling of the time; whether the device can place samples.
    std::unique_ptr<RenderTargetManager> renderTargetManager = std::make_unique<RenderTargetManager>();
    std::unique_ptr<FramebufferObjectCache> framebufferObjectCache;
    std::unique_ptr<RenderTarget> renderTarget;
    bool sampleLocations = false;
    // What records the pairs rendered at once and the vertex pass over their
    // frame (made by setup for the device and the shader cache's ubershader;
    // null without them).
    std::unique_ptr<FramebufferRenderer> framebufferRenderer;
    std::unique_ptr<GpuVertexProcessor> vertexProcessor;
    // Lets the framebuffer renderer drop its placeholder targets.
    std::function<void()> releaseDummyTargets;
    // The slot of the workload handed over last, for the screen update.
    uint32_t screenWorkloadIndex = 0;
    // The reinterpreted tile copies this frame made, by the hash of their key.
    std::unordered_map<uint64_t, uint64_t> reinterpretedCopies;
    // Replays the texture loads of one pair's draws into TMEM and requests the
    // textures its tiles sample; the cursors run over the workload's loads and tiles.
    void replayTextureLoads(Workload& workload, uint32_t pairIndex, uint32_t& loadCursor, uint32_t& tileCursor);
    // The recent VI state that scans the newest blender-safe pair of the
    // frame (address, width and pixel size); null when none.
    const VI* findPresentableVI(const Workload& workload) const;

    // Per-frame values of the extended commands.
    float texcoordPeriod[4] = {8092.0f, 8092.0f, 0.0f, 0.0f};
    uint16_t refreshRate = 0xFFFF;
    uint8_t renderToRAM = 0xFF;
    uint8_t vertexTestCounting = 0;
    float extendedFactor = 1.0f;
    uint8_t extendedRDRAM = 0;
    // Commands of this opcode go to the extended commands (0: none).
    uint8_t extendedOpcode = 0;
};

}  // namespace Vexa
