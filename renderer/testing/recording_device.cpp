#include "recording_device.h"

#include <cstdio>
#include <cstring>
#include <sstream>

namespace Vexa::test {

void RecordingLog::add(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(line);
}

std::vector<std::string> RecordingLog::lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

std::vector<std::string> RecordingLog::linesStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& line : lines()) {
        if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
    }
    return found;
}

void RecordingLog::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
}

uint32_t RecordingLog::nextId() {
    std::lock_guard<std::mutex> lock(mutex_);
    return nextId_++;
}

namespace {

using namespace vorne;

template <class T>
std::string ref(const T* object) {
    return object == nullptr ? std::string("none") : "#" + std::to_string(recordedId(object));
}

template <class E>
uint32_t raw(E value) {
    return static_cast<uint32_t>(value);
}

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

// Joins its arguments with single spaces.
class Line {
public:
    explicit Line(const char* name) : text_(name) {}
    template <class T>
    Line& operator<<(const T& value) {
        std::ostringstream out;
        out << ' ' << value;
        text_ += out.str();
        return *this;
    }
    const std::string& str() const { return text_; }

private:
    std::string text_;
};

struct Context {
    std::shared_ptr<RecordingLog> log;
    uint32_t add(Line& line, bool numbered) {
        uint32_t id = 0;
        if (numbered) {
            id = log->nextId();
            std::string text = line.str();
            const size_t space = text.find(' ');
            text.insert(space == std::string::npos ? text.size() : space, " #" + std::to_string(id));
            log->add(text);
        } else {
            log->add(line.str());
        }
        return id;
    }
};

template <class Base>
class Object : public Base, public Recorded {
public:
    Object(Context* context, Line line) : context_(context) { recordedId = context->add(line, true); }
    ~Object() override { context_->log->add("destroy #" + std::to_string(recordedId)); }

protected:
    void record(Line line) { context_->add(line, false); }
    Context* context_;
};

#define RECORDED_SIMPLE(Name)                             \
    class Recording##Name : public Object<Render##Name> { \
    public:                                               \
        using Object::Object;                             \
    };
RECORDED_SIMPLE(Sampler)
RECORDED_SIMPLE(PipelineLayout)
RECORDED_SIMPLE(CommandFence)
RECORDED_SIMPLE(CommandSemaphore)
RECORDED_SIMPLE(AccelerationStructure)
RECORDED_SIMPLE(BufferFormattedView)
RECORDED_SIMPLE(TextureView)
#undef RECORDED_SIMPLE

class RecordingBuffer : public Object<RenderBuffer> {
public:
    RecordingBuffer(Context* context, const RenderBufferDesc& desc)
        : Object(context, Line("create_buffer")
                              << "size" << desc.size << "heap" << raw(desc.heapType) << "flags" << hex(raw(desc.flags))),
          bytes_(desc.size) {}
    void* map(uint32_t subresource, const RenderRange*) override {
        record(Line("map") << ref(this) << subresource);
        return bytes_.data();
    }
    void unmap(uint32_t subresource, const RenderRange*) override { record(Line("unmap") << ref(this) << subresource); }
    std::unique_ptr<RenderBufferFormattedView> create_buffer_formatted_view(RenderFormat format) override {
        return std::make_unique<RecordingBufferFormattedView>(context_, Line("create_buffer_formatted_view")
                                                                            << "of" << ref(this) << "format" << raw(format));
    }
    void set_name(const std::string& name) override { record(Line("set_name") << ref(this) << name); }
    uint64_t get_device_address() const override { return 0; }

private:
    std::vector<uint8_t> bytes_;
};

class RecordingTexture : public Object<RenderTexture> {
public:
    RecordingTexture(Context* context, const RenderTextureDesc& desc)
        : Object(context, Line("create_texture")
                              << (std::to_string(raw(desc.dimension)) + "d")
                              << (std::to_string(desc.width) + "x" + std::to_string(desc.height)) << "depth" << desc.depth
                              << "mips" << desc.mipLevels << "samples" << desc.multisampling.sampleCount << "format"
                              << raw(desc.format) << "flags" << hex(raw(desc.flags))),
          width(desc.width),
          height(desc.height) {}
    std::unique_ptr<RenderTextureView> create_texture_view(const RenderTextureViewDesc& desc) override {
        return std::make_unique<RecordingTextureView>(context_, Line("create_texture_view")
                                                                    << "of" << ref(this) << "format" << raw(desc.format)
                                                                    << "dimension" << raw(desc.dimension));
    }
    void set_name(const std::string& name) override { record(Line("set_name") << ref(this) << name); }

