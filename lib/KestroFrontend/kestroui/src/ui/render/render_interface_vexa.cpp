#include "kestroui/ui/render/render_interface_vexa.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <string_view>

#include "render_interface_vexa_impl.h"
#include "ui_frag.h"
#include "ui_vert.h"
#include "uicore/image_loading.h"

namespace kestroui {

namespace {

std::atomic<uint32_t> g_sample_count_override{0};

constexpr vorne::RenderFormat kTargetFormat = vorne::RenderFormat::B8G8R8A8_UNORM;
constexpr uint32_t kVertexSize = sizeof(Rml::Vertex);
static_assert(sizeof(Rml::Vertex) == 20, "the vertex layout below is RmlUi's 20-byte vertex");
constexpr uint32_t kPushConstantsSize = 72;
constexpr uint32_t kInitialVertexBytes = 10240;
constexpr uint32_t kInitialIndexBytes = 4096;

struct PushConstants {
    float transform[16];
    float translation[2];
};
static_assert(sizeof(PushConstants) == kPushConstantsSize);

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Row-vector convention: out = a then b.
void multiply(const float* a, const float* b, float* out) {
    for (int row = 0; row < 4; row++) {
        for (int column = 0; column < 4; column++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++) sum += a[row * 4 + k] * b[k * 4 + column];
            out[row * 4 + column] = sum;
        }
    }
}

std::unique_ptr<vorne::RenderBuffer> make_upload_buffer(vorne::RenderDevice& device, uint64_t size,
                                                        vorne::RenderBufferFlags usage) {
    vorne::RenderBufferDesc desc;
    desc.size = size;
    desc.heapType = vorne::RenderHeapType::UPLOAD;
    desc.flags = usage;
    return device.create_buffer(desc);
}

vorne::RenderTextureDesc target_desc(uint32_t width, uint32_t height, uint32_t samples) {
    vorne::RenderTextureDesc desc;
    desc.dimension = vorne::RenderTextureDimension::TEXTURE_2D;
    desc.width = width;
    desc.height = height;
    desc.multisampling.sampleCount = samples;
    desc.format = kTargetFormat;
    desc.flags = vorne::RenderTextureFlags::RENDER_TARGET;
    return desc;
}

bool is_png(const std::vector<char>& bytes) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature, 8) == 0;
}

}  // namespace

void set_ui_sample_count_override(uint32_t samples) { g_sample_count_override = samples; }

