#pragma once
// The specialised-shader cache. Draw calls are drawn with the raster
// ubershader (one generic pipeline set) until a shader specialised for their
// combination of modes exists; the cache compiles those in the background on its
// "Vexa Shader" threads, one per distinct combination, and hands them out once
// stored. The raster shaders themselves come from a builder.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "draw_call.h"
#include "multisampling.h"
#include "raster_ubershader.h"
#include "specialized_raster_shader.h"
#include "vorne/render_interface.h"

namespace Vexa {

class ShaderLibrary;

// Makes the raster shaders the cache owns. `buildSpecialized` may run on
// several compiler threads at once.
class RasterShaderBuilder {
public:
    virtual ~RasterShaderBuilder() = default;
    virtual std::unique_ptr<RasterUbershader> createUbershader(vorne::RenderDevice* device, vorne::RenderShaderFormat format,
                                                               const Multisampling& multisampling, ShaderLibrary* library,
                                                               uint32_t threadCount) = 0;
    // Fills the template slots from the embedded SPIR-V raster templates.
    virtual void parseSpirvTemplates(SpirvTemplates& templates) = 0;
    virtual std::unique_ptr<SpecializedRasterShader> buildSpecialized(
        vorne::RenderDevice* device, const ShaderDescription& description, const RasterUbershader& ubershader,
        vorne::RenderShaderFormat format, const Multisampling& multisampling, DxcShaderCompiler& compiler,
        const SpirvTemplates& templates) = 0;
};

// The builder of the program: the real ubershader, and specialised shaders
// from the embedded SPIR-V templates.
RasterShaderBuilder& defaultRasterShaderBuilder();

class ShaderCache;

struct ShaderCompilerThread {
    ShaderCache* cache = nullptr;
    std::thread thread;
    std::atomic<bool> running{false};
};

class ShaderCache {
public:
    // Compiler threads and ubershader pipeline threads for `hardwareThreads`
    // hardware threads (at least 1): half of them, at least 1; and all but two,
    // or 1 below four.
    static std::pair<uint32_t, uint32_t> threadCounts(uint32_t hardwareThreads);

    // Starts the compiler threads, which wait for work until `setup`.
    ShaderCache(uint32_t threadCount, uint32_t ubershaderThreadCount,
                RasterShaderBuilder& builder = defaultRasterShaderBuilder());
    virtual ~ShaderCache();
    ShaderCache(const ShaderCache&) = delete;
    ShaderCache& operator=(const ShaderCache&) = delete;

    // A new ubershader (the previous one is destroyed after it) and, for SPIR-V,
    // the templates parsed again. Only after waitForIdle and clear when again.
    virtual void setup(vorne::RenderDevice* device, vorne::RenderShaderFormat format, ShaderLibrary* library,
                       const Multisampling& multisampling);
    // Queues the description unless it was submitted since the last clear.
    void submitShaderDescription(const ShaderDescription& description);
    // The stored shader, or null while queued, compiling or never submitted.
    // Valid until clear.
    SpecializedRasterShader* findSpecializedShader(const ShaderDescription& description);
    RasterUbershader* getUbershader() const { return ubershader_.get(); }
    uint32_t compiledShaderCount();
    // Drops the queue (the dropped descriptions stay submitted) and returns once
    // no compiler thread is busy.
    virtual void waitForIdle();
    // Deletes every compiled shader and forgets what was submitted.
    virtual void clear();
    // Joins the ubershader's pipeline threads, when there is an ubershader.
    virtual void stopUbershaderThreads();

    uint32_t threadCount() const { return threadCount_; }
    uint32_t ubershaderThreadCount() const { return ubershaderThreadCount_; }

private:
    void threadLoop(ShaderCompilerThread* thread);

    RasterShaderBuilder& builder_;
    vorne::RenderDevice* device_ = nullptr;
    std::unique_ptr<RasterUbershader> ubershader_;
    SpirvTemplates templates_;
    std::mutex submittedMutex_;
    std::deque<ShaderDescription> queue_;
    std::mutex queueMutex_;
    int32_t busyCount_ = 0;
    std::condition_variable queueCondition_;
    std::condition_variable idleCondition_;
    std::unordered_map<uint64_t, bool> submitted_;
    std::unordered_map<uint64_t, std::unique_ptr<SpecializedRasterShader>> compiled_;
    std::mutex compiledMutex_;
    std::vector<std::unique_ptr<ShaderCompilerThread>> threads_;
    uint32_t threadCount_;
    uint32_t ubershaderThreadCount_;
    vorne::RenderShaderFormat format_ = vorne::RenderShaderFormat::UNKNOWN;
    std::unique_ptr<DxcShaderCompiler> compiler_;
    Multisampling multisampling_;
    bool usesHDR_ = false;
};

}  // namespace Vexa