    const uint32_t width;
    const uint32_t height;
};

class RecordingPool : public Object<RenderPool> {
public:
    using Object::Object;
    std::unique_ptr<RenderBuffer> create_buffer(const RenderBufferDesc& desc) override {
        return std::make_unique<RecordingBuffer>(context_, desc);
    }
    std::unique_ptr<RenderTexture> create_texture(const RenderTextureDesc& desc) override {
        return std::make_unique<RecordingTexture>(context_, desc);
    }
};

class RecordingDescriptorSet : public Object<RenderDescriptorSet> {
public:
    using Object::Object;
    void set_buffer(uint32_t index, const RenderBuffer* buffer, uint64_t size, const RenderBufferStructuredView* view,
                    const RenderBufferFormattedView* formattedView) override {
        record(Line("set_buffer") << ref(this) << index << ref(buffer) << "size" << size << "stride"
                                  << (view == nullptr ? 0 : view->structureByteStride) << "view" << ref(formattedView));
    }
    void set_texture(uint32_t index, const RenderTexture* texture, RenderTextureLayout layout,
                     const RenderTextureView* view) override {
        record(Line("set_texture") << ref(this) << index << ref(texture) << "layout" << raw(layout) << "view" << ref(view));
    }
    void set_sampler(uint32_t index, const RenderSampler* sampler) override {
        record(Line("set_sampler") << ref(this) << index << ref(sampler));
    }
    void set_acceleration_structure(uint32_t index, const RenderAccelerationStructure* structure) override {
        record(Line("set_acceleration_structure") << ref(this) << index << ref(structure));
    }
};

class RecordingQueryPool : public Object<RenderQueryPool> {
public:
    RecordingQueryPool(Context* context, uint32_t count)
        : Object(context, Line("create_query_pool") << count), results_(count) {}
    void query_results() override { record(Line("query_results") << ref(this)); }
    const uint64_t* get_results() const override { return results_.data(); }
    uint32_t get_count() const override { return static_cast<uint32_t>(results_.size()); }

private:
    std::vector<uint64_t> results_;
};

class RecordingFramebuffer : public Object<RenderFramebuffer> {
public:
    RecordingFramebuffer(Context* context, Line line, uint32_t width, uint32_t height)
        : Object(context, std::move(line)), width_(width), height_(height) {}
    uint32_t get_width() const override { return width_; }
    uint32_t get_height() const override { return height_; }

private:
    uint32_t width_;
    uint32_t height_;
};

class RecordingPipeline : public Object<RenderPipeline> {
public:
    using Object::Object;
    void set_name(const std::string& name) override { record(Line("set_name") << ref(this) << name); }
    RenderPipelineProgram get_program(const std::string&) const override { return {}; }
};

class RecordingShader : public Object<RenderShader> {
public:
    using Object::Object;
    void shader_reserved() override {}
};