RmlRenderInterface_Vexa_impl::RmlRenderInterface_Vexa_impl(vorne::RenderInterface* layer_interface_,
                                                           vorne::RenderDevice* device_)
    : layer_interface(layer_interface_), device(device_), image_queue(1024) {
    std::memcpy(projection, kIdentity, sizeof(projection));
    std::memcpy(transform, kIdentity, sizeof(transform));
    std::memcpy(mvp, kIdentity, sizeof(mvp));
    input_slot = {0, kVertexSize, vorne::RenderInputSlotClassification::PER_VERTEX_DATA};

    const uint32_t supported = device->get_format_query(kTargetFormat);
    const uint32_t wanted = g_sample_count_override != 0 ? g_sample_count_override.load() : 8;
    multisampling.sampleCount = (supported & wanted) != 0 && wanted > 1 ? wanted : 1;

    vertex_buffer.capacity = kInitialVertexBytes;
    vertex_buffer.usage = vorne::RenderBufferFlags::VERTEX;
    vertex_buffer.buffer = make_upload_buffer(*device, vertex_buffer.capacity, vertex_buffer.usage);
    index_buffer.capacity = kInitialIndexBytes;
    index_buffer.usage = vorne::RenderBufferFlags::INDEX;
    index_buffer.buffer = make_upload_buffer(*device, index_buffer.capacity, index_buffer.usage);

    vorne::RenderSamplerDesc samplerDesc;
    samplerDesc.minFilter = vorne::RenderFilter::LINEAR;
    samplerDesc.magFilter = vorne::RenderFilter::LINEAR;
    samplerDesc.mipmapMode = vorne::RenderMipmapMode::LINEAR;
    samplerDesc.addressU = samplerDesc.addressV = samplerDesc.addressW = vorne::RenderTextureAddressMode::CLAMP;
    samplerDesc.mipLODBias = -0.5f;
    samplerDesc.maxAnisotropy = 16;
    samplerDesc.anisotropyEnabled = false;
    samplerDesc.comparisonEnabled = false;
    samplerDesc.borderColor = vorne::RenderBorderColor::OPAQUE_BLACK;
    samplerDesc.minLOD = 0.0f;
    samplerDesc.maxLOD = std::numeric_limits<float>::max();
    sampler = device->create_sampler(samplerDesc);

    // Only the SPIR-V form of the shaders exists: there is no DXIL back end here.
    if (layer_interface != nullptr && layer_interface->get_capabilities().shaderFormat == vorne::RenderShaderFormat::SPIRV) {
        vertex_shader = device->create_shader(k_ui_vert, sizeof(k_ui_vert), "VSMain", vorne::RenderShaderFormat::SPIRV);
        pixel_shader = device->create_shader(k_ui_frag, sizeof(k_ui_frag), "PSMain", vorne::RenderShaderFormat::SPIRV);
    }

    vorne::DescriptorSetComposer samplerComposer;
    const vorne::RenderSampler* samplers[] = {sampler.get()};
    samplerComposer.add_immutable_sampler(1, samplers, 1);
    samplerComposer.end();
    sampler_set = device->create_descriptor_set(samplerComposer.setDesc);

    texture_descriptor_index = texture_set_layout.add_range(vorne::RenderDescriptorRangeType::TEXTURE, 1, 2);
    texture_set_layout.end();

    vorne::PipelineLayoutBuilder layoutBuilder;
    layoutBuilder.begin(false, true);
    layoutBuilder.add_push_constant(0, 0, 0, kPushConstantsSize, vorne::RenderShaderStageFlags::VERTEX);
    layoutBuilder.add_descriptor_set(samplerComposer.setDesc);
    layoutBuilder.add_descriptor_set(texture_set_layout.setDesc);
    layoutBuilder.end();
    pipeline_layout = device->create_pipeline_layout(layoutBuilder.layoutDesc);

    vorne::RenderInputElement elements[3];
    elements[0] = {"POSITION", 0, 0, vorne::RenderFormat::R32G32_FLOAT, 0, 0};
    elements[1] = {"COLOR", 0, 1, vorne::RenderFormat::R8G8B8A8_UNORM, 0, 8};
    elements[2] = {"TEXCOORD", 0, 2, vorne::RenderFormat::R32G32_FLOAT, 0, 12};
    vorne::RenderGraphicsPipelineDesc pipelineDesc;
    pipelineDesc.pipelineLayout = pipeline_layout.get();
    pipelineDesc.vertexShader = vertex_shader.get();
    pipelineDesc.pixelShader = pixel_shader.get();
    pipelineDesc.depthEnabled = false;
    pipelineDesc.depthWriteEnabled = false;
    pipelineDesc.stencilEnabled = false;
    pipelineDesc.primitiveTopology = vorne::RenderPrimitiveTopology::TRIANGLE_LIST;
    pipelineDesc.cullMode = vorne::RenderCullMode::NONE;
    pipelineDesc.renderTargetFormat[0] = kTargetFormat;
    pipelineDesc.renderTargetCount = 1;
    vorne::RenderBlendDesc& blend = pipelineDesc.renderTargetBlend[0];
    blend.blendEnabled = true;
    blend.srcBlend = vorne::RenderBlend::SRC_ALPHA;
    blend.dstBlend = vorne::RenderBlend::INV_SRC_ALPHA;
    blend.blendOp = vorne::RenderBlendOperation::ADD;
    blend.srcBlendAlpha = vorne::RenderBlend::ONE;
    blend.dstBlendAlpha = vorne::RenderBlend::INV_SRC_ALPHA;
    blend.blendOpAlpha = vorne::RenderBlendOperation::ADD;
    blend.renderTargetWriteMask = vorne::RenderColorWriteEnable::ALL;
    pipelineDesc.inputSlots = &input_slot;
    pipelineDesc.inputSlotsCount = 1;
    pipelineDesc.inputElements = elements;
    pipelineDesc.inputElementsCount = 3;
    if (vertex_shader != nullptr && pixel_shader != nullptr) {
        pipeline = device->create_graphics_pipeline(pipelineDesc);
    }

    if (multisampling.sampleCount > 1) {
        pipelineDesc.multisampling = multisampling;
        if (vertex_shader != nullptr && pixel_shader != nullptr) {
            msaa_pipeline = device->create_graphics_pipeline(pipelineDesc);
        }
        // The resolved UI holds colours already weighted by their alpha (it was
        // blended over transparent black), so it goes over the frame unweighted;
        // weighting it again would darken every translucent pixel.
        pipelineDesc.multisampling = vorne::RenderMultisampling();
        blend.srcBlend = vorne::RenderBlend::ONE;
        if (vertex_shader != nullptr && pixel_shader != nullptr) {
            composite_pipeline = device->create_graphics_pipeline(pipelineDesc);
        }
        composite_vertices = make_upload_buffer(*device, composite_vertices_size, vorne::RenderBufferFlags::VERTEX);
        const Rml::Colourb white(255, 255, 255, 255);
        const Rml::Vertex triangle[3] = {
            {{-1.0f, 1.0f}, white, {0.0f, 0.0f}},
            {{-1.0f, -3.0f}, white, {0.0f, 2.0f}},
            {{3.0f, 1.0f}, white, {2.0f, 0.0f}},
        };
        if (void* mapped = composite_vertices != nullptr ? composite_vertices->map() : nullptr) {
            std::memcpy(mapped, triangle, sizeof(triangle));
            composite_vertices->unmap();
        }
    }

    copy_queue = device->create_command_queue(vorne::RenderCommandListType::COPY);
    if (copy_queue != nullptr) copy_command_list = copy_queue->create_command_list();
    copy_fence = device->create_command_fence();

    if (vertex_buffer.buffer == nullptr || index_buffer.buffer == nullptr) report_missing("geometry buffer");
    if (sampler == nullptr || sampler_set == nullptr || pipeline_layout == nullptr) report_missing("sampler or layout");
    if (vertex_shader == nullptr || pixel_shader == nullptr) report_missing("shader");
    if (pipeline == nullptr ||
        (multisampling.sampleCount > 1 && (msaa_pipeline == nullptr || composite_pipeline == nullptr))) {
        report_missing("pipeline");
    }
    if (multisampling.sampleCount > 1 && composite_vertices == nullptr) report_missing("composite buffer");
    if (copy_queue == nullptr || copy_command_list == nullptr || copy_fence == nullptr) report_missing("copy queue");
    broken = !reported.empty();
}

