#include "shader_cache.h"

#include "shader_library.h"
#include "thread_utilities.h"

namespace Vexa {

namespace {

class ProgramShaderBuilder final : public RasterShaderBuilder {
public:
    std::unique_ptr<RasterUbershader> createUbershader(vorne::RenderDevice* device, vorne::RenderShaderFormat format,
                                                       const Multisampling& multisampling, ShaderLibrary* library,
                                                       uint32_t threadCount) override {
        return std::make_unique<RasterUbershader>(device, format, multisampling, library, threadCount);
    }
    void parseSpirvTemplates(SpirvTemplates& templates) override { loadRasterTemplates(templates); }
    std::unique_ptr<SpecializedRasterShader> buildSpecialized(vorne::RenderDevice* device,
                                                              const ShaderDescription& description,
                                                              const RasterUbershader& ubershader,
                                                              vorne::RenderShaderFormat format,
                                                              const Multisampling& multisampling,
                                                              DxcShaderCompiler& compiler,
                                                              const SpirvTemplates& templates) override {
        return SpecializedRasterShader::build(device, description, ubershader.pipelineLayout.get(), format, multisampling,
                                              compiler, templates);
    }
};

}  // namespace

RasterShaderBuilder& defaultRasterShaderBuilder() {
    static ProgramShaderBuilder builder;
    return builder;
}

std::pair<uint32_t, uint32_t> ShaderCache::threadCounts(uint32_t hardwareThreads) {
    const uint32_t h = hardwareThreads == 0 ? 1 : hardwareThreads;
    return {h > 1 ? h / 2 : 1, h < 4 ? 1 : h - 2};
}

ShaderCache::ShaderCache(uint32_t threadCount, uint32_t ubershaderThreadCount, RasterShaderBuilder& builder)
    : builder_(builder),
      threadCount_(threadCount),
      ubershaderThreadCount_(ubershaderThreadCount),
      compiler_(std::make_unique<DxcShaderCompiler>()) {
    busyCount_ = int32_t(threadCount);
    for (uint32_t i = 0; i < threadCount; i++) {
        auto thread = std::make_unique<ShaderCompilerThread>();
        thread->cache = this;
        // Set before the thread exists: a destructor that runs before the thread
        // gets going must not have its stop undone by it.
        thread->running = true;
        ShaderCompilerThread* raw = thread.get();
        threads_.push_back(std::move(thread));
        raw->thread = std::thread(&ShaderCache::threadLoop, this, raw);
    }
}

ShaderCache::~ShaderCache() {
    for (const auto& thread : threads_) {
        {
            std::lock_guard lock(queueMutex_);
            thread->running = false;
        }
        queueCondition_.notify_all();
        if (thread->thread.joinable()) thread->thread.join();
    }
    compiler_.reset();
    compiled_.clear();
    submitted_.clear();
    queue_.clear();
    for (auto slot = templates_.rbegin(); slot != templates_.rend(); ++slot) slot->reset();
    ubershader_.reset();
}

void ShaderCache::setup(vorne::RenderDevice* device, vorne::RenderShaderFormat format, ShaderLibrary* library,
                        const Multisampling& multisampling) {
    // The compiler threads read these only for queued work, which the queue's
    // lock orders after this call.
    std::lock_guard lock(queueMutex_);
    device_ = device;
    format_ = format;
    multisampling_ = multisampling;
    ubershader_ = builder_.createUbershader(device, format, multisampling, library, ubershaderThreadCount_);
    usesHDR_ = library != nullptr && library->usesHDR;
    if (format == vorne::RenderShaderFormat::SPIRV) builder_.parseSpirvTemplates(templates_);
}

void ShaderCache::submitShaderDescription(const ShaderDescription& description) {
    const uint64_t hash = description.hash();
    {
        std::lock_guard lock(submittedMutex_);
        bool& submitted = submitted_[hash];
        if (submitted) return;
        submitted = true;
    }
    {
        std::lock_guard lock(queueMutex_);
        queue_.push_back(description);
    }
    queueCondition_.notify_all();
}

SpecializedRasterShader* ShaderCache::findSpecializedShader(const ShaderDescription& description) {
    const uint64_t hash = description.hash();
    std::lock_guard lock(compiledMutex_);
    const auto found = compiled_.find(hash);
    return found == compiled_.end() ? nullptr : found->second.get();
}

uint32_t ShaderCache::compiledShaderCount() {
    std::lock_guard lock(compiledMutex_);
    return uint32_t(compiled_.size());
}

void ShaderCache::waitForIdle() {
    std::unique_lock lock(queueMutex_);
    queue_.clear();
    // The compiler threads signal when the last of them stops working.
    idleCondition_.wait(lock, [this] { return busyCount_ <= 0; });
}

void ShaderCache::clear() {
    {
        std::lock_guard lock(compiledMutex_);
        compiled_.clear();
    }
    std::lock_guard lock(submittedMutex_);
    submitted_.clear();
}

void ShaderCache::stopUbershaderThreads() {
    if (ubershader_ != nullptr) ubershader_->stopThreads();
}

void ShaderCache::threadLoop(ShaderCompilerThread* thread) {
    setCurrentThreadName("Vexa Shader");
    setCurrentThreadPriority(0);
    while (true) {
        std::unique_lock lock(queueMutex_);
        if (--busyCount_ <= 0) idleCondition_.notify_all();
        queueCondition_.wait(lock, [&] { return !thread->running || !queue_.empty(); });
        busyCount_++;
        if (!thread->running) break;
        const ShaderDescription description = queue_.front();
        queue_.pop_front();
        vorne::RenderDevice* device = device_;
        const vorne::RenderShaderFormat format = format_;
        const Multisampling multisampling = multisampling_;
        const RasterUbershader* ubershader = ubershader_.get();
        lock.unlock();
        if (ubershader == nullptr) continue;  // submitted before setup: nothing to build with
        std::unique_ptr<SpecializedRasterShader> shader =
            builder_.buildSpecialized(device, description, *ubershader, format, multisampling, *compiler_, templates_);
        if (shader == nullptr) continue;
        std::lock_guard compiledLock(compiledMutex_);
        compiled_[description.hash()] = std::move(shader);
    }
}

}  // namespace Vexa