class RecordingCommandList : public Object<RenderCommandList> {
public:
    using Object::Object;
    void begin() override { record(Line("begin") << ref(this)); }
    void end() override { record(Line("end") << ref(this)); }
    void barriers(RenderBarrierStages stages, const RenderBufferBarrier* buffers, uint32_t bufferCount,
                  const RenderTextureBarrier* textures, uint32_t textureCount) override {
        Line line("barriers");
        line << "stages" << hex(raw(stages));
        for (uint32_t i = 0; i < bufferCount; i++) line << ("buffer " + ref(buffers[i].buffer)) << raw(buffers[i].access);
        for (uint32_t i = 0; i < textureCount; i++) {
            line << ("texture " + ref(textures[i].texture)) << raw(textures[i].layout);
        }
        record(line);
    }
    void dispatch(uint32_t x, uint32_t y, uint32_t z) override { record(Line("dispatch") << x << y << z); }
    void trace_rays(uint32_t width, uint32_t height, uint32_t depth, RenderBufferReference,
                    const RenderShaderBindingGroupsInfo&) override {
        record(Line("trace_rays") << width << height << depth);
    }
    void draw_instanced(uint32_t vertices, uint32_t instances, uint32_t firstVertex, uint32_t firstInstance) override {
        record(Line("draw_instanced") << vertices << instances << firstVertex << firstInstance);
    }
    void draw_indexed_instanced(uint32_t indices, uint32_t instances, uint32_t firstIndex, int32_t baseVertex,
                                uint32_t firstInstance) override {
        record(Line("draw_indexed_instanced") << indices << instances << firstIndex << baseVertex << firstInstance);
    }
    void set_pipeline(const RenderPipeline* pipeline) override { record(Line("set_pipeline") << ref(pipeline)); }
    void set_compute_pipeline_layout(const RenderPipelineLayout* layout) override {
        record(Line("set_compute_pipeline_layout") << ref(layout));
    }
    void set_compute_push_constants(uint32_t range, const void* data, uint32_t offset, uint32_t size) override {
        record(Line("set_compute_push_constants") << range << offset << size << bytes(data, size));
    }
    void set_compute_descriptor_set(RenderDescriptorSet* set, uint32_t index) override {
        record(Line("set_compute_descriptor_set") << ref(set) << index);
    }
    void set_graphics_pipeline_layout(const RenderPipelineLayout* layout) override {
        record(Line("set_graphics_pipeline_layout") << ref(layout));
    }
    void set_graphics_push_constants(uint32_t range, const void* data, uint32_t offset, uint32_t size) override {
        record(Line("set_graphics_push_constants") << range << offset << size << bytes(data, size));
    }
    void set_graphics_descriptor_set(RenderDescriptorSet* set, uint32_t index) override {
        record(Line("set_graphics_descriptor_set") << ref(set) << index);
    }
    void set_graphics_root_descriptor(RenderBufferReference reference, uint32_t index) override {
        record(Line("set_graphics_root_descriptor") << ref(reference.ref) << reference.offset << index);
    }
    void set_raytracing_pipeline_layout(const RenderPipelineLayout* layout) override {
        record(Line("set_raytracing_pipeline_layout") << ref(layout));
    }
    void set_raytracing_push_constants(uint32_t range, const void* data, uint32_t offset, uint32_t size) override {
        record(Line("set_raytracing_push_constants") << range << offset << size << bytes(data, size));
    }
    void set_raytracing_descriptor_set(RenderDescriptorSet* set, uint32_t index) override {
        record(Line("set_raytracing_descriptor_set") << ref(set) << index);
    }
    void set_index_buffer(const RenderIndexBufferView* view) override {
        if (view == nullptr) return record(Line("set_index_buffer none"));
        record(Line("set_index_buffer") << ref(view->buffer.ref) << view->buffer.offset << view->size << raw(view->format));
    }
    void set_vertex_buffers(uint32_t startSlot, const RenderVertexBufferView* views, uint32_t count,
                            const RenderInputSlot* slots) override {
        Line line("set_vertex_buffers");
        line << startSlot << count;
        for (uint32_t i = 0; i < count; i++) {
            line << ref(views[i].buffer.ref) << views[i].buffer.offset << views[i].size;
            if (slots != nullptr) line << "slot" << slots[i].index << slots[i].stride << raw(slots[i].classification);
        }
        record(line);
    }
    void set_viewports(const RenderViewport* viewports, uint32_t count) override {
        Line line("set_viewports");
        for (uint32_t i = 0; i < count; i++) {
            line << viewports[i].x << viewports[i].y << viewports[i].width << viewports[i].height << viewports[i].minDepth
                 << viewports[i].maxDepth;
        }
        record(line);
    }
    void set_scissors(const RenderRect* rects, uint32_t count) override {
        Line line("set_scissors");
        for (uint32_t i = 0; i < count; i++) line << rects[i].left << rects[i].top << rects[i].right << rects[i].bottom;
        record(line);
    }
    void set_framebuffer(const RenderFramebuffer* framebuffer) override {
        record(Line("set_framebuffer") << ref(framebuffer));
    }
    void set_depth_bias(float bias, float clamp, float slope) override {
        record(Line("set_depth_bias") << bias << clamp << slope);
    }
    void clear_color(uint32_t attachment, RenderColor color, const RenderRect* rects, uint32_t count) override {
        Line line("clear_color");
        line << attachment << color.r << color.g << color.b << color.a;
        for (uint32_t i = 0; i < count; i++) line << rects[i].left << rects[i].top << rects[i].right << rects[i].bottom;
        record(line);
    }
    void clear_depth(bool depth, bool stencil, float value, uint32_t stencilValue, const RenderRect* rects,
                     uint32_t count) override {
        Line line("clear_depth");
        line << depth << stencil << value << stencilValue;
        for (uint32_t i = 0; i < count; i++) line << rects[i].left << rects[i].top << rects[i].right << rects[i].bottom;
        record(line);
    }
    void copy_buffer_region(RenderBufferReference dst, RenderBufferReference src, uint64_t size) override {
        record(Line("copy_buffer_region") << ref(dst.ref) << dst.offset << ref(src.ref) << src.offset << size);
    }
    void copy_texture_region(const RenderTextureCopyLocation& dst, const RenderTextureCopyLocation& src, uint32_t x,
                             uint32_t y, uint32_t z, const RenderBox* box) override {
        Line line("copy_texture_region");
        line << location(dst) << location(src) << x << y << z;
        if (box != nullptr) line << box->left << box->top << box->front << box->right << box->bottom << box->back;
        record(line);
    }
    void copy_buffer(const RenderBuffer* dst, const RenderBuffer* src) override {
        record(Line("copy_buffer") << ref(dst) << ref(src));
    }
    void copy_texture(const RenderTexture* dst, const RenderTexture* src) override {
        record(Line("copy_texture") << ref(dst) << ref(src));
    }
    void resolve_texture(const RenderTexture* dst, const RenderTexture* src) override {
        record(Line("resolve_texture") << ref(dst) << ref(src));
    }
    void resolve_texture_region(const RenderTexture* dst, uint32_t x, uint32_t y, const RenderTexture* src,
                                const RenderRect* rect, RenderResolveMode mode) override {
        Line line("resolve_texture_region");
        line << ref(dst) << x << y << ref(src);
        if (rect != nullptr) line << rect->left << rect->top << rect->right << rect->bottom;
        line << "mode" << raw(mode);
        record(line);
    }
    void build_bottom_level_as(const RenderAccelerationStructure* dst, RenderBufferReference,
                               const RenderBottomLevelASBuildInfo&) override {
        record(Line("build_bottom_level_as") << ref(dst));
    }
    void build_top_level_as(const RenderAccelerationStructure* dst, RenderBufferReference, RenderBufferReference,
                            const RenderTopLevelASBuildInfo&) override {
        record(Line("build_top_level_as") << ref(dst));
    }
    void discard_texture(const RenderTexture* texture) override { record(Line("discard_texture") << ref(texture)); }
    void reset_query_pool(const RenderQueryPool* pool, uint32_t first, uint32_t count) override {
        record(Line("reset_query_pool") << ref(pool) << first << count);
    }
    void write_timestamp(const RenderQueryPool* pool, uint32_t index) override {
        record(Line("write_timestamp") << ref(pool) << index);
    }

private:
    // Push-constant bytes as hexadecimal 32-bit words (host order).
    static std::string bytes(const void* data, uint32_t size) {
        std::string text = "[";
        for (uint32_t i = 0; data != nullptr && i + 4 <= size; i += 4) {
            uint32_t word = 0;
            std::memcpy(&word, static_cast<const uint8_t*>(data) + i, 4);
            if (i != 0) text += ' ';
            text += hex(word);
        }
        return text + "]";
    }
    static std::string location(const RenderTextureCopyLocation& at) {
        if (at.type == RenderTextureCopyType::PLACED_FOOTPRINT) {
            return "buffer " + ref(at.buffer) + " format " + std::to_string(raw(at.format)) + " " +
                   std::to_string(at.width) + "x" + std::to_string(at.height) + "x" + std::to_string(at.depth) + " row " +
                   std::to_string(at.rowWidth) + " offset " + std::to_string(at.offset);
        }
        return "texture " + ref(at.texture) + " mip " + std::to_string(at.mipLevel) + " layer " +
               std::to_string(at.arrayIndex);
    }
};