RmlRenderInterface_Vexa_impl::~RmlRenderInterface_Vexa_impl() {
    for (DynamicBuffer* dynamic : {&vertex_buffer, &index_buffer}) {
        if (dynamic->mapped != nullptr && dynamic->buffer != nullptr) dynamic->buffer->unmap();
        dynamic->mapped = nullptr;
    }
    // Views and sets before the textures they show, everything before the layouts.
    garbage.clear();
    textures.clear();
    composite_set.reset();
    msaa_framebuffer.reset();
}

void RmlRenderInterface_Vexa_impl::report_missing(const char* what) {
    if (std::find(reported.begin(), reported.end(), std::string_view(what)) == reported.end()) {
        reported.emplace_back(what);
        Rml::Log::Message(Rml::Log::LT_ERROR, "The UI renderer got no %s from the device; the UI is not drawn.", what);
    }
    frame_broken = true;
}

void RmlRenderInterface_Vexa_impl::update_mvp() { multiply(transform, projection, mvp); }

void RmlRenderInterface_Vexa_impl::free_completed_garbage() {
    // Frame n's commands have completed once kUiFramesInFlight later frames were started.
    std::erase_if(garbage, [&](const Retired& retired) { return retired.last_frame + kUiFramesInFlight < frame_number; });
}

void RmlRenderInterface_Vexa_impl::create_targets() {
    // The old targets may still be read by frames in flight.
    if (msaa_target != nullptr || resolve_target != nullptr) {
        Retired old;
        old.last_frame = frame_number - 1;
        old.texture = std::move(msaa_target);
        old.framebuffer = std::move(msaa_framebuffer);
        old.descriptor_set = std::move(composite_set);
        garbage.push_back(std::move(old));
        Retired oldResolve;
        oldResolve.last_frame = frame_number - 1;
        oldResolve.texture = std::move(resolve_target);
        garbage.push_back(std::move(oldResolve));
    }

    resolve_target = device->create_texture(target_desc(width, height, 1));
    msaa_target = device->create_texture(target_desc(width, height, multisampling.sampleCount));
    if (resolve_target == nullptr || msaa_target == nullptr) {
        report_missing("multisampled target");
        return;
    }
    vorne::RenderFramebufferDesc framebufferDesc;
    const vorne::RenderTexture* attachment = msaa_target.get();
    framebufferDesc.colorAttachments = &attachment;
    framebufferDesc.colorAttachmentsCount = 1;
    msaa_framebuffer = device->create_framebuffer(framebufferDesc);
    composite_set = device->create_descriptor_set(texture_set_layout.setDesc);
    if (msaa_framebuffer == nullptr || composite_set == nullptr) {
        report_missing("multisampled target");
        return;
    }
    composite_set->set_texture(texture_descriptor_index, resolve_target.get(), vorne::RenderTextureLayout::SHADER_READ);
}

