#pragma once
// The UI's render interface itself (see kestroui/ui/render/render_interface_vexa.h).

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/blocking_queue.h"
#include "uicore/interfaces.h"
#include "vorne/render_builders.h"
#include "vorne/render_interface.h"

namespace kestroui {

// Asks for this many samples (when the device offers them) instead of eight, for
// tests on devices without 8x; 0 restores the normal choice. Read by each new interface.
void set_ui_sample_count_override(uint32_t samples);

// How many frames after its last use a GPU object may still be read by the device:
// the swap chain keeps at most three frames in flight.
inline constexpr uint64_t kUiFramesInFlight = 3;

class RmlRenderInterface_Vexa_impl : public Rml::RenderInterfaceCompatibility {
public:
    struct DynamicBuffer {
        std::unique_ptr<vorne::RenderBuffer> buffer;
        uint32_t capacity = 0;
        uint32_t used = 0;
        void* mapped = nullptr;
        vorne::RenderBufferFlags usage = vorne::RenderBufferFlags::NONE;
    };

    struct TextureEntry {
        std::unique_ptr<vorne::RenderTexture> texture;
        std::unique_ptr<vorne::RenderDescriptorSet> descriptor_set;
        bool ready = false;
    };

    struct NamedImage {
        uint32_t kind = 0;  // 0: encoded file bytes
        uint32_t width = 0;
        uint32_t height = 0;
        std::string name;
        std::vector<char> bytes;
    };

    RmlRenderInterface_Vexa_impl(vorne::RenderInterface* layer_interface, vorne::RenderDevice* device);
    ~RmlRenderInterface_Vexa_impl() override;

    void start(vorne::RenderCommandList* list, int frame_width, int frame_height);
    void end(vorne::RenderCommandList* list, vorne::RenderFramebuffer* framebuffer);
    // Callable from any thread.
    void queue_image_from_bytes(const std::string& name, const std::vector<char>& bytes);

    void RenderGeometry(Rml::Vertex* vertices, int num_vertices, int* indices, int num_indices, Rml::TextureHandle texture,
                        const Rml::Vector2f& translation) override;
    void EnableScissorRegion(bool enable) override;
    void SetScissorRegion(int x, int y, int width, int height) override;
    bool LoadTexture(Rml::TextureHandle& texture_handle, Rml::Vector2i& texture_dimensions,
                     const Rml::String& source) override;
    bool GenerateTexture(Rml::TextureHandle& texture_handle, const Rml::byte* source,
                         const Rml::Vector2i& source_dimensions) override;
    void ReleaseTexture(Rml::TextureHandle texture) override;
    void SetTransform(const Rml::Matrix4f* transform) override;

    // What the interface holds, for tests and diagnostics.
    uint32_t sample_count() const { return multisampling.sampleCount; }
    bool has_texture(Rml::TextureHandle handle) const { return textures.count(handle) != 0; }
    size_t texture_count() const { return textures.size(); }
    size_t pending_release_count() const { return garbage.size(); }
    const DynamicBuffer& get_vertex_buffer() const { return vertex_buffer; }
    const DynamicBuffer& get_index_buffer() const { return index_buffer; }
    const vorne::RenderTexture* get_msaa_target() const { return msaa_target.get(); }
    const vorne::RenderTexture* get_resolve_target() const { return resolve_target.get(); }
    const float* get_mvp() const { return mvp; }
    const float* get_transform() const { return transform; }

private:
    // A GPU object that recorded frames may still read, kept until the frame
    // `last_frame` has surely completed.
    struct Retired {
        uint64_t last_frame = 0;
        std::unique_ptr<vorne::RenderBuffer> buffer;
        std::unique_ptr<vorne::RenderTexture> texture;
        std::unique_ptr<vorne::RenderDescriptorSet> descriptor_set;
        std::unique_ptr<vorne::RenderFramebuffer> framebuffer;
    };

    bool upload_texture(Rml::TextureHandle handle, const uint8_t* pixels, uint32_t texture_width, uint32_t texture_height);
    bool reserve(DynamicBuffer& dynamic, uint32_t size, uint32_t& offset);
    void retire(DynamicBuffer& dynamic, uint32_t new_capacity);
    void create_targets();
    void free_completed_garbage();
    void update_mvp();
    // Logs a missing device object once per kind; the frame then draws nothing.
    void report_missing(const char* what);

    vorne::RenderInterface* layer_interface = nullptr;
    vorne::RenderDevice* device = nullptr;
    int scissor_x = 0, scissor_y = 0, scissor_width = 0, scissor_height = 0;
    uint32_t width = 0, height = 0;
    vorne::RenderMultisampling multisampling;
    float projection[16];
    float transform[16];
    float mvp[16];
    std::unordered_map<Rml::TextureHandle, TextureEntry> textures;
    Rml::TextureHandle next_texture_handle = 2;
    DynamicBuffer vertex_buffer;
    DynamicBuffer index_buffer;
    std::unique_ptr<vorne::RenderSampler> sampler;
    std::unique_ptr<vorne::RenderShader> vertex_shader;
    std::unique_ptr<vorne::RenderShader> pixel_shader;
    std::unique_ptr<vorne::RenderDescriptorSet> sampler_set;
    vorne::DescriptorSetComposer texture_set_layout;
    std::unique_ptr<vorne::RenderPipelineLayout> pipeline_layout;
    std::unique_ptr<vorne::RenderPipeline> pipeline;
    std::unique_ptr<vorne::RenderPipeline> msaa_pipeline;
    std::unique_ptr<vorne::RenderPipeline> composite_pipeline;
    std::unique_ptr<vorne::RenderTexture> msaa_target;
    std::unique_ptr<vorne::RenderTexture> resolve_target;
    std::unique_ptr<vorne::RenderFramebuffer> msaa_framebuffer;
    std::unique_ptr<vorne::RenderDescriptorSet> composite_set;
    std::unique_ptr<vorne::RenderBuffer> composite_vertices;
    std::unique_ptr<vorne::RenderCommandQueue> copy_queue;
    std::unique_ptr<vorne::RenderCommandList> copy_command_list;
    std::unique_ptr<vorne::RenderBuffer> upload_buffer;
    std::unique_ptr<vorne::RenderCommandFence> copy_fence;
    uint32_t upload_buffer_size = 0;
    uint32_t composite_vertices_size = 60;
    uint32_t texture_descriptor_index = 0;
    vorne::RenderInputSlot input_slot;
    vorne::RenderCommandList* command_list = nullptr;
    int32_t scissor_enabled = 0;
    std::vector<Retired> garbage;
    platform::BlockingQueue<NamedImage> image_queue;
    std::unordered_map<std::string, NamedImage> images;

    // Frames started so far; the current frame's number while one is open.
    uint64_t frame_number = 0;
    // Set when the device gave no object this frame needs: the frame draws nothing.
    bool frame_broken = false;
    bool broken = false;                // an object made at construction is missing
    std::vector<std::string> reported;  // kinds of missing objects already logged
};

}  // namespace kestroui