class RecordingSwapChain;

class RecordingQueue : public Object<RenderCommandQueue> {
public:
    using Object::Object;
    std::unique_ptr<RenderCommandList> create_command_list() override {
        return std::make_unique<RecordingCommandList>(context_, Line("create_command_list") << "on" << ref(this));
    }
    std::unique_ptr<RenderSwapChain> create_swap_chain(const RenderSwapChainDesc&) override {
        record(Line("create_swap_chain") << "on" << ref(this) << "refused");
        return nullptr;
    }
    void execute_command_lists(const RenderCommandList* const* lists, uint32_t count, RenderCommandSemaphore* const* waits,
                               uint32_t waitCount, RenderCommandSemaphore* const* signals, uint32_t signalCount,
                               RenderCommandFence* fence) override {
        Line line("execute_command_lists");
        line << ref(this);
        for (uint32_t i = 0; i < count; i++) line << ref(lists[i]);
        for (uint32_t i = 0; i < waitCount; i++) line << ("wait " + ref(waits[i]));
        for (uint32_t i = 0; i < signalCount; i++) line << ("signal " + ref(signals[i]));
        line << "fence" << ref(fence);
        record(line);
    }
    void wait_for_command_fence(RenderCommandFence* fence) override {
        record(Line("wait_for_command_fence") << ref(this) << ref(fence));
    }
};