void RmlRenderInterface_Vexa_impl::start(vorne::RenderCommandList* list, int frame_width, int frame_height) {
    command_list = list;
    frame_number++;
    frame_broken = broken;
    const uint32_t newWidth = static_cast<uint32_t>(std::max(frame_width, 1));
    const uint32_t newHeight = static_cast<uint32_t>(std::max(frame_height, 1));
    const bool resized = newWidth != width || newHeight != height || msaa_target == nullptr;
    width = newWidth;
    height = newHeight;
    free_completed_garbage();
    if (frame_broken || list == nullptr) {
        frame_broken = true;
        return;
    }
    const bool multisampled = multisampling.sampleCount > 1;
    if (multisampled && resized) create_targets();
    if (frame_broken) return;
    list->set_pipeline(multisampled ? msaa_pipeline.get() : pipeline.get());
    list->set_graphics_pipeline_layout(pipeline_layout.get());
    list->set_graphics_descriptor_set(sampler_set.get(), 0);

    const float projectionRows[16] = {
        2.0f / float(width), 0, 0, 0, 0, -2.0f / float(height), 0, 0, 0, 0, 0.0001f, 0, -1.0f, 1.0f, 0, 1.0f};
    std::memcpy(projection, projectionRows, sizeof(projection));
    update_mvp();

    for (DynamicBuffer* dynamic : {&vertex_buffer, &index_buffer}) {
        dynamic->used = 0;
        if (dynamic->mapped == nullptr) dynamic->mapped = dynamic->buffer->map();
        if (dynamic->mapped == nullptr) report_missing("mapped geometry buffer");
    }

    if (multisampled && !frame_broken) {
        const vorne::RenderTextureBarrier toTarget = {msaa_target.get(), vorne::RenderTextureLayout::COLOR_WRITE};
        list->barriers(vorne::RenderBarrierStages::GRAPHICS, nullptr, 0, &toTarget, 1);
        list->set_framebuffer(msaa_framebuffer.get());
        list->clear_color(0, {0.0f, 0.0f, 0.0f, 0.0f});
    }
}

void RmlRenderInterface_Vexa_impl::end(vorne::RenderCommandList* list, vorne::RenderFramebuffer* framebuffer) {
    if (!frame_broken && list != nullptr && multisampling.sampleCount > 1) {
        const vorne::RenderTextureBarrier toResolve[2] = {{msaa_target.get(), vorne::RenderTextureLayout::RESOLVE_SOURCE},
                                                          {resolve_target.get(), vorne::RenderTextureLayout::RESOLVE_DEST}};
        list->barriers(vorne::RenderBarrierStages::COPY, nullptr, 0, toResolve, 2);
        list->resolve_texture(resolve_target.get(), msaa_target.get());
        const vorne::RenderTextureBarrier toRead = {resolve_target.get(), vorne::RenderTextureLayout::SHADER_READ};
        list->barriers(vorne::RenderBarrierStages::GRAPHICS, nullptr, 0, &toRead, 1);

        list->set_framebuffer(framebuffer);
        list->set_pipeline(composite_pipeline.get());
        list->set_graphics_pipeline_layout(pipeline_layout.get());
        list->set_graphics_descriptor_set(sampler_set.get(), 0);
        list->set_graphics_descriptor_set(composite_set.get(), 1);
        // A frame without UI geometry set no viewport yet.
        const vorne::RenderViewport viewport = {0.0f, 0.0f, float(width), float(height), 0.0f, 1.0f};
        list->set_viewports(&viewport, 1);
        const vorne::RenderRect scissor = {0, 0, int32_t(width), int32_t(height)};
        list->set_scissors(&scissor, 1);
        const vorne::RenderVertexBufferView view = {{composite_vertices.get(), 0}, composite_vertices_size};
        list->set_vertex_buffers(0, &view, 1, &input_slot);
        PushConstants constants = {};
        std::memcpy(constants.transform, kIdentity, sizeof(kIdentity));
        list->set_graphics_push_constants(0, &constants, 0, kPushConstantsSize);
        list->draw_instanced(3, 1, 0, 0);
    }
    for (DynamicBuffer* dynamic : {&vertex_buffer, &index_buffer}) {
        if (dynamic->mapped != nullptr && dynamic->buffer != nullptr) dynamic->buffer->unmap();
        dynamic->mapped = nullptr;
    }
    command_list = nullptr;
}

