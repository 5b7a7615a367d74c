#include "recording_services.h"

#include <SDL.h>

#include <condition_variable>
#include <cstdio>
#include <thread>

namespace Vexa::test {

void CallLog::add(const std::string& line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
}

std::vector<std::string> CallLog::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<std::string> CallLog::linesStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& line : lines()) {
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    }
    return found;
}

void CallLog::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

namespace {

// Logs its making and its end.
class Logged {
public:
    Logged(CallLog& log, std::string name) : log_(log), name_(std::move(name)) { log_.add("create " + name_); }
    ~Logged() { log_.add("destroy " + name_); }
    void call(const std::string& what) { log_.add(name_ + " " + what); }

private:
    CallLog& log_;
    std::string name_;
};

class NoDeviceInterface final : public vorne::RenderInterface {
public:
    std::unique_ptr<vorne::RenderDevice> create_device(const std::string&) override { return nullptr; }
    const std::vector<std::string>& get_device_names() const override { return names_; }
    const vorne::RenderInterfaceCapabilities& get_capabilities() const override { return capabilities_; }

private:
    std::vector<std::string> names_;
    vorne::RenderInterfaceCapabilities capabilities_;
};

class FakeShaderLibrary final : public ShaderLibrary, Logged {
public:
    FakeShaderLibrary(CallLog& log, bool highPrecision, bool hardwareResolve)
        : ShaderLibrary(highPrecision, hardwareResolve), Logged(log, "ShaderLibrary") {}
    void create(vorne::RenderInterface*, vorne::RenderDevice*) override { call("create"); }
    void setup(vorne::RenderInterface*, vorne::RenderDevice*, const Multisampling& m) override {
        call("setup " + std::to_string(m.sampleCount));
    }
};

class FakeShaderCache final : public ShaderCache, Logged {
public:
    FakeShaderCache(CallLog& log, uint32_t compilers, uint32_t pipelines) : ShaderCache(1, 1), Logged(log, "ShaderCache") {
        call("threads " + std::to_string(compilers) + " " + std::to_string(pipelines));
    }
    void setup(vorne::RenderDevice*, vorne::RenderShaderFormat, ShaderLibrary*, const Multisampling& m) override {
        call("setup " + std::to_string(m.sampleCount));
    }
    void waitForIdle() override { call("waitForIdle"); }
    void clear() override { call("clear"); }
    void stopUbershaderThreads() override { call("stopUbershaderThreads"); }
};

class FakeTextureCache final : public TextureCache, Logged {
public:
    FakeTextureCache(CallLog& log, uint32_t streamWorkers) : Logged(log, "TextureCache") {
        call("streamWorkers " + std::to_string(streamWorkers));
    }
    void setMemoryBudget(uint64_t bytes) override { call("setMemoryBudget " + std::to_string(bytes)); }
    void loadReplacementDirectories(const std::vector<ReplacementDirectory>& directories) override {
        std::string line = "loadReplacementDirectories";
        for (const ReplacementDirectory& d : directories) line += " [" + d.path.string() + "]";
        call(line);
    }
    void clearReplacements() override { call("clearReplacements"); }
};

class FakeBufferUploader final : public BufferUploader, Logged {
public:
    FakeBufferUploader(CallLog& log, vorne::RenderDevice* device) : BufferUploader(device), Logged(log, "BufferUploader") {}
};

class FakeRenderTargetManager final : public RenderTargetManager, Logged {
public:
    explicit FakeRenderTargetManager(CallLog& log) : Logged(log, "RenderTargetManager") {}
    void setMultisampling(const Multisampling& m) override { call("setMultisampling " + std::to_string(m.sampleCount)); }
    void setUsesHDR(bool on) override { call(std::string("setUsesHDR ") + (on ? "1" : "0")); }
    void destroyAll() override { call("destroyAll"); }
};

class FakeInspector final : public Inspector, Logged {
public:
    explicit FakeInspector(CallLog& log) : Logged(log, "Inspector") {}
    void setIniPath(const std::filesystem::path& path) override { call("setIniPath " + path.string()); }
    // Takes mouse-wheel events, nothing else.
    bool wantsEvent(const SDL_Event& event) override { return event.type == SDL_MOUSEWHEEL; }
    bool handleWindowMessage(uint32_t, uint64_t, int64_t) override { return false; }
    void draw(vorne::RenderCommandList*) override { call("draw"); }
};

// A frame thread that waits until its owner goes away, then logs that it was joined.
class FrameThread {
public:
    FrameThread(CallLog& log, std::string name) : log_(log), name_(std::move(name)) {}
    ~FrameThread() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        condition_.notify_all();
        thread_.join();
        log_.add("joined " + name_);
    }
    void start() {
        thread_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            condition_.wait(lock, [this] { return stop_; });
        });
    }

private:
    CallLog& log_;
    std::string name_;
    std::mutex mutex_;
    std::condition_variable condition_;
    bool stop_ = false;
    std::thread thread_;
};

class FakeWorkloadQueue final : public WorkloadQueue, Logged {
public:
    explicit FakeWorkloadQueue(CallLog& log)
        : Logged(log, "WorkloadQueue"), idle_(log, "Vexa Idle"), workload_(log, "Vexa Workload") {}
    void setup(const WorkloadQueueSetup&) override {
        call("setup");
        workload_.start();
        idle_.start();
    }
    void waitForWorkloadId(uint64_t id) override { call("waitForWorkloadId " + std::to_string(id)); }
    void waitForIdle() override { call("waitForIdle"); }
    void resetRenderTargets() override { call("resetRenderTargets"); }

private:
    // Members go in reverse: the workload thread is joined first.
    FrameThread idle_, workload_;
};