class RecordingDevice : public RenderDevice {
public:
    RecordingDevice(std::shared_ptr<RecordingLog> log, const RenderDeviceCapabilities* capabilities)
        : context_{std::move(log)} {
        description_.name = "Recording";
        capabilities_.maxTextureSize = 16384;
        if (capabilities != nullptr) capabilities_ = *capabilities;
    }
    std::unique_ptr<RenderDescriptorSet> create_descriptor_set(const RenderDescriptorSetDesc& desc) override {
        Line line("create_descriptor_set");
        for (uint32_t i = 0; i < desc.descriptorRangesCount; i++) {
            const DescriptorRangeDesc& range = desc.descriptorRanges[i];
            line << ("b" + std::to_string(range.binding) + ":" + std::to_string(raw(range.type)) + "x" +
                     std::to_string(range.count));
        }
        if (desc.lastRangeIsBoundless) line << "boundless" << desc.boundlessRangeSize;
        return std::make_unique<RecordingDescriptorSet>(&context_, line);
    }
    std::unique_ptr<RenderShader> create_shader(const void*, uint64_t size, const char* entry,
                                                RenderShaderFormat format) override {
        return std::make_unique<RecordingShader>(&context_, Line("create_shader")
                                                                << size << (entry ? entry : "") << raw(format));
    }
    std::unique_ptr<RenderSampler> create_sampler(const RenderSamplerDesc& desc) override {
        return std::make_unique<RecordingSampler>(&context_, Line("create_sampler")
                                                                 << raw(desc.minFilter) << raw(desc.magFilter)
                                                                 << raw(desc.addressU) << raw(desc.addressV));
    }
    std::unique_ptr<RenderPipeline> create_compute_pipeline(const RenderComputePipelineDesc& desc) override {
        return std::make_unique<RecordingPipeline>(&context_, Line("create_compute_pipeline")
                                                                  << "layout" << ref(desc.pipelineLayout) << "shader"
                                                                  << ref(desc.computeShader));
    }
    std::unique_ptr<RenderPipeline> create_graphics_pipeline(const RenderGraphicsPipelineDesc& desc) override {
        Line line("create_graphics_pipeline");
        line << "layout" << ref(desc.pipelineLayout) << "vs" << ref(desc.vertexShader) << "ps" << ref(desc.pixelShader)
             << "samples" << desc.multisampling.sampleCount << "targets" << desc.renderTargetCount;
        for (uint32_t i = 0; i < desc.renderTargetCount; i++) line << raw(desc.renderTargetFormat[i]);
        line << "depth" << raw(desc.depthTargetFormat) << "test" << desc.depthEnabled << "write" << desc.depthWriteEnabled
             << "function" << raw(desc.depthFunction) << "coverage" << desc.alphaToCoverageEnabled << "constants"
             << desc.specConstantsCount;
        return std::make_unique<RecordingPipeline>(&context_, line);
    }
    std::unique_ptr<RenderPipeline> create_raytracing_pipeline(const RenderRaytracingPipelineDesc&,
                                                               const RenderPipeline* previous) override {
        return std::make_unique<RecordingPipeline>(&context_, Line("create_raytracing_pipeline") << ref(previous));
    }
    std::unique_ptr<RenderCommandQueue> create_command_queue(RenderCommandListType type) override {
        return std::make_unique<RecordingQueue>(&context_, Line("create_command_queue") << raw(type));
    }
    std::unique_ptr<RenderBuffer> create_buffer(const RenderBufferDesc& desc) override {
        return std::make_unique<RecordingBuffer>(&context_, desc);
    }
    std::unique_ptr<RenderTexture> create_texture(const RenderTextureDesc& desc) override {
        return std::make_unique<RecordingTexture>(&context_, desc);
    }
    std::unique_ptr<RenderAccelerationStructure> create_acceleration_structure(
        const RenderAccelerationStructureDesc& desc) override {
        return std::make_unique<RecordingAccelerationStructure>(&context_, Line("create_acceleration_structure")
                                                                               << raw(desc.type) << desc.size);
    }
    std::unique_ptr<RenderPool> create_pool(const RenderPoolDesc& desc) override {
        return std::make_unique<RecordingPool>(
            &context_, Line("create_pool") << raw(desc.heapType) << desc.minBlockCount << desc.maxBlockCount);
    }
    std::unique_ptr<RenderPipelineLayout> create_pipeline_layout(const RenderPipelineLayoutDesc& desc) override {
        return std::make_unique<RecordingPipelineLayout>(&context_, Line("create_pipeline_layout")
                                                                        << "sets" << desc.descriptorSetDescsCount << "push"
                                                                        << desc.pushConstantRangesCount);
    }
    std::unique_ptr<RenderCommandFence> create_command_fence() override {
        return std::make_unique<RecordingCommandFence>(&context_, Line("create_command_fence"));
    }
    std::unique_ptr<RenderCommandSemaphore> create_command_semaphore() override {
        return std::make_unique<RecordingCommandSemaphore>(&context_, Line("create_command_semaphore"));
    }
    std::unique_ptr<RenderFramebuffer> create_framebuffer(const RenderFramebufferDesc& desc) override {
        Line line("create_framebuffer");
        const RenderTexture* sized = desc.colorAttachmentsCount != 0 ? desc.colorAttachments[0] : desc.depthAttachment;
        const auto* texture = dynamic_cast<const RecordingTexture*>(sized);
        const uint32_t width = texture == nullptr ? 0 : texture->width;
        const uint32_t height = texture == nullptr ? 0 : texture->height;
        for (uint32_t i = 0; i < desc.colorAttachmentsCount; i++) line << ("color " + ref(desc.colorAttachments[i]));
        if (desc.depthAttachment != nullptr) line << ("depth " + ref(desc.depthAttachment));
        line << "readonly" << desc.depthAttachmentReadOnly;
        return std::make_unique<RecordingFramebuffer>(&context_, line, width, height);
    }
    std::unique_ptr<RenderQueryPool> create_query_pool(uint32_t count) override {
        return std::make_unique<RecordingQueryPool>(&context_, count);
    }
    void set_bottom_level_as_build_info(RenderBottomLevelASBuildInfo&, const RenderBottomLevelASMesh*, uint32_t, bool,
                                        bool) override {}
    void set_top_level_as_build_info(RenderTopLevelASBuildInfo&, const RenderTopLevelASInstance*, uint32_t, bool,
                                     bool) override {}
    void set_shader_binding_table_info(RenderShaderBindingTableInfo&, const RenderShaderBindingGroups&,
                                       const RenderPipeline*, RenderDescriptorSet**) override {}
    const RenderDeviceCapabilities& get_capabilities() const override { return capabilities_; }
    const RenderDeviceDescription& get_description() const override { return description_; }
    uint32_t get_format_query(RenderFormat) const override { return 0x1; }
    uint64_t query_reserved_a() const override { return 0; }
    uint64_t query_reserved_b() const override { return 0; }

private:
    Context context_;
    RenderDeviceCapabilities capabilities_;
    RenderDeviceDescription description_;
};

}  // namespace

std::unique_ptr<vorne::RenderDevice> makeRecordingDevice(std::shared_ptr<RecordingLog> log,
                                                         const vorne::RenderDeviceCapabilities* capabilities) {
    return std::make_unique<RecordingDevice>(std::move(log), capabilities);
}

}  // namespace Vexa::test