void RmlRenderInterface_Vexa_impl::retire(DynamicBuffer& dynamic, uint32_t new_capacity) {
    if (dynamic.mapped != nullptr && dynamic.buffer != nullptr) dynamic.buffer->unmap();
    dynamic.mapped = nullptr;
    Retired old;
    old.last_frame = frame_number;
    old.buffer = std::move(dynamic.buffer);
    garbage.push_back(std::move(old));
    dynamic.buffer = make_upload_buffer(*device, new_capacity, dynamic.usage);
    dynamic.capacity = new_capacity;
    dynamic.used = 0;
    if (dynamic.buffer != nullptr) dynamic.mapped = dynamic.buffer->map();
}

bool RmlRenderInterface_Vexa_impl::reserve(DynamicBuffer& dynamic, uint32_t size, uint32_t& offset) {
    if (uint64_t(dynamic.used) + size > dynamic.capacity) {
        const uint64_t grown = (uint64_t(dynamic.used) + size) * 3 / 2;
        if (grown > UINT32_MAX) return false;
        retire(dynamic, static_cast<uint32_t>(grown));
    }
    if (dynamic.mapped == nullptr) {
        report_missing("geometry buffer");
        return false;
    }
    offset = dynamic.used;
    dynamic.used += size;
    return true;
}

void RmlRenderInterface_Vexa_impl::RenderGeometry(Rml::Vertex* vertices, int num_vertices, int* indices, int num_indices,
                                                  Rml::TextureHandle texture, const Rml::Vector2f& translation) {
    if (command_list == nullptr || frame_broken || num_vertices <= 0 || num_indices <= 0) return;
    if (textures.find(texture) == textures.end() && texture <= 1) {
        const uint32_t pixel = texture == 0 ? 0xFFFFFFFFu : 0u;
        upload_texture(texture, reinterpret_cast<const uint8_t*>(&pixel), 1, 1);
    }
    auto entry = textures.find(texture);
    // A released or never issued handle draws as the transparent texture.
    if (entry == textures.end()) {
        if (textures.find(1) == textures.end()) {
            const uint32_t clear = 0;
            upload_texture(1, reinterpret_cast<const uint8_t*>(&clear), 1, 1);
        }
        entry = textures.find(1);
        if (entry == textures.end()) return;
    }

    const uint32_t vertexBytes = uint32_t(num_vertices) * kVertexSize;
    const uint32_t indexBytes = uint32_t(num_indices) * 4u;
    uint32_t vertexOffset = 0, indexOffset = 0;
    if (!reserve(vertex_buffer, vertexBytes, vertexOffset) || !reserve(index_buffer, indexBytes, indexOffset)) {
        return;
    }
    std::memcpy(static_cast<uint8_t*>(vertex_buffer.mapped) + vertexOffset, vertices, vertexBytes);
    std::memcpy(static_cast<uint8_t*>(index_buffer.mapped) + indexOffset, indices, indexBytes);

    vorne::RenderCommandList& list = *command_list;
    const vorne::RenderViewport viewport = {0.0f, 0.0f, float(width), float(height), 0.0f, 1.0f};
    list.set_viewports(&viewport, 1);
    vorne::RenderRect scissor = {0, 0, int32_t(width), int32_t(height)};
    if (scissor_enabled == 1) {
        // Vulkan takes no rectangle reaching outside the frame or turned inside out.
        scissor.left = std::clamp(scissor_x, 0, int(width));
        scissor.top = std::clamp(scissor_y, 0, int(height));
        scissor.right = std::clamp(scissor_x + std::max(scissor_width, 0), scissor.left, int(width));
        scissor.bottom = std::clamp(scissor_y + std::max(scissor_height, 0), scissor.top, int(height));
    }
    list.set_scissors(&scissor, 1);
    const vorne::RenderIndexBufferView indexView = {
        {index_buffer.buffer.get(), indexOffset}, indexBytes, vorne::RenderFormat::R32_UINT};
    list.set_index_buffer(&indexView);
    const vorne::RenderVertexBufferView vertexView = {{vertex_buffer.buffer.get(), vertexOffset}, vertexBytes};
    list.set_vertex_buffers(0, &vertexView, 1, &input_slot);

    TextureEntry& shown = entry->second;
    if (!shown.ready) {
        const vorne::RenderTextureBarrier toRead = {shown.texture.get(), vorne::RenderTextureLayout::SHADER_READ};
        list.barriers(vorne::RenderBarrierStages::GRAPHICS, nullptr, 0, &toRead, 1);
        shown.ready = true;
    }
    list.set_graphics_descriptor_set(shown.descriptor_set.get(), 1);

    PushConstants constants;
    std::memcpy(constants.transform, mvp, sizeof(mvp));
    constants.translation[0] = translation.x;
    constants.translation[1] = translation.y;
    list.set_graphics_push_constants(0, &constants, 0, kPushConstantsSize);
    list.draw_indexed_instanced(uint32_t(num_indices), 1, 0, 0, 0);
}