class FakePresentQueue final : public PresentQueue, Logged {
public:
    explicit FakePresentQueue(CallLog& log) : Logged(log, "PresentQueue"), present_(log, "Vexa Present") {}
    void setup(const PresentQueueSetup&) override {
        call("setup");
        present_.start();
    }
    void waitForPresentId(uint64_t id) override { call("waitForPresentId " + std::to_string(id)); }
    void waitForIdle() override { call("waitForIdle"); }

private:
    FrameThread present_;
};

class FakeInterpreterState final : public InterpreterState, Logged {
public:
    FakeInterpreterState(CallLog& log, uint32_t* interruptRegister)
        : Logged(log, "InterpreterState"), interruptRegister_(interruptRegister) {}
    void setup(const InterpreterStateSetup& parts) override {
        call("setup");
        application = parts.application;
    }
    void resetRSP() override { call("resetRSP"); }
    // The drawing calls also reach the program's state, so that tests see the
    // workload they hand over.
    void rdpSetColorImage(uint8_t format, uint8_t size, uint16_t width, uint32_t address) override {
        call("setColorImage " + std::to_string(format) + " " + std::to_string(size) + " " + std::to_string(width) + " " +
             hex(address));
        InterpreterState::rdpSetColorImage(format, size, width, address);
    }
    void rdpSetOtherMode(uint32_t high, uint32_t low) override {
        call("setOtherMode " + hex(high) + " " + hex(low));
        InterpreterState::rdpSetOtherMode(high, low);
    }
    void rdpFillRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) override {
        call("fillRect " + std::to_string(ulx) + " " + std::to_string(uly) + " " + std::to_string(lrx) + " " +
             std::to_string(lry));
        InterpreterState::rdpFillRect(ulx, uly, lrx, lry);
    }
    void beginTiming() override { call("beginTiming"); }
    void fullSync() override {
        call("fullSync");
        InterpreterState::fullSync();
    }
    void endTiming() override { call("endTiming"); }
    void raiseSPInterrupt() override {
        *interruptRegister_ |= 0x01;
        call("raiseSPInterrupt");
    }
    void raiseDPInterrupt() override {
        *interruptRegister_ |= 0x20;
        call("raiseDPInterrupt");
    }
    void updateScreen(const VI& vi, bool paused) override {
        call("updateScreen " + hex(vi.origin) + " " + hex(vi.width) + " " + hex(vi.vIntr) + (paused ? " paused" : ""));
    }
    void updateMultisampling() override { call("updateMultisampling"); }
    uint64_t lastWorkloadId() const override { return 7; }
    uint64_t lastPresentId() const override { return 9; }

private:
    static std::string hex(uint32_t value) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%X", value);
        return text;
    }
    uint32_t* interruptRegister_;
};

class FakeInterpreter final : public DisplayListInterpreter, Logged {
public:
    explicit FakeInterpreter(CallLog& log) : Logged(log, "Interpreter") {}
    void setState(InterpreterState*) override { call("setState"); }
    void selectMicrocode(uint32_t text, uint32_t data, bool start) override {
        call("selectMicrocode " + std::to_string(text) + " " + std::to_string(data) + (start ? " start" : ""));
    }
    void processDisplayList(uint8_t*, uint32_t address) override { call("processDisplayList " + std::to_string(address)); }
};

}  // namespace

std::unique_ptr<vorne::RenderInterface> RecordingServices::createRenderInterface(uint32_t graphicsAPI) {
    log.add("createRenderInterface " + std::to_string(graphicsAPI));
    switch (kind_) {
    case Interface::None: return nullptr;
    case Interface::NoDevice: return std::make_unique<NoDeviceInterface>();
    default: return vorne::create_vulkan_interface();
    }
}

std::unique_ptr<DisplayListInterpreter> RecordingServices::createInterpreter() {
    return std::make_unique<FakeInterpreter>(log);
}

std::unique_ptr<InterpreterState> RecordingServices::createInterpreterState(uint8_t*, uint32_t* interruptRegister,
                                                                            void (*)()) {
    return std::make_unique<FakeInterpreterState>(log, interruptRegister);
}

std::unique_ptr<BufferUploader> RecordingServices::createBufferUploader(vorne::RenderDevice* device) {
    return std::make_unique<FakeBufferUploader>(log, device);
}

std::unique_ptr<ShaderLibrary> RecordingServices::createShaderLibrary(bool highPrecision, bool hardwareResolve) {
    return std::make_unique<FakeShaderLibrary>(log, highPrecision, hardwareResolve);
}

std::unique_ptr<ShaderCache> RecordingServices::createShaderCache(uint32_t compilerThreads, uint32_t pipelineThreads) {
    return std::make_unique<FakeShaderCache>(log, compilerThreads, pipelineThreads);
}

std::unique_ptr<TextureCache> RecordingServices::createTextureCache(CommandWorker*, CommandWorker*, uint32_t streamWorkers,
                                                                    ShaderLibrary*) {
    return std::make_unique<FakeTextureCache>(log, streamWorkers);
}

std::unique_ptr<WorkloadQueue> RecordingServices::createWorkloadQueue() { return std::make_unique<FakeWorkloadQueue>(log); }

std::unique_ptr<PresentQueue> RecordingServices::createPresentQueue() { return std::make_unique<FakePresentQueue>(log); }

std::unique_ptr<RenderTargetManager> RecordingServices::createRenderTargetManager() {
    return std::make_unique<FakeRenderTargetManager>(log);
}

std::unique_ptr<Inspector> RecordingServices::createInspector(vorne::RenderDevice*, vorne::RenderSwapChain*, uint32_t,
                                                              SDL_Window*) {
    return std::make_unique<FakeInspector>(log);
}

}  // namespace Vexa::test