void RmlRenderInterface_Vexa_impl::EnableScissorRegion(bool enable) { scissor_enabled = enable ? 1 : 0; }

void RmlRenderInterface_Vexa_impl::SetScissorRegion(int x, int y, int region_width, int region_height) {
    scissor_x = x;
    scissor_y = y;
    scissor_width = region_width;
    scissor_height = region_height;
}

void RmlRenderInterface_Vexa_impl::SetTransform(const Rml::Matrix4f* matrix) {
    std::memcpy(transform, matrix != nullptr ? matrix->data() : kIdentity, sizeof(transform));
    update_mvp();
}

bool RmlRenderInterface_Vexa_impl::upload_texture(Rml::TextureHandle handle, const uint8_t* pixels, uint32_t texture_width,
                                                  uint32_t texture_height) {
    if (broken) return false;
    vorne::RenderTextureDesc desc;
    desc.dimension = vorne::RenderTextureDimension::TEXTURE_2D;
    desc.width = texture_width;
    desc.height = texture_height;
    desc.format = vorne::RenderFormat::R8G8B8A8_UNORM;
    std::unique_ptr<vorne::RenderTexture> texture = device->create_texture(desc);
    if (texture == nullptr) return false;

    const uint64_t rowBytes = uint64_t(texture_width) * 4;
    const uint64_t pitch = (rowBytes + 255) / 256 * 256;
    const uint64_t needed = pitch * texture_height;
    if (needed > UINT32_MAX / 2) return false;
    if (upload_buffer_size < needed) {
        upload_buffer_size = static_cast<uint32_t>(needed * 3 / 2);
        upload_buffer = make_upload_buffer(*device, upload_buffer_size, vorne::RenderBufferFlags::NONE);
    }
    uint8_t* mapped = upload_buffer != nullptr ? static_cast<uint8_t*>(upload_buffer->map()) : nullptr;
    if (mapped == nullptr) {
        upload_buffer_size = 0;
        report_missing("upload buffer");
        return false;
    }
    if (pitch == rowBytes) {
        std::memcpy(mapped, pixels, needed);
    } else {
        for (uint32_t row = 0; row < texture_height; row++) {
            std::memcpy(mapped + pitch * row, pixels + rowBytes * row, rowBytes);
        }
    }
    upload_buffer->unmap();

    copy_command_list->begin();
    const vorne::RenderTextureBarrier toCopy = {texture.get(), vorne::RenderTextureLayout::COPY_DEST};
    copy_command_list->barriers(vorne::RenderBarrierStages::COPY, nullptr, 0, &toCopy, 1);
    vorne::RenderTextureCopyLocation destination;
    destination.texture = texture.get();
    destination.type = vorne::RenderTextureCopyType::SUBRESOURCE;
    vorne::RenderTextureCopyLocation source;
    source.buffer = upload_buffer.get();
    source.type = vorne::RenderTextureCopyType::PLACED_FOOTPRINT;
    source.format = vorne::RenderFormat::R8G8B8A8_UNORM;
    source.width = texture_width;
    source.height = texture_height;
    source.depth = 1;
    source.rowWidth = static_cast<uint32_t>(pitch / 4);
    source.offset = 0;
    copy_command_list->copy_texture_region(destination, source);
    copy_command_list->end();
    const vorne::RenderCommandList* lists[] = {copy_command_list.get()};
    copy_queue->execute_command_lists(lists, 1, nullptr, 0, nullptr, 0, copy_fence.get());
    copy_queue->wait_for_command_fence(copy_fence.get());

    TextureEntry entry;
    entry.descriptor_set = device->create_descriptor_set(texture_set_layout.setDesc);
    if (entry.descriptor_set == nullptr) {
        report_missing("texture descriptor set");
        return false;
    }
    entry.descriptor_set->set_texture(texture_descriptor_index, texture.get(), vorne::RenderTextureLayout::SHADER_READ);
    entry.texture = std::move(texture);
    entry.ready = false;
    textures[handle] = std::move(entry);
    return true;
}

bool RmlRenderInterface_Vexa_impl::GenerateTexture(Rml::TextureHandle& texture_handle, const Rml::byte* source,
                                                   const Rml::Vector2i& source_dimensions) {
    if (source_dimensions.x <= 0 || source_dimensions.y <= 0 || source == nullptr) {
        texture_handle = 0;
        return true;
    }
    texture_handle = next_texture_handle++;
    return upload_texture(texture_handle, source, uint32_t(source_dimensions.x), uint32_t(source_dimensions.y));
}

bool RmlRenderInterface_Vexa_impl::LoadTexture(Rml::TextureHandle& texture_handle, Rml::Vector2i& texture_dimensions,
                                               const Rml::String& source) {
    NamedImage queued;
    while (image_queue.try_dequeue(queued)) {
        std::string name = queued.name;
        images.try_emplace(std::move(name), std::move(queued));
    }
    auto found = images.find(source);
    if (found == images.end()) {
        texture_handle = 1;
        texture_dimensions = {1, 1};
        return true;
    }
    // PNG is the one encoding decoded here; anything else (DDS among them) is not an image.
    const std::vector<char>& bytes = found->second.bytes;
    Rml::Image image;
    if (!is_png(bytes) || !Rml::DecodeImage(reinterpret_cast<const Rml::byte*>(bytes.data()), bytes.size(), image)) {
        return false;
    }
    const Rml::TextureHandle handle = next_texture_handle++;
    if (!upload_texture(handle, image.pixels.data(), uint32_t(image.dimensions.x), uint32_t(image.dimensions.y))) {
        return false;
    }
    texture_handle = handle;
    texture_dimensions = image.dimensions;
    return true;
}

void RmlRenderInterface_Vexa_impl::ReleaseTexture(Rml::TextureHandle handle) {
    if (handle <= 1) return;
    auto found = textures.find(handle);
    if (found == textures.end()) return;
    // Frames already recorded may still sample it.
    Retired retired;
    retired.last_frame = frame_number;
    retired.texture = std::move(found->second.texture);
    retired.descriptor_set = std::move(found->second.descriptor_set);
    garbage.push_back(std::move(retired));
    textures.erase(found);
}

void RmlRenderInterface_Vexa_impl::queue_image_from_bytes(const std::string& name, const std::vector<char>& bytes) {
    NamedImage image;
    image.kind = 0;
    image.name = name;
    image.bytes = bytes;
    image_queue.enqueue(std::move(image));
}

// The owning handle.

RmlRenderInterface_Vexa::RmlRenderInterface_Vexa() = default;
RmlRenderInterface_Vexa::~RmlRenderInterface_Vexa() = default;

void RmlRenderInterface_Vexa::init(vorne::RenderInterface* layer_interface, vorne::RenderDevice* device) {
    std::unique_ptr<RmlRenderInterface_Vexa_impl> previous = std::move(impl_);
    impl_ = std::make_unique<RmlRenderInterface_Vexa_impl>(layer_interface, device);
}

Rml::RenderInterface* RmlRenderInterface_Vexa::get_rml_render_interface() {
    return impl_ != nullptr ? impl_->GetAdaptedInterface() : nullptr;
}

void RmlRenderInterface_Vexa::start(vorne::RenderCommandList* list, int width, int height) {
    if (impl_ != nullptr) impl_->start(list, width, height);
}

void RmlRenderInterface_Vexa::end(vorne::RenderCommandList* list, vorne::RenderFramebuffer* framebuffer) {
    if (impl_ != nullptr) impl_->end(list, framebuffer);
}

void RmlRenderInterface_Vexa::reset() { impl_.reset(); }

}  // namespace kestroui
